#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/channel_error.h"
#include "engine/top_level_event.h"

namespace zovra::ui {

class UiEngine;

// What one plugin gets from the engine when it registers: a place to bind the
// implementation of its interface under its name, the engine (and through it the view),
// and the first look at top-level window events.
class PluginRegistrar {
 public:
  PluginRegistrar(std::string pluginName, UiEngine& engine);
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  const std::string& pluginName() const { return _pluginName; }
  UiEngine& engine() const { return _engine; }

  template <typename Interface>
  void bind(std::shared_ptr<Interface> implementation) {
    _bindings[std::type_index(typeid(Interface))] = std::move(implementation);
  }

  // False while nothing is bound: the plugin has a registrar and no service.
  bool hasBindings() const { return !_bindings.empty(); }

  template <typename Interface>
  std::shared_ptr<Interface> lookup() const {
    auto found = _bindings.find(std::type_index(typeid(Interface)));
    if (found == _bindings.end()) return nullptr;
    return std::static_pointer_cast<Interface>(found->second);
  }

  void addTopLevelEventDelegate(TopLevelEventDelegate delegate);
  bool offerTopLevelEvent(QWidget& window, QEvent& event) const;

 private:
  std::string _pluginName;
  UiEngine& _engine;
  std::unordered_map<std::type_index, std::shared_ptr<void>> _bindings;
  std::vector<TopLevelEventDelegate> _delegates;
};

}  // namespace zovra::ui
