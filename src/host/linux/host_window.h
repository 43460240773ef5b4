#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace zovra::host {

// The host's one top-level window: keeps one child window (the engine's view) filling it,
// routes every event through handleEvent, and ends the loop when it is destroyed if asked to.
class HostWindow {
 public:
  HostWindow();
  virtual ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  static int liveWindowCount();

  // Creates the window hidden, in logical pixels; false when it or what onWindowCreated
  // builds in it cannot be created. An earlier window of this object is destroyed first.
  bool createTopLevel(const QString& title, QPoint origin, QSize size);
  // Shows the window; true when it was already visible.
  bool showTopLevel();
  // Raises a shown window above the others and gives it the focus (a minimised one is restored
  // first); a window not yet shown stays as it is.
  void bringForward();
  void destroyTopLevel();
  void embedChildWindow(QWidget* child);
  QRect clientArea() const;
  void setQuitWhenClosed(bool quit) { _quitWhenClosed = quit; }
  QWidget* topLevel() const { return _window.data(); }

 protected:
  // Returns true when the event is consumed.
  virtual bool handleEvent(QEvent& event);
  virtual bool onWindowCreated() { return true; }
  virtual void onWindowDestroy() {}

 private:
  class Frame;
  friend class Frame;
  void windowDestroyed();

  QPointer<QWidget> _window;
  QPointer<QWidget> _child;
  bool _quitWhenClosed = false;
};

}  // namespace zovra::host
