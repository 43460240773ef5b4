/*
 * Holds one plugin's interface bindings, made at once or on first lookup, and its top-level event
 * delegates.
 */
#include "engine/plugin_registrar.h"

namespace zovra::ui {

PluginRegistrar::PluginRegistrar(std::string pluginName, UiEngine& engine)
    : _pluginName(std::move(pluginName)), _engine(engine) {}

const std::shared_ptr<void>& PluginRegistrar::Binding::implementation() {
  if (make) {
    made = make();
    // `make` is cleared only after it returns, so a throwing `make` stays set and is tried again
    // at the next lookup.
    make = {};
  }
  return made;
}

void PluginRegistrar::addTopLevelEventDelegate(TopLevelEventDelegate delegate) {
  _delegates.push_back(std::move(delegate));
}

bool PluginRegistrar::offerTopLevelEvent(QWidget& window, QEvent& event) const {
  for (const auto& delegate : _delegates) {
    // Delegates are asked in the order they were added; the first that returns true stops the
    // rest.
    if (delegate(window, event)) return true;
  }
  return false;
}

}  // namespace zovra::ui
