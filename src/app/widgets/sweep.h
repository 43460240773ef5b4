#pragma once

#include <QWidget>

#include "app/widgets/theme.h"
#include "async/scheduler.h"

namespace zovra::app {

// A band of light moving across a widget from left to right, every 1.5 s while it is shown:
// the look of something being worked on. It covers the whole of the widget it is given,
// keeping that widget's rounded corners, tints it with `base` and sweeps `highlight` over it,
// beneath the widget's texts and marks, which stay as readable as without it; it takes no
// input, so the widget's own controls keep working. Frames come from the application's
// scheduler.
class Sweep final : public QWidget {
 public:
  static constexpr int kPeriodMs = 1500;

  Sweep(QWidget& over, ThemeColor base, ThemeColor highlight, qreal radius);

  bool isSweeping() const { return _frames.active(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  ThemeColor _base;
  ThemeColor _highlight;
  qreal _radius;
  async::Timer _frames;
};

}  // namespace zovra::app
