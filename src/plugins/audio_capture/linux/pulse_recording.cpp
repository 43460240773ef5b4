/*
 * Runs one libpulse record stream. The constructor creates the stream, points its state, read and
 * moved callbacks at this object and asks to record with the requested fragment size; the
 * callbacks then feed the listener and settle the shared start reply. onState sets _recording on
 * READY and completes the start reply. A FAILED or TERMINATED state fails the start reply if READY
 * never came, and otherwise goes to the listener's failed. The destructor clears the callbacks
 * before disconnecting, and only then fails the start reply, which a reply already settled
 * ignores.
 */
#include "plugins/audio_capture/linux/pulse_recording.h"

#include <cstring>
#include <utility>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

namespace zovra::plugins {

PulseRecording::PulseRecording(pa_context* context, const pa_sample_spec& format, std::size_t fragmentBytes,
                               PulseSource source, Listener listener)
    : _source(std::move(source)), _listener(std::move(listener)) {
  _stream = pa_stream_new(context, "Recording", &format, nullptr);
  if (!_stream) {
    throw AudioCaptureError("Cannot record from the microphone " + describeSource(_source) + ": " +
                            pa_strerror(pa_context_errno(context)) + ".");
  }
  pa_stream_set_state_callback(_stream, &PulseRecording::onState, this);
  pa_stream_set_read_callback(_stream, &PulseRecording::onReadable, this);
  pa_stream_set_moved_callback(_stream, &PulseRecording::onMoved, this);
  pa_buffer_attr buffer;
  std::memset(&buffer, 0xff, sizeof buffer);  // the server's choice for all but the fragment
  // Example: 3200 bytes of 16 kHz mono 16-bit audio make about one delivery every 100 ms.
  buffer.fragsize = static_cast<std::uint32_t>(fragmentBytes);
  if (pa_stream_connect_record(_stream, _source.name.c_str(), &buffer, PA_STREAM_ADJUST_LATENCY) < 0) {
    // Stored rather than thrown, so the caller learns of it by awaiting started().
    _starting->fail("Cannot record from the microphone " + describeSource(_source) + ": " +
                    pa_strerror(pa_context_errno(context)) + ".");
  }
}

PulseRecording::~PulseRecording() {
  // The callbacks are cleared first, so the state change that disconnecting causes never reaches
  // onState on an object being destroyed.
  pa_stream_set_state_callback(_stream, nullptr, nullptr);
  pa_stream_set_read_callback(_stream, nullptr, nullptr);
  pa_stream_set_moved_callback(_stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(_stream))) pa_stream_disconnect(_stream);
  pa_stream_unref(_stream);
  // Wakes any coroutine still awaiting started(); a reply that already completed or failed is left
  // as it was.
  _starting->fail("The recording was stopped before it started.");
}

QCoro::Task<void> PulseRecording::started() {
  auto started = _starting->wait();
  co_await started;
}

void PulseRecording::readPending() {
  // Before READY, or after the stream ended, nothing is passed on.
  if (!_recording) return;
  QByteArray pcm;
  for (;;) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(_stream, &data, &bytes) < 0 || bytes == 0) break;
    // A hole is audio the server lost: silence keeps what follows at its place in time.
    if (data) {
      pcm.append(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
    } else {
      pcm.append(QByteArray(static_cast<qsizetype>(bytes), '\0'));
    }
    // Each peeked fragment, hole or data, is dropped so that the next peek moves on to the
    // following one.
    pa_stream_drop(_stream);
  }
  // Everything read in one call goes out as a single chunk, and an empty read sends nothing.
  if (!pcm.isEmpty()) _listener.captured(std::move(pcm));
}

void PulseRecording::onReadable(pa_stream*, std::size_t, void* data) { static_cast<PulseRecording*>(data)->readPending(); }

void PulseRecording::onState(pa_stream* stream, void* data) {
  auto* self = static_cast<PulseRecording*>(data);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      self->_recording = true;
      self->_starting->complete(true);
      return;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
      // Whether READY had come tells a refused start apart from a running recording that ended.
      const bool wasRecording = std::exchange(self->_recording, false);
      if (!wasRecording) {
        self->_starting->fail(self->failureText(true));
      } else if (self->_listener.failed) {
        self->_listener.failed(self->failureText(false));
      }
      return;
    }
    default:
      return;
  }
}

void PulseRecording::onMoved(pa_stream* stream, void* data) {
  auto* self = static_cast<PulseRecording*>(data);
  // _source is not changed here; keeping it current is left to the listener, through setSource.
  if (const char* name = pa_stream_get_device_name(stream); name && self->_listener.moved) self->_listener.moved(name);
}

std::string PulseRecording::failureText(bool starting) const {
  pa_context* context = pa_stream_get_context(_stream);
  // Checked first, so a lost connection is reported as such and not by the context's last error
  // code.
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
    return starting ? "Cannot record: the connection to the audio system was lost."
                    : "The connection to the audio system was lost; the recording has stopped.";
  }
  const int error = pa_context_errno(context);
  if (starting) {
    return "Cannot record from the microphone " + describeSource(_source) + ": " + pa_strerror(error) +
           ". Check that it is connected and not in use.";
  }
  // These two codes are read as the source having gone away.
  if (error == PA_ERR_KILLED || error == PA_ERR_NOENTITY) {
    return "The microphone " + describeSource(_source) + " was disconnected; the recording has stopped.";
  }
  return "The microphone " + describeSource(_source) + " stopped recording: " + pa_strerror(error) + ".";
}

}  // namespace zovra::plugins
