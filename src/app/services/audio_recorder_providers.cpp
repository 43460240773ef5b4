/*
 * Builds the shared recording service from the UI engine's capture plugin, and derives the level
 * stream and the microphone list from it. The service stays alive for the container's life and is
 * disposed when the container disposes of its provider. The other two providers watch it, so they
 * are rebuilt whenever it is.
 */
#include "app/services/audio_recorder_providers.h"

#include "app/services/ui_engine_provider.h"
#include "console/console.h"

namespace zovra::app {
namespace {

constexpr double kDisplayOffset = 100.0;

}  // namespace

const state::Provider<std::shared_ptr<AudioRecordService>> audioRecorderProvider(
    "audioRecorderProvider", state::Lifetime::keepAlive, [](state::Ref ref) {
      console::printLine("AudioRecordService building");
      auto recorder = ref.read(uiEngineProvider)->plugin<plugins::AudioCapturePlugin>();
      auto service = std::make_shared<AudioRecordService>(ref, std::move(recorder));
      // The callback holds only a weak pointer, so it alone does not keep the service alive;
      // dispose runs only if the service still exists.
      ref.onDispose([weak = std::weak_ptr<AudioRecordService>(service)] {
        if (auto service = weak.lock()) service->dispose();
      });
      return service;
    });

const state::StreamProvider<double> recorderAmplitudeProvider(
    "recorderAmplitudeProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      return ref.watch(audioRecorderProvider)->inputLevels().map([](const double& level) {
        return level + kDisplayOffset;
      });
    });

const state::FutureProvider<std::vector<plugins::InputDevice>> microphonesProvider(
    "microphonesProvider", state::Lifetime::autoDispose,
    [](state::Ref ref) { return ref.watch(audioRecorderProvider)->getMicrophones(); });

}  // namespace zovra::app
