#pragma once

#include <memory>
#include <string>

#include "state/provider_base.h"

namespace zovra::state {

// What every kind of provider has: a body that computes it (for a notifier, the factory of
// the notifier), a way to replace that body in a container, and the element that runs it.
template <typename Self, typename Element, typename BodyType>
class ProviderOf : public ProviderBase {
 public:
  using ElementType = Element;
  using Body = BodyType;

  ProviderOf(std::string name, Lifetime lifetime, Body body)
      : ProviderBase(std::move(name), lifetime), _body(std::move(body)) {}

  const Body& body() const { return _body; }

  Override overrideWith(Body body) const {
    return {this, std::make_shared<Self>(name(), lifetime(), std::move(body))};
  }

  std::shared_ptr<ElementBase> createElement(Container& container, const ProviderBase& identity,
                                             std::shared_ptr<const ProviderBase> definition) const override {
    return std::make_shared<Element>(container, identity, std::move(definition));
  }

 private:
  Body _body;
};

}  // namespace zovra::state
