#pragma once

#include <memory>

#include <QWidget>

#include "async/scheduler.h"

namespace zovra::app {

class Spinner;

// The main frame: holds the row the router gives it and can lay a loading overlay over all of
// it. The overlay is hidden at first; shown, it covers the frame with grey at 99 % opacity (so
// that almost nothing of the window's content is left on a screenshot) with a progress
// indicator in the middle, and takes every click and key press meant for what lies below. It
// fades in over 35 ms and out over 150 ms on the application's scheduler.
class OverlayNavScaffold final : public QWidget {
 public:
  static constexpr std::chrono::milliseconds kFadeIn{35};
  static constexpr std::chrono::milliseconds kFadeOut{150};

  explicit OverlayNavScaffold(std::unique_ptr<QWidget> content, QWidget* parent = nullptr);

  // The frame around `widget`, if any.
  static OverlayNavScaffold* of(const QWidget& widget);

  void showOverlay();
  void hideOverlay();
  // Whether the overlay is shown or coming in (not while it fades out).
  bool isOverlayVisible() const { return _wanted; }
  // How much of the overlay is drawn now, 0 to 1.
  double overlayOpacity() const { return _opacity; }

  QWidget* content() const { return _content; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Cover;
  void step();

  QWidget* _content;
  Cover* _cover;
  bool _wanted = false;
  double _opacity = 0;
  async::Timer _frames;
};

}  // namespace zovra::app
