#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/text.h"

namespace zovra::windows_test {

using namespace std::chrono_literals;

// A program beside the test program (zovra.exe, desktop_peer.exe).
std::wstring programBesideTests(const std::wstring& name);

// A Windows path for a file named in the Linux file system (wine maps "/" to drive Z:).
std::wstring windowsPathOf(const std::string& linuxPath);

// A fresh, empty file name in the temporary folder.
std::wstring temporaryFile(const std::wstring& prefix);

// The lines of a UTF-8 text file, without line ends; none when it does not exist.
std::vector<std::string> readLines(const std::wstring& file);

// A program started with CreateProcessW; ended (and waited for) if still running when it goes.
class ChildProcess {
 public:
  // `commandLine` is given as is, after the quoted program path. Extra environment variables
  // are added to this process's environment for the child.
  ChildProcess(const std::wstring& program, const std::wstring& commandLine,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  DWORD id() const { return _process.dwProcessId; }
  // The exit code, or none when the program is still running after `timeout`.
  std::optional<DWORD> waitForExit(std::chrono::milliseconds timeout);
  // The program's top-level window of that class, once it exists (hidden or not).
  HWND waitForWindow(const wchar_t* className, std::chrono::milliseconds timeout) const;

 private:
  PROCESS_INFORMATION _process{};
};

// Runs `check` every 10 ms, pumping this thread's messages, until it holds or time is up.
bool waitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout);

// Sets a DWORD under HKEY_CURRENT_USER (or deletes it for none) and puts the value back as
// it was when it goes.
class RegistryValueOverride {
 public:
  RegistryValueOverride(std::wstring key, std::wstring name, std::optional<DWORD> value);
  ~RegistryValueOverride();
  RegistryValueOverride(const RegistryValueOverride&) = delete;
  RegistryValueOverride& operator=(const RegistryValueOverride&) = delete;

  void set(std::optional<DWORD> value);

 private:
  std::wstring _key;
  std::wstring _name;
  std::optional<DWORD> _previous;
};

}  // namespace zovra::windows_test
