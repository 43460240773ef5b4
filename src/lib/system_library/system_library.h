#pragma once

#include <stdexcept>
#include <string>

namespace zovra::system_library {

class SystemLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A system library opened when a feature first needs it rather than with the module that
// uses it: the library, its own dependencies and their relocations are then paid for by
// that feature, not by every start. It stays loaded for the life of the process.
class SystemLibrary {
 public:
  // Throws SystemLibraryError naming the library when it cannot be opened.
  explicit SystemLibrary(const std::string& soname);

  // Throws SystemLibraryError naming the library and the function when it has no such function.
  template <typename Function>
  Function* function(const char* name) const {
    return reinterpret_cast<Function*>(address(name));
  }

 private:
  void* address(const char* name) const;

  std::string _soname;
  void* _handle;
};

}  // namespace zovra::system_library
