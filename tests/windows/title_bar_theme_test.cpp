// Wine's DwmSetWindowAttribute is a stub that changes nothing on screen, so the title bar's
// mode is checked where the host asks for it: at its call of that function.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/windows/win32_window.h"
#include "support/import_hook.h"
#include "support/programs.h"

namespace zovra::host {
namespace {

struct AttributeCall {
  HWND window;
  DWORD attribute;
  // -1 when the size is not that of a BOOL, so a call with a wrong size cannot match TRUE or
  // FALSE.
  BOOL value;
  DWORD size;
};

// Global because the hook is a plain function pointer with no context to carry a recorder.
std::vector<AttributeCall> calls;

// Takes the place of DwmSetWindowAttribute for the whole test. It never calls the real function
// and always returns S_OK, so the host sees success.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  calls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1, size});
  return S_OK;
}

constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

class TitleBarTheme : public testing::Test {
 protected:
  void SetUp() override { calls.clear(); }

  // Members start in declaration order and end in reverse. Each test thus runs with the hook
  // installed and AppsUseLightTheme deleted, and the registry value is restored before the hook is
  // removed.
  windows_test::ImportHook _hook{"dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(&recordAttribute)};
  windows_test::RegistryValueOverride _lightTheme{kPersonalize, L"AppsUseLightTheme", std::nullopt};
};

TEST_F(TitleBarTheme, TheWindowOpensDarkForZeroLightForOneAndAsTheSystemHasItWithoutTheValue) {
  struct Case {
    std::optional<DWORD> appsUseLightTheme;
    std::optional<BOOL> darkMode;
  };
  // 0 expects dark mode TRUE, 1 expects FALSE, and a missing value expects no call at all.
  for (const Case& c : {Case{0, TRUE}, Case{1, FALSE}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.appsUseLightTheme ? std::to_string(*c.appsUseLightTheme) : "missing");
    // Cleared on each pass so that only the window created in this pass is counted.
    calls.clear();
    _lightTheme.set(c.appsUseLightTheme);
    Win32Window window;
    ASSERT_TRUE(window.CreateTopLevel(L"zovra", POINT{10, 10}, SIZE{300, 200}));
    if (!c.darkMode) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, window.WindowHandle());
    EXPECT_EQ(calls[0].attribute, 20u);  // DWMWA_USE_IMMERSIVE_DARK_MODE
    EXPECT_EQ(calls[0].size, sizeof(BOOL));
    EXPECT_EQ(calls[0].value, *c.darkMode);
  }
}

// The window opens light. Then the value becomes 0, and the synchronous SendMessageW makes the
// window apply the new setting once, as dark mode TRUE.
TEST_F(TitleBarTheme, AChangeOfTheSystemColoursAppliesTheCurrentSetting) {
  _lightTheme.set(1);
  Win32Window window;
  ASSERT_TRUE(window.CreateTopLevel(L"zovra", POINT{10, 10}, SIZE{300, 200}));
  _lightTheme.set(0);
  calls.clear();
  SendMessageW(window.WindowHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].attribute, 20u);
  EXPECT_EQ(calls[0].value, TRUE);
}

}  // namespace
}  // namespace zovra::host
