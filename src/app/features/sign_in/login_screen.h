#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class SizeSwitch;

// The "/login" gate: signs the user in with Google or Apple, each attempt beginning with a
// sign-out. It shows what AuthController's state says (the buttons, a progress indicator while
// an action runs, the failure of the last one); the router leaves it once a user is signed in.
// Below 200 pixels of window height it is one line of two small buttons in a drag area, where
// a double tap beside the buttons restores the large window.
class LoginScreen final : public QWidget {
 public:
  explicit LoginScreen(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

 private:
  std::unique_ptr<QWidget> buildFull();
  std::unique_ptr<QWidget> buildCompact();
  void signIn(bool apple);

  state::WidgetRef* _ref;
  SizeSwitch* _layouts;
};

}  // namespace zovra::app
