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

void writeTo(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void writeToTerminal(std::string_view line) { writeTo(stdout, line); }

// Whether this thread is handing a line to the sinks, and the warnings they gave meanwhile:
// printed then, they would wait for the lock this thread holds.
thread_local bool inSinks = false;
thread_local std::vector<std::string> warningsFromSinks;

void passToSinks(std::string_view line) {
  inSinks = true;
  for (const SinkEntry& entry : sinks()) entry.sink(line);
  inSinks = false;
}

void printWarningsFromSinks() {
  while (!warningsFromSinks.empty()) {
    const std::string warning = std::move(warningsFromSinks.front());
    warningsFromSinks.erase(warningsFromSinks.begin());
    std::lock_guard lock(sinkMutex());
    writeTo(stderr, warning);
    passToSinks(warning);
  }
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
  {
    std::lock_guard lock(sinkMutex());
    writeToTerminal(line);
    passToSinks(line);
  }
  printWarningsFromSinks();
}

void printWarning(std::string line) {
  warningsFromSinks.push_back(std::move(line));
  if (!inSinks) printWarningsFromSinks();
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
