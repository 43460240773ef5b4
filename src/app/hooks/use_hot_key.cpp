/*
 * Takes a global hot key through the desktop bridge after a delay, and gives it back when its
 * HotKeyRegistration is destroyed. All data lives in a shared State. The delayed callback and the
 * press subscription hold it only weakly, while the registering coroutine holds it strongly until
 * it finishes, so the holder may go first. tornDown, set by tearDown, is checked by every later
 * step before it acts.
 */
#include "app/hooks/use_hot_key.h"

#include <exception>
#include <optional>
#include <utility>

#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

using desktop_bridge::HotKey;
using desktop_bridge::HotKeyHandle;
using desktop_bridge::HotKeyPress;

// Shared with a registration still under way, which may complete after the holder is gone.
struct HotKeyRegistration::State {
  std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge;
  HotKey hotKey;
  std::function<void()> onPress;
  ShowMessage showMessage;
  async::Timer timer;
  async::Subscription presses;
  std::optional<HotKeyHandle> handle;
  bool tornDown = false;
};

HotKeyRegistration::HotKeyRegistration(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge, HotKey hotKey,
                                       std::function<void()> onPress, ShowMessage showMessage)
    : _state(std::make_shared<State>()) {
  _state->bridge = std::move(bridge);
  _state->hotKey = std::move(hotKey);
  _state->onPress = std::move(onPress);
  _state->showMessage = std::move(showMessage);
  // Weak, so a registration destroyed during the delay leaves the callback nothing to lock;
  // tearDown also cancels the timer.
  const std::weak_ptr<State> weak = _state;
  _state->timer = async::scheduler().callAfter(kRegistrationDelay, [weak] {
    if (auto state = weak.lock()) async::startDetached(registerKey(std::move(state)));
  });
}

HotKeyRegistration::~HotKeyRegistration() {
  // Skipped when _state is null, so a holder without state tears nothing down.
  if (_state) tearDown();
}

const HotKey& HotKeyRegistration::hotKey() const { return _state->hotKey; }

QCoro::Task<void> HotKeyRegistration::registerKey(std::shared_ptr<State> state) {
  console::printLine("Registering hotkey");
  // Listening first: a press right after the grab reaches the handler too.
  state->presses = state->bridge->hotKeyPresses().subscribe([weak = std::weak_ptr<State>(state)](const HotKeyPress& press) {
    auto living = weak.lock();
    // Presses for every key come through this one stream, so only the handle this registration
    // received counts. Until that handle is stored, handle is empty and no press matches.
    if (!living || living->tornDown || living->handle != press.handle) return;
    // Nothing may escape into the bridge's delivery on the loop; the last-resort handler
    // takes what a handler could not.
    try {
      living->onPress();
    } catch (...) {
      async::reportUnhandledError(std::current_exception());
    }
  });
  HotKeyHandle handle;
  try {
    auto registering = state->bridge->registerHotKey(state->hotKey);
    handle = co_await std::move(registering);
  } catch (const std::exception& error) {
    state->presses.cancel();
    console::printLine(std::string("Error registering hotkey: ") + error.what());
    // The user is told only when another application holds the key, and not after teardown; any
    // other error reaches only the console.
    if (!state->tornDown && dynamic_cast<const desktop_bridge::HotKeyTakenError*>(&error)) {
      state->showMessage("The hot key " + state->hotKey.toString() + " is in use by another application.");
    }
    co_return;
  }
  if (state->tornDown) {
    // Its holder went while the key was being taken: nobody would ever release it.
    async::startDetached(state->bridge->releaseHotKey(handle));
    co_return;
  }
  // Stored only after the tornDown check, so the key is released either by tearDown, which sees
  // the handle, or by the branch above.
  state->handle = handle;
  console::printLine("Hotkey registered successfully for " + state->hotKey.toString());
}

void HotKeyRegistration::tearDown() {
  console::printLine("Disposing hotkey for " + _state->hotKey.toString());
  _state->tornDown = true;
  _state->timer.cancel();
  _state->presses.cancel();
  // exchange empties the handle before it is released, so a second teardown has nothing left to
  // release.
  if (auto handle = std::exchange(_state->handle, std::nullopt)) {
    async::startDetached(_state->bridge->releaseHotKey(*handle));
  }
}

HotKeyRegistration useHotKey(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge, HotKey hotKey,
                             std::function<void()> onPress, HotKeyRegistration::ShowMessage showMessage) {
  // Only builds the holder; registering starts later, when the constructor's timer fires.
  return HotKeyRegistration(std::move(bridge), std::move(hotKey), std::move(onPress), std::move(showMessage));
}

}  // namespace zovra::app
