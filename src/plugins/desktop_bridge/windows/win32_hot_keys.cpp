/*
 * Registers system-wide hot keys for a message-only window and turns the window's WM_HOTKEY
 * messages back into HotKey values for the press handler. grab maps the key and modifiers to Win32
 * codes, registers them under a fresh id and records that id with its HotKey in _grabs. ungrab and
 * the destructor unregister by the same id. handleMessage looks each incoming id up in _grabs, so
 * registration and lookup share one window handle and one id counter.
 */
#include "plugins/desktop_bridge/windows/win32_hot_keys.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/windows/message_window.h"

namespace zovra::desktop_bridge {
namespace {

// The hot keys are function and keypad keys, whose virtual-key codes no layout changes.
std::optional<UINT> virtualKeyOf(PhysicalKey key) {
  // Any other key yields no code, and grab refuses it with DesktopBridgeError.
  switch (key) {
    case PhysicalKey::f10: return VK_F10;
    case PhysicalKey::f11: return VK_F11;
    case PhysicalKey::f12: return VK_F12;
    case PhysicalKey::numpadDivide: return VK_DIVIDE;
    case PhysicalKey::numpadMultiply: return VK_MULTIPLY;
    case PhysicalKey::numpadSubtract: return VK_SUBTRACT;
    default: return std::nullopt;
  }
}

// Each set modifier adds its flag: control and shift give MOD_CONTROL | MOD_SHIFT, and no
// modifiers give 0.
UINT modifierFlagsOf(const KeyModifiers& modifiers) {
  UINT flags = 0;
  if (modifiers.control) flags |= MOD_CONTROL;
  if (modifiers.alt) flags |= MOD_ALT;
  if (modifiers.shift) flags |= MOD_SHIFT;
  if (modifiers.meta) flags |= MOD_WIN;
  return flags;
}

}  // namespace

// The lambda passes on only the message and its WPARAM, which carries the hot-key id for
// WM_HOTKEY.
Win32HotKeys::Win32HotKeys(PressHandler onPress)
    : _onPress(std::move(onPress)),
      _window(std::make_unique<MessageWindow>(
          [this](UINT message, WPARAM wparam, LPARAM) { return handleMessage(message, wparam); })) {}

// The body runs before any member is destroyed, so the window handle is still valid while each
// remaining id is unregistered.
Win32HotKeys::~Win32HotKeys() {
  for (const Grab& grab : _grabs) UnregisterHotKey(_window->handle(), grab.id);
}

void Win32HotKeys::grab(const HotKey& hotKey) {
  // A combination already in _grabs returns early, so one HotKey is never registered under two
  // ids.
  if (std::any_of(_grabs.begin(), _grabs.end(), [&](const Grab& grab) { return grab.hotKey == hotKey; })) return;
  const auto virtualKey = virtualKeyOf(hotKey.key);
  if (!virtualKey) {
    throw DesktopBridgeError("Cannot register the hot key " + hotKey.toString() +
                             ": only function and keypad keys can be hot keys here.");
  }
  // The counter only grows and is advanced even when registration then fails, so an id is not
  // handed out twice by this object.
  const int id = ++_lastId;
  // A key held down repeats; each repeat would run the action again (a second Stop, a second
  // insertion).
  if (!RegisterHotKey(_window->handle(), id, modifierFlagsOf(hotKey.modifiers) | MOD_NOREPEAT, *virtualKey)) {
    // Read at once, before another call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
      throw HotKeyTakenError("Cannot register the hot key " + hotKey.toString() +
                             ": another application already uses it. "
                             "Free it there, or choose the other hot-key set.");
    }
    throw DesktopBridgeError("Cannot register the hot key " + hotKey.toString() + ": Windows refused it (error " +
                             std::to_string(error) + ").");
  }
  // Recorded only after Windows accepted the combination, so a failed grab leaves _grabs
  // unchanged.
  _grabs.push_back({id, hotKey});
}

void Win32HotKeys::ungrab(const HotKey& hotKey) {
  auto found = std::find_if(_grabs.begin(), _grabs.end(), [&](const Grab& grab) { return grab.hotKey == hotKey; });
  if (found == _grabs.end()) return;
  // The entry is erased whatever UnregisterHotKey returns.
  UnregisterHotKey(_window->handle(), found->id);
  _grabs.erase(found);
}

bool Win32HotKeys::handleMessage(unsigned message, std::uintptr_t id) {
  // False passes other messages on. WM_HOTKEY counts as handled even for an id no longer in
  // _grabs, as when a press was queued before its ungrab.
  if (message != WM_HOTKEY) return false;
  auto found = std::find_if(_grabs.begin(), _grabs.end(),
                            [&](const Grab& grab) { return static_cast<std::uintptr_t>(grab.id) == id; });
  if (found != _grabs.end()) {
    // A copy: the handler may release this very key.
    const HotKey pressed = found->hotKey;
    _onPress(pressed);
  }
  return true;
}

}  // namespace zovra::desktop_bridge
