/*
 * Implements the Ref methods that need its element, each reaching it through a weak pointer and
 * refusing a disposed one.
 */
#include "state/ref.h"

#include "state/state_error.h"

namespace zovra::state {

// Invalidation after disposal is ignored silently, and unlike the methods tied to a computation it
// also works from a replaced one.
void Ref::invalidateSelf() const {
  if (auto element = _element.lock(); element && !element->disposed()) element->invalidate();
}

void Ref::onDispose(std::function<void()> hook) const { current("register dispose hooks")->addDisposeHook(std::move(hook)); }

bool Ref::mounted() const {
  auto element = _element.lock();
  return element && !element->disposed() && element->generation() == _generation;
}

std::shared_ptr<Container> Ref::container() const {
  auto element = _element.lock();
  if (!element || element->disposed()) throw StateError("A provider was used through the ref of a disposed provider");
  return element->container()->shared_from_this();
}

std::shared_ptr<ElementBase> Ref::current(const char* operation) const {
  auto element = _element.lock();
  // A ref made at generation 2 throws here once the element has rebuilt to generation 3.
  if (!element || element->disposed() || element->generation() != _generation) {
    const std::string who = element ? element->name() : std::string("A disposed provider");
    throw StateError(who + " cannot " + operation + " from a computation that has been replaced");
  }
  return element;
}

}  // namespace zovra::state
