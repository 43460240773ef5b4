#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "async/detached.h"
#include "async/subscription.h"
#include "state/element_base.h"
#include "state/state_error.h"

namespace zovra::state {

template <typename V>
bool sameValue(const V& a, const V& b) {
  if constexpr (std::equality_comparable<V>) {
    return a == b;
  } else {
    return false;
  }
}

// An element whose value has the type V that watchers see. A plain provider may hold a
// failure in place of a value; reading it rethrows the failure.
template <typename V>
class Element : public ElementBase {
 public:
  using Listener = std::function<void(const V& previous, const V& next)>;
  using ElementBase::ElementBase;

  V value() {
    flush();
    if (_error) std::rethrow_exception(_error);
    if (!_value) throw StateError(name() + " has no value yet");
    return *_value;
  }

  [[nodiscard]] async::Subscription listen(Listener listener) {
    flush();
    auto entry = std::make_shared<Entry>(Entry{std::move(listener), true});
    _listeners.push_back(entry);
    addHold();
    return async::Subscription([weak = std::weak_ptr<ElementBase>(shared_from_this()), entry] {
      if (!entry->active) return;
      entry->active = false;
      auto self = std::static_pointer_cast<Element>(weak.lock());
      if (!self) return;
      std::erase(self->_listeners, entry);
      self->releaseHold();
    });
  }

 protected:
  const std::optional<V>& stored() const { return _value; }

  // Stores the value; when it differs from the previous one, dependents are marked first and
  // then the listeners are told, so that a listener reading a dependent sees the new value.
  void setValue(V next) {
    std::optional<V> previous = std::exchange(_value, std::move(next));
    _error = nullptr;
    if (previous && sameValue(*previous, *_value)) return;
    markDependentsDirty(DependencyKind::value);
    if (previous) notifyListeners(*previous, *_value);
  }

  void setError(std::exception_ptr error) {
    _value.reset();
    _error = error;
    markDependentsDirty(DependencyKind::value);
  }

  void onDisposed() override {
    for (auto& entry : _listeners) entry->active = false;
    _listeners.clear();
  }

 private:
  struct Entry {
    Listener call;
    bool active;
  };

  void notifyListeners(const V& previous, const V& next) {
    const V previousCopy = previous;
    const V nextCopy = next;
    for (const auto& entry : std::vector<std::shared_ptr<Entry>>(_listeners)) {
      if (!entry->active) continue;
      try {
        entry->call(previousCopy, nextCopy);
      } catch (...) {
        async::reportUnhandledError(std::current_exception());
      }
    }
  }

  std::optional<V> _value;
  std::exception_ptr _error;
  std::vector<std::shared_ptr<Entry>> _listeners;
};

}  // namespace zovra::state
