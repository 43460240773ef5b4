#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/detached.h"
#include "async/loop.h"
#include "state/async_value.h"
#include "state/element.h"

namespace zovra::state {

// An element whose value is an AsyncValue<T>: it tracks the future that readers await and
// tells the watchers of that future when a new computation begins.
template <typename T>
class AsyncElement : public Element<AsyncValue<T>> {
 public:
  using Element<AsyncValue<T>>::Element;

  // The next settled outcome (data or error) of the element, which stays alive meanwhile.
  // It always arrives on a later turn, also when the outcome is already there, so that the
  // awaiting code never runs inside the computation or change that awaited it.
  static QCoro::Task<T> settled(std::shared_ptr<AsyncElement> self) {
    Hold hold(self);
    AsyncValue<T> state = self->value();
    if (!state.isLoading()) {
      co_await async::nextTurn();
    } else {
      auto waiter = std::make_shared<Waiter>();
      self->_waiters.push_back(waiter);
      // A named awaiter: g++ 12 may destroy a temporary awaiter twice.
      WaiterAwaitable awaiter{waiter.get()};
      co_await awaiter;
      if (!waiter->outcome) throw StateError(self->name() + " was disposed before its value arrived");
      state = *waiter->outcome;
    }
    if (state.hasError()) std::rethrow_exception(state.error());
    co_return *state.value();
  }

 protected:
  AsyncValue<T> current() const {
    const auto& stored = this->stored();
    return stored ? *stored : AsyncValue<T>::loading();
  }

  // The value a new computation starts from: loading, keeping the previous outcome readable.
  AsyncValue<T> loadingFor(RebuildReason reason, bool first) const {
    if (first) return AsyncValue<T>::loading();
    return current().asLoading(reason == RebuildReason::invalidated);
  }

  void setAsync(AsyncValue<T> next) {
    const auto& stored = this->stored();
    const bool newFuture = stored && !stored->isLoading() && (next.isLoading() || !(*stored == next));
    this->setValue(next);
    if (newFuture) this->markDependentsDirty(DependencyKind::future);
    if (!next.isLoading()) resolveWaiters(next);
  }

  void failWith(std::exception_ptr error) { setAsync(current().withError(error)); }

  // Starts a computation's task and applies its outcome when it arrives, unless a newer
  // computation (or disposal) has superseded it by then. Meanwhile the value is loading,
  // except for a task that finished without suspending. `keepAlive` lives until the task ends.
  void run(RebuildReason reason, bool first, const std::function<QCoro::Task<T>()>& start,
           std::shared_ptr<void> keepAlive = nullptr) {
    const auto generation = this->generation();
    const AsyncValue<T> loading = loadingFor(reason, first);
    try {
      async::startDetached(drive(std::static_pointer_cast<AsyncElement>(this->shared_from_this()), generation, start(),
                                 std::move(keepAlive)));
    } catch (...) {
      failWith(std::current_exception());
      return;
    }
    if (_settledGeneration != generation) setAsync(loading);
  }

  void onDisposed() override {
    Element<AsyncValue<T>>::onDisposed();
    for (auto& waiter : std::exchange(_waiters, {})) resume(waiter);
  }

 private:
  struct Waiter {
    std::coroutine_handle<> handle;
    std::optional<AsyncValue<T>> outcome;
  };

  struct WaiterAwaitable {
    Waiter* waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiter->handle = handle; }
    void await_resume() const noexcept {}
  };

  class Hold {
   public:
    explicit Hold(std::shared_ptr<AsyncElement> element) : _element(std::move(element)) { _element->addHold(); }
    ~Hold() { _element->releaseHold(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::shared_ptr<AsyncElement> _element;
  };

  static QCoro::Task<void> drive(std::weak_ptr<AsyncElement> weak, std::uint64_t generation, QCoro::Task<T> task,
                                 std::shared_ptr<void> keepAlive) {
    (void)keepAlive;  // held until the body has finished
    std::optional<AsyncValue<T>> outcome;
    std::exception_ptr error;
    try {
      T data = co_await std::move(task);
      outcome.emplace(AsyncValue<T>::data(std::move(data)));
    } catch (...) {
      error = std::current_exception();
    }
    auto self = weak.lock();
    if (!self || self->disposed() || self->generation() != generation) co_return;
    self->_settledGeneration = generation;
    if (outcome) {
      self->setAsync(std::move(*outcome));
    } else {
      self->failWith(error);
    }
  }

  // Waiters resume on a later turn, never inside the change that settled them.
  static void resume(const std::shared_ptr<Waiter>& waiter) {
    if (!waiter->handle) return;
    async::postToLoop([handle = waiter->handle] { handle.resume(); });
  }

  void resolveWaiters(const AsyncValue<T>& outcome) {
    for (auto& waiter : std::exchange(_waiters, {})) {
      waiter->outcome = outcome;
      resume(waiter);
    }
  }

  std::vector<std::shared_ptr<Waiter>> _waiters;
  std::uint64_t _settledGeneration = 0;
};

}  // namespace zovra::state
