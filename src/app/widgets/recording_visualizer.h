#pragma once

#include <deque>
#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// The live level display of a recording: amplitude bars fed by the recorder's level readings,
// the newest at the right, on a background that is green while the recorder keeps sound and
// grey while it drops silence, with rounded corners. Takes the size its container gives it.
class RecordingVisualizer final : public QWidget {
 public:
  explicit RecordingVisualizer(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // The display levels received, oldest first (as many as there are bars).
  const std::deque<double>& levels() const { return _levels; }
  bool keepingSound() const { return _keepingSound; }

  QSize sizeHint() const override { return {300, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  state::WidgetRef* _ref;
  std::deque<double> _levels;
  bool _keepingSound = true;
};

}  // namespace zovra::app
