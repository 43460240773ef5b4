#pragma once

#include <optional>
#include <string>

#include "plugins/audio_capture/input_device.h"
#include "state/notifier.h"

namespace zovra::app {

// What happened to the current (or the last) recording that its caller did not ask for. A
// start clears it; a stop leaves it, so that whoever stopped the recording can still read it.
struct RecordingStatus {
  // Why the recording was cut short (the microphone went away with nothing to fall back to, the
  // audio system failed). What was kept before it is still in the WAV that stop() returns; the
  // physician is told "The recording was interrupted: " followed by this text.
  std::optional<std::string> interruption;
  // The microphone the recording continues from since the chosen one went away.
  std::optional<plugins::InputDevice> continuedFrom;

  bool operator==(const RecordingStatus&) const = default;
};

// Only the recorder service sets it; the AI session and the recording indicators watch it.
class RecordingStatusNotifier final : public state::Notifier<RecordingStatus> {
 public:
  RecordingStatus build() override { return {}; }
  void set(RecordingStatus status) { setState(std::move(status)); }
};

extern const state::NotifierProvider<RecordingStatusNotifier> recordingStatusProvider;

}  // namespace zovra::app
