#include "state/widget_ref.h"

#include "async/loop.h"

namespace zovra::state {

WidgetRef::WidgetRef(QWidget* owner, std::shared_ptr<Container> container, std::function<void()> onChange)
    : QObject(owner), _container(std::move(container)), _onChange(std::move(onChange)) {}

WidgetRef::~WidgetRef() { *_alive = false; }

void WidgetRef::changed() {
  if (_changePending) return;
  _changePending = true;
  async::postToLoop([this, alive = std::weak_ptr<bool>(_alive)] {
    auto living = alive.lock();
    if (!living || !*living) return;
    _changePending = false;
    if (_onChange) rebuild();
  });
}

void WidgetRef::rebuild() {
  auto living = _alive;
  _previous = std::exchange(_watched, {});
  try {
    _onChange();
  } catch (...) {
    // A rebuild that failed half way has not said what it no longer watches.
    if (*living) _watched.merge(_previous);
    throw;
  }
  // The widget may have gone with its rebuild.
  if (*living) _previous.clear();
}

}  // namespace zovra::state
