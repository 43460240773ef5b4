#pragma once

#include <chrono>
#include <string>

namespace zovra::backend {

// How the document database is reached. The timings are the product's; tests shorten them.
struct FirestoreSettings {
  std::string projectId;
  std::string host;  // host:port of the gRPC service
  bool tls = true;   // false only for a local emulator
  // Waits between attempts to reopen a live stream after it failed: the first one, growing
  // by half on each further failure up to the longest; back to the first once the stream is
  // current again.
  std::chrono::milliseconds firstRetryDelay{1000};
  std::chrono::milliseconds longestRetryDelay{60000};
  // A stream that has heard nothing for this long before it is current is opened again, this
  // limit doubling while that goes on (up to the longest retry delay): a server that lost a
  // frame header leaves gRPC waiting for a message that never ends, with no failure to see.
  std::chrono::milliseconds quietStreamLimit{10000};
  // A connection that went silent (a network that holds packets without failing) is found by
  // pings: one after this long without traffic, and the connection counts as dead when its
  // answer takes longer than the timeout. The mobile clients' interval; a server may ask for
  // fewer pings (a GOAWAY "too_many_pings"), after which gRPC sends them half as often on that
  // channel, doubling the interval again at each such answer; the live streams open again at
  // once on a new connection.
  std::chrono::milliseconds keepaliveInterval{30000};
  std::chrono::milliseconds keepaliveTimeout{10000};
  // A request (a commit, a read, a query) that got no answer in this time fails; one that was
  // sent on a connection and got none also makes the kit drop that connection for a new one.
  std::chrono::milliseconds requestTimeout{15000};
  // Each attempt to connect, handshake included, is given this long, and attempts after a
  // failed one follow each other after at most the longest wait: a returning network is used
  // within about that long, even when the attempt under way had been swallowed by the network.
  // A handshake takes about three round trips, so this allows round trips of over a second.
  std::chrono::milliseconds connectTimeout{4000};
  std::chrono::milliseconds longestReconnectWait{4000};
  // A commit refused as aborted (contention; never applied) is sent again after this wait,
  // doubled each time, up to this many attempts in all.
  std::chrono::milliseconds abortedRetryDelay{100};
  int commitAttempts = 4;
};

}  // namespace zovra::backend
