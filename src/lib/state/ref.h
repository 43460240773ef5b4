#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "state/container.h"
#include "state/element_base.h"

namespace zovra::state {

// What a provider body (or a notifier) uses to reach other providers. It belongs to one
// computation: watching, listening and dispose hooks are tied to that computation and end
// when the provider recomputes or is disposed. Cheap to copy; coroutine bodies take it by value.
class Ref {
 public:
  Ref(std::weak_ptr<ElementBase> element, std::uint64_t generation)
      : _element(std::move(element)), _generation(generation) {}

  // The other provider's value; this provider recomputes whenever it changes.
  template <typename P>
  typename P::Value watch(const P& provider) const {
    auto self = current("watch providers");
    auto dependency = self->container()->element(provider);
    dependency->flush();
    self->addDependency(dependency, DependencyKind::value);
    return dependency->value();
  }

  template <typename P>
  typename P::Value read(const P& provider) const {
    return container()->read(provider);
  }

  // The data of the other provider's current computation; this provider recomputes when the
  // other starts a new computation, not when its data arrives.
  template <typename P>
  QCoro::Task<typename P::Data> watchFuture(const P& provider) const {
    auto self = current("watch providers");
    auto dependency = self->container()->element(provider);
    dependency->flush();
    self->addDependency(dependency, DependencyKind::future);
    return P::ElementType::settled(dependency);
  }

  template <typename P>
  QCoro::Task<typename P::Data> readFuture(const P& provider) const {
    return container()->future(provider);
  }

  // Calls `listener(previous, next)` on changes of the other provider until this computation ends.
  template <typename P>
  void listen(const P& provider, typename P::ElementType::Listener listener) const {
    auto self = current("listen to providers");
    self->addComputationSubscription(self->container()->listen(provider, std::move(listener)));
  }

  template <typename P>
  auto notifier(const P& provider) const {
    return container()->notifier(provider);
  }

  void invalidate(const ProviderBase& provider) const { container()->invalidate(provider); }
  void invalidateSelf() const;

  // Runs before the next computation of this provider, or at its disposal.
  void onDispose(std::function<void()> hook) const;

  // Whether this computation is still the provider's current one.
  bool mounted() const;

  std::shared_ptr<Container> container() const;

 private:
  std::shared_ptr<ElementBase> current(const char* operation) const;

  std::weak_ptr<ElementBase> _element;
  std::uint64_t _generation;
};

}  // namespace zovra::state
