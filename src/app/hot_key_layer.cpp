#include "app/hot_key_layer.h"

#include <utility>

#include "app/features/hot_keys/hot_key_observer.h"
#include "app/main_mode.h"
#include "async/subscription.h"

namespace zovra::app {

std::unique_ptr<QWidget> hotKeyLayer(std::shared_ptr<state::Container> container, std::unique_ptr<QWidget> routerView) {
  // Listened to for as long as the keys live, so that each press reads the gates as they
  // stand rather than a fresh computation still waiting for the user record.
  auto following = std::make_shared<async::Subscription>(
      container->listen(mainModeProvider, [](const bool&, const bool&) {}));
  auto inMainMode = [container, following] { return container->read(mainModeProvider); };
  return std::make_unique<HotKeyObserver>(container, std::move(routerView), std::move(inMainMode));
}

}  // namespace zovra::app
