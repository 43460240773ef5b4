#pragma once

#include <memory>

#include <QWidget>

#include "async/scheduler.h"
#include "state/container.h"

namespace zovra::app {

class LargeRecordingAvatar;

// "/startAi" in the large window, from the start of a session until its patient is found or
// the session stops: the frame of "/0" as a placeholder under a moving light-grey sweep, and
// over it a pill that says the session is starting and shows the live sound level. It has no
// controls; the hot keys steer the session on.
class StartAIScreen final : public QWidget {
 public:
  static constexpr std::chrono::milliseconds kSweepPeriod{1500};

  explicit StartAIScreen(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  LargeRecordingAvatar* avatar() const { return _avatar; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Sweep;

  QWidget* _row;
  Sweep* _sweep;
  QWidget* _pill;
  LargeRecordingAvatar* _avatar;
};

}  // namespace zovra::app
