// The clipboard written as Unicode text and pasted with Ctrl+V injected into another process. The
// Ctrl+V carries virtual keys: under wine a scan code alone reaches no window (keystrokes_test
// checks the product's own scan-code records at the call).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/windows/win32_clipboard.h"
#include "support/keyboard.h"
#include "support/programs.h"

namespace zovra::desktop_bridge {
namespace {

using windows_test::ChildProcess;
using windows_test::programBesideTests;
using windows_test::waitUntil;
using namespace std::chrono_literals;

// The clipboard's Unicode text, copied out while the clipboard is open; nullopt when it cannot be
// opened, for instance while another process holds it, or when it holds no Unicode text.
std::optional<std::wstring> clipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

std::wstring editText(HWND edit) {
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  // WM_GETTEXT into a zeroed 512-character buffer with a one-second limit, so a hung target gives
  // an empty string rather than stalling the test.
  SendMessageTimeoutW(edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, &ignored);
  return text;
}

TEST(Win32Clipboard, TheWrittenTextIsPastedIntoAnotherApplicationByCtrlVThroughSendInput) {
  Win32Clipboard clipboard;
  clipboard.write({ClipboardItem{"M\xc3\xbcller \xe2\x9c\x93\r\nHistory: \xe6\x97\xa5\xe6\x9c\xac"}});
  const std::wstring expected = L"M\u00fcller \u2713\r\nHistory: \u65e5\u672c";
  // The clipboard holds the UTF-16 form of the UTF-8 written above.
  EXPECT_EQ(clipboardText(), expected);

  ChildProcess target(programBesideTests(L"desktop_peer.exe"), L"paste-target");
  HWND window = target.waitForWindow(L"DESKTOP_PEER_TARGET", 10s);
  ASSERT_NE(window, nullptr);
  HWND edit = nullptr;
  // The assignment inside the condition keeps the found edit control for the checks below.
  ASSERT_TRUE(waitUntil([&] { return (edit = FindWindowExW(window, nullptr, L"Edit", nullptr)) != nullptr; }, 10s));
  // Keystrokes go to the foreground window, so the paste is only sent once the target has it.
  ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == window; }, 10s)) << "the target never got the focus";

  windows_test::pressAsKeyboard(keyboard_input::PhysicalKey::keyV, true);
  // The edit control can only hold this text if the paste came from the clipboard written above.
  EXPECT_TRUE(waitUntil([&] { return editText(edit) == expected; }, 5s))
      << "the edit control holds \"" << windows_test::narrow(editText(edit)) << "\"";
}

TEST(Win32Clipboard, WhatCannotBeWrittenIsRefusedAndTheClipboardKeepsItsText) {
  Win32Clipboard clipboard;
  clipboard.write({ClipboardItem{"kept"}});
  EXPECT_THROW(clipboard.write({ClipboardItem{"one"}, ClipboardItem{"two"}}), DesktopBridgeError);
  EXPECT_THROW(clipboard.write({ClipboardItem{"bad \xff byte"}}), DesktopBridgeError);
  // Neither refused write touched the clipboard.
  EXPECT_EQ(clipboardText(), L"kept");

  clipboard.write({});
  // Writing no items empties the clipboard of text rather than throwing.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

}  // namespace
}  // namespace zovra::desktop_bridge
