#pragma once

#include <string>

namespace zovra::windows_test {

// Sends this program's own calls of one imported function to a replacement while it lives, by
// rewriting the executable's import address table. The code under test is linked into the test
// program, so its calls go through that table too; what the system does with a call that has
// no visible effect here (a stub under wine) can be checked at the call itself.
class ImportHook {
 public:
  // Throws std::runtime_error when the program does not import the function.
  ImportHook(const std::string& library, const std::string& function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  void* original() const { return _original; }

 private:
  void** _slot = nullptr;
  void* _original = nullptr;
};

}  // namespace zovra::windows_test
