#include "console/console.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace zovra::console {
namespace {

struct SinkEntry {
  int id;
  Sink sink;
};

// Lines may come from worker threads (audio, gRPC); the lock keeps lines whole and the sink
// list consistent. Both live until the process ends, so that a registration released while
// statics are destroyed at exit (the error reporter's, the log file's) finds them still there.
std::mutex& sinkMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::vector<SinkEntry>& sinks() {
  static auto* entries = new std::vector<SinkEntry>;
  return *entries;
}

void writeToTerminal(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

SinkRegistration::SinkRegistration(SinkRegistration&& other) noexcept : _id(std::exchange(other._id, 0)) {}

SinkRegistration& SinkRegistration::operator=(SinkRegistration&& other) noexcept {
  if (this != &other) {
    release();
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

SinkRegistration::~SinkRegistration() { release(); }

void SinkRegistration::release() {
  if (_id == 0) return;
  std::lock_guard lock(sinkMutex());
  std::erase_if(sinks(), [id = _id](const SinkEntry& entry) { return entry.id == id; });
  _id = 0;
}

void printLine(std::string_view line) {
  std::lock_guard lock(sinkMutex());
  writeToTerminal(line);
  for (const SinkEntry& entry : sinks()) entry.sink(line);
}

void printToTerminalOnly(std::string_view line) {
  std::lock_guard lock(sinkMutex());
  writeToTerminal(line);
}

SinkRegistration addSink(Sink sink) {
  static int lastId = 0;
  std::lock_guard lock(sinkMutex());
  sinks().push_back({++lastId, std::move(sink)});
  return SinkRegistration(lastId);
}

}  // namespace zovra::console
