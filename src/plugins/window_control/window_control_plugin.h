#pragma once

#include <memory>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include "plugins/window_control/title_bar_style.h"
#include "plugins/window_control/window_listener.h"

namespace zovra::plugins {

// Shapes, moves and watches the application's one top-level window.
//
// Every call completes on a later turn of the loop. A call that changes the window has taken
// effect when it completes: the display server shows the change, or the window manager has
// answered, or a short wait for that answer has passed (a window manager may decline a
// request). An event that a call causes reaches the listeners before the call completes.
//
// Sizes and positions are logical pixels and describe the window's content area, the part the
// application draws; a frame drawn by the window manager lies outside it. A call made after
// the window is gone fails with WindowControlError; adding and removing listeners never fails.
class WindowControlPlugin {
 public:
  static constexpr const char* kPluginName = "WindowControlPlugin";

  virtual ~WindowControlPlugin() = default;

  virtual QCoro::Task<void> ensureInitialized() = 0;
  // Completes once the window exists and can be shown.
  virtual QCoro::Task<void> waitUntilReadyToShow() = 0;

  // Shows the window, bringing it back first when it is minimised.
  virtual QCoro::Task<void> show() = 0;
  virtual QCoro::Task<void> hide() = 0;
  virtual QCoro::Task<void> focus() = 0;
  // Takes the focus away from the application's window.
  virtual QCoro::Task<void> blur() = 0;
  // Destroys the window; the host then ends the loop, so code awaiting this may never resume.
  virtual QCoro::Task<void> destroy() = 0;

  virtual QCoro::Task<bool> isFullScreen() = 0;
  virtual QCoro::Task<void> leaveFullScreen() = 0;
  virtual QCoro::Task<bool> isMaximized() = 0;
  virtual QCoro::Task<void> maximize() = 0;
  virtual QCoro::Task<void> unmaximize() = 0;
  virtual QCoro::Task<bool> isMinimized() = 0;
  // Brings a minimised window back to the state it had before.
  virtual QCoro::Task<void> restore() = 0;

  virtual QCoro::Task<void> setSize(QSizeF size) = 0;
  virtual QCoro::Task<QSizeF> getSize() = 0;
  virtual QCoro::Task<void> setPosition(QPointF position) = 0;
  virtual QCoro::Task<QPointF> getPosition() = 0;
  virtual QCoro::Task<void> setBounds(QRectF bounds) = 0;
  virtual QCoro::Task<QRectF> getBounds() = 0;
  // A size below the minimum is raised to it.
  virtual QCoro::Task<void> setMinimumSize(QSizeF size) = 0;
  // Centres the window in the visible area of the display under the mouse cursor (the
  // primary display when the cursor is on none).
  virtual QCoro::Task<void> center() = 0;

  // Gives the window the window manager's frame and title bar back, with or without the
  // minimise, maximise and close buttons.
  virtual QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;
  virtual QCoro::Task<void> setAsFrameless() = 0;
  virtual QCoro::Task<void> setAlwaysOnTop(bool alwaysOnTop) = 0;
  // While on, closing the window only raises the close event and the window stays open.
  virtual QCoro::Task<void> setPreventClose(bool preventClose) = 0;
  virtual QCoro::Task<void> setSkipTaskbar(bool skip) = 0;
  // Colour of the window where the application draws nothing. Its alpha is honoured only
  // where the display composes translucent windows; elsewhere the colour is drawn opaque.
  virtual QCoro::Task<void> setBackgroundColor(QColor color) = 0;

  // The listener is held while added; adding it twice has no further effect.
  virtual QCoro::Task<void> addListener(std::shared_ptr<WindowListener> listener) = 0;
  virtual QCoro::Task<void> removeListener(std::shared_ptr<WindowListener> listener) = 0;

  // Lets the user move the window with the mouse button that is down now; completes when the
  // button is released. Nothing happens when no button is down.
  virtual QCoro::Task<void> startDragging() = 0;
};

}  // namespace zovra::plugins
