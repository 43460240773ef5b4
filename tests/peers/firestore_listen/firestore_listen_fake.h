#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/server.h>

#include "backend/firestore/firestore_settings.h"

namespace zovra::peers {

// The patient document the tests listen to ("patients/p1"), with `history` in its "history" field.
inline constexpr const char* kPatientDocument = "projects/demo-zovra/databases/(default)/documents/patients/p1";
google::firestore::v1::Document patientDocument(const std::string& history);

// A stand-in for the hosted database's Listen service on 127.0.0.1, behind a front end that
// enforces a ping policy as gRPC servers do: a client that pings a quiet connection more often
// than `minPingInterval` collects a strike for each such ping, and past `maxPingStrikes` the
// server answers GOAWAY ENHANCE_YOUR_CALM "too_many_pings" and closes the connection. It
// serves document targets only: the stored documents first, then each change, with resume
// tokens. Thread-safe; its calls run on gRPC's threads.
class FirestoreListenFake final : public google::firestore::v1::Firestore::Service {
 public:
  using Clock = std::chrono::steady_clock;

  FirestoreListenFake(std::chrono::milliseconds minPingInterval, int maxPingStrikes);
  ~FirestoreListenFake() override;

  std::string host() const { return "127.0.0.1:" + std::to_string(_port); }
  // What a client of the stand-in is made with: its project and address, without TLS.
  backend::FirestoreSettings clientSettings() const;
  // Stores the document (by its full resource name) as its newest version and tells every
  // stream that listens to it; gives that version.
  std::uint64_t store(google::firestore::v1::Document document);
  // The newest version that some stream has written out.
  std::uint64_t versionSent() const;
  // The moments at which streams ended without being told to by their client's request
  // stream: the connection went away (a GOAWAY, or the client cancelled).
  std::vector<Clock::time_point> streamEnds() const;
  int streamsOpened() const;
  // The next `count` streams answer nothing at all, as after a frame header lost on the way:
  // they stay open until their client ends them.
  void silenceStreams(int count);

  grpc::Status Listen(
      grpc::ServerContext* context,
      grpc::ServerReaderWriter<google::firestore::v1::ListenResponse, google::firestore::v1::ListenRequest>* stream)
      override;

 private:
  struct Watcher;

  google::firestore::v1::ListenResponse change(const google::firestore::v1::Document& document, std::int32_t target) const;
  google::firestore::v1::ListenResponse current(std::int32_t target) const;

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::map<std::string, google::firestore::v1::Document> _documents;
  std::uint64_t _version = 0;
  std::uint64_t _versionSent = 0;
  std::vector<Clock::time_point> _ends;
  int _opened = 0;
  int _silent = 0;
  bool _stopping = false;
  int _port = 0;
  std::unique_ptr<grpc::Server> _server;
};

}  // namespace zovra::peers
