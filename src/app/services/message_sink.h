#pragma once

#include <chrono>
#include <string>

#include <QObject>
#include <QPointer>

namespace zovra::app {

// A short message for the user, dismissed on its own after `duration`.
struct SnackMessage {
  std::string text;
  std::chrono::milliseconds duration;
};

// Where short messages for the user appear; the root view's message area is the one the
// application shows.
class MessageSink {
 public:
  virtual void showMessage(SnackMessage message) = 0;

 protected:
  ~MessageSink() = default;
};

// A message sink that lives in Qt's object tree (a widget), reached only while its object
// exists: the view that owns it may go before the code that holds this.
class BoundMessageSink {
 public:
  BoundMessageSink() = default;
  template <typename Sink>
  explicit BoundMessageSink(Sink* sink) : _owner(sink), _sink(sink) {}

  // Null when nothing was bound or the sink is gone.
  MessageSink* get() const { return _owner ? _sink : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  QPointer<QObject> _owner;
  MessageSink* _sink = nullptr;
};

}  // namespace zovra::app
