/*
 * Splits the process's command line by the shell's rules and converts each argument from UTF-16 to
 * UTF-8.
 */
#include "host/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>

namespace zovra::host {

std::vector<std::string> ReadCommandLineArguments() {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!split) return {};
  // Released also when an exception passes.
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> release(split, LocalFree);
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program name in split[0].
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(split[i]));
  return arguments;
}

std::string WideToUtf8(const wchar_t* text) {
  if (!text) return {};
  // Sizing pass: with length -1 the count includes the terminator, so L"ab" gives 3, and a failed
  // conversion gives 0.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  const int length = static_cast<int>(std::wcslen(text));
  // The explicit length leaves the terminator out, so exactly size - 1 bytes are written.
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), size - 1, nullptr, nullptr) == 0) {
    return {};
  }
  return utf8;
}

}  // namespace zovra::host
