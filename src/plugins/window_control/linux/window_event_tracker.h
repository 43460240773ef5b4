#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QEvent;

namespace zovra::plugins {

class WindowListenerSet;

// Turns what happens to the top-level window into listener events: close requests, the
// focus leaving the application, minimising and maximising, and the moves and resizes the
// user makes. Geometry changes the application asked for are not reported; a user's move or
// resize is reported once, when it has ended (no mouse button down and no change for a
// moment), as "resized" when the size changed and as "moved" otherwise.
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

  void observe(QWidget& window, QEvent& event);
  [[nodiscard]] Hold holdGeometry();

 private:
  void geometryChanged(bool resized);
  void settle();
  void applicationDeactivated();
  void watchFocus();
  void focusLost();

  WindowListenerSet& _listeners;
  std::shared_ptr<int> _holds = std::make_shared<int>(0);
  QPointer<QWidget> _window;
  QTimer _settleTimer;
  QTimer _focusWatch;
  bool _pendingMove = false;
  bool _pendingResize = false;
  bool _stateChanged = false;
  bool _hadFocus = false;
};

}  // namespace zovra::plugins
