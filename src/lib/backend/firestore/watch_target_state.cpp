/*
 * Folds Listen responses for one target id into a map of documents, a current flag and a resume
 * token, and returns a WatchStep that tells the owner what to do. Document changes go through
 * documentSeen and documentGone. These keep the newest version seen per name in _newest, so an
 * older version arriving after a newer one is undone by restoreNewerThan. A snapshot is produced
 * only on a NO_CHANGE for all targets while the target is current, and only when the map of names
 * to update times differs from the last one delivered.
 */
#include "backend/firestore/watch_target_state.h"

#include <algorithm>

namespace zovra::backend {

bool WatchTargetState::concerns(const google::protobuf::RepeatedField<std::int32_t>& targetIds) const {
  return std::find(targetIds.begin(), targetIds.end(), _targetId) != targetIds.end();
}

WatchStep WatchTargetState::apply(const v1::ListenResponse& response) {
  switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange:
      return applyTargetChange(response.target_change());
    case v1::ListenResponse::kDocumentChange: {
      const auto& change = response.document_change();
      // A document listed in target_ids was added or changed; one listed only in
      // removed_target_ids has left the target.
      if (concerns(change.target_ids())) {
        documentSeen(change.document(), true);
      } else if (concerns(change.removed_target_ids())) {
        documentSeen(change.document(), false);
      }
      return {};
    }
    case v1::ListenResponse::kDocumentDelete: {
      const auto& removal = response.document_delete();
      if (concerns(removal.removed_target_ids())) documentGone(removal.document(), removal.read_time());
      return {};
    }
    case v1::ListenResponse::kDocumentRemove: {
      const auto& removal = response.document_remove();
      if (concerns(removal.removed_target_ids())) documentGone(removal.document(), removal.read_time());
      return {};
    }
    case v1::ListenResponse::kFilter: {
      const auto& filter = response.filter();
      if (filter.target_id() != _targetId) return {};
      // An existence filter compares the server's count with the held documents: a count of 5
      // against 4 held documents yields Refetch.
      if (static_cast<std::size_t>(filter.count()) == _documents.size()) return {};
      return {WatchStep::Kind::Refetch, 0, {}};
    }
    default:
      return {};
  }
}

WatchStep WatchTargetState::applyTargetChange(const v1::TargetChange& change) {
  // An empty target_ids list means the change applies to every target.
  const bool allTargets = change.target_ids().empty();
  if (!allTargets && !concerns(change.target_ids())) return {};
  switch (change.target_change_type()) {
    case v1::TargetChange::REMOVE:
      return {WatchStep::Kind::Error, change.has_cause() ? change.cause().code() : 1,
              change.has_cause() ? change.cause().message() : "The database stopped listening to this target"};
    case v1::TargetChange::RESET:
      // RESET drops the documents but keeps _newest, so versions already seen still win over older
      // ones resent later.
      _documents.clear();
      _current = false;
      break;
    case v1::TargetChange::CURRENT:
      _current = true;
      break;
    default:
      break;
  }
  // The token is taken from any change that carries one, including RESET and CURRENT.
  if (!change.resume_token().empty()) _resumeToken = change.resume_token();
  // A CURRENT alone returns None; the snapshot waits for the next NO_CHANGE addressed to all
  // targets.
  if (change.target_change_type() != v1::TargetChange::NO_CHANGE || !allTargets || !_current) return {};
  Versions now = versions();
  // _delivered starts empty, so the first consistent state is delivered even when it holds no
  // documents.
  if (_delivered == now) return {};
  _delivered = std::move(now);
  return {WatchStep::Kind::Snapshot, 0, {}};
}

namespace {

// Pairs compare seconds first, then nanos.
std::pair<std::int64_t, std::int32_t> versionOf(const google::protobuf::Timestamp& time) {
  return {time.seconds(), time.nanos()};
}

}  // namespace

bool WatchTargetState::restoreNewerThan(const std::string& name, Version version) {
  const auto newest = _newest.find(name);
  // Only a strictly older incoming version triggers the restore; an equal version is applied as
  // new.
  if (newest == _newest.end() || !(version < newest->second.version)) return false;
  if (newest->second.inTarget) {
    // The held state is put back to the newer version's content, or its absence.
    _documents[name] = *newest->second.inTarget;
  } else {
    _documents.erase(name);
  }
  return true;
}

void WatchTargetState::documentSeen(const v1::Document& document, bool inTarget) {
  const Version version = versionOf(document.update_time());
  if (restoreNewerThan(document.name(), version)) return;
  _newest[document.name()] = {version, inTarget ? std::optional(document) : std::nullopt};
  if (inTarget) {
    _documents[document.name()] = document;
  } else {
    _documents.erase(document.name());
  }
}

void WatchTargetState::documentGone(const std::string& name, const google::protobuf::Timestamp& readTime) {
  // A removal carries the time it was read at, when the server gives one; without it, it
  // counts as newer than anything seen.
  const Version version = versionOf(readTime);
  // An unset read time skips the restore check and counts as the newest, so the removal always
  // stands.
  if (version != Version{} && restoreNewerThan(name, version)) return;
  Newest& newest = _newest[name];
  // std::max keeps the newest version known for the name.
  newest.version = std::max(newest.version, version);
  newest.inTarget.reset();
  _documents.erase(name);
}

WatchTargetState::Versions WatchTargetState::versions() const {
  Versions result;
  for (const auto& [name, document] : _documents) {
    result.emplace(name, versionOf(document.update_time()));
  }
  return result;
}

void WatchTargetState::reconnecting() {
  _current = false;
  // With a resume token the server sends only changes, so the held documents stay valid.
  if (_resumeToken.empty()) _documents.clear();
}

void WatchTargetState::reset() {
  // The token is cleared first, so reconnecting also drops the documents.
  _resumeToken.clear();
  reconnecting();
}

}  // namespace zovra::backend
