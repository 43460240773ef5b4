#pragma once

#include <optional>

#include <QWidget>

#include "app/widgets/theme.h"
#include "async/scheduler.h"

namespace zovra::app {

// The progress indicator: an arc turning once a second while the spinner is visible. Its
// frames come from the application's scheduler, so a test's manual clock stands it still.
class Spinner final : public QWidget {
 public:
  explicit Spinner(int size = 32, ThemeColor color = &Theme::primary, QWidget* parent = nullptr);

  void setColor(ThemeColor color);
  // Whether frames are being drawn (the spinner is shown).
  bool isTurning() const { return _frames.active(); }

  QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _size;
  ThemeColor _color;
  async::Timer _frames;
};

// A thin bar filled up to the share done, or, while the share is unknown (indeterminate), with a
// band running across it every 1.5 s while the bar is visible. Frames come from the scheduler.
class ProgressBar final : public QWidget {
 public:
  explicit ProgressBar(ThemeColor color = &Theme::primary, QWidget* parent = nullptr);

  // The share done, clamped to 0..1; none makes the bar indeterminate.
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return _value; }
  // Whether frames are being drawn (shown and indeterminate).
  bool isTurning() const { return _frames.active(); }

  QSize sizeHint() const override { return {240, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateFrames();

  ThemeColor _color;
  std::optional<double> _value;
  async::Timer _frames;
};

// A loading placeholder: grey bars in the shape of the lines to come, with a light band
// sweeping across them from left to right every 1.5 s while it is visible.
class Shimmer final : public QWidget {
 public:
  explicit Shimmer(int lines = 3, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _lines;
  async::Timer _frames;
};

}  // namespace zovra::app
