#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include "plugins/window_control/window_listener.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

// In main mode, shrinks the window to the strip when it loses the focus or is minimised
// (closing every dialog first), remembers where the user leaves the strip and the large
// window, and gives a resized or maximised window its title bar back.
class MinimizeObserver final : public plugins::WindowListener, public std::enable_shared_from_this<MinimizeObserver> {
 public:
  // How long a move is left to settle before the window's size and place are read.
  static constexpr std::chrono::milliseconds kMoveSettle{200};

  explicit MinimizeObserver(state::Ref ref) : _ref(std::move(ref)) {}

  void onWindowBlur() override;
  void onWindowMinimize() override;
  void onWindowMoved() override;
  void onWindowResized() override;
  void onWindowMaximize() override;

 private:
  // 50 high plus 35 for each task the strip lists.
  double calculateHeight() const;
  QCoro::Task<void> shrinkAfterBlur();
  QCoro::Task<void> shrinkAfterMinimize();
  // Asks the window's geometry queue for the strip; `placeStripNow` is the change it runs.
  QCoro::Task<void> placeStrip();
  QCoro::Task<void> placeStripNow();
  QCoro::Task<void> placeKnown(QPointF position, QSizeF size);
  QCoro::Task<void> placeBottomRight(QSizeF size);
  QCoro::Task<void> rememberPlace();
  QCoro::Task<void> readPlace();

  state::Ref _ref;
};

// Made on first read and kept for the run.
extern const state::Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider;

}  // namespace zovra::app
