#pragma once

#include <functional>
#include <memory>
#include <string>

#include "state/element.h"
#include "state/provider_of.h"
#include "state/ref.h"
#include "state/state_error.h"

namespace zovra::state {

template <typename T>
class Provider;

template <typename T>
class ProviderElement final : public Element<T> {
 public:
  using Element<T>::Element;

 protected:
  void compute(const Ref& ref, RebuildReason, bool) override {
    try {
      this->setValue(this->template definition<Provider<T>>().body()(ref));
    } catch (...) {
      this->setError(std::current_exception());
    }
  }
};

// A value computed from other providers; a failure of its body is what readers get.
template <typename T>
class Provider final : public ProviderOf<Provider<T>, ProviderElement<T>, std::function<T(Ref)>> {
 public:
  using Value = T;
  using Result = T;
  using Body = std::function<T(Ref)>;
  using ProviderOf<Provider<T>, ProviderElement<T>, Body>::ProviderOf;

  // A provider that exists to be overridden: using it without an override fails, naming it.
  static Provider toBeOverridden(std::string name, Lifetime lifetime) {
    Body fail = [name](Ref) -> T { throw UnimplementedError(name + " must be overridden in the root state container"); };
    return Provider(std::move(name), lifetime, std::move(fail));
  }

  Override overrideWithValue(T value) const {
    return this->overrideWith([value = std::move(value)](Ref) { return value; });
  }
};

}  // namespace zovra::state
