#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <QByteArray>

namespace zovra::test_support {

// Plays PCM into the private PulseAudio's pipe source "mic" (the FIFO named by $MIC_FIFO),
// at the pace of a real microphone, from a thread of its own so that the loop keeps turning.
// Writes never block: a server that stops reading ends the feed with an error, not a hang.
class MicFeeder {
 public:
  explicit MicFeeder(QByteArray pcm, int bytesPerSecond = 32000);
  ~MicFeeder();
  MicFeeder(const MicFeeder&) = delete;
  MicFeeder& operator=(const MicFeeder&) = delete;

  bool done() const { return _done; }
  // Empty when every byte was written.
  std::string error() const;

 private:
  void feed();

  QByteArray _pcm;
  int _bytesPerSecond;
  std::atomic<bool> _done{false};
  std::string _error;  // written by the thread before _done
  std::thread _thread;
};

}  // namespace zovra::test_support
