/*
 * Helpers the Windows tests use to find and start other programs, read their output files and set
 * registry values for a test's duration. ChildProcess holds one started process's handles and ends
 * the process if it outlives the test. waitForWindow polls through waitUntil, which dispatches
 * this thread's messages between checks, so windows the test itself owns stay responsive while it
 * waits. RegistryValueOverride reads a value's state before changing it and puts that state back
 * when destroyed.
 */
#include "support/programs.h"

#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace zovra::windows_test {

std::wstring programBesideTests(const std::wstring& name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // If the path has no separator, find_last_of gives npos, npos + 1 wraps to 0 and only the name
  // is returned. Otherwise "C:\t\tests.exe" with "zovra.exe" gives "C:\t\zovra.exe".
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring windowsPathOf(const std::string& linuxPath) {
  // "/tmp/a/b.txt" becomes "Z:\tmp\a\b.txt".
  std::wstring path = L"Z:" + widen(linuxPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring temporaryFile(const std::wstring& prefix) {
  wchar_t folder[MAX_PATH];
  wchar_t file[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // With 0 as the unique number the call creates the file to reserve a unique name. Deleting it
  // leaves the name free for the code under test to create.
  GetTempFileNameW(folder, prefix.c_str(), 0, file);
  DeleteFileW(file);
  return file;
}

// Both "\n" and "\r\n" end a line, since every "\r" is dropped. A missing or unopenable file gives
// an empty list.
std::vector<std::string> readLines(const std::wstring& file) {
  std::vector<std::string> lines;
  FILE* in = _wfopen(file.c_str(), L"rb");
  if (!in) return lines;
  std::string line;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += static_cast<char>(c);
    }
  }
  // A last line without a line end is still kept. A file ending in "\n" adds no empty line at the
  // end.
  if (!line.empty()) lines.push_back(line);
  std::fclose(in);
  return lines;
}

ChildProcess::ChildProcess(const std::wstring& program, const std::wstring& commandLine,
                           const std::vector<std::pair<std::wstring, std::wstring>>& environment) {
  // The child gets a copy of this process's environment because CreateProcessW is passed no
  // environment block. So the extra variables are set here just before the start and deleted right
  // after it.
  for (const auto& [name, value] : environment) SetEnvironmentVariableW(name.c_str(), value.c_str());
  // The program path is quoted so a path with spaces stays one argument; CreateProcessW needs a
  // writable command line, hence line.data().
  std::wstring line = L"\"" + program + L"\"" + (commandLine.empty() ? L"" : L" " + commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &_process);
  for (const auto& [name, value] : environment) SetEnvironmentVariableW(name.c_str(), nullptr);
  if (!started) {
    throw std::runtime_error("cannot start " + narrow(program) + ": error " + std::to_string(GetLastError()));
  }
}

ChildProcess::~ChildProcess() {
  // A wait of 0 only tests the process. If it is still running it is ended with exit code 99 and
  // given up to 5 seconds to go before its handles are closed.
  if (WaitForSingleObject(_process.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(_process.hProcess, 99);
    WaitForSingleObject(_process.hProcess, 5000);
  }
  CloseHandle(_process.hThread);
  CloseHandle(_process.hProcess);
}

std::optional<DWORD> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  // Any result other than the process ending within the time, including a failed wait, counts as
  // still running.
  if (WaitForSingleObject(_process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(_process.hProcess, &code);
  return code;
}

HWND ChildProcess::waitForWindow(const wchar_t* className, std::chrono::milliseconds timeout) const {
  struct Search {
    DWORD processId;
    const wchar_t* className;
    HWND found;
  } search{_process.dwProcessId, className, nullptr};
  // By process as well as by class: tests running side by side each have windows of that class.
  auto matches = [](HWND window, LPARAM context) -> BOOL {
    // EnumWindows passes the LPARAM through unchanged, so this is the Search on the caller's
    // stack. Returning FALSE after a match stops the enumeration at the first window found.
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[256];
    if (owner == search->processId && GetClassNameW(window, name, 256) && std::wcscmp(name, search->className) == 0) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  };
  // Each attempt enumerates all top-level windows again. If time runs out, search.found is still
  // null and null is returned.
  waitUntil(
      [&] {
        EnumWindows(matches, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

bool waitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    MSG message;
    // Messages are dispatched before each check, so the check sees the effects of window messages
    // that arrived since the last round.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The check runs at least once, even with a zero timeout.
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Sleeps up to 10 ms but wakes early when input or a message arrives for this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

namespace {

std::optional<DWORD> readValue(const std::wstring& key, const std::wstring& name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // Only a REG_DWORD is accepted. A missing value, or one of another type, reads as none, and is
  // then deleted on restore.
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// _previous is read after _key and _name are set because members initialize in declaration order,
// and before set() changes the value.
RegistryValueOverride::RegistryValueOverride(std::wstring key, std::wstring name, std::optional<DWORD> value)
    : _key(std::move(key)), _name(std::move(name)), _previous(readValue(_key, _name)) {
  set(value);
}

RegistryValueOverride::~RegistryValueOverride() { set(_previous); }

void RegistryValueOverride::set(std::optional<DWORD> value) {
  if (value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, _key.c_str(), _name.c_str(), REG_DWORD, &*value, sizeof(DWORD));
  } else {
    // A missing key or value is not treated as an error here.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, _key.c_str(), _name.c_str());
  }
}

}  // namespace zovra::windows_test
