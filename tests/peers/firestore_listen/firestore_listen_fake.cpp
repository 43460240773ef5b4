/*
 * Runs an in-process gRPC server that implements only the Listen call over a map of stored
 * documents. store bumps a shared version under the mutex and wakes every open stream through the
 * condition variable. Each Listen call runs on its own gRPC thread, waits for that version to
 * move, and writes the named documents again. A second thread per stream drains the client's
 * requests, so the stream sees when the client side closes. The destructor sets _stopping and
 * wakes all streams before shutting the server down with a one-second deadline.
 */
#include "peers/firestore_listen/firestore_listen_fake.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace zovra::peers {

namespace v1 = google::firestore::v1;

v1::Document patientDocument(const std::string& history) {
  v1::Document document;
  document.set_name(kPatientDocument);
  (*document.mutable_fields())["history"].set_string_value(history);
  return document;
}

// The two channel arguments make the server count pings on a quiet connection that come faster
// than minPingInterval and give up after maxPingStrikes; gRPC writes the port it picked into
// _port.
FirestoreListenFake::FirestoreListenFake(std::chrono::milliseconds minPingInterval, int maxPingStrikes) {
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &_port);
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS,
                             static_cast<int>(minPingInterval.count()));
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, maxPingStrikes);
  builder.RegisterService(this);
  _server = builder.BuildAndStart();
  if (!_server) throw std::runtime_error("the Listen fake cannot listen");
}

// Streams are told to stop and woken before Shutdown, so their handlers leave the wait on _changed
// and return.
FirestoreListenFake::~FirestoreListenFake() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _changed.notify_all();
  _server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
}

backend::FirestoreSettings FirestoreListenFake::clientSettings() const {
  backend::FirestoreSettings settings;
  settings.projectId = "demo-zovra";
  settings.host = host();
  settings.tls = false;
  return settings;
}

std::uint64_t FirestoreListenFake::store(v1::Document document) {
  std::uint64_t version = 0;
  {
    std::lock_guard lock(_mutex);
    // The update time's seconds carry the version, so the first store gives 1s and the second 2s.
    version = ++_version;
    document.mutable_update_time()->set_seconds(static_cast<std::int64_t>(_version));
    _documents[document.name()] = std::move(document);
  }
  _changed.notify_all();
  return version;
}

std::uint64_t FirestoreListenFake::versionSent() const {
  std::lock_guard lock(_mutex);
  return _versionSent;
}

std::vector<FirestoreListenFake::Clock::time_point> FirestoreListenFake::streamEnds() const {
  std::lock_guard lock(_mutex);
  return _ends;
}

int FirestoreListenFake::streamsOpened() const {
  std::lock_guard lock(_mutex);
  return _opened;
}

void FirestoreListenFake::silenceStreams(int count) {
  std::lock_guard lock(_mutex);
  _silent = count;
}

v1::ListenResponse FirestoreListenFake::change(const v1::Document& document, std::int32_t target) const {
  v1::ListenResponse response;
  *response.mutable_document_change()->mutable_document() = document;
  response.mutable_document_change()->add_target_ids(target);
  return response;
}

v1::ListenResponse FirestoreListenFake::current(std::int32_t target) const {
  v1::ListenResponse response;
  response.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
  response.mutable_target_change()->add_target_ids(target);
  // The token is "v" and the current version, such as "v3" after three stores; Listen calls this
  // while holding _mutex.
  response.mutable_target_change()->set_resume_token("v" + std::to_string(_version));
  return response;
}

grpc::Status FirestoreListenFake::Listen(grpc::ServerContext*,
                                         grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest>* stream) {
  v1::ListenRequest request;
  // Only the first request is examined; without a documents target the stream ends with
  // INVALID_ARGUMENT before it counts as opened.
  if (!stream->Read(&request) || !request.has_add_target() || !request.add_target().has_documents()) {
    return {grpc::StatusCode::INVALID_ARGUMENT, "The fake serves one document target per stream"};
  }
  const std::int32_t target = request.add_target().target_id();
  const auto& names = request.add_target().documents().documents();
  // The client's side is read on a thread of its own: its end is the end of the stream.
  bool ended = false;
  // Captures locals by reference, which is why the handler joins it before returning; ended is
  // written only under _mutex.
  std::thread reader([&] {
    v1::ListenRequest more;
    while (stream->Read(&more)) {
    }
    {
      std::lock_guard lock(_mutex);
      ended = true;
    }
    _changed.notify_all();
  });

  std::unique_lock lock(_mutex);
  ++_opened;
  std::uint64_t sent = 0;
  bool first = true;
  // A silenced stream still counts as opened and uses up one silenced slot, then only waits until
  // its client ends or the fake stops.
  const bool silent = _silent > 0;
  if (silent) --_silent;
  while (!ended && !_stopping) {
    if (silent) {
      _changed.wait(lock);
      continue;
    }
    // The first pass sends ADD, the stored documents, then CURRENT with a resume token; a later
    // version change resends every named document that is stored. Each batch ends with NO_CHANGE.
    if (first || _version != sent) {
      std::vector<v1::ListenResponse> responses;
      if (first) {
        v1::ListenResponse added;
        added.mutable_target_change()->set_target_change_type(v1::TargetChange::ADD);
        added.mutable_target_change()->add_target_ids(target);
        responses.push_back(added);
      }
      for (const auto& name : names) {
        if (const auto found = _documents.find(name); found != _documents.end()) responses.push_back(change(found->second, target));
      }
      if (first) responses.push_back(current(target));
      v1::ListenResponse consistent;
      consistent.mutable_target_change()->set_target_change_type(v1::TargetChange::NO_CHANGE);
      responses.push_back(consistent);
      sent = _version;
      first = false;
      // Unlocked while writing so store and other streams are not held up by a slow client;
      // _versionSent keeps the largest version written by any stream.
      lock.unlock();
      for (const auto& response : responses) stream->Write(response);
      lock.lock();
      _versionSent = std::max(_versionSent, sent);
      continue;
    }
    _changed.wait(lock);
  }
  // Only streams whose client side closed are timed, not those ended by the destructor.
  if (ended) _ends.push_back(Clock::now());
  lock.unlock();
  reader.join();
  return grpc::Status::OK;
}

}  // namespace zovra::peers
