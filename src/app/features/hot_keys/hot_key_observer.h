#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "app/hooks/use_hot_key.h"
#include "app/scribe/hot_key_actions.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// Holds the six global hot keys for as long as the application's view lives, and shows its
// child unchanged. The keys are the numeric keypad's or the function keys, as the device
// preference says; a change of it releases the six at once and registers the new six 3 s
// later.
class HotKeyObserver final : public QWidget {
 public:
  // `inMainMode` tells whether the keys that start or insert anything may act now.
  HotKeyObserver(std::shared_ptr<state::Container> container, std::unique_ptr<QWidget> child,
                 std::function<bool()> inMainMode, QWidget* parent = nullptr);
  ~HotKeyObserver() override;

 private:
  void build();
  void declareHotKeys(bool numpad);

  state::WidgetRef* _ref;
  std::shared_ptr<HotKeyActions> _actions;
  std::optional<bool> _numpad;
  std::vector<HotKeyRegistration> _registrations;
};

}  // namespace zovra::app
