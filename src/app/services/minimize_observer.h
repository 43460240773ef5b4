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
  static constexpr double kStripWidth = 260;
  // A window up to this wide is the strip; a wider one is the large window.
  static constexpr double kLargestStripWidth = 261;
  static constexpr double kStripRightMargin = 30;
  static constexpr double kStripBottomMargin = 75;
  static constexpr std::chrono::milliseconds kMoveSettle{200};

  explicit MinimizeObserver(state::Ref ref) : _ref(std::move(ref)) {}

  void onWindowBlur() override;
  void onWindowMinimize() override;
  void onWindowMoved() override;
  void onWindowResized() override;
  void onWindowMaximize() override;

  // 50 high plus 35 for each task the strip lists.
  double _calculateHeight() const;

 private:
  QCoro::Task<void> shrinkAfterBlur();
  QCoro::Task<void> shrinkAfterMinimize();
  QCoro::Task<void> placeStrip();
  QCoro::Task<void> _placeKnown(QPointF position, QSizeF size);
  QCoro::Task<void> _placeBottomRight(QSizeF size);
  QCoro::Task<void> rememberPlace();

  state::Ref _ref;
};

// Made on first read and kept for the run.
extern const state::Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider;

}  // namespace zovra::app
