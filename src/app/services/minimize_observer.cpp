/*
 * Reacts to window events from the window-control plugin. Losing the focus or being minimised
 * closes every pushed route, waits a turn and then places the window as a frameless strip at the
 * bottom right of the primary display, sized to the recent tasks. Moving, resizing and maximising
 * switch between the frameless strip and a normal title bar. The work runs detached, and each
 * coroutine that waits first takes shared_from_this(), so the observer must be held by a
 * shared_ptr, as minimizeObserverProvider does.
 */
#include "app/services/minimize_observer.h"

#include "app/app_router.h"
#include "app/providers/platform_plugins.h"
#include "app/providers/recent_tasks.h"
#include "app/services/signout_on_close_observer.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

double MinimizeObserver::_calculateHeight() const {
  // The strip lists the tasks of the compact task list: its height counts the same ones.
  const auto tasks = _ref.read(recentTasksProvider);
  // For example, 3 recent tasks give 50 + 35 × 3 = 155.
  return 50.0 + 35.0 * static_cast<double>(tasks.size());
}

void MinimizeObserver::onWindowBlur() {
  // The window hidden on its way to closing loses the focus too: that is no user leaving it.
  if (_ref.read(signoutOnCloseObserverProvider)->closing()) return;
  console::printLine("Window lost focus");
  async::startDetached(shrinkAfterBlur());
}

void MinimizeObserver::onWindowMinimize() {
  console::printLine("Window minimized");
  async::startDetached(shrinkAfterMinimize());
}

QCoro::Task<void> MinimizeObserver::shrinkAfterBlur() {
  auto self = shared_from_this();
  // Dialogs and pushed pages are closed first, so the strip shows the first route and no dialog is
  // left hanging over it.
  if (auto navigator = rootNavigatorKey().currentNavigator()) navigator->popUntilFirst();
  // The placing waits one turn of the loop, after the pops above.
  co_await async::nextTurn();
  co_await placeStrip();
}

QCoro::Task<void> MinimizeObserver::shrinkAfterMinimize() {
  auto self = shared_from_this();
  if (auto navigator = rootNavigatorKey().currentNavigator()) navigator->popUntilFirst();
  co_await async::nextTurn();
  const auto window = _ref.read(windowControlProvider);
  // A minimised window is shown again before it is resized, otherwise the strip would stay hidden.
  co_await window->show();
  co_await placeStrip();
}

QCoro::Task<void> MinimizeObserver::placeStrip() {
  const QSizeF size(kStripWidth, _calculateHeight());
  co_await _placeBottomRight(size);
}

QCoro::Task<void> MinimizeObserver::_placeKnown(QPointF position, QSizeF size) {
  auto window = _ref.read(windowControlProvider);
  co_await window->setMinimumSize(size);
  co_await window->setBounds(QRectF(position, size));
  co_await window->setAsFrameless();
}

QCoro::Task<void> MinimizeObserver::_placeBottomRight(QSizeF size) {
  auto window = _ref.read(windowControlProvider);
  const auto displays = _ref.read(displayInfoProvider);
  const plugins::Display primary = co_await displays->primaryDisplay();
  // Measured on the display's full area, not its work area.
  const QRectF area = primary.bounds;
  // The strip's right edge sits kStripRightMargin from the display's right edge and its bottom
  // kStripBottomMargin above the display's bottom. For example, bounds (0, 0, 1920 × 1080) and
  // height 155 give x = 1920 − 260 − 30 = 1630 and y = 1080 − 155 − 75 = 850.
  const QPointF place(area.left() + area.width() - kStripWidth - kStripRightMargin,
                      area.top() + area.height() - size.height() - kStripBottomMargin);
  // The minimum size is set before the bounds, so a larger minimum left from maximising (700 ×
  // 500) cannot hold the window above the strip's size.
  co_await window->setMinimumSize(size);
  co_await window->setBounds(QRectF(place, size));
  co_await window->setAsFrameless();
}

void MinimizeObserver::onWindowMoved() { async::startDetached(rememberPlace()); }

QCoro::Task<void> MinimizeObserver::rememberPlace() {
  auto self = shared_from_this();
  // Waits kMoveSettle (200 ms) after a move before reading the window's size.
  co_await async::scheduler().delay(kMoveSettle);
  auto window = _ref.read(windowControlProvider);
  const QSizeF size = co_await window->getSize();
  const QPointF position = co_await window->getPosition();
  // Width decides the style: up to kLargestStripWidth (261) the window is the strip and stays
  // frameless, and anything wider gets the normal title bar.
  if (size.width() > kLargestStripWidth) {
    async::startDetached(window->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
  } else {
    async::startDetached(window->setAsFrameless());
  }
  (void)position;
}

void MinimizeObserver::onWindowResized() {
  console::printLine("Window resized");
  async::startDetached(_ref.read(windowControlProvider)->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
}

void MinimizeObserver::onWindowMaximize() {
  console::printLine("Window maximized");
  auto window = _ref.read(windowControlProvider);
  async::startDetached(window->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
  // The large window's minimum size, which later strip placements lower again before shrinking.
  async::startDetached(window->setMinimumSize(QSizeF(700, 500)));
}

// keepAlive: the observer made on first read stays registered for the run.
const state::Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider(
    "minimizeObserverProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return std::make_shared<MinimizeObserver>(ref); });

}  // namespace zovra::app
