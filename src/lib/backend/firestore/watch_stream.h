#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <google/firestore/v1/firestore.pb.h>

#include "async/scheduler.h"
#include "backend/firestore/firestore_client.h"
#include "backend/firestore/watch_target_state.h"

namespace zovra::backend {

class ListenCall;

// A live view of one target (a document or a query) over the Listen stream. It owns its
// target's state, delivers each consistent snapshot that differs from the last one, and keeps
// listening through failures: it reopens the stream with the last resume token after a
// growing wait (back to the shortest once the stream is current again), at once when the
// connection replaced its channel or the stream's connection went away (a GOAWAY, a dropped
// network), and when a stream has heard nothing for a while before it is current. It reports
// a refusal by the server as an error before trying again. Lives on the loop; the handlers
// run there.
class WatchStream : public std::enable_shared_from_this<WatchStream> {
 public:
  using SnapshotHandler = std::function<void(const std::vector<v1::Document>&)>;
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  static std::shared_ptr<WatchStream> start(std::shared_ptr<FirestoreClient> client, v1::Target target,
                                            SnapshotHandler onSnapshot, ErrorHandler onError);
  void stop();

  // Not for callers: streams are made through start().
  WatchStream(std::shared_ptr<FirestoreClient> client, v1::Target target, SnapshotHandler onSnapshot,
              ErrorHandler onError);

 private:
  static constexpr std::int32_t kTargetId = 1;

  void connect();
  QCoro::Task<void> open(std::uint64_t attempt);
  void onResponse(std::uint64_t attempt, const v1::ListenResponse& response);
  void onClosed(std::uint64_t attempt, const grpc::Status& status);
  void retryLater();
  void closeCall();
  void reopenAtOnce();
  void reopenIfStillQuiet(std::uint64_t attempt);

  std::shared_ptr<FirestoreClient> _client;
  v1::Target _target;
  SnapshotHandler _onSnapshot;
  ErrorHandler _onError;
  WatchTargetState _state{kTargetId};
  std::shared_ptr<ListenCall> _call;
  std::uint64_t _attempt = 0;  // responses of earlier streams are ignored
  bool _stopped = false;
  std::chrono::milliseconds _nextDelay;
  async::Timer _retryTimer;
  std::chrono::milliseconds _quietLimit;
  async::Timer _quietTimer;
  async::Subscription _reconnections;
};

}  // namespace zovra::backend
