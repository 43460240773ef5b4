/*
 * Declares a provider whose body is a coroutine and whose value is an AsyncValue of the
 * coroutine's result; its element hands each computation's reason, first flag and a starter for
 * the body to the asynchronous element base.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "state/async_element.h"
#include "state/provider_of.h"
#include "state/ref.h"

namespace zovra::state {

template <typename T>
class FutureProvider;

template <typename T>
class FutureElement final : public AsyncElement<T> {
 public:
  using AsyncElement<T>::AsyncElement;

 protected:
  void compute(const Ref& ref, RebuildReason reason, bool first) override {
    // The body is taken from the current definition, so a replacement set by an override is used;
    // ref is captured by reference and lives only while compute runs.
    this->run(reason, first, [this, &ref] { return this->template definition<FutureProvider<T>>().body()(ref); });
  }
};

// An asynchronous value computed once per computation by a coroutine.
template <typename T>
class FutureProvider final
    : public ProviderOf<FutureProvider<T>, FutureElement<T>, std::function<QCoro::Task<T>(Ref)>> {
 public:
  using Data = T;
  using Value = AsyncValue<T>;
  using Result = QCoro::Task<T>;
  using ProviderOf<FutureProvider<T>, FutureElement<T>, std::function<QCoro::Task<T>(Ref)>>::ProviderOf;
};

}  // namespace zovra::state
