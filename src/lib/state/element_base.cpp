/*
 * Runs one provider's computations inside a container and keeps its place in the dependency graph.
 * A change marks this element dirty and marks everything downstream as possibly changed; flush
 * then brings dependencies up to date first and recomputes only if one of them really changed.
 * Each rebuild drops the previous computation's hooks, subscriptions and dependency links, then
 * bumps the generation so that older refs stop working. Listeners and live dependents keep an
 * element alive, and an autoDispose element that has neither asks its container for a disposal
 * check.
 */
#include "state/element_base.h"

#include <algorithm>

#include "async/detached.h"
#include "state/container.h"
#include "state/ref.h"
#include "state/state_error.h"

namespace zovra::state {

ElementBase::ElementBase(Container& container, const ProviderBase& identity,
                         std::shared_ptr<const ProviderBase> definition)
    : _container(&container), _identity(&identity), _definition(std::move(definition)) {}

ElementBase::~ElementBase() = default;

// Only the first call computes; it passes first=true so the element can tell its initial
// computation from later ones.
void ElementBase::mount() {
  if (_mounted) return;
  _mounted = true;
  rebuild(RebuildReason::dependencyChanged, true);
}

void ElementBase::flush() {
  if (_disposed) return;
  // _computing is true only while compute runs, so reaching flush again means the body read this
  // provider, directly or through a cycle.
  if (_computing) throw StateError("Circular dependency: " + name() + " is used while it is being computed");
  if (_mayHaveChanged) {
    _mayHaveChanged = false;
    // A dependency that changes marks this element dirty while it is brought up to date.
    for (const auto& dependency : std::vector<Dependency>(_dependencies)) dependency.element->flush();
  }
  // After the dependencies are flushed, _dirty is set only if one of them stored a different
  // value; one that recomputed to an equal value leaves this element untouched.
  if (_dirty) {
    // Cleared before rebuilding, so a body that invalidates its own provider leaves the flag set
    // for the next flush.
    _dirty = false;
    rebuild(_reason, false);
  }
}

void ElementBase::invalidate() { markDirty(RebuildReason::invalidated); }

void ElementBase::rebuild(RebuildReason reason, bool first) {
  releaseComputation();
  // Refs carry the generation they were made with, so a ref from generation 3 fails current() once
  // this becomes 4.
  ++_generation;
  _computing = true;
  try {
    compute(Ref(weak_from_this(), _generation), reason, first);
  } catch (...) {
    // Reset before rethrowing, so the next flush does not report a false circular dependency.
    _computing = false;
    throw;
  }
  _computing = false;
}

void ElementBase::releaseComputation() {
  // Hooks are moved out first so that each runs once; a failing hook is reported and the rest
  // still run.
  for (auto& hook : std::exchange(_disposeHooks, {})) {
    try {
      hook();
    } catch (...) {
      async::reportUnhandledError(std::current_exception());
    }
  }
  _computationSubscriptions.clear();
  // The body registers its dependencies again while it runs, so the old links are dropped; a
  // dependency left without subscribers may now be disposed.
  for (const auto& dependency : std::exchange(_dependencies, {})) {
    dependency.element->removeDependent(this);
    dependency.element->maybeScheduleDispose();
  }
}

void ElementBase::dispose() {
  if (_disposed) return;
  _disposed = true;
  releaseComputation();
  onDisposed();
  _dependents.clear();
  // With no container, later scheduleFlushIfListened and maybeScheduleDispose calls do nothing.
  _container = nullptr;
}

void ElementBase::replaceDefinition(std::shared_ptr<const ProviderBase> definition) {
  _definition = std::move(definition);
}

void ElementBase::addDependency(const std::shared_ptr<ElementBase>& dependency, DependencyKind kind) {
  // Watching the same provider twice in one body links once; the same element with the other kind
  // adds a second entry.
  const bool known = std::any_of(_dependencies.begin(), _dependencies.end(), [&](const Dependency& existing) {
    return existing.element == dependency && existing.kind == kind;
  });
  if (known) return;
  _dependencies.push_back({dependency, kind});
  dependency->_dependents.push_back({weak_from_this(), kind});
}

void ElementBase::removeDependent(const ElementBase* dependent) {
  // Expired entries are pruned at the same time.
  std::erase_if(_dependents, [&](const Dependent& entry) {
    auto element = entry.element.lock();
    return !element || element.get() == dependent;
  });
}

void ElementBase::addHold() { ++_holds; }

void ElementBase::releaseHold() {
  --_holds;
  maybeScheduleDispose();
}

bool ElementBase::hasSubscribers() const {
  // Holds count listeners; a dependent counts only while its element still exists.
  if (_holds > 0) return true;
  return std::any_of(_dependents.begin(), _dependents.end(),
                     [](const Dependent& entry) { return !entry.element.expired(); });
}

void ElementBase::maybeScheduleDispose() {
  // The container only checks later; this call itself never disposes the element.
  if (_disposed || !_container || _identity->lifetime() != Lifetime::autoDispose || hasSubscribers()) return;
  _container->scheduleDisposeCheck(shared_from_this());
}

void ElementBase::addDisposeHook(std::function<void()> hook) { _disposeHooks.push_back(std::move(hook)); }

void ElementBase::addComputationSubscription(async::Subscription subscription) {
  _computationSubscriptions.push_back(std::move(subscription));
}

void ElementBase::markDependentsDirty(DependencyKind kind) {
  for (const auto& dependent : std::vector<Dependent>(_dependents)) {
    // A value change reaches value watchers only, and a new computation reaches future watchers
    // only.
    if (dependent.kind != kind) continue;
    if (auto element = dependent.element.lock()) element->markDirty(RebuildReason::dependencyChanged);
  }
}

void ElementBase::markDirty(RebuildReason reason) {
  if (_disposed) return;
  // Already dirty means dependents were already marked, so nothing is propagated again.
  if (_dirty) {
    // Changed inputs outweigh an invalidation: the new computation is a reload.
    if (reason == RebuildReason::dependencyChanged) _reason = reason;
    return;
  }
  _dirty = true;
  _reason = reason;
  // Only a listened element is flushed on a later turn; an unlistened one waits until it is read.
  scheduleFlushIfListened();
  for (const auto& dependent : std::vector<Dependent>(_dependents)) {
    // Dependents are only marked as possibly changed, because this element's new value may turn
    // out to be equal.
    if (auto element = dependent.element.lock()) element->markMayHaveChanged();
  }
}

void ElementBase::markMayHaveChanged() {
  // Stopping at elements already marked keeps the walk from visiting a shared dependent twice.
  if (_disposed || _mayHaveChanged || _dirty) return;
  _mayHaveChanged = true;
  scheduleFlushIfListened();
  for (const auto& dependent : std::vector<Dependent>(_dependents)) {
    if (auto element = dependent.element.lock()) element->markMayHaveChanged();
  }
}

void ElementBase::scheduleFlushIfListened() {
  if (_holds > 0 && _container) _container->scheduleFlush(shared_from_this());
}

}  // namespace zovra::state
