#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/subscription.h"
#include "state/provider_base.h"

namespace zovra::state {

class Ref;

enum class RebuildReason { dependencyChanged, invalidated };

// How a provider body depends on another provider: on its value (recomputed on every
// change of it), or on its future (recomputed only when the other starts a new computation).
enum class DependencyKind { value, future };

// The state of one provider inside one container: its place in the dependency graph, its
// subscribers, and the scheduling of recomputation and disposal. Recomputation is lazy: a
// change marks what depends on it, a read brings it up to date, and what is listened to is
// brought up to date on a later turn of the loop.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  ElementBase(Container& container, const ProviderBase& identity, std::shared_ptr<const ProviderBase> definition);
  virtual ~ElementBase();
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  const std::string& name() const { return _identity->name(); }
  const ProviderBase& identity() const { return *_identity; }
  Container* container() const { return _container; }
  bool disposed() const { return _disposed; }
  std::uint64_t generation() const { return _generation; }

  void mount();
  void flush();
  void invalidate();
  void dispose();
  void replaceDefinition(std::shared_ptr<const ProviderBase> definition);

  void addDependency(const std::shared_ptr<ElementBase>& dependency, DependencyKind kind);
  void addHold();
  void releaseHold();
  bool hasSubscribers() const;
  void maybeScheduleDispose();

  void addDisposeHook(std::function<void()> hook);
  void addComputationSubscription(async::Subscription subscription);

 protected:
  // Runs the provider's body for a new generation; reports failures as the element's state.
  virtual void compute(const Ref& ref, RebuildReason reason, bool first) = 0;
  virtual void onDisposed() {}

  template <typename P>
  const P& definition() const {
    return static_cast<const P&>(*_definition);
  }

  // The value seen by dependents changed (or a new computation began).
  void markDependentsDirty(DependencyKind kind);

 private:
  struct Dependency {
    std::shared_ptr<ElementBase> element;
    DependencyKind kind;
  };
  struct Dependent {
    std::weak_ptr<ElementBase> element;
    DependencyKind kind;
  };

  void rebuild(RebuildReason reason, bool first);
  void markDirty(RebuildReason reason);
  void markMayHaveChanged();
  void scheduleFlushIfListened();
  void removeDependent(const ElementBase* dependent);
  void releaseComputation();

  Container* _container;
  const ProviderBase* _identity;
  std::shared_ptr<const ProviderBase> _definition;
  std::uint64_t _generation = 0;
  bool _mounted = false;
  bool _computing = false;
  bool _disposed = false;
  bool _dirty = false;
  bool _mayHaveChanged = false;
  RebuildReason _reason = RebuildReason::dependencyChanged;
  int _holds = 0;
  std::vector<Dependency> _dependencies;
  std::vector<Dependent> _dependents;
  std::vector<std::function<void()>> _disposeHooks;
  std::vector<async::Subscription> _computationSubscriptions;
};

}  // namespace zovra::state
