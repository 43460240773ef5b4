// The exact records the note insertion hands to SendInput, seen at the call.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "keyboard_input/windows/windows_keystrokes.h"
#include "support/import_hook.h"

namespace zovra::keyboard_input {
namespace {

static_assert(sizeof(INPUT) == 40, "the INPUT record of 64-bit Windows");

struct Call {
  UINT count;
  int size;
  INPUT record;
};

std::vector<Call> calls;

UINT WINAPI recordSendInput(UINT count, INPUT* records, int size) {
  calls.push_back({count, size, records[0]});
  return count;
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

}  // namespace
}  // namespace zovra::keyboard_input
