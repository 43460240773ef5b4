/*
 * Checks ChunkRelay. Chunks and errors added before anyone listens are held and later delivered in
 * order. Delivery waits for async::runPendingWork. A second listener is refused, and cancelling
 * the subscription stops delivery.
 */
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "async/loop.h"
#include "plugins/audio_capture/chunk_relay.h"

namespace zovra::plugins {
namespace {

// Records delivered chunks and counts errors; it holds the subscription so a test can cancel it.
struct Listener {
  QList<QByteArray> chunks;
  int errors = 0;
  async::Subscription subscription;

  void listen(const ChunkRelay& relay) {
    subscription = relay.stream().subscribe([this](const QByteArray& chunk) { chunks.append(chunk); },
                                            [this](std::exception_ptr) { ++errors; });
  }
};

TEST(ChunkRelay, HoldsWhatArrivesBeforeTheListenerAndKeepsCaptureOrder) {
  ChunkRelay relay;
  relay.add("a");
  // The error sits between a and b but is counted apart, leaving the chunk order intact.
  relay.addError(std::make_exception_ptr(std::runtime_error("glitch")));
  relay.add("b");
  Listener listener;
  listener.listen(relay);
  relay.add("c");
  EXPECT_TRUE(listener.chunks.isEmpty()) << "chunks arrive on a later turn, never inside subscribe";
  async::runPendingWork();
  EXPECT_EQ(listener.chunks, (QList<QByteArray>{"a", "b", "c"}));
  EXPECT_EQ(listener.errors, 1);
}

TEST(ChunkRelay, TakesOneListenerAndDropsChunksOnceItCancels) {
  ChunkRelay relay;
  Listener listener;
  listener.listen(relay);
  // A second listener is refused with std::logic_error while the first is subscribed.
  EXPECT_THROW(Listener().listen(relay), std::logic_error);
  relay.add("a");
  async::runPendingWork();
  listener.subscription.cancel();
  // Added after the cancel, so it must never reach the listener.
  relay.add("b");
  async::runPendingWork();
  EXPECT_EQ(listener.chunks, QList<QByteArray>{"a"});
}

}  // namespace
}  // namespace zovra::plugins
