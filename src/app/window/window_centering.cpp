/*
 * Computes where a window sits centred on a display and moves it there. centerWindow reads the
 * window's size, centredPositionUnderCursor picks the display holding the cursor (the primary one
 * when none holds it), and centredPosition does the arithmetic on that display's work area; each
 * plugin call is awaited before the next starts.
 */
#include "app/window/window_centering.h"

namespace zovra::app {

QPointF centredPosition(const plugins::Display& display, QSizeF size) {
  const QRectF visible = display.visibleArea.value_or(QRectF(QPointF(0, 0), display.size()));
  // For a 1920×1080 area at 0, 0 and an 800×600 window: (1920 − 800) / 2 = 560 and (1080 − 600) /
  // 2 = 240. A window larger than the area gets a negative offset from the area's edge.
  return {visible.left() + (visible.width() - size.width()) / 2, visible.top() + (visible.height() - size.height()) / 2};
}

QCoro::Task<QPointF> centredPositionUnderCursor(std::shared_ptr<plugins::DisplayInfoPlugin> displays, QSizeF size) {
  const QPointF cursor = co_await displays->cursorScreenPoint();
  std::optional<plugins::Display> display = co_await displays->displayContaining(cursor);
  if (!display) {
    plugins::Display primary = co_await displays->primaryDisplay();
    display = std::move(primary);
  }
  co_return centredPosition(*display, size);
}

QCoro::Task<void> centerWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                               std::shared_ptr<plugins::DisplayInfoPlugin> displays) {
  const QSizeF size = co_await window->getSize();
  const QPointF position = co_await centredPositionUnderCursor(displays, size);
  co_await window->setPosition(position);
}

}  // namespace zovra::app
