/*
 * Brings the window back to its large form in order: the minimum size first, then the size, the
 * normal title bar, and finally centring on its display, with each step awaited before the next.
 */
#include "app/features/gate/restore_large_window.h"

#include "app/services/window_centering.h"

namespace zovra::app {

QCoro::Task<void> restoreLargeWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                                     std::shared_ptr<plugins::DisplayInfoPlugin> displays, QSizeF size) {
  co_await window->setMinimumSize(kLargeWindowMinimumSize);
  co_await window->setSize(size);
  co_await window->setTitleBarStyle(plugins::TitleBarStyle::normal, true);
  co_await centerWindow(window, displays);
}

}  // namespace zovra::app
