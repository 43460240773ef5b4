#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <google/firestore/v1/firestore.pb.h>

namespace zovra::backend {

namespace v1 = google::firestore::v1;

// What the stream's owner must do after one response.
struct WatchStep {
  enum class Kind {
    None,      // keep reading
    Snapshot,  // a consistent state that differs from the last one delivered: deliver documents()
    Refetch,   // our view went out of step with the server's: listen afresh, without a resume token
    Error,     // the server dropped the target: report `code` and `message`
  };
  Kind kind = Kind::None;
  int code = 0;
  std::string message;
};

// The state of one listen target as the server's responses build it: the documents it holds,
// whether the server called it current, and the token to resume from. It reaches a consistent
// snapshot when a NO_CHANGE for all targets arrives while the target is current.
class WatchTargetState {
 public:
  explicit WatchTargetState(std::int32_t targetId) : _targetId(targetId) {}

  std::int32_t targetId() const { return _targetId; }
  WatchStep apply(const v1::ListenResponse& response);

  // A new stream is opened: the server sends CURRENT again before the next snapshot. Without
  // a resume token it also sends every document again, so the ones held are dropped.
  void reconnecting();
  // Forget everything, resume token included: the next stream starts from scratch.
  void reset();

  const std::string& resumeToken() const { return _resumeToken; }
  // The server has sent everything up to now: the stream works.
  bool current() const { return _current; }
  // The documents of the target, by resource name.
  const std::map<std::string, v1::Document>& documents() const { return _documents; }

 private:
  using Version = std::pair<std::int64_t, std::int32_t>;
  using Versions = std::map<std::string, Version>;
  // The newest version of a document seen so far: its content while that version belonged
  // to the target, none once it was deleted or left the target.
  struct Newest {
    Version version;
    std::optional<v1::Document> inTarget;
  };

  bool concerns(const google::protobuf::RepeatedField<std::int32_t>& targetIds) const;
  WatchStep applyTargetChange(const v1::TargetChange& change);
  void documentSeen(const v1::Document& document, bool inTarget);
  void documentGone(const std::string& name, const google::protobuf::Timestamp& readTime);
  bool restoreNewerThan(const std::string& name, Version version);
  Versions versions() const;

  std::int32_t _targetId;
  std::map<std::string, v1::Document> _documents;
  // Kept across RESET and reconnections: a server that starts again from an older point may
  // send a document's older version after a newer one; the newer one stands.
  std::map<std::string, Newest> _newest;
  std::string _resumeToken;
  bool _current = false;
  // What the last snapshot delivered: each document's name and update time.
  std::optional<Versions> _delivered;
};

}  // namespace zovra::backend
