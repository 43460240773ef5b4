#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class RecordingVisualizer;

// What the avatars share: the live level display while the session records, a picture of their
// own otherwise. They take no clicks; whoever places them adds the actions around them.
class RecordingIndicator : public QWidget {
 public:
  // The level display, while the session records.
  RecordingVisualizer* visualizer() const { return _visualizer; }

 protected:
  RecordingIndicator(std::shared_ptr<state::Container> container, QWidget* parent);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  virtual void paintIdle(QPainter& painter) = 0;

 private:
  void refresh();

  state::WidgetRef* _ref;
  RecordingVisualizer* _visualizer = nullptr;
};

// The small round avatar of the session: the level display while recording, a microphone
// otherwise. In the patient view's header and in the compact strip.
class RecordingAvatar final : public RecordingIndicator {
 public:
  static constexpr int kSize = 36;
  explicit RecordingAvatar(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

 protected:
  void paintIdle(QPainter& painter) override;
};

// The start-AI screen's avatar: the level display while recording, a crossed-out microphone
// (48 pixels) otherwise; as large as its container makes it.
class LargeRecordingAvatar final : public RecordingIndicator {
 public:
  explicit LargeRecordingAvatar(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

 protected:
  void paintIdle(QPainter& painter) override;
};

}  // namespace zovra::app
