#pragma once

#include <cstdint>

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "plugins/window_control/linux/window_event_tracker.h"
#include "plugins/window_control/linux/window_listener_set.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::ui {
class UiEngine;
}

namespace zovra::plugins {

// The window control on X11, acting on the host's top-level window, which it looks up in the
// engine's view at every call.
class LinuxWindowControlPlugin final : public WindowControlPlugin {
 public:
  explicit LinuxWindowControlPlugin(ui::UiEngine& engine);

  // The host offers every event of its top-level window here first; true consumes it.
  bool handleTopLevelEvent(QWidget& window, QEvent& event);
  // The engine is being destroyed; from now on there is no window.
  void forgetEngine() { _engine = nullptr; }

  QCoro::Task<void> ensureInitialized() override;
  QCoro::Task<void> waitUntilReadyToShow() override;
  QCoro::Task<void> show() override;
  QCoro::Task<void> hide() override;
  QCoro::Task<void> focus() override;
  QCoro::Task<void> blur() override;
  QCoro::Task<void> destroy() override;
  QCoro::Task<bool> isFullScreen() override;
  QCoro::Task<void> leaveFullScreen() override;
  QCoro::Task<bool> isMaximized() override;
  QCoro::Task<void> maximize() override;
  QCoro::Task<void> unmaximize() override;
  QCoro::Task<bool> isMinimized() override;
  QCoro::Task<void> restore() override;
  QCoro::Task<void> setSize(QSizeF size) override;
  QCoro::Task<QSizeF> getSize() override;
  QCoro::Task<void> setPosition(QPointF position) override;
  QCoro::Task<QPointF> getPosition() override;
  QCoro::Task<void> setBounds(QRectF bounds) override;
  QCoro::Task<QRectF> getBounds() override;
  QCoro::Task<void> setMinimumSize(QSizeF size) override;
  QCoro::Task<void> center() override;
  QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;
  QCoro::Task<void> setAsFrameless() override;
  QCoro::Task<void> setAlwaysOnTop(bool alwaysOnTop) override;
  QCoro::Task<void> setPreventClose(bool preventClose) override;
  QCoro::Task<void> setSkipTaskbar(bool skip) override;
  QCoro::Task<void> setBackgroundColor(QColor color) override;
  QCoro::Task<void> addListener(std::shared_ptr<WindowListener> listener) override;
  QCoro::Task<void> removeListener(std::shared_ptr<WindowListener> listener) override;
  QCoro::Task<void> startDragging() override;

 private:
  QWidget* topLevel() const;
  QCoro::Task<QPointer<QWidget>> windowOnLaterTurn();
  QCoro::Task<void> confirm(const char* what, std::function<bool()> condition);
  QCoro::Task<void> applyGeometry(QPointer<QWidget> window, QRect geometry, const char* what);
  QCoro::Task<bool> hasWindowState(Qt::WindowState state);
  QCoro::Task<void> changeWindowState(Qt::WindowState change, bool on, const char* what);
  QCoro::Task<void> applyFlags(QPointer<QWidget> window, Qt::WindowFlags flags, const char* what);
  QCoro::Task<void> followPointer(QPointer<QWidget> window);

  ui::UiEngine* _engine;
  QObject _context;  // every wait of this plugin resumes through it, so none outlives the plugin
  WindowListenerSet _listeners;
  WindowEventTracker _tracker;
  // Counts the sizes and places set, so that a flag change does not put back an older one.
  std::uint64_t _geometryRequests = 0;
  bool _preventClose = false;
  bool _skipTaskbar = false;
};

}  // namespace zovra::plugins
