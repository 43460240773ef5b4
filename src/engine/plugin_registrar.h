#pragma once

#include <functional>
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
    _bindings[std::type_index(typeid(Interface))] = Binding{std::move(implementation), {}};
  }

  // Binds `Interface` now and makes its implementation when it is first looked up, so that
  // what the implementation costs (its libraries, its set-up) is paid on first use. A failed
  // `make` (it throws ChannelError) leaves the binding to be made at the next lookup.
  template <typename Interface>
  void bindOnFirstUse(std::function<std::shared_ptr<Interface>()> make) {
    _bindings[std::type_index(typeid(Interface))] =
        Binding{nullptr, [make = std::move(make)]() -> std::shared_ptr<void> { return make(); }};
  }

  // False while nothing is bound: the plugin has a registrar and no service.
  bool hasBindings() const { return !_bindings.empty(); }

  template <typename Interface>
  std::shared_ptr<Interface> lookup() const {
    auto found = _bindings.find(std::type_index(typeid(Interface)));
    if (found == _bindings.end()) return nullptr;
    return std::static_pointer_cast<Interface>(found->second.implementation());
  }

  void addTopLevelEventDelegate(TopLevelEventDelegate delegate);
  bool offerTopLevelEvent(QWidget& window, QEvent& event) const;

 private:
  struct Binding {
    std::shared_ptr<void> made;
    std::function<std::shared_ptr<void>()> make;  // set until the implementation is made
    const std::shared_ptr<void>& implementation();
  };

  std::string _pluginName;
  UiEngine& _engine;
  // Mutable: a lookup may make an implementation bound on first use.
  mutable std::unordered_map<std::type_index, Binding> _bindings;
  std::vector<TopLevelEventDelegate> _delegates;
};

}  // namespace zovra::ui
