// Another process for the desktop-bridge tests:
//   desktop_peer press USAGE [control]         types one key combination through SendInput while a
//                                               window of its own has the focus (wine delivers keys
//                                               only while some window is in the foreground)
//   desktop_peer hold READY-FILE USAGE [control] registers the hot key, writes "held" or "taken"
//                                               to READY-FILE and keeps it until ended
//   desktop_peer paste-target                   a focused window with a multi-line edit control
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/windows/win32_hot_keys.h"
#include "support/keyboard.h"

using zovra::keyboard_input::PhysicalKey;

namespace {

zovra::desktop_bridge::HotKey hotKeyOf(int argc, wchar_t** argv, int first) {
  zovra::desktop_bridge::HotKey hotKey{static_cast<PhysicalKey>(std::wcstoul(argv[first], nullptr, 0)), {}};
  hotKey.modifiers.control = argc > first + 1 && std::wcscmp(argv[first + 1], L"control") == 0;
  return hotKey;
}

void runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int hold(const wchar_t* readyFile, const zovra::desktop_bridge::HotKey& hotKey) {
  zovra::desktop_bridge::Win32HotKeys hotKeys([](const zovra::desktop_bridge::HotKey&) {});
  const char* outcome = "held";
  try {
    hotKeys.grab(hotKey);
  } catch (const zovra::desktop_bridge::HotKeyTakenError&) {
    outcome = "taken";
  }
  if (FILE* out = _wfopen(readyFile, L"wb")) {
    std::fputs(outcome, out);
    std::fclose(out);
  }
  runMessageLoop();
  return 0;
}

LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      MoveWindow(GetWindow(window, GW_CHILD), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_ACTIVATE:
      SetFocus(GetWindow(window, GW_CHILD));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// A shown window with a multi-line edit control that has the keyboard focus.
HWND openFocusedEditor() {
  WNDCLASSW targetClass{};
  targetClass.lpfnWndProc = targetProc;
  targetClass.hInstance = GetModuleHandleW(nullptr);
  targetClass.lpszClassName = L"DESKTOP_PEER_TARGET";
  RegisterClassW(&targetClass);
  HWND window = CreateWindowExW(0, L"DESKTOP_PEER_TARGET", L"paste target", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 400,
                  300, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(GetWindow(window, GW_CHILD));
  return window;
}

int press(const zovra::desktop_bridge::HotKey& hotKey) {
  HWND window = openFocusedEditor();
  for (int waited = 0; GetForegroundWindow() != window && waited < 5000; waited += 10) Sleep(10);
  zovra::windows_test::pressAsKeyboard(hotKey.key, hotKey.modifiers.control);
  DestroyWindow(window);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"press" && argc > 2) return press(hotKeyOf(argc, argv, 2));
  if (mode == L"hold" && argc > 3) return hold(argv[2], hotKeyOf(argc, argv, 3));
  if (mode == L"paste-target") {
    openFocusedEditor();
    runMessageLoop();
    return 0;
  }
  std::fputs("usage: desktop_peer press USAGE [control] | hold READY-FILE USAGE [control] | paste-target\n", stderr);
  return 2;
}
