#include "plugins/window_control/linux/context_waits.h"

#include <coroutine>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace zovra::plugins {
namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

class ContextTimer {
 public:
  ContextTimer(QObject* context, std::chrono::milliseconds delay) : _context(context), _delay(delay) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    // A queued call keeps the order of other queued work, which a zero timer does not promise.
    if (_delay.count() == 0) {
      QMetaObject::invokeMethod(_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
      QTimer::singleShot(_delay, _context, [handle] { handle.resume(); });
    }
  }
  void await_resume() const noexcept {}

 private:
  QObject* _context;
  std::chrono::milliseconds _delay;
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
