// The exact records the note insertion hands to SendInput, seen at the call.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keyboard_input/windows/send_input_keyboard_input.h"
#include "keyboard_input/windows/windows_keystrokes.h"
#include "support/keyboard.h"
#include "support/import_hook.h"

namespace zovra::keyboard_input {
namespace {

// The size argument is compared with 40, so these checks hold only for 64-bit builds.
static_assert(sizeof(INPUT) == 40, "the INPUT record of 64-bit Windows");

// One SendInput call as the hook saw it, keeping only the first record; each call is expected to
// carry exactly one.
struct Call {
  UINT count;
  int size;
  INPUT record;
};

std::vector<Call> calls;
// The call, counted from 1, that Windows refuses; 0 for none.
std::size_t refusedCall = 0;

// Never forwards to the real SendInput, so no key reaches any window. Returning 0 on the refused
// call copies how SendInput reports an event it did not insert.
UINT WINAPI recordSendInput(UINT count, INPUT* records, int size) {
  calls.push_back({count, size, records[0]});
  // A refused event is not inserted: SendInput gives the number inserted.
  return calls.size() == refusedCall ? 0 : count;
}

struct Event {
  WORD scanCode;
  DWORD flags;
};

TEST(WindowsKeystrokes, EachKeyEventIsOneScanCodeRecordInItsOwnCall) {
  windows_test::ImportHook hook("user32.dll", "SendInput", reinterpret_cast<void*>(&recordSendInput));
  constexpr DWORD press = 8;     // KEYEVENTF_SCANCODE
  constexpr DWORD release = 10;  // KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP
  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"paste", sendWindowsPaste, {{0x1D, press}, {0x2F, press}, {0x2F, release}, {0x1D, release}}},
      {"enter", sendWindowsEnter, {{0x1C, press}, {0x1C, release}}},
      {"tab", sendWindowsTab, {{0x0F, press}, {0x0F, release}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    c.send();
    ASSERT_EQ(calls.size(), c.events.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].count, 1u);
      EXPECT_EQ(calls[i].size, 40);
      EXPECT_EQ(calls[i].record.type, static_cast<DWORD>(INPUT_KEYBOARD));
      EXPECT_EQ(calls[i].record.ki.wVk, 0);
      EXPECT_EQ(calls[i].record.ki.wScan, c.events[i].scanCode) << "event " << i;
      EXPECT_EQ(calls[i].record.ki.dwFlags, c.events[i].flags) << "event " << i;
      EXPECT_EQ(calls[i].record.ki.time, 0u);
      EXPECT_EQ(calls[i].record.ki.dwExtraInfo, 0u);
    }
  }
}

TEST(WindowsKeystrokes, AnEventWindowsRefusesEndsTheKeystrokeWithItsKeysReleased) {
  windows_test::ImportHook hook("user32.dll", "SendInput", reinterpret_cast<void*>(&recordSendInput));
  calls.clear();
  // Refuses the second call, the V press, per the error text below.
  refusedCall = 2;
  try {
    sendWindowsPaste();
    ADD_FAILURE() << "the refused V went unnoticed";
  } catch (const KeyboardInputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Windows refused the simulated key V: the focused window may belong to an application run as "
              "administrator. Start zovra the same way, then insert the note again.");
  }
  // Reset before the ASSERT, because a failing ASSERT returns early and would leave later tests
  // refusing calls.
  refusedCall = 0;
  ASSERT_EQ(calls.size(), 3u);
  // Only the first key's release follows the refusal: the refused key never went down, so nothing
  // releases it.
  const std::vector<std::pair<WORD, DWORD>> events{{0x1D, 8}, {0x2F, 8}, {0x1D, 10}};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(std::pair(calls[i].record.ki.wScan, calls[i].record.ki.dwFlags), events[i]) << "event " << i;
  }
}

// A window of this process in the foreground: wine takes keyboard input only while one is.
class ForegroundWindow {
 public:
  // Creates a visible window, asks for the foreground, and pumps in 10 ms steps for up to 5 s
  // until it has it.
  ForegroundWindow()
      : _window(CreateWindowExW(0, L"STATIC", L"keyboard state", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 100,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    SetForegroundWindow(_window);
    for (int waited = 0; GetForegroundWindow() != _window && waited < 5000; waited += 10) pump();
  }
  ~ForegroundWindow() { DestroyWindow(_window); }
  ForegroundWindow(const ForegroundWindow&) = delete;
  ForegroundWindow& operator=(const ForegroundWindow&) = delete;

  // Dispatches every pending message, then sleeps 10 ms so sent input has time to be processed.
  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }

 private:
  HWND _window;
};

TEST(WindowsKeyboardState, AKeyIsSeenHeldFromItsPressToItsRelease) {
  const ForegroundWindow foreground;
  SendInputKeyboardInput keyboard;
  const std::vector<PhysicalKey> watched = keysOf(PhysicalKey::numpadDivide, {.control = true});
  // Pumps before each read, so the sent input has been processed by the time the state is read.
  const auto heldAfterInput = [&] {
    ForegroundWindow::pump();
    return keyboard.heldKey(watched);
  };
  EXPECT_EQ(heldAfterInput(), std::nullopt);
  windows_test::sendAsKeyboard(PhysicalKey::controlRight, false);
  windows_test::sendAsKeyboard(PhysicalKey::numpadDivide, false);
  EXPECT_EQ(heldAfterInput(), PhysicalKey::numpadDivide);
  // Only the listed keys are consulted: with the numpad divide held, a list of F10 and left
  // Control finds nothing.
  EXPECT_EQ(keyboard.heldKey({PhysicalKey::f10, PhysicalKey::controlLeft}), std::nullopt);
  windows_test::sendAsKeyboard(PhysicalKey::numpadDivide, true);
  // Once the divide key is released, the right Control that is still held is the key reported.
  EXPECT_EQ(heldAfterInput(), PhysicalKey::controlRight);
  windows_test::sendAsKeyboard(PhysicalKey::controlRight, true);
  EXPECT_EQ(heldAfterInput(), std::nullopt);
}

}  // namespace
}  // namespace zovra::keyboard_input
