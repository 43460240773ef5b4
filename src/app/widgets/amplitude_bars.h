#pragma once

#include <QWidget>

#include "app/widgets/theme.h"
#include "async/scheduler.h"

namespace zovra::app {

// A live level display: a row of rounded bars, the middle ones tallest, that ease toward each
// new level over kEase on frames from the application's scheduler, over a background of one
// colour with rounded corners that also clip the bars.
class AmplitudeBars final : public QWidget {
 public:
  static constexpr std::chrono::milliseconds kEase{120};

  explicit AmplitudeBars(QWidget* parent = nullptr);

  // 0 for silence up to 1 for full scale.
  void setLevel(double level);
  double level() const { return _target; }
  void setBackground(ThemeColor color);
  ThemeColor background() const { return _background; }
  void setCornerRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void step();

  ThemeColor _background = &Theme::grey;
  qreal _radius = 20;
  double _from = 0;
  double _shown = 0;
  double _target = 0;
  int _elapsedMs = 0;
  unsigned _beat = 0;
  async::Timer _frames;
};

}  // namespace zovra::app
