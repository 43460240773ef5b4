#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class AmplitudeBars;

// The live input level of the running recording: animated bars fed by the recorder's level
// stream, on green while the recording keeps sound and on grey while it drops silence, clipped
// to a rectangle with rounded corners (radius 20). It takes the size its container gives it.
// The level stream runs only while some visualizer is shown.
class RecordingVisualizer final : public QWidget {
 public:
  explicit RecordingVisualizer(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // Whether the background says that sound is kept.
  bool showsDetecting() const;
  // The bar value of the latest level, 0 to 1.
  double barLevel() const;

  // A recorder level (decibels below full scale plus 100) as the bars' value: silence at the
  // bottom, full scale at the top.
  static double barValue(double level);

 private:
  void refresh();

  state::WidgetRef* _ref;
  AmplitudeBars* _bars;
};

}  // namespace zovra::app
