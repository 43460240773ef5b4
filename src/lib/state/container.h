#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/subscription.h"
#include "state/element_base.h"
#include "state/provider_base.h"

namespace zovra::state {

// Holds the running state of providers. The root container lives as long as the
// application; a child container replaces some providers for a part of it (one screen) and
// takes every other provider from its parent. Used on the loop only.
class Container : public std::enable_shared_from_this<Container> {
 public:
  static std::shared_ptr<Container> create(std::vector<Override> overrides = {});
  static std::shared_ptr<Container> create(std::shared_ptr<Container> parent, std::vector<Override> overrides);
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // The current value, computed when needed; rethrows the failure of a plain provider.
  template <typename P>
  typename P::Value read(const P& provider) {
    auto element = this->element(provider);
    try {
      auto value = element->value();
      element->maybeScheduleDispose();
      return value;
    } catch (...) {
      element->maybeScheduleDispose();
      throw;
    }
  }

  // Calls `listener(previous, next)` after each change of the value (by equality) for as long
  // as the subscription is held; holding it keeps the provider alive.
  template <typename P>
  [[nodiscard]] async::Subscription listen(const P& provider, typename P::ElementType::Listener listener) {
    return element(provider)->listen(std::move(listener));
  }

  // The data of the provider's current computation, once it has arrived; rethrows its error.
  template <typename P>
  QCoro::Task<typename P::Data> future(const P& provider) {
    return P::ElementType::settled(element(provider));
  }

  template <typename P>
  auto notifier(const P& provider) {
    auto element = this->element(provider);
    auto notifier = element->notifier();
    element->maybeScheduleDispose();
    return notifier;
  }

  // The provider is computed anew on its next use; an asynchronous one presents its previous
  // outcome meanwhile. Nothing happens when it is not running.
  void invalidate(const ProviderBase& provider);

  template <typename P>
  typename P::Value refresh(const P& provider) {
    invalidate(provider);
    return read(provider);
  }

  bool exists(const ProviderBase& provider) const;

  // Gives the providers overridden here new replacements; their watchers are told of the change.
  void updateOverrides(std::vector<Override> overrides);

  const std::shared_ptr<Container>& parent() const { return _parent; }

  // The running state of `provider`, created (and computed) in the container that owns it.
  std::shared_ptr<ElementBase> elementFor(const ProviderBase& provider);

  template <typename P>
  std::shared_ptr<typename P::ElementType> element(const P& provider) {
    return std::static_pointer_cast<typename P::ElementType>(elementFor(provider));
  }

  void scheduleFlush(const std::shared_ptr<ElementBase>& element);
  void scheduleDisposeCheck(const std::shared_ptr<ElementBase>& element);

 private:
  Container(std::shared_ptr<Container> parent, std::vector<Override> overrides);

  const Override* findOverride(const ProviderBase& provider) const;
  Container& owner(const ProviderBase& provider);
  const Container* existingOwner(const ProviderBase& provider) const;
  std::shared_ptr<ElementBase> localElement(const ProviderBase& provider);
  void runScheduledFlushes();
  void disposeIfUnused(const std::shared_ptr<ElementBase>& element);

  std::shared_ptr<Container> _parent;
  std::vector<Override> _overrides;
  std::unordered_map<const ProviderBase*, std::shared_ptr<ElementBase>> _elements;
  std::vector<const ProviderBase*> _creationOrder;
  std::vector<std::weak_ptr<ElementBase>> _pendingFlushes;
  bool _flushPosted = false;
  bool _disposing = false;
};

}  // namespace zovra::state
