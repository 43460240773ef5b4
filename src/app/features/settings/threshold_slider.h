#pragma once

#include <QSlider>

namespace zovra::app {

// The silence threshold's slider: -50 to -10 dB in steps of 1 dB, 300 wide, with the value
// ("-30.0 dB") in a label above the thumb while it is dragged. valueChanged reports the user's
// changes; show() places it without reporting.
class ThresholdSlider final : public QSlider {
 public:
  explicit ThresholdSlider(QWidget* parent = nullptr);

  // Places the thumb at `decibels`, held inside the range, without reporting a change.
  void showValue(double decibels);

  QSize sizeHint() const override { return {300, 52}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  // How far down the track runs (the room above it holds the value shown while dragging), for
  // what stands beside the slider to line up with.
  qreal trackCentre() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF track() const;
  qreal xOf(int value) const;
  int valueAt(qreal x) const;
};

}  // namespace zovra::app
