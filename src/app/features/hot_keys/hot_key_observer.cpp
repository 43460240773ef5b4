/*
 * Wraps a child widget and registers the global hot keys for the current numpad setting. The
 * actions are owned through a shared pointer and reached from each key's callback through a weak
 * pointer, so a key pressed after the observer is gone does nothing. build reruns whenever the
 * watched numpad setting changes, and it drops and re-registers the set only when that value
 * differs.
 */
#include "app/features/hot_keys/hot_key_observer.h"

#include <exception>
#include <string>
#include <utility>

#include <QGuiApplication>
#include <QVBoxLayout>

#include "app/services/device_preferences_providers.h"
#include "app/services/platform_plugins.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using desktop_bridge::HotKey;
using keyboard_input::KeyModifiers;

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kControl{.control = true};

bool ownWindowHasFocus() { return QGuiApplication::focusWindow() != nullptr; }

}  // namespace

HotKeyObserver::HotKeyObserver(std::shared_ptr<state::Container> container, std::unique_ptr<QWidget> child,
                               std::function<bool()> inMainMode, QWidget* parent)
    : QWidget(parent),
      _ref(new state::WidgetRef(this, container, [this] { build(); })),
      _actions(std::make_shared<HotKeyActions>(
          HotKeyActions::dependenciesOf(container, std::move(inMainMode), &ownWindowHasFocus))) {
  setObjectName(QStringLiteral("HotKeyObserver"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child.release());
  build();
}

HotKeyObserver::~HotKeyObserver() = default;

void HotKeyObserver::build() {
  const bool numpad = _ref->watch(numpadEnabledProvider);
  if (_numpad == numpad) return;
  _numpad = numpad;
  // Every key of the old set goes at once, before the new ones are declared.
  _registrations.clear();
  declareHotKeys(numpad);
}

void HotKeyObserver::declareHotKeys(bool numpad) {
  std::shared_ptr<desktop_bridge::DesktopBridgePlugin> bridge;
  // If the bridge cannot be read, the error is printed and no key is registered.
  try {
    bridge = _ref->read(desktopBridgeProvider);
  } catch (const std::exception& error) {
    console::printLine(std::string("Error registering hotkey: ") + error.what());
    return;
  }
  const auto [insert, start, stop] = hotKeySet(numpad);
  const std::weak_ptr<HotKeyActions> weak = _actions;
  // Each callback binds one member function and runs it only while the actions object still
  // exists.
  const auto action = [weak](void (HotKeyActions::*member)()) {
    return [weak, member] {
      if (auto actions = weak.lock()) ((*actions).*member)();
    };
  };
  const auto showMessage = [weak](const std::string& text) {
    if (auto actions = weak.lock()) actions->showMessage(text);
  };
  // Each key of the set is registered twice, plain and with Control, giving six actions in all.
  const std::pair<HotKey, void (HotKeyActions::*)()> keys[] = {
      {{insert, kControl}, &HotKeyActions::pasteWholeNote},
      {{insert, kPlain}, &HotKeyActions::insertNote},
      {{start, kPlain}, &HotKeyActions::startOrAddPicture},
      {{start, kControl}, &HotKeyActions::startOnPatientOnScreen},
      {{stop, kPlain}, &HotKeyActions::stopRecording},
      {{stop, kControl}, &HotKeyActions::stopProcessing},
  };
  for (const auto& [hotKey, member] : keys) {
    _registrations.push_back(useHotKey(bridge, hotKey, action(member), showMessage));
  }
}

}  // namespace zovra::app
