#pragma once

#include <memory>
#include <optional>

#include "state/ref.h"
#include "state/state_error.h"

namespace zovra::state {

// What both kinds of notifier get from the element that runs them: the ref of the current
// build, and the element to tell of new values while it is alive.
template <typename Element>
class NotifierBase : public std::enable_shared_from_this<NotifierBase<Element>> {
 public:
  virtual ~NotifierBase() = default;

  // Called by the running element only.
  void attach(std::weak_ptr<Element> element) { _element = std::move(element); }
  void beginBuild(Ref ref) { _ref = std::move(ref); }

 protected:
  const Ref& ref() const {
    if (!_ref) throw StateError("The notifier's ref is used before its first build");
    return *_ref;
  }

  // For work the notifier starts and does not await: holding this keeps the notifier alive
  // until the work ends, even if its provider is disposed meanwhile (its values then go nowhere).
  std::shared_ptr<void> keepAlive() { return this->shared_from_this(); }

  std::shared_ptr<Element> liveElement() const {
    auto element = _element.lock();
    return element && !element->disposed() ? element : nullptr;
  }

 private:
  std::weak_ptr<Element> _element;
  std::optional<Ref> _ref;
};

}  // namespace zovra::state
