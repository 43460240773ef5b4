/*
 * Buffers a recording's chunks and errors until its one subscriber arrives, then forwards them
 * live. The stream reaches the shared State only through a weak pointer, so a subscription never
 * keeps it alive.
 */
#include "plugins/audio_capture/chunk_relay.h"

#include <stdexcept>
#include <utility>

namespace zovra::plugins {

ChunkRelay::ChunkRelay() : _state(std::make_shared<State>()) {}

async::Stream<QByteArray> ChunkRelay::stream() const {
  std::weak_ptr<State> weak = _state;
  return async::Stream<QByteArray>([weak](const async::StreamSink<QByteArray>& sink) -> std::function<void()> {
    auto state = weak.lock();
    // The relay is gone: the subscriber gets nothing and no cancel function.
    if (!state) return {};
    if (state->listened) throw std::logic_error("The audio chunks of a recording can be listened to only once");
    state->listened = true;
    state->listener = sink;
    // Held events are replayed in order and the buffer is emptied, so none is sent twice.
    for (auto& event : std::exchange(state->held, {})) deliver(sink, std::move(event));
    return [weak] {
      if (auto state = weak.lock()) state->listener.reset();
    };
  });
}

void ChunkRelay::add(QByteArray chunk) const {
  if (_state->listener) {
    _state->listener->add(std::move(chunk));
  } else if (!_state->listened) {
    _state->held.emplace_back(std::move(chunk));
  }
}

void ChunkRelay::addError(std::exception_ptr error) const {
  if (_state->listener) {
    _state->listener->addError(error);
  } else if (!_state->listened) {
    _state->held.emplace_back(error);
  }
}

void ChunkRelay::deliver(const async::StreamSink<QByteArray>& listener, Event event) {
  if (auto* chunk = std::get_if<QByteArray>(&event)) {
    listener.add(std::move(*chunk));
  } else {
    listener.addError(std::get<std::exception_ptr>(event));
  }
}

}  // namespace zovra::plugins
