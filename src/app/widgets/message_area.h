#pragma once

#include <deque>
#include <optional>
#include <string>

#include <QFrame>

#include "app/services/message_sink.h"
#include "async/scheduler.h"

class QLabel;

namespace zovra::app {

// The bar at the bottom of the current screen where short messages appear: one message at
// a time, the ones given meanwhile following in order.
class MessageArea final : public QFrame, public MessageSink {
 public:
  explicit MessageArea(QWidget* parent = nullptr);

  void showMessage(SnackMessage message) override;

  std::optional<std::string> currentMessage() const;
  std::size_t waitingCount() const { return _waiting.size(); }

 private:
  void showNext();

  QLabel* _label;
  std::optional<SnackMessage> _current;
  std::deque<SnackMessage> _waiting;
  async::Timer _dismissal;
};

}  // namespace zovra::app
