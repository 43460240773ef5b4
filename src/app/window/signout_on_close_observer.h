#pragma once

#include <chrono>
#include <memory>

#include "plugins/window_control/window_listener.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

// In main mode the close button only raises the close event (prevent-close is on): this
// listener then hides the window, takes it out of the taskbar, signs the user out and destroys
// the window, which ends the process. One close request is acted on per process.
class SignoutOnCloseObserver final : public plugins::WindowListener {
 public:
  // The window is destroyed after this even when the sign-out has not finished: a process
  // that stayed alive invisibly would keep holding the global hot keys.
  static constexpr std::chrono::seconds kSignOutLimit{5};

  explicit SignoutOnCloseObserver(state::Ref ref) : _ref(std::move(ref)) {}

  void onWindowClose() override;
  bool closing() const { return _closing; }

 private:
  state::Ref _ref;
  bool _closing = false;
};

// Made on first read and kept for the run.
extern const state::Provider<std::shared_ptr<SignoutOnCloseObserver>> signoutOnCloseObserverProvider;

}  // namespace zovra::app
