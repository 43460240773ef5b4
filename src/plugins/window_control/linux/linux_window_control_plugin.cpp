#include "plugins/window_control/linux/linux_window_control_plugin.h"

#include <string>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include "console/console.h"
#include "engine/ui_engine.h"
#include "engine/ui_view.h"
#include "plugins/window_control/linux/context_waits.h"
#include "plugins/window_control/linux/x11_window.h"
#include "plugins/window_control/window_control_error.h"

namespace zovra::plugins {
namespace {

using namespace std::chrono_literals;

// How long a change may take to show on the server or to be answered by the window manager.
constexpr std::chrono::milliseconds kConfirmationLimit = 3s;
// How long a focus request through the window manager may take before the focus is set directly.
constexpr std::chrono::milliseconds kActivationLimit = 500ms;
// A drag held longer than this is no longer followed.
constexpr std::chrono::milliseconds kDragLimit = 10min;
constexpr std::chrono::milliseconds kDragStep = 10ms;

constexpr const char* kAbove = "_NET_WM_STATE_ABOVE";
constexpr const char* kSkipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";

constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                           Qt::WindowCloseButtonHint | Qt::FramelessWindowHint;

QRect logicalRect(QRectF rect) {
  return QRect(qRound(rect.x()), qRound(rect.y()), qRound(rect.width()), qRound(rect.height()));
}

QSize logicalSize(QSizeF size) { return QSize(qRound(size.width()), qRound(size.height())); }

// Whether a rectangle in device pixels, read from the server, is the logical one Qt holds.
bool sameRect(QRect device, QRect logical, qreal ratio) {
  if (ratio == 1.0) return device == logical;
  const QRect scaled(qRound(device.x() / ratio), qRound(device.y() / ratio), qRound(device.width() / ratio),
                     qRound(device.height() / ratio));
  return std::abs(scaled.x() - logical.x()) <= 1 && std::abs(scaled.y() - logical.y()) <= 1 &&
         std::abs(scaled.width() - logical.width()) <= 1 && std::abs(scaled.height() - logical.height()) <= 1;
}

bool geometryShown(const QWidget& window, QRect logical) {
  if (window.geometry() != logical) return false;
  // Qt gives a hidden window its geometry when it shows it: until then the server keeps the old one.
  if (!window.isVisible()) return true;
  const auto onServer = X11Window(window).geometry();
  return !onServer || sameRect(*onServer, logical, window.devicePixelRatioF());
}

bool minimumSizeShown(const QWidget& window, QSize logical) {
  if (!X11Window::available()) return true;
  const auto onServer = X11Window(window).minimumSize();
  if (!onServer) return false;
  const qreal ratio = window.devicePixelRatioF();
  const QSize expected(std::max(1, qRound(logical.width() * ratio)), std::max(1, qRound(logical.height() * ratio)));
  return std::abs(onServer->width() - expected.width()) <= 1 && std::abs(onServer->height() - expected.height()) <= 1;
}

// Mapped, and where Qt has it: a window manager may animate the window on its way back from
// the taskbar, and Qt hears of where it ends up.
bool shownInPlace(const QWidget& window) {
  return X11Window(window).viewable() && geometryShown(window, window.geometry());
}

// A window manager answers state requests only for the windows it manages; without one, or
// for a window not shown, Qt's own record is all there is.
bool managed(const QWidget& window) { return !X11Window(window).unmapped() && X11Window::windowManagerRunning(); }

bool windowStateShown(const QWidget& window, Qt::WindowStates state) {
  const X11Window onServer(window);
  if (state & Qt::WindowMinimized) return !onServer.viewable() || !X11Window::windowManagerRunning();
  if (window.isVisible() && !shownInPlace(window)) return false;
  if (!managed(window)) return true;
  const bool maximized =
      onServer.hasState("_NET_WM_STATE_MAXIMIZED_VERT") && onServer.hasState("_NET_WM_STATE_MAXIMIZED_HORZ");
  const bool fullScreen = onServer.hasState("_NET_WM_STATE_FULLSCREEN");
  return maximized == bool(state & Qt::WindowMaximized) && fullScreen == bool(state & Qt::WindowFullScreen);
}

// Whether the native window's flags changed. Qt rewrites the window's hints, reading some back
// from the server, even for flags it already has: the same flags are not sent again.
bool setNativeFlags(QWidget& window, Qt::WindowFlags flags) {
  window.overrideWindowFlags(flags);
  QWindow* handle = window.windowHandle();
  if (!handle || handle->flags() == flags) return false;
  handle->setFlags(flags);
  return true;
}

QCoro::Task<void> destroyWindow(QPointer<QWidget> window) {
  QPointer<QObject> object = window.data();
  window->deleteLater();
  co_await afterDestruction(object);
}

}  // namespace

LinuxWindowControlPlugin::LinuxWindowControlPlugin(ui::UiEngine& engine)
    : _engine(&engine), _listeners(_context), _tracker(_listeners) {}

bool LinuxWindowControlPlugin::handleTopLevelEvent(QWidget& window, QEvent& event) {
  _tracker.observe(window, event);
  switch (event.type()) {
    case QEvent::Show:
      // A window manager drops the states of a window it stops managing; the window is still
      // unmapped here, so the state goes with it when it is mapped.
      if (_skipTaskbar) X11Window(window).setState(kSkipTaskbar, true);
      return false;
    case QEvent::Close:
      if (!_preventClose) return false;
      event.ignore();
      return true;
    default:
      return false;
  }
}

QWidget* LinuxWindowControlPlugin::topLevel() const {
  if (!_engine) return nullptr;
  ui::UiView* view = _engine->view();
  if (!view || !view->childWindow()) return nullptr;
  return view->childWindow()->window();
}

QCoro::Task<QPointer<QWidget>> LinuxWindowControlPlugin::windowOnLaterTurn() {
  co_await laterTurn(&_context);
  QWidget* window = topLevel();
  if (!window) {
    throw WindowControlError("The application window is gone; window operations need it. Call them only while it exists.");
  }
  co_return QPointer<QWidget>(window);
}

QCoro::Task<void> LinuxWindowControlPlugin::confirm(const char* what, std::function<bool()> condition) {
  const bool met = co_await waitUntil(&_context, std::move(condition), kConfirmationLimit);
  if (!met) {
    console::printLine(std::string("Window control: ") + what + " did not show within " +
                       std::to_string(kConfirmationLimit.count()) + " ms; going on.");
  }
}

QCoro::Task<void> LinuxWindowControlPlugin::applyGeometry(QPointer<QWidget> window, QRect geometry, const char* what) {
  auto hold = _tracker.holdGeometry();
  ++_geometryRequests;
  window->setGeometry(geometry);
  const QRect requested = window->geometry();  // as Qt bounded it by the minimum size
  std::function<bool()> shown = [window, requested] { return !window || geometryShown(*window, requested); };
  co_await confirm(what, std::move(shown));
}

QCoro::Task<bool> LinuxWindowControlPlugin::hasWindowState(Qt::WindowState state) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_return window->windowState().testFlag(state);
}

QCoro::Task<void> LinuxWindowControlPlugin::changeWindowState(Qt::WindowState change, bool on, const char* what) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  auto hold = _tracker.holdGeometry();
  const Qt::WindowStates state = window->windowState().setFlag(change, on);
  // A window manager may announce maximised or full screen before it has resized the window.
  const bool resizes = change != Qt::WindowMinimized && window->windowState().testFlag(change) != on &&
                       window->isVisible() && managed(*window);
  const auto before = resizes ? X11Window(*window).geometry() : std::nullopt;
  if (window->windowState() != state) window->setWindowState(state);
  std::function<bool()> shown = [window, state, resizes, before] {
    return !window || (windowStateShown(*window, state) && (!resizes || X11Window(*window).geometry() != before));
  };
  co_await confirm(what, std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::applyFlags(QPointer<QWidget> window, Qt::WindowFlags flags,
                                                       const char* what) {
  auto hold = _tracker.holdGeometry();
  const QRect content = window->geometry();
  const std::uint64_t geometryRequests = _geometryRequests;
  // Set on the native window directly: QWidget::setWindowFlags would hide and remap it.
  if (setNativeFlags(*window, flags)) X11Window::sync();
  const bool decorated = !(flags & Qt::FramelessWindowHint);
  if (managed(*window)) {
    std::function<bool()> shown = [window, decorated] {
      if (!window) return true;
      const auto extents = X11Window(*window).frameExtents();
      return extents && extents->any() == decorated;
    };
    co_await confirm(what, std::move(shown));
  }
  // The content stays where it was; a window manager keeps the frame in place instead. A size
  // or place asked for meanwhile (calls need not wait for each other) is newer than `content`.
  if (window && window->isVisible() && window->geometry() != content && geometryRequests == _geometryRequests) {
    co_await applyGeometry(window, content, what);
  } else {
    co_await laterTurn(&_context);
  }
}

QCoro::Task<void> LinuxWindowControlPlugin::ensureInitialized() { co_await windowOnLaterTurn(); }

QCoro::Task<void> LinuxWindowControlPlugin::waitUntilReadyToShow() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  window->winId();
}

QCoro::Task<void> LinuxWindowControlPlugin::show() {
  co_await restore();
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  auto hold = _tracker.holdGeometry();
  window->show();
  std::function<bool()> shown = [window] { return !window || shownInPlace(*window); };
  co_await confirm("showing the window", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::hide() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  window->hide();
  // Until the window manager has let go of the window it may still rewrite its state, which
  // would undo what is set for its next showing. The focus leaves with the window, and that
  // event belongs to this call.
  std::function<bool()> shown = [this, window] {
    if (!window) return true;
    const bool gone = X11Window(*window).unmapped() && X11Window(*window).withdrawn();
    if (gone) _tracker.refreshFocus();
    return gone;
  };
  co_await confirm("hiding the window", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::focus() {
  co_await restore();
  QPointer<QWidget> window = topLevel();
  if (!window || !window->isVisible()) co_return;
  window->raise();
  window->activateWindow();
  // Read through the tracker, so that a loss of the focus after this call counts as one.
  const std::function<bool()> active = [this, window] {
    if (!window) return true;
    if (!X11Window::available()) return window->isActiveWindow();
    return X11Window(*window).hasInputFocus() && _tracker.refreshFocus();
  };
  // A window manager may turn down an application's own request; the application asked for it.
  if (!co_await waitUntil(&_context, active, kActivationLimit) && window->isVisible()) {
    X11Window(*window).takeInputFocus();
  }
  co_await confirm("focusing the window", active);
  // Qt can miss the focus coming back to a window it still counts as focused since it was
  // hidden; its widgets then need telling.
  if (window && !window->isActiveWindow() && X11Window(*window).hasInputFocus()) QApplication::setActiveWindow(window);
}

QCoro::Task<void> LinuxWindowControlPlugin::blur() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  if (!_tracker.refreshFocus()) co_return;
  X11Window(*window).giveFocusAway();
  std::function<bool()> shown = [this] { return !_tracker.refreshFocus(); };
  co_await confirm("taking the focus away", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::destroy() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  // The engine, and this plugin with it, may end with the window: nothing of the plugin is used after it.
  co_await destroyWindow(window);
}

QCoro::Task<bool> LinuxWindowControlPlugin::isFullScreen() { return hasWindowState(Qt::WindowFullScreen); }

QCoro::Task<void> LinuxWindowControlPlugin::leaveFullScreen() {
  return changeWindowState(Qt::WindowFullScreen, false, "leaving full screen");
}

QCoro::Task<bool> LinuxWindowControlPlugin::isMaximized() { return hasWindowState(Qt::WindowMaximized); }

QCoro::Task<void> LinuxWindowControlPlugin::maximize() {
  return changeWindowState(Qt::WindowMaximized, true, "maximising the window");
}

QCoro::Task<void> LinuxWindowControlPlugin::unmaximize() {
  return changeWindowState(Qt::WindowMaximized, false, "unmaximising the window");
}

QCoro::Task<bool> LinuxWindowControlPlugin::isMinimized() { return hasWindowState(Qt::WindowMinimized); }

QCoro::Task<void> LinuxWindowControlPlugin::restore() {
  return changeWindowState(Qt::WindowMinimized, false, "restoring the window");
}

QCoro::Task<void> LinuxWindowControlPlugin::setSize(QSizeF size) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_await applyGeometry(window, QRect(window->geometry().topLeft(), logicalSize(size)), "setting the size");
}

QCoro::Task<QSizeF> LinuxWindowControlPlugin::getSize() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_return QSizeF(window->size());
}

QCoro::Task<void> LinuxWindowControlPlugin::setPosition(QPointF position) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_await applyGeometry(window, QRect(position.toPoint(), window->size()), "setting the position");
}

QCoro::Task<QPointF> LinuxWindowControlPlugin::getPosition() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_return QPointF(window->geometry().topLeft());
}

QCoro::Task<void> LinuxWindowControlPlugin::setBounds(QRectF bounds) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_await applyGeometry(window, logicalRect(bounds), "setting the bounds");
}

QCoro::Task<QRectF> LinuxWindowControlPlugin::getBounds() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_return QRectF(window->geometry());
}

QCoro::Task<void> LinuxWindowControlPlugin::setMinimumSize(QSizeF size) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  auto hold = _tracker.holdGeometry();
  const QSize minimum = logicalSize(size);
  window->setMinimumSize(minimum);
  const QRect geometry = window->geometry();  // grown when it was smaller
  std::function<bool()> shown = [window, minimum, geometry] {
    return !window || (minimumSizeShown(*window, minimum) && geometryShown(*window, geometry));
  };
  co_await confirm("setting the minimum size", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::center() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect visible = screen->availableGeometry();
  if (visible.isEmpty()) visible = QRect(QPoint(0, 0), screen->geometry().size());
  const QSize size = window->size();
  const QPoint position(qRound(visible.left() + (visible.width() - size.width()) / 2.0),
                        qRound(visible.top() + (visible.height() - size.height()) / 2.0));
  co_await applyGeometry(window, QRect(position, size), "centring the window");
}

QCoro::Task<void> LinuxWindowControlPlugin::setTitleBarStyle(TitleBarStyle /*style*/, bool windowButtonsVisible) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  Qt::WindowFlags flags = window->windowFlags() & ~kTitleBarHints;
  // A title without buttons: Qt then offers the window manager only moving and resizing.
  if (!windowButtonsVisible) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  co_await applyFlags(window, flags, "setting the title bar");
}

QCoro::Task<void> LinuxWindowControlPlugin::setAsFrameless() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  co_await applyFlags(window, (window->windowFlags() & ~kTitleBarHints) | Qt::FramelessWindowHint,
                      "removing the frame");
}

QCoro::Task<void> LinuxWindowControlPlugin::setAlwaysOnTop(bool alwaysOnTop) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  const bool flagsChanged =
      setNativeFlags(*window, window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, alwaysOnTop));
  // Qt only asks a window manager; without one the state is written here.
  const bool stateAsked = X11Window(*window).setState(kAbove, alwaysOnTop);
  // Nothing asked of Qt or of the server: the state is already there, nothing is to show.
  if (!flagsChanged && !stateAsked) co_return;
  std::function<bool()> shown = [window, alwaysOnTop] {
    return !window || !X11Window::available() || X11Window(*window).hasState(kAbove) == alwaysOnTop;
  };
  co_await confirm("keeping the window on top", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::setPreventClose(bool preventClose) {
  co_await windowOnLaterTurn();
  _preventClose = preventClose;
}

QCoro::Task<void> LinuxWindowControlPlugin::setSkipTaskbar(bool skip) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  _skipTaskbar = skip;
  if (!X11Window(*window).setState(kSkipTaskbar, skip)) co_return;
  std::function<bool()> shown = [window, skip] {
    return !window || !X11Window::available() || X11Window(*window).hasState(kSkipTaskbar) == skip;
  };
  co_await confirm("leaving the taskbar", std::move(shown));
}

QCoro::Task<void> LinuxWindowControlPlugin::setBackgroundColor(QColor color) {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  // An opaque surface would turn a translucent colour into a darker one, or black.
  const QWindow* handle = window->windowHandle();
  if (!handle || !handle->format().hasAlpha()) color.setAlpha(255);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, color);
  window->setPalette(palette);
  if (window->isVisible()) window->repaint();
  X11Window::sync();
  co_await laterTurn(&_context);
}

QCoro::Task<void> LinuxWindowControlPlugin::addListener(std::shared_ptr<WindowListener> listener) {
  _listeners.add(std::move(listener));
  co_await laterTurn(&_context);
}

QCoro::Task<void> LinuxWindowControlPlugin::removeListener(std::shared_ptr<WindowListener> listener) {
  _listeners.remove(listener);
  co_await laterTurn(&_context);
}

QCoro::Task<void> LinuxWindowControlPlugin::startDragging() {
  QPointer<QWidget> window = co_await windowOnLaterTurn();
  if (!X11Window::pointerButtonDown()) co_return;
  auto hold = _tracker.holdGeometry();
  const QPoint start = window->geometry().topLeft();
  QWindow* handle = window->windowHandle();
  if (handle && handle->startSystemMove()) {
    std::function<bool()> released = [] { return !X11Window::pointerButtonDown(); };
    co_await waitUntil(&_context, std::move(released), kDragLimit);
  } else {
    co_await followPointer(window);
  }
  if (!window) co_return;
  // The window manager's last move may still be on its way to Qt.
  std::function<bool()> shown = [window] { return !window || geometryShown(*window, window->geometry()); };
  co_await confirm("ending the drag", std::move(shown));
  if (window && window->geometry().topLeft() != start) _listeners.deliver(WindowEvent::moved);
  co_await laterTurn(&_context);
}

// Without a window manager to move the window, it follows the pointer until the button is released.
QCoro::Task<void> LinuxWindowControlPlugin::followPointer(QPointer<QWidget> window) {
  const auto pointerStart = X11Window::pointerPosition();
  if (!pointerStart) co_return;
  const QPoint windowStart = window->geometry().topLeft();
  const qreal ratio = window->devicePixelRatioF();
  QElapsedTimer elapsed;
  elapsed.start();
  while (window && X11Window::pointerButtonDown() && elapsed.elapsed() < kDragLimit.count()) {
    if (const auto pointer = X11Window::pointerPosition()) {
      const QPointF offset = QPointF(*pointer - *pointerStart) / ratio;
      const QPoint target = windowStart + offset.toPoint();
      if (target != window->geometry().topLeft()) window->setGeometry(QRect(target, window->size()));
    }
    co_await sleepFor(&_context, kDragStep);
  }
}

}  // namespace zovra::plugins
