/*
 * Writes at most one item's text to the Windows clipboard as CF_UNICODETEXT, with a handler-less
 * message window as owner. The text is converted to UTF-16 and copied into global memory before
 * the clipboard is opened and emptied, so those failures leave the old content. A scoped guard
 * pairs opening with closing.
 */
#include "plugins/desktop_bridge/windows/win32_clipboard.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/windows/message_window.h"

namespace zovra::desktop_bridge {
namespace {

std::wstring utf16Of(const std::string& text) {
  // Returns early because zero is also MultiByteToWideChar's failure result.
  if (text.empty()) return {};
  // The first call only measures the UTF-16 length; the second fills a buffer of that size.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length == 0) throw DesktopBridgeError("Cannot write to the clipboard: the text is not valid UTF-8.");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A moveable global copy of the text with its terminator, as CF_UNICODETEXT wants it.
HGLOBAL globalCopyOf(const std::wstring& text) {
  // The size counts the terminator: three characters take (3 + 1) * 2 = 8 bytes with Windows'
  // 2-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) throw DesktopBridgeError("Cannot write to the clipboard: out of memory.");
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  return memory;
}

class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    if (!OpenClipboard(owner)) {
      throw DesktopBridgeError("Cannot write to the clipboard: another application keeps it open. Try again.");
    }
  }
  ~OpenedClipboard() { CloseClipboard(); }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

}  // namespace

// No handler: every message goes to DefWindowProcW; the window only serves as clipboard owner.
Win32Clipboard::Win32Clipboard() : _window(std::make_unique<MessageWindow>(nullptr)) {}

Win32Clipboard::~Win32Clipboard() = default;

void Win32Clipboard::write(const std::vector<ClipboardItem>& items) {
  // The clipboard holds a single text; dropping or merging items would paste something the
  // caller did not ask for.
  if (items.size() > 1) {
    throw DesktopBridgeError("Cannot write " + std::to_string(items.size()) +
                             " items to the clipboard: it holds one item at a time here; write them one by one.");
  }
  // Everything that can fail is done before the clipboard is emptied.
  HGLOBAL text = items.empty() ? nullptr : globalCopyOf(utf16Of(items.front().text));
  try {
    OpenedClipboard clipboard(_window->handle());
    EmptyClipboard();
    if (text && !SetClipboardData(CF_UNICODETEXT, text)) {
      throw DesktopBridgeError("Cannot write to the clipboard: Windows refused the text (error " +
                               std::to_string(GetLastError()) + ").");
    }
  } catch (...) {
    // The clipboard owns the block only after SetClipboardData succeeds, so every failure path
    // frees it here.
    if (text) GlobalFree(text);
    throw;
  }
}

}  // namespace zovra::desktop_bridge
