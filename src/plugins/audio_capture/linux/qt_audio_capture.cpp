/*
 * Records through a QAudioSource opened in pull mode. startStream closes any earlier recording,
 * opens the device and returns the stream of a fresh ChunkRelay. Each readyRead, each one-second
 * device check and each close drains whatever the source holds into the relay, and sets the level
 * to that chunk's peak. Errors met while recording reach listeners through the relay, while errors
 * met while opening are thrown out of startStream. Each public coroutine first awaits
 * async::nextTurn.
 */
#include "plugins/audio_capture/linux/qt_audio_capture.h"

#include <utility>

#include <QMediaDevices>

#include "async/loop.h"
#include "async/scheduler.h"
#include "plugins/audio_capture/audio_level.h"

namespace zovra::plugins {
namespace {

// How often checkDeviceStillDelivers runs; a device that left the list must also stay silent for
// one whole period to be judged gone.
constexpr std::chrono::seconds kDeviceWatchPeriod{1};

std::string describe(const QAudioDevice& device) {
  return QStringLiteral("\"%1\" (%2)").arg(device.description(), QString::fromUtf8(device.id())).toStdString();
}

std::string sourceErrorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError: return "it could not be opened";
    case QAudio::IOError: return "reading from it failed";
    case QAudio::UnderrunError: return "it delivered no audio in time";
    case QAudio::FatalError: return "the audio system failed";
    case QAudio::NoError: break;
  }
  return "it stopped";
}

}  // namespace

QtAudioCapture::~QtAudioCapture() { close(); }

QCoro::Task<bool> QtAudioCapture::hasPermission() {
  co_await async::nextTurn();
  // A Linux desktop grants every user process its microphones.
  co_return true;
}

QCoro::Task<std::vector<InputDevice>> QtAudioCapture::listInputDevices() {
  co_await async::nextTurn();
  std::vector<InputDevice> devices;
  for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
    devices.push_back({device.id().toStdString(), device.description().toStdString()});
  }
  co_return devices;
}

QCoro::Task<bool> QtAudioCapture::isRecording() {
  co_await async::nextTurn();
  co_return recording();
}

QCoro::Task<async::Stream<QByteArray>> QtAudioCapture::startStream(RecordConfig config) {
  co_await async::nextTurn();
  // The old recording ends first, so a throw from open leaves nothing recording; open then puts a
  // new relay in place of the old one.
  close();
  open(config);
  co_return _relay->stream();
}

QCoro::Task<double> QtAudioCapture::currentLevel() {
  co_await async::nextTurn();
  co_return _level;
}

async::Stream<double> QtAudioCapture::levelReadings(std::chrono::milliseconds interval) {
  // The timer holds only a weak reference, so a subscription neither keeps the capture alive nor
  // reaches it after destruction.
  std::weak_ptr<QtAudioCapture> weak = weak_from_this();
  return async::Stream<double>([weak, interval](const async::StreamSink<double>& sink) -> std::function<void()> {
    auto timer = std::make_shared<async::Timer>(async::scheduler().callEvery(interval, [weak, sink] {
      auto self = weak.lock();
      // Nothing is sent while not recording, so a stopped capture produces no readings at all.
      if (self && self->recording()) sink.add(self->_level);
    }));
    return [timer] { timer->cancel(); };
  });
}

QCoro::Task<void> QtAudioCapture::stop() {
  co_await async::nextTurn();
  close();
}

QCoro::Task<void> QtAudioCapture::release() {
  co_await async::nextTurn();
  close();
  // Unlike stop, release also drops the relay, so a stream returned earlier gets nothing more from
  // this object.
  _relay.reset();
}

QAudioDevice QtAudioCapture::findDevice(const std::optional<InputDevice>& wanted) {
  if (!wanted) {
    // Qt does not follow the audio server's default source and offers its first one;
    // callers that care pass the device the user chose.
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) throw AudioCaptureError("No microphone is connected. Connect one and try again.");
    return device;
  }
  for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
    if (device.id().toStdString() == wanted->id) return device;
  }
  throw AudioCaptureError("The microphone \"" + (wanted->label.empty() ? wanted->id : wanted->label) +
                          "\" is not connected. Connect it or choose another microphone in the settings.");
}

QAudioFormat QtAudioCapture::formatFor(const RecordConfig& config) {
  if (config.sampleRate <= 0 || config.numChannels <= 0) {
    throw AudioCaptureError("Cannot record " + std::to_string(config.sampleRate) + " Hz with " +
                            std::to_string(config.numChannels) + " channels: both must be positive.");
  }
  if (config.autoGain || config.echoCancel || config.noiseSuppress) {
    throw AudioCaptureError("This recorder captures audio unprocessed; gain control, echo cancellation and "
                            "noise suppression are not available.");
  }
  QAudioFormat format;
  format.setSampleRate(config.sampleRate);
  format.setChannelCount(config.numChannels);
  format.setSampleFormat(QAudioFormat::Int16);  // the only encoder; the bit rate follows from it for raw PCM
  return format;
}

// The interruption mode needs nothing here: a desktop audio server never takes a running
// stream away for a phone call or another app, as mobile systems do.
void QtAudioCapture::open(const RecordConfig& config) {
  const QAudioFormat format = formatFor(config);
  const QAudioDevice device = findDevice(config.device);
  // The default config, 16000 Hz with one channel, is rejected here if the device cannot take it;
  // no conversion is attempted.
  if (!device.isFormatSupported(format)) {
    throw AudioCaptureError("The microphone " + describe(device) + " cannot record " +
                            std::to_string(config.sampleRate) + " Hz, " + std::to_string(config.numChannels) +
                            "-channel 16-bit audio.");
  }
  auto source = std::make_unique<QAudioSource>(device, format);
  if (config.streamBufferSize) source->setBufferSize(*config.streamBufferSize);
  // In pull mode start() returns a device owned by the source, which is read whenever it signals
  // readyRead.
  QIODevice* captured = source->start();
  if (!captured || source->error() != QAudio::NoError || source->state() == QAudio::StoppedState) {
    throw AudioCaptureError("Cannot record from the microphone " + describe(device) + ": " +
                            sourceErrorText(source->error()) + ". Check that it is connected and not in use.");
  }
  _source = std::move(source);
  _device = device;
  _captured = captured;
  _relay.emplace();
  // Both connections use the source as their context, so they end with it and never call into this
  // object after close resets it.
  QObject::connect(_captured, &QIODevice::readyRead, _source.get(), [this] { readCaptured(); });
  QObject::connect(_source.get(), &QAudioSource::stateChanged, _source.get(),
                   [this](QAudio::State state) { onStateChanged(state); });
  _capturedSinceWatch = false;
  _deviceWatch = async::scheduler().callEvery(kDeviceWatchPeriod, [this] { checkDeviceStillDelivers(); });
}

// Qt goes on reporting a recording whose device the audio server has taken away, and it
// announces no change of the device list. A device that has left the list and sent nothing
// for a while is gone; one that still sends was taken over by the server's fallback.
void QtAudioCapture::checkDeviceStillDelivers() {
  // Reading first lets audio that arrived since the last readyRead count as delivered in this
  // period.
  readCaptured();
  // std::exchange clears the flag for the next period. Example: the device leaves the list at 2.3
  // s and then sends nothing; the check at 3 s still sees earlier audio, and the check at 4 s
  // finds none and ends the recording.
  if (std::exchange(_capturedSinceWatch, false) || QMediaDevices::audioInputs().contains(_device)) return;
  if (_relay) {
    _relay->addError(std::make_exception_ptr(
        AudioCaptureError("The microphone " + describe(_device) + " was disconnected; the recording has stopped.")));
  }
  close();
}

void QtAudioCapture::close() {
  // Cancelled even when nothing is open, so close can be called again without effect.
  _deviceWatch.cancel();
  if (!_source) return;
  readCaptured();
  // Disconnecting before stop keeps the StoppedState that stop emits away from onStateChanged, so
  // a requested stop never reports an error.
  QObject::disconnect(_source.get(), nullptr, nullptr, nullptr);
  QObject::disconnect(_captured, nullptr, nullptr, nullptr);
  _source->stop();
  // Cleared before the source goes, because the source owns that device.
  _captured = nullptr;
  _source.reset();
  _level = kSilentLevelDb;
}

bool QtAudioCapture::recording() const { return _source && _source->state() != QAudio::StoppedState; }

void QtAudioCapture::readCaptured() {
  if (!_captured || !_relay) return;
  QByteArray chunk = _captured->readAll();
  if (chunk.isEmpty()) return;
  _capturedSinceWatch = true;
  // The level is the peak of the newest chunk alone, however much time that chunk covers.
  _level = peakLevelDb(chunk, kSilentLevelDb);
  _relay->add(std::move(chunk));
}

void QtAudioCapture::onStateChanged(QAudio::State state) {
  // Only a stop with an error matters; every other state, and a stop without error, is ignored.
  if (state != QAudio::StoppedState || !_source || _source->error() == QAudio::NoError) return;
  readCaptured();
  if (_relay) {
    _relay->addError(std::make_exception_ptr(AudioCaptureError(
        "The microphone stopped recording: " + sourceErrorText(_source->error()) + ".")));
  }
}

}  // namespace zovra::plugins
