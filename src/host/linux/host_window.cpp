#include "host/linux/host_window.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace zovra::host {
namespace {
int liveWindows = 0;
}

// The top-level widget. Its destruction, however caused (the window closed, a plugin
// destroying it, the host object going away), is the one "window destroyed" moment.
class HostWindow::Frame final : public QWidget {
 public:
  explicit Frame(HostWindow& host) : _host(&host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  ~Frame() override {
    if (_host) _host->windowDestroyed();
  }

 protected:
  bool event(QEvent* event) override {
    if (_host && _host->handleEvent(*event)) return true;
    return QWidget::event(event);
  }

 private:
  HostWindow* _host;
};

HostWindow::HostWindow() { ++liveWindows; }

HostWindow::~HostWindow() {
  --liveWindows;
  destroyTopLevel();
}

int HostWindow::liveWindowCount() { return liveWindows; }

bool HostWindow::createTopLevel(const QString& title, QPoint origin, QSize size) {
  destroyTopLevel();
  auto* frame = new Frame(*this);
  frame->setWindowTitle(title);
  frame->setGeometry(QRect(origin, size));
  frame->winId();  // the native window exists from here on, still unmapped
  _window = frame;
  return onWindowCreated();
}

bool HostWindow::showTopLevel() {
  if (!_window) return false;
  const bool wasVisible = _window->isVisible();
  _window->show();
  return wasVisible;
}

void HostWindow::bringForward() {
  if (!_window || !_window->isVisible()) return;
  if (_window->isMinimized()) _window->showNormal();
  _window->raise();
  _window->activateWindow();
}

void HostWindow::destroyTopLevel() {
  onWindowDestroy();
  delete std::exchange(_window, nullptr).data();
}

void HostWindow::embedChildWindow(QWidget* child) {
  if (!_window || !child) return;
  _child = child;
  _window->layout()->addWidget(child);
  child->setFocus();
}

QRect HostWindow::clientArea() const { return _window ? _window->rect() : QRect(); }

bool HostWindow::handleEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::Close:
      // An accepted close destroys the window, once control is back in the loop.
      if (event.isAccepted() && _window) _window->deleteLater();
      return false;
    case QEvent::WindowActivate:
      if (_child) _child->setFocus();
      return false;
    default:
      return false;
  }
}

void HostWindow::windowDestroyed() {
  _window = nullptr;
  destroyTopLevel();
  if (_quitWhenClosed) QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace zovra::host
