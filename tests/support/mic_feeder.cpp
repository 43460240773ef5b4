/*
 * Plays a PCM buffer into the FIFO named by MIC_FIFO from a thread that the constructor starts,
 * paced against a steady clock so that bytes go out no faster than `_bytesPerSecond`. The thread
 * stores any failure in `_error` and only then sets `_done`. `error()` reads `_error` only after
 * that. The destructor joins the thread, so destroying a feeder waits until the feed has ended.
 */
#include "mic_feeder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>

namespace zovra::test_support {
namespace {

constexpr qsizetype kBlock = 1600;  // 50 ms of 16 kHz mono 16-bit audio
// How long one write may wait for the reader to make room before the feed gives up.
constexpr auto kStallLimit = std::chrono::seconds(10);

}  // namespace

MicFeeder::MicFeeder(QByteArray pcm, int bytesPerSecond)
    : _pcm(std::move(pcm)), _bytesPerSecond(bytesPerSecond), _thread([this] { feed(); }) {}

MicFeeder::~MicFeeder() { _thread.join(); }

// Until the thread is done this never returns empty, so an unfinished feed is never taken for a
// complete one.
std::string MicFeeder::error() const { return _done ? _error : "still feeding"; }

void MicFeeder::feed() {
  // A server that goes away while this writes ends the feed with an error, not the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  const char* path = std::getenv("MIC_FIFO");
  // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO while no reader has it open, so a
  // missing pipe source becomes an error here instead of a hang.
  const int fd = path ? ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    _error = path ? std::string("cannot open ") + path + ": " + std::strerror(errno)
                  : "MIC_FIFO is not set; run under scripts/test-env/pulse";
    _done = true;
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  qsizetype written = 0;
  while (written < _pcm.size() && _error.empty()) {
    // A block's due time follows from the bytes already written: after 3200 bytes at 32000 bytes
    // per second it is 100 ms after start.
    const auto due = start + std::chrono::microseconds(written * 1'000'000LL / _bytesPerSecond);
    std::this_thread::sleep_until(due);
    // At most one block per round, so the pace is checked every 1600 bytes.
    const qsizetype end = std::min(written + kBlock, _pcm.size());
    while (written < end) {
      const ssize_t n = ::write(fd, _pcm.constData() + written, static_cast<size_t>(end - written));
      if (n > 0) {
        written += n;
        continue;
      }
      // A write of zero or EAGAIN waits up to kStallLimit for room. Any other write error, or a
      // poll that times out or fails, ends the feed.
      pollfd ready{fd, POLLOUT, 0};
      if ((n < 0 && errno != EAGAIN) ||
          ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kStallLimit).count())) <= 0) {
        _error = "the pipe source stopped reading after " + std::to_string(written) + " bytes";
        break;
      }
    }
  }
  ::close(fd);
  // Set last, so a reader that sees `_done` also sees the final `_error`.
  _done = true;
}

}  // namespace zovra::test_support
