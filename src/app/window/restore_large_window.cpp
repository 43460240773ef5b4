#include "app/window/restore_large_window.h"

#include "app/window/window_centering.h"

namespace zovra::app {

QCoro::Task<void> restoreLargeWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                                     std::shared_ptr<plugins::DisplayInfoPlugin> displays, QSizeF size) {
  // One change of bounds: grown in place, a strip near the display's corner would reach past
  // the edge and wait for the window manager to push it back before being centred.
  const QPointF centred = co_await centredPositionUnderCursor(displays, size);
  co_await window->setBounds(QRectF(centred, size));
  co_await window->setTitleBarStyle(plugins::TitleBarStyle::normal, true);
  // Raised last, when the window is no smaller: raised first, it would grow the strip in place.
  co_await window->setMinimumSize(kLargeWindowMinimumSize);
}

}  // namespace zovra::app
