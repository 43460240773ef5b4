#include "app/window/strip_window.h"

#include <memory>

#include "app/services/platform_plugins.h"
#include "app/window/restore_large_window.h"
#include "app/window/window_centering.h"
#include "app/window/window_geometry_queue.h"
#include "app/window/window_positions.h"

namespace zovra::app {
namespace {

using plugins::DisplayInfoPlugin;
using plugins::WindowControlPlugin;

// The part of the display holding `bounds` that windows may take: its work area, else all of it.
QCoro::Task<QRectF> availableArea(std::shared_ptr<DisplayInfoPlugin> displays, QRectF bounds) {
  std::optional<plugins::Display> display = co_await displays->displayContaining(bounds.center());
  if (!display) {
    plugins::Display primary = co_await displays->primaryDisplay();
    display = std::move(primary);
  }
  co_return display->visibleArea.value_or(display->bounds);
}

QCoro::Task<void> resizeKeepingBottom(std::shared_ptr<WindowControlPlugin> window,
                                      std::shared_ptr<DisplayInfoPlugin> displays, double height) {
  // The bounds are read before the minimum size changes: raising the minimum grows the window
  // downward at once, and its bottom edge would be lost.
  const QRectF bounds = co_await window->getBounds();
  if (bounds.width() > kStripWidthLimit) co_return;
  const QRectF area = co_await availableArea(displays, bounds);
  const QSizeF minimum(kStripWidth, height);
  const double top = bounds.top() + bounds.height() - height;
  if (top >= area.top()) {
    const QRectF next(bounds.left(), top, bounds.width(), height);
    // Growing, the window takes its new place first; shrinking, the minimum must go down first.
    if (height > bounds.height()) {
      co_await window->setBounds(next);
      co_await window->setMinimumSize(minimum);
    } else {
      co_await window->setMinimumSize(minimum);
      co_await window->setBounds(next);
    }
    co_return;
  }
  co_await window->setMinimumSize(minimum);
  co_await window->setSize(minimum);
}

QCoro::Task<void> shrinkTo(std::shared_ptr<WindowControlPlugin> window, QSizeF size) {
  // The picker's own minimum (set when it was opened) would keep the window tall.
  co_await window->setMinimumSize(size);
  co_await window->setSize(size);
}

QCoro::Task<void> restoreFromStrip(std::shared_ptr<WindowControlPlugin> window,
                                   std::shared_ptr<DisplayInfoPlugin> displays, std::optional<QPointF> place) {
  if (place) {
    co_await window->setBounds(QRectF(*place, kLargeWindowSize));
  } else {
    // Straight to its centred place: grown where the strip stands, near the display's edge,
    // the window would reach past it, be pushed back by the window manager, and only then be
    // centred.
    const QPointF centred = co_await centredPositionUnderCursor(displays, kLargeWindowSize);
    co_await window->setBounds(QRectF(centred, kLargeWindowSize));
  }
  co_await window->setTitleBarStyle(plugins::TitleBarStyle::normal, true);
  co_await window->setMinimumSize(kLargeWindowMinimumSize);
}

}  // namespace

QCoro::Task<void> tryResizeUpwards(state::Container& container, double height) {
  auto window = container.read(windowControlProvider);
  auto displays = container.read(displayInfoProvider);
  return container.read(windowGeometryQueueProvider)
      ->apply(WindowGeometryQueue::kStripHeight, [window, displays, height] {
        return resizeKeepingBottom(window, displays, height);
      });
}

QCoro::Task<void> shrinkToBar(state::Container& container) {
  auto window = container.read(windowControlProvider);
  return container.read(windowGeometryQueueProvider)->apply(WindowGeometryQueue::kStripHeight, [window] {
    return shrinkTo(window, QSizeF(kStripWidth, kStripBarHeight));
  });
}

QCoro::Task<void> restoreLargeWindowFromStrip(state::Container& container) {
  auto window = container.read(windowControlProvider);
  auto displays = container.read(displayInfoProvider);
  const std::optional<QPointF> place = container.read(largePositionProvider);
  return container.read(windowGeometryQueueProvider)->apply(WindowGeometryQueue::kLargeWindow, [window, displays, place] {
    return restoreFromStrip(window, displays, place);
  });
}

}  // namespace zovra::app
