// Hot keys registered by this process and pressed by another one through SendInput, under wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/windows/win32_hot_keys.h"
#include "support/import_hook.h"
#include "support/programs.h"

namespace zovra::desktop_bridge {
namespace {

using windows_test::ChildProcess;
using windows_test::programBesideTests;
using windows_test::waitUntil;
using namespace std::chrono_literals;

// Decimal text of the usage; desktop_peer reads it with wcstoul using base 0.
std::wstring usageOf(PhysicalKey key) { return std::to_wstring(static_cast<unsigned>(key)); }

// Presses the combination from another process, as the physician's keyboard would.
void pressFromAnotherProcess(const HotKey& hotKey) {
  // ASSERT inside a void helper ends only this helper, not the calling test.
  ChildProcess peer(programBesideTests(L"desktop_peer.exe"),
                    L"press " + usageOf(hotKey.key) + (hotKey.modifiers.control ? L" control" : L""));
  ASSERT_EQ(peer.waitForExit(10s), 0u);
}

// Another process that registers the combination and keeps it; "held" or "taken".
class HoldingPeer {
 public:
  // The ready-file path is quoted in case it contains blanks. _ready is declared before _process,
  // so the path exists when the command line is built.
  explicit HoldingPeer(const HotKey& hotKey)
      : _ready(windows_test::temporaryFile(L"zhk")),
        _process(programBesideTests(L"desktop_peer.exe"), L"hold \"" + _ready + L"\" " + usageOf(hotKey.key)) {}
  ~HoldingPeer() { DeleteFileW(_ready.c_str()); }

  // Polls the ready file for up to 10 s and gives its first line, or an empty string if the peer
  // wrote nothing.
  std::string outcome() {
    std::string outcome;
    waitUntil(
        [&] {
          const auto lines = windows_test::readLines(_ready);
          if (!lines.empty()) outcome = lines.front();
          return !outcome.empty();
        },
        10s);
    return outcome;
  }

 private:
  std::wstring _ready;
  ChildProcess _process;
};

// The order is fixed and tests index into it: [0] Ctrl+insert, [1] insert, [2] start, [3]
// Ctrl+start, [4] stop, [5] Ctrl+stop.
std::vector<HotKey> hotKeySet(PhysicalKey insert, PhysicalKey start, PhysicalKey stop) {
  return {{insert, {.control = true}}, {insert, {}}, {start, {}}, {start, {.control = true}}, {stop, {}},
          {stop, {.control = true}}};
}

TEST(Win32HotKeys, TheSixKeysOfEitherSetAreRegisteredAndPressesFromAnotherProcessReachThem) {
  struct Case {
    const char* name;
    std::vector<HotKey> keys;
  };
  const Case cases[] = {
      {"function keys", hotKeySet(PhysicalKey::f10, PhysicalKey::f12, PhysicalKey::f11)},
      {"keypad keys",
       hotKeySet(PhysicalKey::numpadDivide, PhysicalKey::numpadMultiply, PhysicalKey::numpadSubtract)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HotKey> pressed;
    Win32HotKeys hotKeys([&](const HotKey& hotKey) { pressed.push_back(hotKey); });
    for (const HotKey& hotKey : c.keys) ASSERT_NO_THROW(hotKeys.grab(hotKey)) << hotKey.toString();

    // Three presses in a mixed order. The callback must report them in the same order, each mapped
    // back to the exact HotKey.
    const std::vector<HotKey> presses{c.keys[2], c.keys[5], c.keys[0]};
    for (const HotKey& hotKey : presses) pressFromAnotherProcess(hotKey);
    waitUntil([&] { return pressed.size() >= presses.size(); }, 5s);
    // The exact size check also catches extra callbacks that arrived during the wait.
    ASSERT_EQ(pressed.size(), presses.size());
    for (std::size_t i = 0; i < presses.size(); ++i) EXPECT_EQ(pressed[i], presses[i]) << pressed[i].toString();
  }
}

// The modifiers of each registration, seen at the call; the registration itself goes on.
std::vector<UINT> registeredModifiers;
// Set from the hook before any grab, so the replacement can forward to the real RegisterHotKey.
void* originalRegisterHotKey = nullptr;

// Records the modifiers and forwards the call, so the hot keys are still really registered.
BOOL WINAPI recordRegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey) {
  registeredModifiers.push_back(modifiers);
  return reinterpret_cast<decltype(&RegisterHotKey)>(originalRegisterHotKey)(window, id, modifiers, virtualKey);
}

// A key held down repeats; Windows reports the repeats of a hot key unless it is registered with
// MOD_NOREPEAT. Wine 8 does not honour the flag, so the registration is checked at the call.
TEST(Win32HotKeys, EveryKeyIsRegisteredSoThatAKeyHeldDownActsOnce) {
  windows_test::ImportHook hook("user32.dll", "RegisterHotKey", reinterpret_cast<void*>(&recordRegisterHotKey));
  originalRegisterHotKey = hook.original();
  registeredModifiers.clear();
  std::vector<HotKey> pressed;
  Win32HotKeys hotKeys([&](const HotKey& hotKey) { pressed.push_back(hotKey); });
  const std::vector<HotKey> keys = hotKeySet(PhysicalKey::f10, PhysicalKey::f12, PhysicalKey::f11);
  for (const HotKey& hotKey : keys) ASSERT_NO_THROW(hotKeys.grab(hotKey)) << hotKey.toString();
  ASSERT_EQ(registeredModifiers.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // For example, Ctrl+F10 expects MOD_NOREPEAT | MOD_CONTROL, and plain F12 expects MOD_NOREPEAT
    // alone.
    const UINT expected = MOD_NOREPEAT | (keys[i].modifiers.control ? MOD_CONTROL : 0u);
    EXPECT_EQ(registeredModifiers[i], expected) << keys[i].toString();
  }
  // Registered as asked: the keys still act.
  pressFromAnotherProcess(keys[4]);
  waitUntil([&] { return !pressed.empty(); }, 5s);
  EXPECT_EQ(pressed, std::vector<HotKey>{keys[4]});
}

TEST(Win32HotKeys, AKeyAnotherApplicationHoldsIsReportedTakenAndAReleasedKeyIsFreeForOthers) {
  Win32HotKeys hotKeys([](const HotKey&) {});
  const HotKey f12{PhysicalKey::f12, {}};
  HoldingPeer holder(f12);
  // The test waits until the peer holds F12 before grabbing it, so the error comes from the peer's
  // registration.
  ASSERT_EQ(holder.outcome(), "held");
  EXPECT_THROW(hotKeys.grab(f12), HotKeyTakenError);

  const HotKey f11{PhysicalKey::f11, {}};
  hotKeys.grab(f11);
  EXPECT_EQ(HoldingPeer(f11).outcome(), "taken");
  // After ungrab, a fresh peer must be able to register F11 again.
  hotKeys.ungrab(f11);
  EXPECT_EQ(HoldingPeer(f11).outcome(), "held");
}

TEST(Win32HotKeys, OnlyFunctionAndKeypadKeysCanBeHotKeys) {
  Win32HotKeys hotKeys([](const HotKey&) {});
  // Handlers are tried in order, so a HotKeyTakenError fails the test before the general handler
  // is reached. The remaining error must name the combination as "Ctrl+V".
  try {
    hotKeys.grab({PhysicalKey::keyV, {.control = true}});
    FAIL() << "Ctrl+V was registered";
  } catch (const HotKeyTakenError&) {
    FAIL() << "reported as taken";
  } catch (const DesktopBridgeError& error) {
    EXPECT_NE(std::string(error.what()).find("Ctrl+V"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zovra::desktop_bridge
