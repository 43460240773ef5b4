/*
 * Maps providers to their running elements, creating each lazily in the container that owns it.
 * The owner is the nearest container up the parent chain that overrides the provider, otherwise
 * the root. Elements are recorded in creation order and disposed in reverse when the container
 * dies. Flushes and unused-element checks are posted to the loop and run on a later turn through
 * weak pointers, so queued work neither keeps a container or element alive nor touches one that is
 * gone.
 */
#include "state/container.h"

#include <algorithm>

#include "async/detached.h"
#include "async/loop.h"
#include "state/state_error.h"

namespace zovra::state {

std::shared_ptr<Container> Container::create(std::vector<Override> overrides) {
  // The constructor is private so that every container is owned by a shared_ptr; the posted
  // callbacks rely on weak_from_this.
  return std::shared_ptr<Container>(new Container(nullptr, std::move(overrides)));
}

std::shared_ptr<Container> Container::create(std::shared_ptr<Container> parent, std::vector<Override> overrides) {
  return std::shared_ptr<Container>(new Container(std::move(parent), std::move(overrides)));
}

Container::Container(std::shared_ptr<Container> parent, std::vector<Override> overrides)
    : _parent(std::move(parent)), _overrides(std::move(overrides)) {}

Container::~Container() {
  // Set first, so that an element disposed below cannot create another element (localElement
  // throws) or schedule a dispose check.
  _disposing = true;
  // Later elements may depend on earlier ones, never the other way round.
  for (auto key = _creationOrder.rbegin(); key != _creationOrder.rend(); ++key) {
    if (auto found = _elements.find(*key); found != _elements.end()) found->second->dispose();
  }
}

void Container::invalidate(const ProviderBase& provider) {
  // Resolved like elementFor, for example to the child for a provider the child overrides and to
  // the root for any other, but without creating the element.
  const Container* owner = existingOwner(provider);
  if (!owner) return;
  if (auto found = owner->_elements.find(&provider); found != owner->_elements.end()) found->second->invalidate();
}

bool Container::exists(const ProviderBase& provider) const {
  const Container* owner = existingOwner(provider);
  return owner && owner->_elements.contains(&provider);
}

void Container::updateOverrides(std::vector<Override> overrides) {
  for (auto& replacement : overrides) {
    auto existing = std::find_if(_overrides.begin(), _overrides.end(),
                                 [&](const Override& entry) { return entry.target == replacement.target; });
    // Only providers overridden at creation can be replaced; entries processed before a refused
    // one remain applied.
    if (existing == _overrides.end()) {
      throw StateError("Cannot add an override of " + replacement.target->name() +
                       " to a running container; create the container with it");
    }
    existing->replacement = replacement.replacement;
    if (auto found = _elements.find(replacement.target); found != _elements.end()) {
      auto element = found->second;
      // The running element switches to the new definition and is recomputed at once, so its
      // watchers see the new value without waiting for a read.
      element->replaceDefinition(replacement.replacement);
      element->invalidate();
      element->flush();
    }
  }
}

std::shared_ptr<ElementBase> Container::elementFor(const ProviderBase& provider) {
  return owner(provider).localElement(provider);
}

const Override* Container::findOverride(const ProviderBase& provider) const {
  auto found = std::find_if(_overrides.begin(), _overrides.end(),
                            [&](const Override& entry) { return entry.target == &provider; });
  return found == _overrides.end() ? nullptr : &*found;
}

Container& Container::owner(const ProviderBase& provider) {
  Container* container = this;
  while (container->_parent && !container->findOverride(provider)) container = container->_parent.get();
  return *container;
}

const Container* Container::existingOwner(const ProviderBase& provider) const {
  const Container* container = this;
  while (container->_parent && !container->findOverride(provider)) container = container->_parent.get();
  return container;
}

std::shared_ptr<ElementBase> Container::localElement(const ProviderBase& provider) {
  if (auto found = _elements.find(&provider); found != _elements.end()) return found->second;
  if (_disposing) throw StateError("Cannot use " + provider.name() + " while its container is being disposed");
  const Override* replacement = findOverride(provider);
  // A global provider is not owned by the elements that run it.
  std::shared_ptr<const ProviderBase> definition =
      replacement ? replacement->replacement : std::shared_ptr<const ProviderBase>(std::shared_ptr<void>(), &provider);
  auto element = definition->createElement(*this, provider, definition);
  // Registered before mount, so a lookup of the same provider while it computes finds this element
  // instead of making a second one; the creation order drives reverse disposal.
  _elements.emplace(&provider, element);
  _creationOrder.push_back(&provider);
  element->mount();
  return element;
}

void Container::scheduleFlush(const std::shared_ptr<ElementBase>& element) {
  _pendingFlushes.push_back(element);
  // At most one flush is posted per turn; later requests join the pending batch.
  if (_flushPosted) return;
  _flushPosted = true;
  async::postToLoop([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->runScheduledFlushes();
  });
}

void Container::runScheduledFlushes() {
  // Cleared, and the list taken, before flushing, so flushes scheduled during this run go to a new
  // posted batch.
  _flushPosted = false;
  for (const auto& weak : std::exchange(_pendingFlushes, {})) {
    if (auto element = weak.lock()) {
      try {
        element->flush();
      } catch (...) {
        // A failing flush is reported and does not stop the rest of the batch.
        async::reportUnhandledError(std::current_exception());
      }
    }
  }
}

void Container::scheduleDisposeCheck(const std::shared_ptr<ElementBase>& element) {
  if (_disposing) return;
  async::postToLoop([weak = weak_from_this(), element = std::weak_ptr<ElementBase>(element)] {
    auto self = weak.lock();
    auto candidate = element.lock();
    if (self && candidate) self->disposeIfUnused(candidate);
  });
}

void Container::disposeIfUnused(const std::shared_ptr<ElementBase>& element) {
  if (element->disposed() || element->hasSubscribers()) return;
  auto found = _elements.find(&element->identity());
  // Leaves alone an element that has been replaced in the map by a newer one for the same
  // provider.
  if (found == _elements.end() || found->second != element) return;
  // Removed from both the map and the order before dispose, so the destructor will not dispose it
  // a second time.
  _elements.erase(found);
  std::erase(_creationOrder, &element->identity());
  element->dispose();
}

}  // namespace zovra::state
