#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "state/element.h"
#include "state/notifier_base.h"
#include "state/provider_of.h"
#include "state/ref.h"
#include "state/state_error.h"

namespace zovra::state {

template <typename T>
class NotifierElementBase : public Element<T> {
 public:
  using Element<T>::Element;
  void apply(T next) { this->setValue(std::move(next)); }
};

template <typename N>
class NotifierElement;

// A value with setters. `build` gives the initial value (and runs again when a provider it
// watched changes); the notifier's own operations change the value with `setState`. One
// instance serves every computation of its provider until the provider is disposed.
template <typename T>
class Notifier : public NotifierBase<NotifierElementBase<T>> {
 public:
  using State = T;

  virtual T build() = 0;

  // The current value; the last value it held once its provider has been disposed.
  const T& state() const {
    if (!_state) throw StateError("The notifier's value is read before its build has finished");
    return *_state;
  }

  // Watchers and listeners are told when the value differs from the current one. After the
  // provider has been disposed the value is kept here and nobody is told.
  void setState(T next) {
    _state = next;
    if (auto element = this->liveElement()) element->apply(std::move(next));
  }

 private:
  template <typename N>
  friend class NotifierElement;

  std::optional<T> _state;
};

template <typename N>
class NotifierProvider;

template <typename N>
class NotifierElement final : public NotifierElementBase<typename N::State> {
 public:
  using T = typename N::State;
  using NotifierElementBase<T>::NotifierElementBase;

  std::shared_ptr<N> notifier() {
    this->flush();
    if (!_notifier) throw StateError(this->name() + " has no notifier");
    return _notifier;
  }

 protected:
  void compute(const Ref& ref, RebuildReason, bool) override {
    try {
      if (!_notifier) {
        _notifier = this->template definition<NotifierProvider<N>>().body()();
        _notifier->attach(std::static_pointer_cast<NotifierElementBase<T>>(this->shared_from_this()));
      }
      _notifier->beginBuild(ref);
      T value = _notifier->build();
      static_cast<Notifier<T>&>(*_notifier)._state = value;
      this->setValue(std::move(value));
    } catch (...) {
      this->setError(std::current_exception());
    }
  }

 private:
  std::shared_ptr<N> _notifier;
};

// Provides the value of a notifier of type N (derived from Notifier<T>); `notifier` gives the
// instance for calling its setters.
template <typename N>
class NotifierProvider final
    : public ProviderOf<NotifierProvider<N>, NotifierElement<N>, std::function<std::shared_ptr<N>()>> {
 public:
  using Value = typename N::State;
  using NotifierType = N;
  using Factory = std::function<std::shared_ptr<N>()>;

  NotifierProvider(std::string name, Lifetime lifetime, Factory create = [] { return std::make_shared<N>(); })
      : ProviderOf<NotifierProvider<N>, NotifierElement<N>, Factory>(std::move(name), lifetime, std::move(create)) {}
};

}  // namespace zovra::state
