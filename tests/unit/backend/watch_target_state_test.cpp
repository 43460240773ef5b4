#include <gtest/gtest.h>

#include "backend/firestore/watch_target_state.h"

// How the responses of a Listen stream build consistent snapshots of one target.
namespace zovra::backend {
namespace {

constexpr std::int32_t kTarget = 1;
constexpr std::int32_t kOther = 2;

v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<std::int32_t> targets = {},
                                const std::string& token = {}) {
  v1::ListenResponse response;
  auto* change = response.mutable_target_change();
  change->set_target_change_type(type);
  for (auto id : targets) change->add_target_ids(id);
  change->set_resume_token(token);
  return response;
}

v1::ListenResponse consistent(const std::string& token = {}) {
  return targetChange(v1::TargetChange::NO_CHANGE, {}, token);
}

v1::ListenResponse documentChange(const std::string& id, std::int64_t version, std::vector<std::int32_t> targets = {kTarget},
                                  std::vector<std::int32_t> removed = {}) {
  v1::ListenResponse response;
  auto* change = response.mutable_document_change();
  change->mutable_document()->set_name("docs/" + id);
  change->mutable_document()->mutable_update_time()->set_seconds(version);
  for (auto id : targets) change->add_target_ids(id);
  for (auto id : removed) change->add_removed_target_ids(id);
  return response;
}

v1::ListenResponse documentDelete(const std::string& id) {
  v1::ListenResponse response;
  response.mutable_document_delete()->set_document("docs/" + id);
  response.mutable_document_delete()->add_removed_target_ids(kTarget);
  return response;
}

std::vector<std::string> names(const WatchTargetState& state) {
  std::vector<std::string> result;
  for (const auto& entry : state.documents()) result.push_back(entry.first);
  return result;
}

WatchStep::Kind apply(WatchTargetState& state, const v1::ListenResponse& response) {
  return state.apply(response).kind;
}

TEST(WatchTargetState, DeliversOnlyAtAConsistentPointAfterCurrent) {
  WatchTargetState state(kTarget);
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::ADD, {kTarget})), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, documentChange("a", 1)), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);  // not current yet
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t1")), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::NO_CHANGE, {kTarget})), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, consistent("t2")), WatchStep::Kind::Snapshot);
  EXPECT_EQ(names(state), (std::vector<std::string>{"docs/a"}));
  EXPECT_EQ(state.resumeToken(), "t2");

  // Nothing changed: nothing to deliver. A change, a deletion: each delivered at its point.
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);
  apply(state, documentChange("a", 2));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  apply(state, documentDelete("a"));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_TRUE(state.documents().empty());
}

TEST(WatchTargetState, AnEmptyTargetIsDeliveredOnceAsEmpty) {
  WatchTargetState state(kTarget);
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);
}

TEST(WatchTargetState, IgnoresOtherTargetsAndFollowsRemovals) {
  WatchTargetState state(kTarget);
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  apply(state, documentChange("mine", 1));
  apply(state, documentChange("theirs", 1, {kOther}));
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::REMOVE, {kOther})), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_EQ(names(state), (std::vector<std::string>{"docs/mine"}));

  // The document no longer matches the query.
  apply(state, documentChange("mine", 2, {}, {kTarget}));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_TRUE(state.documents().empty());
}

TEST(WatchTargetState, ResetDropsTheDocumentsUntilCurrentAgain) {
  WatchTargetState state(kTarget);
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  apply(state, documentChange("a", 1));
  apply(state, documentChange("b", 1));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);

  apply(state, targetChange(v1::TargetChange::RESET, {kTarget}));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);
  apply(state, documentChange("a", 1));
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_EQ(names(state), (std::vector<std::string>{"docs/a"}));
}

TEST(WatchTargetState, ReconnectingKeepsWhatTheResumeTokenCovers) {
  WatchTargetState withToken(kTarget);
  apply(withToken, documentChange("a", 1));
  apply(withToken, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t1"));
  apply(withToken, consistent());
  withToken.reconnecting();
  EXPECT_EQ(names(withToken), (std::vector<std::string>{"docs/a"}));
  EXPECT_EQ(apply(withToken, consistent()), WatchStep::Kind::None);  // current again only after CURRENT
  apply(withToken, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t2"));
  EXPECT_EQ(apply(withToken, consistent()), WatchStep::Kind::None);  // the same state is not delivered twice

  WatchTargetState withoutToken(kTarget);
  apply(withoutToken, documentChange("a", 1));
  withoutToken.reconnecting();
  EXPECT_TRUE(withoutToken.documents().empty());

  withToken.reset();
  EXPECT_TRUE(withToken.resumeToken().empty());
  EXPECT_TRUE(withToken.documents().empty());
}

TEST(WatchTargetState, AskForARefetchWhenTheCountDisagreesAndReportARemovalWithCause) {
  WatchTargetState state(kTarget);
  apply(state, documentChange("a", 1));
  v1::ListenResponse filter;
  filter.mutable_filter()->set_target_id(kTarget);
  filter.mutable_filter()->set_count(1);
  EXPECT_EQ(apply(state, filter), WatchStep::Kind::None);
  filter.mutable_filter()->set_count(2);
  EXPECT_EQ(apply(state, filter), WatchStep::Kind::Refetch);

  v1::ListenResponse removal = targetChange(v1::TargetChange::REMOVE, {kTarget});
  removal.mutable_target_change()->mutable_cause()->set_code(7);
  removal.mutable_target_change()->mutable_cause()->set_message("Missing or insufficient permissions.");
  const WatchStep step = state.apply(removal);
  EXPECT_EQ(step.kind, WatchStep::Kind::Error);
  EXPECT_EQ(step.code, 7);
  EXPECT_EQ(step.message, "Missing or insufficient permissions.");
}

}  // namespace
}  // namespace zovra::backend
