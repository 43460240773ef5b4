#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/channel_error.h"

// A plugin whose implementation is costly to load (what it links: audio, network, gRPC) keeps
// that implementation in a library the host does not link. Its registration binds the
// interface with `implementationFromLibrary`, and the library is loaded when the application
// first resolves the interface. The library makes the implementation with
// ZOVRA_PLUGIN_IMPLEMENTATION:
//
//   ZOVRA_PLUGIN_IMPLEMENTATION(AudioCapturePlugin, AudioCapturePlugin) {
//     return std::make_shared<QtAudioCapture>();
//   }
namespace zovra::ui {

// Loads the plugin library `library` (lib<library>.so beside the engine library) unless it is
// loaded, and gives the address of `symbol` in it. Throws ChannelError naming both when it
// cannot.
void* resolveInPluginLibrary(const std::string& library, const std::string& symbol);

// The symbol under which a plugin library makes its implementation of the plugin `pluginName`.
inline std::string pluginMakerSymbol(std::string_view pluginName) {
  return "zovra_make_" + std::string(pluginName);
}

template <typename Interface>
using PluginMaker = void (*)(std::shared_ptr<Interface>&);

// What makes `Interface` from the plugin library `library`, for PluginRegistrar::bindOnFirstUse.
template <typename Interface>
std::function<std::shared_ptr<Interface>()> implementationFromLibrary(std::string library) {
  return [library = std::move(library)] {
    auto make = reinterpret_cast<PluginMaker<Interface>>(
        resolveInPluginLibrary(library, pluginMakerSymbol(Interface::kPluginName)));
    std::shared_ptr<Interface> implementation;
    make(implementation);
    return implementation;
  };
}

}  // namespace zovra::ui

// Defines how a plugin library makes its implementation of `Interface`, the interface of the
// plugin `PluginName` (the same as Interface::kPluginName).
#define ZOVRA_PLUGIN_IMPLEMENTATION(PluginName, Interface)                                                \
  static_assert(std::string_view(Interface::kPluginName) == #PluginName,                                  \
                "the plugin name must be the interface's kPluginName");                                   \
  static std::shared_ptr<Interface> zovraMakePlugin##PluginName();                                        \
  extern "C" __attribute__((visibility("default"))) void zovra_make_##PluginName(std::shared_ptr<Interface>& made) { \
    made = zovraMakePlugin##PluginName();                                                                  \
  }                                                                                                        \
  static std::shared_ptr<Interface> zovraMakePlugin##PluginName()
