#include "plugins/audio_capture/linux/pulse_audio_capture.h"

#include <utility>

#include <pulse/sample.h>

#include "async/detached.h"
#include "async/loop.h"
#include "async/scheduler.h"
#include "plugins/audio_capture/audio_level.h"

namespace zovra::plugins {
namespace {

constexpr pa_usec_t kFragment = 100'000;  // the audio the server gathers before it sends, in µs

pa_sample_spec formatFor(const RecordConfig& config) {
  if (config.sampleRate <= 0 || config.numChannels <= 0) {
    throw AudioCaptureError("Cannot record " + std::to_string(config.sampleRate) + " Hz with " +
                            std::to_string(config.numChannels) + " channels: both must be positive.");
  }
  if (config.autoGain || config.echoCancel || config.noiseSuppress) {
    throw AudioCaptureError("This recorder captures audio unprocessed; gain control, echo cancellation and "
                            "noise suppression are not available.");
  }
  // 16-bit samples are the only encoder; the bit rate follows from them for raw PCM.
  return {PA_SAMPLE_S16NE, static_cast<std::uint32_t>(config.sampleRate), static_cast<std::uint8_t>(config.numChannels)};
}

}  // namespace

PulseAudioCapture::LevelReader::LevelReader(async::StreamSink<double> sink, std::chrono::milliseconds interval)
    : sink(std::move(sink)), interval(interval), meter(interval, kSilentLevelDb) {}

PulseAudioCapture::~PulseAudioCapture() { close(); }

QCoro::Task<bool> PulseAudioCapture::hasPermission() {
  co_await async::nextTurn();
  // A Linux desktop grants every user process its microphones.
  co_return true;
}

QCoro::Task<std::vector<InputDevice>> PulseAudioCapture::listInputDevices() {
  co_await async::nextTurn();
  const std::vector<PulseSource> sources = co_await _connection.sources();
  std::vector<InputDevice> devices;
  for (const PulseSource& source : sources) {
    if (!source.monitor) devices.push_back({source.name, source.description});
  }
  co_return devices;
}

QCoro::Task<bool> PulseAudioCapture::isRecording() {
  co_await async::nextTurn();
  co_return recording();
}

// The interruption mode needs nothing here: a desktop audio server never takes a running
// stream away for a phone call or another app, as mobile systems do.
QCoro::Task<async::Stream<QByteArray>> PulseAudioCapture::startStream(RecordConfig config) {
  co_await async::nextTurn();
  close();
  const std::uint64_t attempt = ++_generation;
  pa_sample_spec format = formatFor(config);
  auto choosing = chosenSource(config.device);
  const PulseSource source = co_await choosing;
  if (format.rate > PA_RATE_MAX || format.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&format)) {
    throw AudioCaptureError("The microphone " + describeSource(source) + " cannot record " +
                            std::to_string(config.sampleRate) + " Hz, " + std::to_string(config.numChannels) +
                            "-channel 16-bit audio.");
  }
  pa_context* context = co_await _connection.context();
  if (!current(attempt)) throw AudioCaptureError("The recording was stopped before it started.");
  const std::size_t fragment = config.streamBufferSize && *config.streamBufferSize > 0
                                   ? static_cast<std::size_t>(*config.streamBufferSize)
                                   : pa_usec_to_bytes(kFragment, &format);
  // Audio can arrive before this start resumes: the relay holds it for the listener.
  _relay.emplace();
  _bytesPerSecond = static_cast<int>(pa_bytes_per_second(&format));
  _recording = std::make_unique<PulseRecording>(context, format, fragment, source, listenerFor(attempt));
  for (const auto& reader : _levelReaders) expectAudio(reader);
  std::exception_ptr refused;
  try {
    co_await _recording->started();
  } catch (...) {
    refused = std::current_exception();
  }
  if (!current(attempt)) throw AudioCaptureError("The recording was stopped before it started.");
  if (refused) {
    _recording.reset();
    endReadings();
    std::rethrow_exception(refused);
  }
  co_return _relay->stream();
}

QCoro::Task<double> PulseAudioCapture::currentLevel() {
  co_await async::nextTurn();
  co_return _level;
}

async::Stream<double> PulseAudioCapture::levelReadings(std::chrono::milliseconds interval) {
  std::weak_ptr<PulseAudioCapture> weak = weak_from_this();
  return async::Stream<double>([weak, interval](const async::StreamSink<double>& sink) -> std::function<void()> {
    auto self = weak.lock();
    if (!self) return {};
    auto reader = std::make_shared<LevelReader>(sink, interval);
    self->_levelReaders.push_back(reader);
    if (self->recording()) expectAudio(reader);
    return [weak, reader] {
      reader->audioStops.cancel();
      reader->silence.cancel();
      if (auto self = weak.lock()) std::erase(self->_levelReaders, reader);
    };
  });
}

// Audio that stops coming must not leave the display at its last loud reading.
void PulseAudioCapture::expectAudio(const std::shared_ptr<LevelReader>& reader) {
  reader->silence.cancel();
  reader->audioStops = async::scheduler().callAfter(2 * reader->interval, [weak = std::weak_ptr(reader)] {
    auto reader = weak.lock();
    if (!reader) return;
    reader->meter.reset();
    reader->sink.add(kSilentLevelDb);
    reader->silence = async::scheduler().callEvery(reader->interval, [weak] {
      if (auto reader = weak.lock()) reader->sink.add(kSilentLevelDb);
    });
  });
}

void PulseAudioCapture::endReadings() {
  for (const auto& reader : _levelReaders) {
    reader->audioStops.cancel();
    reader->silence.cancel();
    reader->meter.reset();
  }
  _levelGoesStale.cancel();
  _level = kSilentLevelDb;
}

QCoro::Task<void> PulseAudioCapture::stop() {
  co_await async::nextTurn();
  close();
  ++_generation;
}

QCoro::Task<void> PulseAudioCapture::release() {
  co_await async::nextTurn();
  close();
  ++_generation;
  _relay.reset();
  _connection.disconnect();
}

// The server's default source, unless that is the sound of an output: then its first microphone.
QCoro::Task<PulseSource> PulseAudioCapture::chosenSource(std::optional<InputDevice> wanted) {
  if (wanted) {
    auto finding = _connection.source(wanted->id);
    std::optional<PulseSource> found = co_await finding;
    if (!found) {
      throw AudioCaptureError("The microphone \"" + (wanted->label.empty() ? wanted->id : wanted->label) +
                              "\" is not connected. Connect it or choose another microphone in the settings.");
    }
    co_return *found;
  }
  const std::string defaultName = co_await _connection.defaultSourceName();
  const std::vector<PulseSource> sources = co_await _connection.sources();
  const PulseSource* chosen = nullptr;
  for (const PulseSource& source : sources) {
    if (source.monitor) continue;
    if (!chosen || source.name == defaultName) chosen = &source;
  }
  if (!chosen) throw AudioCaptureError("No microphone is connected. Connect one and try again.");
  co_return *chosen;
}

PulseRecording::Listener PulseAudioCapture::listenerFor(std::uint64_t attempt) {
  // The recording belongs to this object and ends with it, so its callbacks may use `this`.
  PulseRecording::Listener listener;
  listener.captured = [this, attempt](QByteArray pcm) {
    if (current(attempt)) captured(std::move(pcm));
  };
  listener.moved = [this, attempt](std::string sourceName) {
    async::startDetached(reportMove(attempt, std::move(sourceName)));
  };
  listener.failed = [this, attempt](std::string error) {
    if (!current(attempt)) return;
    endReadings();
    // No more audio comes, and no timer reads silence any more: the display must not keep
    // the last loud reading for the rest of the session.
    for (const auto& reader : _levelReaders) reader->sink.add(kSilentLevelDb);
    if (_relay) _relay->addError(std::make_exception_ptr(AudioCaptureError(error)));
  };
  return listener;
}

// The label is worth the wait: it is what the user knows the microphone by.
QCoro::Task<void> PulseAudioCapture::reportMove(std::uint64_t attempt, std::string sourceName) {
  const auto self = shared_from_this();
  auto describing = _connection.source(sourceName);
  std::optional<PulseSource> source;
  try {
    source = co_await describing;
  } catch (const AudioCaptureError&) {
    // The connection is gone: the recording's own failure says so.
  }
  if (!current(attempt) || !_recording) co_return;
  PulseSource moved = source.value_or(PulseSource{sourceName, sourceName, false});
  _recording->setSource(moved);
  _sourceChanges.add(InputDevice{moved.name, moved.description});
}

void PulseAudioCapture::captured(QByteArray pcm) {
  _level = peakLevelDb(pcm, kSilentLevelDb);
  _levelGoesStale = async::scheduler().callAfter(kLevelGoesStaleAfter, [this] { _level = kSilentLevelDb; });
  for (const auto& reader : _levelReaders) {
    for (double reading : reader->meter.add(pcm, _bytesPerSecond)) reader->sink.add(reading);
    expectAudio(reader);
  }
  if (_relay) _relay->add(std::move(pcm));
}

void PulseAudioCapture::close() {
  if (!_recording) return;
  _recording->readPending();
  _recording.reset();
  endReadings();
}

}  // namespace zovra::plugins
