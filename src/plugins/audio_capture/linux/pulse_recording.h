#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "plugins/audio_capture/linux/pulse_connection.h"

struct pa_context;
struct pa_stream;
struct pa_sample_spec;

namespace zovra::plugins {

// One record stream of the audio server. Everything it hears goes to `captured` in capture
// order, on the loop, as the server sends it; when the server moves the stream to another
// source (the chosen one went away and the server fell back) `moved` hears the new source's
// name; when the stream ends without being asked to (the server died, the source was removed
// with nowhere to go) `failed` hears why, once, and nothing more arrives.
class PulseRecording {
 public:
  struct Listener {
    std::function<void(QByteArray pcm)> captured;
    std::function<void(std::string sourceName)> moved;
    std::function<void(std::string error)> failed;
  };

  // `fragmentBytes` is how much audio the server gathers before it sends: the wake-ups of the
  // loop follow it.
  PulseRecording(pa_context* context, const pa_sample_spec& format, std::size_t fragmentBytes, PulseSource source,
                 Listener listener);
  ~PulseRecording();
  PulseRecording(const PulseRecording&) = delete;
  PulseRecording& operator=(const PulseRecording&) = delete;

  // Completes once the server records; throws AudioCaptureError when it refuses.
  QCoro::Task<void> started();

  // Passes on what the server has sent and not yet been read; used before the stream ends.
  void readPending();

  bool recording() const { return _recording; }
  const PulseSource& source() const { return _source; }
  void setSource(PulseSource source) { _source = std::move(source); }

 private:
  static void onState(pa_stream* stream, void* data);
  static void onReadable(pa_stream* stream, std::size_t bytes, void* data);
  static void onMoved(pa_stream* stream, void* data);
  std::string failureText(bool starting) const;

  pa_stream* _stream = nullptr;
  PulseSource _source;
  Listener _listener;
  std::shared_ptr<PulseReply<bool>> _starting = std::make_shared<PulseReply<bool>>();
  bool _recording = false;
};

}  // namespace zovra::plugins
