/*
 * Declares a provider whose value is the latest event of a stream returned by its body. Each
 * computation subscribes to the new stream and keeps the subscription until the next computation
 * or disposal, turning events into data and error events into failures.
 */
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "async/stream.h"
#include "state/async_element.h"
#include "state/provider_of.h"
#include "state/ref.h"

namespace zovra::state {

template <typename T>
class StreamProvider;

template <typename T>
class StreamElement final : public AsyncElement<T> {
 public:
  using AsyncElement<T>::AsyncElement;

 protected:
  void compute(const Ref& ref, RebuildReason reason, bool first) override {
    const AsyncValue<T> loading = this->loadingFor(reason, first);
    async::Stream<T> stream;
    // A body that throws becomes the element's error; no loading state is shown and nothing is
    // subscribed.
    try {
      stream = this->template definition<StreamProvider<T>>().body()(ref);
    } catch (...) {
      this->failWith(std::current_exception());
      return;
    }
    // The loading state is set only once the body has returned a stream.
    this->setAsync(loading);
    const std::weak_ptr<StreamElement> weak = std::static_pointer_cast<StreamElement>(this->shared_from_this());
    const auto generation = this->generation();
    // The weak pointer keeps the subscription from holding the element alive, and the generation
    // check drops events from a computation that has been replaced.
    auto live = [weak, generation]() -> std::shared_ptr<StreamElement> {
      auto self = weak.lock();
      return self && !self->disposed() && self->generation() == generation ? self : nullptr;
    };
    // An error event becomes the value's error; the subscription stays open for later events.
    this->addComputationSubscription(stream.subscribe(
        [live](const T& event) {
          if (auto self = live()) self->setAsync(AsyncValue<T>::data(event));
        },
        [live](std::exception_ptr error) {
          // An error replaces the latest data; a later event brings data back.
          if (auto self = live()) self->failWith(error);
        }));
  }
};

// An asynchronous value that is the last event of a stream, subscribed while the provider lives.
template <typename T>
class StreamProvider final
    : public ProviderOf<StreamProvider<T>, StreamElement<T>, std::function<async::Stream<T>(Ref)>> {
 public:
  using Data = T;
  using Value = AsyncValue<T>;
  using Result = async::Stream<T>;
  using ProviderOf<StreamProvider<T>, StreamElement<T>, std::function<async::Stream<T>(Ref)>>::ProviderOf;
};

}  // namespace zovra::state
