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
      if (concerns(change.target_ids())) {
        _documents[change.document().name()] = change.document();
      } else if (concerns(change.removed_target_ids())) {
        _documents.erase(change.document().name());
      }
      return {};
    }
    case v1::ListenResponse::kDocumentDelete:
      if (concerns(response.document_delete().removed_target_ids())) {
        _documents.erase(response.document_delete().document());
      }
      return {};
    case v1::ListenResponse::kDocumentRemove:
      if (concerns(response.document_remove().removed_target_ids())) {
        _documents.erase(response.document_remove().document());
      }
      return {};
    case v1::ListenResponse::kFilter: {
      const auto& filter = response.filter();
      if (filter.target_id() != _targetId) return {};
      if (static_cast<std::size_t>(filter.count()) == _documents.size()) return {};
      return {WatchStep::Kind::Refetch, 0, {}};
    }
    default:
      return {};
  }
}

WatchStep WatchTargetState::applyTargetChange(const v1::TargetChange& change) {
  const bool allTargets = change.target_ids().empty();
  if (!allTargets && !concerns(change.target_ids())) return {};
  switch (change.target_change_type()) {
    case v1::TargetChange::REMOVE:
      return {WatchStep::Kind::Error, change.has_cause() ? change.cause().code() : 1,
              change.has_cause() ? change.cause().message() : "The database stopped listening to this target"};
    case v1::TargetChange::RESET:
      _documents.clear();
      _current = false;
      break;
    case v1::TargetChange::CURRENT:
      _current = true;
      break;
    default:
      break;
  }
  if (!change.resume_token().empty()) _resumeToken = change.resume_token();
  if (change.target_change_type() != v1::TargetChange::NO_CHANGE || !allTargets || !_current) return {};
  Versions now = versions();
  if (_delivered == now) return {};
  _delivered = std::move(now);
  return {WatchStep::Kind::Snapshot, 0, {}};
}

WatchTargetState::Versions WatchTargetState::versions() const {
  Versions result;
  for (const auto& [name, document] : _documents) {
    result.emplace(name, std::make_pair(document.update_time().seconds(), document.update_time().nanos()));
  }
  return result;
}

void WatchTargetState::reconnecting() {
  _current = false;
  if (_resumeToken.empty()) _documents.clear();
}

void WatchTargetState::reset() {
  _resumeToken.clear();
  reconnecting();
}

}  // namespace zovra::backend
