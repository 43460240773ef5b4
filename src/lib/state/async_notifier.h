#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <QCoro/QCoroTask>

#include "state/async_element.h"
#include "state/notifier_base.h"
#include "state/provider_of.h"
#include "state/ref.h"
#include "state/state_error.h"

namespace zovra::state {

template <typename T>
class AsyncNotifierElementBase : public AsyncElement<T> {
 public:
  using AsyncElement<T>::AsyncElement;
  void apply(AsyncValue<T> next) { this->setAsync(std::move(next)); }
  AsyncValue<T> snapshot() const { return this->current(); }
  QCoro::Task<T> future() { return AsyncElement<T>::settled(std::static_pointer_cast<AsyncElement<T>>(this->shared_from_this())); }
};

template <typename N>
class AsyncNotifierElement;

// An asynchronous value with operations: `build` computes the initial value; the operations
// set loading, data or error with `setState`, usually through `guard`.
template <typename T>
class AsyncNotifier : public NotifierBase<AsyncNotifierElementBase<T>> {
 public:
  using Data = T;
  using State = AsyncValue<T>;

  virtual QCoro::Task<T> build() = 0;

  // The provider's current value; the last one it held once the provider has been disposed.
  AsyncValue<T> state() const {
    if (auto element = this->liveElement()) return element->snapshot();
    return _state;
  }

  void setState(AsyncValue<T> next) {
    _state = next;
    if (auto element = this->liveElement()) element->apply(std::move(next));
  }

  // The data of the provider's current computation once it has arrived.
  QCoro::Task<T> future() const {
    auto element = this->liveElement();
    if (!element) throw StateError("The future of a disposed notifier was requested");
    return element->future();
  }

  // Runs `body` and gives its outcome as data, or its failure as error; never throws.
  // `body` returns a QCoro::Task<T> (or a QCoro::Task<void> when T is std::monostate).
  template <typename F>
  static QCoro::Task<AsyncValue<T>> guard(F body) {
    try {
      if constexpr (std::is_void_v<typename std::invoke_result_t<F>::value_type>) {
        co_await body();
        co_return AsyncValue<T>::data(T{});
      } else {
        T data = co_await body();
        co_return AsyncValue<T>::data(std::move(data));
      }
    } catch (...) {
      co_return AsyncValue<T>::error(std::current_exception());
    }
  }

 private:
  template <typename N>
  friend class AsyncNotifierElement;

  AsyncValue<T> _state = AsyncValue<T>::loading();
};

template <typename N>
class AsyncNotifierProvider;

template <typename N>
class AsyncNotifierElement final : public AsyncNotifierElementBase<typename N::Data> {
 public:
  using T = typename N::Data;
  using AsyncNotifierElementBase<T>::AsyncNotifierElementBase;

  std::shared_ptr<N> notifier() {
    this->flush();
    return _notifier;
  }

 protected:
  void compute(const Ref& ref, RebuildReason reason, bool first) override {
    if (!_notifier) {
      _notifier = this->template definition<AsyncNotifierProvider<N>>().body()();
      _notifier->attach(std::static_pointer_cast<AsyncNotifierElementBase<T>>(this->shared_from_this()));
    }
    _notifier->beginBuild(ref);
    // The notifier stays alive until its build has finished, even if disposed meanwhile.
    this->run(reason, first, [this] { return _notifier->build(); }, _notifier);
  }

  void onDisposed() override {
    if (_notifier) static_cast<AsyncNotifier<T>&>(*_notifier)._state = this->current();
    AsyncNotifierElementBase<T>::onDisposed();
  }

 private:
  std::shared_ptr<N> _notifier;
};

// Provides the asynchronous value of a notifier of type N (derived from AsyncNotifier<T>).
template <typename N>
class AsyncNotifierProvider final
    : public ProviderOf<AsyncNotifierProvider<N>, AsyncNotifierElement<N>, std::function<std::shared_ptr<N>()>> {
 public:
  using Data = typename N::Data;
  using Value = AsyncValue<Data>;
  using NotifierType = N;
  using Factory = std::function<std::shared_ptr<N>()>;

  AsyncNotifierProvider(std::string name, Lifetime lifetime, Factory create = [] { return std::make_shared<N>(); })
      : ProviderOf<AsyncNotifierProvider<N>, AsyncNotifierElement<N>, Factory>(std::move(name), lifetime,
                                                                               std::move(create)) {}
};

}  // namespace zovra::state
