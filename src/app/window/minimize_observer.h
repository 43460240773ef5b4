#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "plugins/window_control/window_listener.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

class LargePosition;
class Position;
class WindowGeometryQueue;

// In main mode, shrinks the window to the strip when it loses the focus or is minimised
// (closing every dialog first), remembers where the user leaves the strip and the large
// window, and gives a resized or maximised window its title bar back.
class MinimizeObserver final : public plugins::WindowListener, public std::enable_shared_from_this<MinimizeObserver> {
 public:
  // How long a move is left to settle before the window's size and place are read.
  static constexpr std::chrono::milliseconds kMoveSettle{200};

  // All that the observer uses of the rest of the application, each reached when it is used.
  struct Dependencies {
    std::function<std::shared_ptr<plugins::WindowControlPlugin>()> window;
    std::function<std::shared_ptr<plugins::DisplayInfoPlugin>()> displays;
    std::function<std::shared_ptr<WindowGeometryQueue>()> geometryQueue;
    // How many tasks the strip lists.
    std::function<std::size_t()> stripTasks;
    // Whether the window is on its way to closing.
    std::function<bool()> closing;
    // Where the user last left the strip and the large window.
    std::function<std::shared_ptr<Position>()> stripPosition;
    std::function<std::shared_ptr<LargePosition>()> largePosition;
  };

  // The dependencies as the providers reached through `ref` give them.
  static Dependencies dependenciesOf(state::Ref ref);

  explicit MinimizeObserver(Dependencies dependencies) : _dependencies(std::move(dependencies)) {}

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

  const Dependencies _dependencies;
};

// Made on first read and kept for the run.
extern const state::Provider<std::shared_ptr<MinimizeObserver>> minimizeObserverProvider;

}  // namespace zovra::app
