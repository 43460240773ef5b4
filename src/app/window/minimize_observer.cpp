/*
 * Reacts to window events by shrinking the window to the strip, remembering where it is left and
 * restoring its title bar. A blur (skipped while closing) and a minimise both close routes down to
 * the first, wait a turn, then place the strip through the geometry queue. The strip goes to its
 * remembered place, or otherwise to the primary display's bottom right corner. A move waits for
 * the window to settle, then records the place as the strip's or the large window's according to
 * width. Each dependency is read through a function at the moment it is used, and each coroutine
 * holds a shared pointer to the observer so it outlives any suspension.
 */
#include "app/window/minimize_observer.h"

#include "app/providers/app_router_provider.h"
#include "app/providers/recent_tasks.h"
#include "app/services/platform_plugins.h"
#include "app/window/restore_large_window.h"
#include "app/window/signout_on_close_observer.h"
#include "app/window/strip_window.h"
#include "app/window/window_geometry_queue.h"
#include "app/window/window_positions.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

// Each lambda captures ref by value and reads its provider on every call. The two positions come
// as notifiers, so their state can be both read and set.
MinimizeObserver::Dependencies MinimizeObserver::dependenciesOf(state::Ref ref) {
  return {
      .window = [ref] { return ref.read(windowControlProvider); },
      .displays = [ref] { return ref.read(displayInfoProvider); },
      .geometryQueue = [ref] { return ref.read(windowGeometryQueueProvider); },
      // The strip lists the tasks of the compact task list: its height counts the same ones.
      .stripTasks = [ref] { return ref.read(recentTasksProvider).size(); },
      .closing = [ref] { return ref.read(signoutOnCloseObserverProvider)->closing(); },
      .stripPosition = [ref] { return ref.notifier(positionProvider); },
      .largePosition = [ref] { return ref.notifier(largePositionProvider); },
  };
}

// For example, 3 listed tasks give 50 + 3 × 35 = 155.
double MinimizeObserver::calculateHeight() const { return stripHeight(_dependencies.stripTasks()); }

void MinimizeObserver::onWindowBlur() {
  // The window hidden on its way to closing loses the focus too: that is no user leaving it.
  if (_dependencies.closing()) return;
  console::printLine("Window lost focus");
  // Started without waiting, so the event handler returns at once.
  async::startDetached(shrinkAfterBlur());
}

void MinimizeObserver::onWindowMinimize() {
  console::printLine("Window minimized");
  async::startDetached(shrinkAfterMinimize());
}

QCoro::Task<void> MinimizeObserver::shrinkAfterBlur() {
  // shared_from_this only works because the provider creates the observer with make_shared.
  auto self = shared_from_this();
  if (auto navigator = rootNavigatorKey().currentNavigator()) navigator->popUntilFirst();
  // Lets the route pops be processed before the window geometry changes.
  co_await async::nextTurn();
  co_await placeStrip();
}

QCoro::Task<void> MinimizeObserver::shrinkAfterMinimize() {
  auto self = shared_from_this();
  if (auto navigator = rootNavigatorKey().currentNavigator()) navigator->popUntilFirst();
  co_await async::nextTurn();
  const auto window = _dependencies.window();
  // The minimised window is shown again first, so the strip geometry is applied to a visible
  // window.
  co_await window->show();
  co_await placeStrip();
}

QCoro::Task<void> MinimizeObserver::placeStrip() {
  auto self = shared_from_this();
  // Queued with the strip's resizes and the restore of the large window: their window calls
  // never interleave, and whichever was asked for last shapes the window last.
  auto queue = _dependencies.geometryQueue();
  // The queue receives a lambda, not a started task, so placeStripNow begins only when the queue
  // calls it. The lambda captures self, which keeps the observer alive until then.
  QCoro::Task<void> placing = queue->apply(WindowGeometryQueue::kStripPlace, [self] { return self->placeStripNow(); });
  co_await std::move(placing);
}

QCoro::Task<void> MinimizeObserver::placeStripNow() {
  auto self = shared_from_this();
  // Read as the change runs, not when it was asked for: a task listed meanwhile, or a place
  // the user has left the strip at meanwhile, is taken in.
  const QSizeF size(kStripWidth, calculateHeight());
  // Empty until readPlace has stored a strip place, that is, until the user has moved the strip.
  if (const std::optional<QPointF> left = _dependencies.stripPosition()->state()) {
    co_await placeKnown(*left, size);
  } else {
    co_await placeBottomRight(size);
  }
}

QCoro::Task<void> MinimizeObserver::placeKnown(QPointF position, QSizeF size) {
  auto window = _dependencies.window();
  // The minimum goes down to the strip size first; otherwise the large window's 700 x 500 minimum
  // would keep setBounds from shrinking it.
  co_await window->setMinimumSize(size);
  co_await window->setBounds(QRectF(position, size));
  co_await window->setAsFrameless();
}

QCoro::Task<void> MinimizeObserver::placeBottomRight(QSizeF size) {
  auto window = _dependencies.window();
  const auto displays = _dependencies.displays();
  const plugins::Display primary = co_await displays->primaryDisplay();
  // Measured on the display's full area, not its work area.
  const QRectF area = primary.bounds;
  // On a 1920 x 1080 display at the origin with 2 tasks (height 120): x = 1920 - 260 - 30 = 1630
  // and y = 1080 - 120 - 75 = 885.
  const QPointF place(area.left() + area.width() - size.width() - kStripRightMargin,
                      area.top() + area.height() - size.height() - kStripBottomMargin);
  co_await window->setMinimumSize(size);
  co_await window->setBounds(QRectF(place, size));
  co_await window->setAsFrameless();
}

void MinimizeObserver::onWindowMoved() { async::startDetached(rememberPlace()); }

QCoro::Task<void> MinimizeObserver::rememberPlace() {
  auto self = shared_from_this();
  // Each move event starts its own read, which happens 200 ms later.
  co_await async::scheduler().delay(kMoveSettle);
  auto queue = _dependencies.geometryQueue();
  QCoro::Task<void> reading = queue->apply(WindowGeometryQueue::kReadPlace, [self] { return self->readPlace(); });
  co_await std::move(reading);
}

QCoro::Task<void> MinimizeObserver::readPlace() {
  auto self = shared_from_this();
  auto window = _dependencies.window();
  const QSizeF size = co_await window->getSize();
  const QPointF position = co_await window->getPosition();
  // Wider than 261, as at 800, counts as the large window and gets its title bar back. At 260 it
  // counts as the strip and stays frameless. These style calls are not awaited, so storing the
  // place does not wait for them.
  if (size.width() > kStripWidthLimit) {
    async::startDetached(window->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
    _dependencies.largePosition()->set(position);
  } else {
    async::startDetached(window->setAsFrameless());
    _dependencies.stripPosition()->set(position);
  }
}

void MinimizeObserver::onWindowResized() {
  console::printLine("Window resized");
  async::startDetached(_dependencies.window()->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
}

void MinimizeObserver::onWindowMaximize() {
  console::printLine("Window maximized");
  auto window = _dependencies.window();
  async::startDetached(window->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
  // Both calls start without waiting on each other; the minimum returns to the large window's 700
  // x 500.
  async::startDetached(window->setMinimumSize(kLargeWindowMinimumSize));
}

const state::Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider(
    "minimizeObserverProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) {
      // keepAlive, so a single observer serves the whole run.
      return std::make_shared<MinimizeObserver>(MinimizeObserver::dependenciesOf(std::move(ref)));
    });

}  // namespace zovra::app
