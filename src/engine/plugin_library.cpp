#include "engine/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace zovra::ui {
namespace {

// The plugin libraries sit beside the engine library, wherever the host was started from.
std::filesystem::path engineFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&resolveInPluginLibrary), &info) || !info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

std::string lastLoaderError() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

}  // namespace

void* resolveInPluginLibrary(const std::string& library, const std::string& symbol) {
  const std::filesystem::path file = engineFolder() / ("lib" + library + ".so");
  // Global, as if the host had linked it: the library's types and errors are the same ones
  // the rest of the process sees. It stays loaded for the life of the process.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) throw ChannelError("Cannot load the plugin library " + library + ": " + lastLoaderError());
  void* address = dlsym(handle, symbol.c_str());
  if (!address) throw ChannelError("The plugin library " + library + " has no " + symbol);
  return address;
}

}  // namespace zovra::ui
