#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>

#include "async/stream.h"

namespace zovra::plugins {

// The chunk stream of one recording. Capture starts before the caller has had a turn to
// subscribe, so chunks and errors are held until the one listener arrives and then passed
// on in capture order; once it cancels, later chunks are dropped. Used on the loop only.
class ChunkRelay {
 public:
  ChunkRelay();

  // Subscribing a second time throws std::logic_error: a recording has one consumer.
  async::Stream<QByteArray> stream() const;

  void add(QByteArray chunk) const;
  void addError(std::exception_ptr error) const;

 private:
  using Event = std::variant<QByteArray, std::exception_ptr>;
  struct State {
    bool listened = false;
    std::optional<async::StreamSink<QByteArray>> listener;
    std::vector<Event> held;
  };

  static void deliver(const async::StreamSink<QByteArray>& listener, Event event);

  std::shared_ptr<State> _state;
};

}  // namespace zovra::plugins
