/*
 * Opens a shared library with all symbols resolved at once and kept private to it, then looks up
 * functions by name; every loader failure becomes a SystemLibraryError.
 */
#include "system_library/system_library.h"

#include <dlfcn.h>

namespace zovra::system_library {
namespace {

std::string lastLoaderError() {
  const char* error = dlerror();
  // dlerror can return null when no error is pending.
  return error ? error : "unknown error";
}

}  // namespace

SystemLibrary::SystemLibrary(const std::string& soname)
    : _soname(soname), _handle(dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!_handle) throw SystemLibraryError("Cannot load " + soname + ": " + lastLoaderError());
}

void* SystemLibrary::address(const char* name) const {
  void* found = dlsym(_handle, name);
  if (!found) throw SystemLibraryError(_soname + " has no " + name);
  return found;
}

}  // namespace zovra::system_library
