#include "async/loop.h"

#include <atomic>
#include <coroutine>

#include <QCoreApplication>
#include <QMetaObject>

namespace zovra::async {

namespace {
std::atomic<long> pendingWork{0};
}

void postToLoop(std::function<void()> action) {
  ++pendingWork;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [action = std::move(action)] {
        --pendingWork;
        action();
      },
      Qt::QueuedConnection);
}

void runPendingWork() {
  // Each round runs what was queued before it started; work queued during a round waits
  // for the next one.
  while (pendingWork > 0) QCoreApplication::sendPostedEvents();
}

namespace {

struct LaterTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    postToLoop([handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<void> nextTurn() {
  co_await LaterTurn{};
}

}  // namespace zovra::async
