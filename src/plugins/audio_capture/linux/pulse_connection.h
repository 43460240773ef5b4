#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/loop.h"
#include "plugins/audio_capture/audio_capture_error.h"

struct pa_context;
struct pa_glib_mainloop;

namespace zovra::plugins {

// A source of the audio server as the recorder sees it.
struct PulseSource {
  std::string name;         // what a recording selects it by
  std::string description;  // what the user reads
  bool monitor = false;     // the sound of an output, not a microphone
};

// "Label" (name), as messages name a source.
std::string describeSource(const PulseSource& source);

// The reply to one request to the audio server. libpulse calls back on the loop; the waiting
// coroutine is resumed on a later turn, never inside libpulse's own dispatch, so that it may
// free what libpulse is still using when it calls back.
template <typename T>
class PulseReply : public std::enable_shared_from_this<PulseReply<T>> {
 public:
  // Awaits the reply; the awaiter shares it, so copies of the awaiter wait for the same reply.
  // Bind it to a local before awaiting it (a temporary in a co_await expression can be
  // destroyed twice by g++ 12).
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<PulseReply> reply) : _reply(std::move(reply)) {}
    bool await_ready() const noexcept { return _reply->_done; }
    void await_suspend(std::coroutine_handle<> waiting) { _reply->_waiting.push_back(waiting); }
    T await_resume() const {
      if (_reply->_error) throw AudioCaptureError(*_reply->_error);
      return *_reply->_value;
    }

   private:
    std::shared_ptr<PulseReply> _reply;
  };

  PulseReply() = default;
  PulseReply(const PulseReply&) = delete;
  PulseReply& operator=(const PulseReply&) = delete;

  Awaiter wait() { return Awaiter(this->shared_from_this()); }

  void complete(T value) {
    if (_done) return;
    _value = std::move(value);
    finish();
  }
  void fail(std::string message) {
    if (_done) return;
    _error = std::move(message);
    finish();
  }
  bool done() const { return _done; }
  T& value() { return *_value; }
  std::optional<T>& partial() { return _value; }

 private:
  void finish() {
    _done = true;
    for (auto waiting : std::exchange(_waiting, {})) async::postToLoop([waiting] { waiting.resume(); });
  }

  std::optional<T> _value;
  std::optional<std::string> _error;
  bool _done = false;
  std::vector<std::coroutine_handle<>> _waiting;
};

// One connection to the audio server, run by the application's loop: libpulse's GLib adapter
// serves it from the GLib context that Qt's event dispatcher iterates, so replies and captured
// audio arrive on the loop without a thread of their own, and a quiet recording costs no
// wake-ups beyond the audio itself. A connection that the server ended is made anew on the
// next request. Used on the loop only.
class PulseConnection {
 public:
  PulseConnection() = default;
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // The connected context, connecting first when needed. Throws AudioCaptureError.
  QCoro::Task<pa_context*> context();

  // The server's sources in its order, monitors included.
  QCoro::Task<std::vector<PulseSource>> sources();
  // None when the server has no source of that name.
  QCoro::Task<std::optional<PulseSource>> source(std::string name);
  // The source the server records from when none is named; empty when it has none.
  QCoro::Task<std::string> defaultSourceName();

  // Ends the connection; a later request connects again.
  void disconnect();

 private:
  void ensureMainloop();

  pa_glib_mainloop* _mainloop = nullptr;
  pa_context* _context = nullptr;
  std::shared_ptr<PulseReply<bool>> _connecting;
};

}  // namespace zovra::plugins
