#pragma once

#include <memory>
#include <vector>

#include "app/services/audio_record_service.h"
#include "state/future_provider.h"
#include "state/provider.h"
#include "state/stream_provider.h"

namespace zovra::app {

// The recorder service, for the life of the container; its disposal releases the microphone.
extern const state::Provider<std::shared_ptr<AudioRecordService>> audioRecorderProvider;

// The input level for the level display: a reading every 100 ms while recording, shifted by
// 100 so that decibels below full scale become a positive level (-30 dB shows as 70).
extern const state::StreamProvider<double> recorderAmplitudeProvider;

// The microphones the recorder offers, in its order.
extern const state::FutureProvider<std::vector<plugins::InputDevice>> microphonesProvider;

}  // namespace zovra::app
