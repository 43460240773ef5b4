/*
 * Drives the capture plugin for one recording at a time. start checks permission, drops the
 * previous subscriptions and gate, asks for a PCM stream and then feeds each chunk to a new
 * SilenceGate, which keeps the audio and sets the detection state. stop takes the gate's retained
 * audio, stops the recorder and wraps the audio in a WAV header. A generation counter is checked
 * after every await, so a start overtaken by a stop, a later start or dispose returns without
 * recording. Stream errors and microphone changes are written into the status notifier.
 */
#include "app/services/audio_record_service.h"

#include <string>
#include <utility>

#include <QtEndian>

#include "app/services/device_preferences_providers.h"
#include "app/services/recorder_detecting.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

constexpr const char* kNoPermission =
    "Zovra may not use the microphone. Allow microphone access for Zovra and start the recording again.";

const char* text(bool value) { return value ? "true" : "false"; }

// Writes the value lowest byte first, as every WAV header field requires; appendLe32 does the same
// with four bytes.
void appendLe16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

void appendLe32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

// The format must match what createWavHeader writes: 16-bit PCM, kSampleRate, one channel. The
// recorder's own gain, echo and noise processing is off, and an audio interruption pauses the
// recording.
plugins::RecordConfig recordConfig(std::optional<plugins::InputDevice> device) {
  plugins::RecordConfig config;
  config.encoder = plugins::AudioEncoder::pcm16bits;
  config.sampleRate = AudioRecordService::kSampleRate;
  config.numChannels = 1;
  config.bitRate = 128000;
  config.device = std::move(device);
  config.autoGain = false;
  config.echoCancel = false;
  config.noiseSuppress = false;
  config.audioInterruption = plugins::AudioInterruptionMode::pause;
  config.streamBufferSize = std::nullopt;
  return config;
}

// Takes the recorder by value, so the detached task keeps it alive until release finishes, even
// after the service is gone.
QCoro::Task<void> release(std::shared_ptr<plugins::AudioCapturePlugin> recorder) { co_await recorder->release(); }

}  // namespace

// _levels is built from _recorder, which is declared and so initialised before it. Each empty
// listen keeps its provider subscribed, and the notifier taken after it sets that provider's
// state.
AudioRecordService::AudioRecordService(state::Ref ref, std::shared_ptr<plugins::AudioCapturePlugin> recorder)
    : _ref(std::move(ref)), _recorder(std::move(recorder)), _levels(_recorder->levelReadings(kLevelInterval)) {
  _ref.listen(recorderDetectingProvider, [](const bool&, const bool&) {});
  _detecting = _ref.notifier(recorderDetectingProvider);
  _ref.listen(recordingStatusProvider, [](const RecordingStatus&, const RecordingStatus&) {});
  _status = _ref.notifier(recordingStatusProvider);
}

QCoro::Task<void> AudioRecordService::start(std::optional<plugins::InputDevice> device) {
  // Keeps the service alive across the awaits even if its owner lets go of it meanwhile.
  const auto self = shared_from_this();
  // E.g. this start takes 3; a stop during hasPermission raises _generation to 4, so superseded(3)
  // holds and the start returns.
  const std::uint64_t attempt = ++_generation;
  // Nothing is heard until the new recording hears it, also when this start does not get that far.
  setDetecting(false);
  // Clears the last recording's interruption and microphone change.
  _status->set({});
  const bool permitted = co_await _recorder->hasPermission();
  if (superseded(attempt)) co_return;
  if (!permitted) throw plugins::AudioCaptureError(kNoPermission);

  console::printLine("--- [REC] AudioRecordService starting ---");
  // A gate left by a recording that was never stopped is destroyed here together with its audio.
  endListening();
  _gate.reset();
  const bool recordingBefore = co_await _recorder->isRecording();
  if (superseded(attempt)) co_return;
  console::printLine(std::string("--- [REC] Confirm recorder state: ") + text(recordingBefore) + " ---");

  console::printLine("--- [REC] Requesting startStream ---");
  // Claimed before the await, so that an older start's abandon no longer stops the stream this
  // start is opening.
  _streamOwner = attempt;
  // The failure is held so that superseded can be checked first: a superseded start must not
  // throw.
  std::exception_ptr failure;
  async::Stream<QByteArray> chunks;
  try {
    chunks = co_await _recorder->startStream(recordConfig(std::move(device)));
  } catch (...) {
    failure = std::current_exception();
  }
  // A start that a stop has ended neither records nor fails: the caller asked for the end.
  if (superseded(attempt)) {
    // Only a stream that did open needs stopping; a failed request left nothing running.
    if (!failure) co_await abandon(attempt);
    co_return;
  }
  if (failure) std::rethrow_exception(failure);
  const bool recordingNow = co_await _recorder->isRecording();
  if (superseded(attempt)) {
    co_await abandon(attempt);
    co_return;
  }
  console::printLine(std::string("--- [REC] Stream started: ") + text(recordingNow) + " ---");

  // Read once per recording, so a change of threshold applies from the next start.
  const double threshold = _ref.read(silenceThresholdProvider);
  // Capturing this is enough because the service owns the gate, which cannot call back once the
  // service is gone.
  _gate = std::make_unique<SilenceGate>(threshold, [this](bool detecting) { setDetecting(detecting); });
  console::printLine("--- [REC] Stream listener connected ---");
  listen(chunks);
}

// A later start that has asked for its own stream has replaced this one's already.
QCoro::Task<void> AudioRecordService::abandon(std::uint64_t attempt) {
  if (_streamOwner == attempt) co_await _recorder->stop();
}

void AudioRecordService::listen(const async::Stream<QByteArray>& chunks) {
  _chunks = chunks.subscribe(
      [this](const QByteArray& chunk) {
        // Chunks that arrive after stop has taken the gate are dropped.
        if (_gate) _gate->add(chunk);
      },
      [this](std::exception_ptr error) { interrupted(error); });
  _sourceChanges = _recorder->sourceChanges().subscribe(
      [this](const plugins::InputDevice& microphone) { continuesFrom(microphone); });
}

// The recorder has ended the recording; what was kept stays for stop().
void AudioRecordService::interrupted(std::exception_ptr error) {
  const std::string reason = async::errorText(error);
  console::printLine("--- [REC] ERROR in byte stream: " + reason);
  // Only the first fault is kept; later errors are only logged.
  if (_status->state().interruption) return;
  RecordingStatus status = _status->state();
  status.interruption = reason;
  _status->set(std::move(status));
}

// The consultation goes on from another microphone; the physician should know which.
void AudioRecordService::continuesFrom(const plugins::InputDevice& microphone) {
  console::printLine("--- [REC] Microphone changed: the recording continues from \"" + microphone.label + "\" ---");
  // Copies the status so that an interruption already noted stays in it.
  RecordingStatus status = _status->state();
  status.continuedFrom = microphone;
  _status->set(std::move(status));
}

void AudioRecordService::endListening() {
  _chunks.cancel();
  _sourceChanges.cancel();
}

const RecordingStatus& AudioRecordService::status() const { return _status->state(); }

QCoro::Task<std::optional<QByteArray>> AudioRecordService::stop() {
  const auto self = shared_from_this();
  // Makes any start still awaiting return without recording.
  ++_generation;
  // Taking the gate drops its hang-over and keeps the audio out of reach of a start that
  // begins while the recorder stops.
  std::optional<RetainedAudio> retained;
  // The audio is moved out before the gate is destroyed, so resetting it cannot lose the
  // recording.
  if (_gate) retained.emplace(std::move(_gate->retained()));
  _gate.reset();
  endListening();
  co_await _recorder->stop();

  std::optional<QByteArray> wav;
  // An empty recording gives nullopt rather than a WAV with a header alone.
  if (retained && retained->byteCount() > 0) {
    wav = retained->takeWithHeader(createWavHeader(retained->byteCount()));
  }
  // Unless a start has begun a new recording meanwhile, which owns the state now.
  if (!_gate) setDetecting(false);
  co_return wav;
}

QCoro::Task<std::vector<plugins::InputDevice>> AudioRecordService::getMicrophones() {
  const auto self = shared_from_this();
  co_return co_await _recorder->listInputDevices();
}

void AudioRecordService::dispose() {
  // dispose cannot await, so the microphone is released by a detached task.
  ++_generation;
  endListening();
  _gate.reset();
  async::startDetached(release(_recorder));
}

void AudioRecordService::setDetecting(bool detecting) { _detecting->set(detecting); }

// E.g. 32000 bytes, one second: RIFF size 32036, byte rate 32000, block align 2.
QByteArray AudioRecordService::createWavHeader(std::int64_t dataLength) {
  constexpr quint16 kPcmFormat = 1;
  constexpr quint16 kChannels = 1;
  constexpr quint16 kBitsPerSample = 16;
  constexpr quint16 kFrameBytes = kChannels * kBitsPerSample / 8;
  // Going through uint64 makes the reduction modulo 2^32 defined for negative lengths too; length
  // + 36 also wraps in quint32.
  const auto length = static_cast<quint32>(static_cast<std::uint64_t>(dataLength));
  QByteArray header;
  header.reserve(RetainedAudio::kHeaderSize);
  header.append("RIFF");
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the samples.
  appendLe32(header, length + 36);
  header.append("WAVE");
  header.append("fmt ");
  // The PCM format chunk body is 16 bytes long.
  appendLe32(header, 16);
  appendLe16(header, kPcmFormat);
  appendLe16(header, kChannels);
  appendLe32(header, kSampleRate);
  appendLe32(header, kSampleRate * kFrameBytes);
  appendLe16(header, kFrameBytes);
  appendLe16(header, kBitsPerSample);
  header.append("data");
  appendLe32(header, length);
  return header;
}

}  // namespace zovra::app
