#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class KeyLegend;
class ToggleSwitch;

// The "/onboarding" gate, until the user presses "Get Started": the hot-key legend with the
// switch between the keypad and the F-key set, how to use Zovra, the practice location, and
// "Get Started", which marks onboarding as completed (the router then leaves the screen; a
// failed save is shown and puts the flag back). Below 200 pixels of window height it is the
// line "Learn Zovra", where a tap or a double tap restores the large window.
class OnboardingScreen final : public QWidget {
 public:
  explicit OnboardingScreen(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // The nine instruction texts, in order, as shown.
  static const QStringList& instructions();

 private:
  std::unique_ptr<QWidget> buildFull();
  std::unique_ptr<QWidget> buildCompact();
  void followNumpad();

  state::WidgetRef* _ref;
  QPointer<KeyLegend> _legend;
  QPointer<ToggleSwitch> _switch;
};

}  // namespace zovra::app
