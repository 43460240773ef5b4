#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/channel.h>
#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "backend/firestore/firestore_settings.h"

namespace zovra::backend {

namespace v1 = google::firestore::v1;

// The connection to one database address: a gRPC channel that pings its peer to find a
// silent network, shared by every client made with the same address and timings. When a
// request sent on it goes unanswered, the channel is dropped for a new one (with a connection
// of its own), and the live streams are told to move over. They are told as well when the
// connection they run on goes away: the server sent GOAWAY (for instance "too_many_pings",
// after which gRPC pings half as often on this channel), or the network dropped it. Used on
// the loop.
class GrpcConnection {
 public:
  static std::shared_ptr<GrpcConnection> to(const FirestoreSettings& settings);

  // The channel that calls are made on now, counted from 1; a new one after each drop.
  std::uint64_t generation() const { return _generation; }
  v1::Firestore::Stub& stub() { return *_stub; }
  const std::shared_ptr<grpc::Channel>& channel() const { return _channel; }

  // True once the channel is connected, starting to connect when it is idle; false when an
  // attempt to connect failed (the network is down: nothing can be sent now) or `deadline`
  // came first.
  QCoro::Task<bool> connected(std::chrono::system_clock::time_point deadline);

  // A request on the channel of `generation` went unanswered: unless that channel was already
  // dropped, make a new one and announce its generation on reconnections().
  void drop(std::uint64_t generation);
  // The generation of the channel on which the live streams are to open again now: a new
  // channel, or the same one after its connection went away.
  async::Stream<std::uint64_t> reconnections() const { return _reconnect.stream(); }

  // Not for callers: connections are shared through to().
  explicit GrpcConnection(FirestoreSettings settings);

 private:
  void open();
  // Tells of each time the channel of `generation` leaves the connected state.
  void watch(std::shared_ptr<grpc::Channel> channel, std::uint64_t generation);
  void connectionLeft(std::uint64_t generation);

  FirestoreSettings _settings;
  std::shared_ptr<grpc::Channel> _channel;
  std::unique_ptr<v1::Firestore::Stub> _stub;
  std::uint64_t _generation = 0;
  // A channel must outlive every call made on it, and a cancelled call still finishes on
  // gRPC's threads after its owner let go: dropped channels are kept, never released.
  std::vector<std::unique_ptr<v1::Firestore::Stub>> _dropped;
  async::StreamController<std::uint64_t> _reconnect;
};

}  // namespace zovra::backend
