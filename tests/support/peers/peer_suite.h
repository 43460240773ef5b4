#pragma once

#include <memory>

#include <gtest/gtest.h>

namespace zovra::testing {

// A test suite with one local peer: started once before its tests, emptied before each
// test, stopped after the last one.
template <typename Peer>
class PeerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer = std::make_unique<Peer>();
    peer->start();
  }
  static void TearDownTestSuite() { peer.reset(); }
  void SetUp() override { peer->reset(); }

  static inline std::unique_ptr<Peer> peer;
};

}  // namespace zovra::testing
