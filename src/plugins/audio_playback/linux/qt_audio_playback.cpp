/*
 * Plays one WAV clip at a time through a QAudioSink that pulls from a QBuffer owned by the sink.
 * play checks the type and parses the bytes before ending the current sound, so a rejected file
 * leaves that sound playing. end stops the sink, has it deleted on a later turn and reports how
 * the sound ended. Completion is reported only after the buffer has been read out and the sink's
 * own buffer has had time to play.
 */
#include "plugins/audio_playback/linux/qt_audio_playback.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "async/loop.h"

namespace zovra::plugins {
namespace {

bool namesWav(const std::string& mimeType) {
  return mimeType == "wav" || mimeType == "audio/wav" || mimeType == "audio/x-wav" || mimeType == "audio/wave";
}

}  // namespace

// Disconnected before stop so that the stop's state change cannot call back into a dying object;
// no state is reported.
QtAudioPlayback::~QtAudioPlayback() {
  _drain.cancel();
  if (!_sink) return;
  QObject::disconnect(_sink.get(), nullptr, nullptr, nullptr);
  _sink->stop();
}

QCoro::Task<void> QtAudioPlayback::play(QByteArray bytes, std::string mimeType) {
  co_await async::nextTurn();
  if (!namesWav(mimeType)) {
    throw AudioPlaybackError("Cannot play audio of type \"" + mimeType + "\": only WAV audio can be played.");
  }
  WavClip clip = WavClip::parse(bytes);
  // Reports stopped only when a sound was playing; when none was, listeners hear only the new
  // state.
  end(PlayerState::stopped);
  // A clip without one whole frame opens no device and completes at once.
  if (clip.samples.isEmpty()) {
    _states.add(PlayerState::completed);
    co_return;
  }
  open(std::move(clip));
  _states.add(PlayerState::playing);
}

QCoro::Task<void> QtAudioPlayback::stop() {
  co_await async::nextTurn();
  end(PlayerState::stopped);
}

QCoro::Task<void> QtAudioPlayback::release() {
  co_await async::nextTurn();
  end(PlayerState::stopped);
}

async::Stream<PlayerState> QtAudioPlayback::stateChanges() { return _states.stream(); }

void QtAudioPlayback::open(WavClip clip) {
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) throw AudioPlaybackError("No speaker or headphones are connected.");
  if (!output.isFormatSupported(clip.format)) {
    throw AudioPlaybackError("The output \"" + output.description().toStdString() +
                             "\" cannot play audio in the format of this WAV file.");
  }
  _sink.reset(new QAudioSink(output, clip.format));
  _buffer = new QBuffer(_sink.get());
  _buffer->setData(clip.samples);
  _buffer->open(QIODevice::ReadOnly);
  QObject::connect(_sink.get(), &QAudioSink::stateChanged, _sink.get(),
                   [this](QAudio::State state) { onStateChanged(state); });
  _sink->start(_buffer);
  if (_sink->error() != QAudio::NoError || _sink->state() == QAudio::StoppedState) {
    end(PlayerState::stopped);
    throw AudioPlaybackError("The output \"" + output.description().toStdString() + "\" could not be opened.");
  }
}

void QtAudioPlayback::end(PlayerState how) {
  _drain.cancel();
  if (!_sink) return;
  QObject::disconnect(_sink.get(), nullptr, nullptr, nullptr);
  _sink->stop();
  _sink.reset();
  _buffer = nullptr;
  _states.add(how);
}

void QtAudioPlayback::onStateChanged(QAudio::State state) {
  // A stop coming from the sink ends the sound as stopped. An idle sink whose buffer is read out
  // starts the drain wait once, because _drain.active() blocks a second start.
  if (state == QAudio::StoppedState) {
    end(PlayerState::stopped);
  } else if (state == QAudio::IdleState && _buffer->atEnd() && !_drain.active()) {
    // Everything has been handed to the output, which still holds up to one buffer of it.
    const auto held = std::chrono::microseconds(_sink->format().durationForBytes(_sink->bufferSize()));
    // Example: an 8820-byte buffer of 44.1 kHz stereo 16-bit audio holds 50 ms, so completion
    // comes 50 ms after the sink went idle.
    _drain = async::scheduler().callAfter(std::chrono::ceil<std::chrono::milliseconds>(held),
                                          [this] { end(PlayerState::completed); });
  }
}

}  // namespace zovra::plugins
