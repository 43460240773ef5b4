#include "plugins/window_control/linux/context_waits.h"

#include <coroutine>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "plugins/window_control/window_control_error.h"

namespace zovra::plugins {
namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

class ContextTimer {
 public:
  ContextTimer(QObject* context, std::chrono::milliseconds delay) : _context(context), _delay(delay) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    auto wake = _wake;
    // The context's end drops its timer and queued calls: the waiting coroutine is then resumed
    // with an error, on a later turn rather than inside the context's destructor.
    wake->ended = QObject::connect(_context, &QObject::destroyed, QCoreApplication::instance(), [wake, handle] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [wake, handle] {
            wake->contextGone = true;
            wake->resume(handle);
          },
          Qt::QueuedConnection);
    });
    const auto resume = [wake, handle] {
      QObject::disconnect(wake->ended);
      wake->resume(handle);
    };
    // A queued call keeps the order of other queued work, which a zero timer does not promise.
    if (_delay.count() == 0) {
      QMetaObject::invokeMethod(_context, resume, Qt::QueuedConnection);
    } else {
      QTimer::singleShot(_delay, _context, resume);
    }
  }
  void await_resume() const {
    if (_wake->contextGone) {
      throw WindowControlError(
          "The window control ended while a window operation was waiting; the operation did not complete.");
    }
  }

 private:
  // Shared with the callbacks, which may outlive the wait.
  struct Wake {
    QMetaObject::Connection ended;
    bool resumed = false;
    bool contextGone = false;
    void resume(std::coroutine_handle<> handle) {
      if (std::exchange(resumed, true)) return;
      handle.resume();
    }
  };

  QObject* _context;
  std::chrono::milliseconds _delay;
  std::shared_ptr<Wake> _wake = std::make_shared<Wake>();
};

class Destruction {
 public:
  explicit Destruction(QPointer<QObject> object) : _object(std::move(object)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QObject* application = QCoreApplication::instance();
    auto resumeLater = [application, handle] {
      QMetaObject::invokeMethod(application, [handle] { handle.resume(); }, Qt::QueuedConnection);
    };
    if (!_object) {
      resumeLater();
      return;
    }
    // Not resumed inside the destructor: what awaits must not run while the object goes.
    QObject::connect(_object.data(), &QObject::destroyed, application, resumeLater);
  }
  void await_resume() const noexcept {}

 private:
  QPointer<QObject> _object;
};

}  // namespace

QCoro::Task<void> laterTurn(QObject* context) { co_await ContextTimer(context, std::chrono::milliseconds(0)); }

QCoro::Task<void> sleepFor(QObject* context, std::chrono::milliseconds duration) {
  co_await ContextTimer(context, duration);
}

QCoro::Task<bool> waitUntil(QObject* context, std::function<bool()> condition, std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  bool met = condition();
  while (!met && elapsed.elapsed() < limit.count()) {
    co_await ContextTimer(context, kPollInterval);
    met = condition();
  }
  // Events raised by what the caller waited for were queued before this turn and reach
  // their listeners first.
  co_await ContextTimer(context, std::chrono::milliseconds(0));
  co_return met;
}

QCoro::Task<void> afterDestruction(QPointer<QObject> object) { co_await Destruction(std::move(object)); }

}  // namespace zovra::plugins
