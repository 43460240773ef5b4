#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "plugins/desktop_bridge/desktop_bridge_plugin.h"

namespace zovra::app {

// One system-wide hot key for as long as its holder keeps it: registered 3 s after it is
// made, released at once when it goes. A key that cannot be registered is printed and shown
// to the user; it then does nothing, and the other keys are not affected.
class HotKeyRegistration {
 public:
  static constexpr std::chrono::seconds kRegistrationDelay{3};

  using ShowMessage = std::function<void(const std::string&)>;

  HotKeyRegistration(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge, desktop_bridge::HotKey hotKey,
                     std::function<void()> onPress, ShowMessage showMessage);
  ~HotKeyRegistration();
  HotKeyRegistration(HotKeyRegistration&&) noexcept = default;
  HotKeyRegistration& operator=(HotKeyRegistration&&) = delete;
  HotKeyRegistration(const HotKeyRegistration&) = delete;
  HotKeyRegistration& operator=(const HotKeyRegistration&) = delete;

  const desktop_bridge::HotKey& hotKey() const;

 private:
  struct State;
  static QCoro::Task<void> registerKey(std::shared_ptr<State> state);
  void tearDown();

  std::shared_ptr<State> _state;
};

// Ties `onPress` to `hotKey` for the life of what is returned.
HotKeyRegistration useHotKey(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge,
                             desktop_bridge::HotKey hotKey, std::function<void()> onPress,
                             HotKeyRegistration::ShowMessage showMessage);

}  // namespace zovra::app
