#pragma once

namespace zovra::plugins {

// Receives the events of the application window on the loop, one call per event, while it
// is added to the window control. Each handler does nothing unless overridden.
class WindowListener {
 public:
  virtual ~WindowListener() = default;

  // The user or the system asked to close the window (its close button, Alt+F4).
  virtual void onWindowClose() {}
  // The focus went to something outside the application.
  virtual void onWindowBlur() {}
  virtual void onWindowMinimize() {}
  virtual void onWindowMaximize() {}
  // The user moved the window, reported once the move has ended.
  virtual void onWindowMoved() {}
  // The user resized the window, reported once the resize has ended.
  virtual void onWindowResized() {}
};

}  // namespace zovra::plugins
