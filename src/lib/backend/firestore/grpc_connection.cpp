#include "backend/firestore/grpc_connection.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "backend/core/loop_completion.h"

namespace zovra::backend {
namespace {

int milliseconds(std::chrono::milliseconds duration) {
  return static_cast<int>(std::clamp<std::int64_t>(duration.count(), 1, std::numeric_limits<int>::max()));
}

}  // namespace

std::shared_ptr<GrpcConnection> GrpcConnection::to(const FirestoreSettings& settings) {
  using Key = std::tuple<std::string, bool, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  static std::mutex mutex;
  // Connections live for the process, as their channels must.
  static auto& connections = *new std::map<Key, std::shared_ptr<GrpcConnection>>();
  const Key key{settings.host,
                settings.tls,
                settings.keepaliveInterval.count(),
                settings.keepaliveTimeout.count(),
                settings.connectTimeout.count(),
                settings.longestReconnectWait.count()};
  std::lock_guard lock(mutex);
  auto& connection = connections[key];
  if (!connection) connection = std::make_shared<GrpcConnection>(settings);
  return connection;
}

GrpcConnection::GrpcConnection(FirestoreSettings settings) : _settings(std::move(settings)) {
  open();
}

void GrpcConnection::open() {
  auto credentials =
      _settings.tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, milliseconds(_settings.keepaliveInterval));
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, milliseconds(_settings.keepaliveTimeout));
  // A listener sends nothing for hours; gRPC would stop pinging after two pings without data.
  arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  // gRPC's own waits are two minutes between attempts and twenty seconds per attempt: a
  // returning network would go unnoticed for that long.
  arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, milliseconds(_settings.connectTimeout));
  arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS,
                   milliseconds(std::min(_settings.longestReconnectWait, std::chrono::milliseconds(1000))));
  arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, milliseconds(_settings.longestReconnectWait));
  // gRPC shares connections between channels to one address; a new channel must not get the
  // dropped one's connection back.
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  _channel = grpc::CreateCustomChannel(_settings.host, credentials, arguments);
  if (_stub) _dropped.push_back(std::move(_stub));
  _stub = v1::Firestore::NewStub(_channel);
  ++_generation;
  watch(_channel, _generation);
}

void GrpcConnection::watch(std::shared_ptr<grpc::Channel> channel, std::uint64_t generation) {
  // gRPC tells of state changes only to a blocked waiter. One thread per channel waits for
  // them for as long as the channel lives, which is the process's life; the connection too
  // lives that long.
  std::thread([this, channel, generation] {
    grpc_connectivity_state state = channel->GetState(false);
    for (;;) {
      if (!channel->WaitForStateChange(state, std::chrono::system_clock::now() + std::chrono::hours(1))) continue;
      // A connection lost and made again between two looks still counts.
      if (state == GRPC_CHANNEL_READY) deliverToLoop([this, generation] { connectionLeft(generation); });
      state = channel->GetState(false);
    }
  }).detach();
}

void GrpcConnection::connectionLeft(std::uint64_t generation) {
  // The streams on it may wait long for their end: a server that sent GOAWAY may keep them
  // open without serving them, and a dead network is found only by a ping.
  if (generation == _generation) _reconnect.add(_generation);
}

QCoro::Task<bool> GrpcConnection::connected(std::chrono::system_clock::time_point deadline) {
  const std::shared_ptr<grpc::Channel> channel = _channel;
  const grpc_connectivity_state state = channel->GetState(true);
  if (state == GRPC_CHANNEL_READY) co_return true;
  if (state == GRPC_CHANNEL_TRANSIENT_FAILURE) co_return false;
  // gRPC tells of state changes only to a blocked waiter; the wait is short and rare (while
  // the channel connects).
  LoopCompletion<bool> outcome;
  std::thread([channel, deadline, done = outcome.completer()] {
    grpc_connectivity_state now = channel->GetState(true);
    while (now != GRPC_CHANNEL_READY && now != GRPC_CHANNEL_TRANSIENT_FAILURE &&
           channel->WaitForStateChange(now, deadline)) {
      now = channel->GetState(true);
    }
    done(now == GRPC_CHANNEL_READY);
  }).detach();
  co_return co_await outcome;
}

void GrpcConnection::drop(std::uint64_t generation) {
  if (generation != _generation) return;
  open();
  _reconnect.add(_generation);
}

}  // namespace zovra::backend
