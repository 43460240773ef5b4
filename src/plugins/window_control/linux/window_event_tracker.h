#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QEvent;

namespace zovra::plugins {

class WindowListenerSet;
class X11FocusEvents;

// Turns what happens to the top-level window into listener events: close requests, the
// focus leaving the application, minimising and maximising, and the moves and resizes the
// user makes. Geometry changes the application asked for are not reported; a user's move or
// resize is reported once, when it has ended (no mouse button down and no change for a
// moment), as "resized" when the size changed and as "moved" otherwise. The focus counts as
// lost when the server's keyboard focus leaves every window of the application, which is also
// what Qt's record of it can miss (when the focused window is hidden or minimised) and what a
// window manager's keyboard grab during a move does not do.
class WindowEventTracker {
 public:
  // While a hold lives, geometry changes of the window are not the user's.
  class Hold {
   public:
    explicit Hold(std::shared_ptr<int> count);
    Hold(Hold&&) noexcept = default;
    Hold& operator=(Hold&&) noexcept = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

   private:
    std::shared_ptr<int> _count;
  };

  explicit WindowEventTracker(WindowListenerSet& listeners);
  ~WindowEventTracker();

  void observe(QWidget& window, QEvent& event);
  [[nodiscard]] Hold holdGeometry();
  // Looks where the focus is now and reports its loss at once; true while the application has it.
  bool refreshFocus();

 private:
  void geometryChanged(bool resized);
  void settle();

  WindowListenerSet& _listeners;
  std::shared_ptr<int> _holds = std::make_shared<int>(0);
  QPointer<QWidget> _window;
  QTimer _settleTimer;
  QTimer _focusCheck;
  std::unique_ptr<X11FocusEvents> _focusEvents;
  bool _pendingMove = false;
  bool _pendingResize = false;
  bool _stateChanged = false;
  bool _hadFocus = false;
};

}  // namespace zovra::plugins
