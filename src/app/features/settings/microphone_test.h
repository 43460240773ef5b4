#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "state/container.h"

namespace zovra::app {

// The microphone test of the settings dialog's Settings tab: it records with the scribe's own
// recorder (so its silence gate too) for at most 10 s, then plays back what the gate kept. It
// lives while the tab is shown; ending it cancels its timer, stops a running test's recording
// and drops it, and releases the player.
//
// It never touches a consultation: no test starts while an AI session is pending or recording,
// and a session that begins ends a running test without stopping the recorder, which is then
// the session's (the session's start has stopped the test's recording itself).
class MicrophoneTest final {
 public:
  static constexpr std::chrono::seconds kLimit{10};

  // `onChange` runs whenever testing() or blocked() may have changed.
  MicrophoneTest(std::shared_ptr<state::Container> container, std::function<void()> onChange);
  ~MicrophoneTest();
  MicrophoneTest(const MicrophoneTest&) = delete;
  MicrophoneTest& operator=(const MicrophoneTest&) = delete;

  bool testing() const;
  // An AI session is pending or recording.
  bool blocked() const;

  // Plays nothing still playing, starts recording from the chosen microphone (else the first,
  // else the recorder's default) and stops by itself after kLimit. Does nothing while blocked,
  // testing, or while a start or stop runs.
  void startTest();
  // Stops the recording and plays back what was kept.
  void stopTest();

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace zovra::app
