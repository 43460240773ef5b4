/*
 * Feeds hand-built ListenResponse messages to a WatchTargetState for target 1. Each test checks
 * which WatchStep kind each message yields and what documents() and resumeToken() hold afterwards.
 * A snapshot comes only at a consistency point naming no target, once the target has been marked
 * CURRENT, and after the first one only when something changed. RESET, reconnecting() and reset()
 * each drop documents in their own way. After a RESET, document versions and deletion read times
 * decide what the next snapshot keeps.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "backend/firestore/watch_target_state.h"

// How the responses of a Listen stream build consistent snapshots of one target.
namespace zovra::backend {
namespace {

// The target under watch; kOther is a target this state must ignore.
constexpr std::int32_t kTarget = 1;
constexpr std::int32_t kOther = 2;

// A target change of the given type naming the given targets, with an optional resume token.
v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<std::int32_t> targets = {},
                                const std::string& token = {}) {
  v1::ListenResponse response;
  auto* change = response.mutable_target_change();
  change->set_target_change_type(type);
  for (auto id : targets) change->add_target_ids(id);
  change->set_resume_token(token);
  return response;
}

// A NO_CHANGE naming no target is the consistency point that may yield a snapshot.
v1::ListenResponse consistent(const std::string& token = {}) {
  return targetChange(v1::TargetChange::NO_CHANGE, {}, token);
}

// The version is carried as the update time in seconds; the document joins the listed targets and
// leaves the removed ones.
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

// The deletion always removes the document from kTarget; a readAt of 0 sends no read time.
v1::ListenResponse documentDelete(const std::string& id, std::int64_t readAt = 0) {
  v1::ListenResponse response;
  response.mutable_document_delete()->set_document("docs/" + id);
  response.mutable_document_delete()->add_removed_target_ids(kTarget);
  if (readAt) response.mutable_document_delete()->mutable_read_time()->set_seconds(readAt);
  return response;
}

// Document names in the order documents() yields them.
std::vector<std::string> names(const WatchTargetState& state) {
  std::vector<std::string> result;
  for (const auto& entry : state.documents()) result.push_back(entry.first);
  return result;
}

// Keeps only the step's kind, for tests that do not check its code or message.
WatchStep::Kind apply(WatchTargetState& state, const v1::ListenResponse& response) {
  return state.apply(response).kind;
}

TEST(WatchTargetState, DeliversOnlyAtAConsistentPointAfterCurrent) {
  WatchTargetState state(kTarget);
  // Everything before CURRENT is held, not delivered.
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::ADD, {kTarget})), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, documentChange("a", 1)), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);  // not current yet
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t1")), WatchStep::Kind::None);
  // A NO_CHANGE that names the target is not a consistency point.
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::NO_CHANGE, {kTarget})), WatchStep::Kind::None);
  // The consistency point's token, t2, replaces the t1 given with CURRENT.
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
  // With no documents at all, the first consistency point still delivers an empty snapshot, and
  // the next has nothing new.
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);
}

TEST(WatchTargetState, IgnoresOtherTargetsAndFollowsRemovals) {
  WatchTargetState state(kTarget);
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  apply(state, documentChange("mine", 1));
  // Sent for kOther only, so it never enters this target's documents.
  apply(state, documentChange("theirs", 1, {kOther}));
  // Removing another target is no event for this one.
  EXPECT_EQ(apply(state, targetChange(v1::TargetChange::REMOVE, {kOther})), WatchStep::Kind::None);
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_EQ(names(state), (std::vector<std::string>{"docs/mine"}));

  // The document no longer matches the query.
  apply(state, documentChange("mine", 2, {}, {kTarget}));
  // The removal is a change, so it is delivered and the document is gone.
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  EXPECT_TRUE(state.documents().empty());
}

TEST(WatchTargetState, ResetDropsTheDocumentsUntilCurrentAgain) {
  WatchTargetState state(kTarget);
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  apply(state, documentChange("a", 1));
  apply(state, documentChange("b", 1));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);

  // RESET discards the state, which is rebuilt from what the server sends until CURRENT.
  apply(state, targetChange(v1::TargetChange::RESET, {kTarget}));
  // Not current after the RESET, so no snapshot, not even an empty one.
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::None);
  apply(state, documentChange("a", 1));
  apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}));
  EXPECT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
  // b was not sent again after the RESET, so it is gone.
  EXPECT_EQ(names(state), (std::vector<std::string>{"docs/a"}));
}

// The emulator was seen to send, after a RESET, a document at an older version than one it
// had already delivered. What the next snapshot holds for a document delivered at version 362.
TEST(WatchTargetState, AfterAResetAnOlderVersionNeverReplacesANewerOne) {
  using Responses = std::vector<v1::ListenResponse>;
  struct Case {
    const char* name;
    Responses beforeReset;  // after version 362 was delivered
    Responses afterReset;
    std::optional<std::int64_t> delivered;  // the version in the snapshot, none when absent
  };
  // An older or equal version after RESET leaves 362, a deletion removes a unless its read time,
  // 361, comes before 362, and once a was deleted or left the query at 363, version 362 cannot
  // bring it back while 364 can.
  const std::vector<Case> cases{
      {"an older version", {}, {documentChange("a", 361)}, 362},
      {"the same version", {}, {documentChange("a", 362)}, 362},
      {"a newer version", {}, {documentChange("a", 363)}, 363},
      {"an older version, then the newer one", {}, {documentChange("a", 361), documentChange("a", 362)}, 362},
      {"not sent again", {}, {}, std::nullopt},
      {"deleted later", {}, {documentDelete("a", 363)}, std::nullopt},
      {"deleted without a read time", {}, {documentDelete("a")}, std::nullopt},
      {"a deletion read before the version delivered", {}, {documentDelete("a", 361)}, 362},
      {"an older version after a deletion", {documentDelete("a", 363)}, {documentChange("a", 362)}, std::nullopt},
      {"recreated after a deletion", {documentDelete("a", 363)}, {documentChange("a", 364)}, 364},
      {"an older version after leaving the query", {documentChange("a", 363, {}, {kTarget})}, {documentChange("a", 362)},
       std::nullopt},
  };
  // Each row starts fresh: version 362 of a is delivered, beforeReset is applied and delivered,
  // then RESET, afterReset, CURRENT and a consistency point; the row's expectation is the version
  // of a left afterwards.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    WatchTargetState state(kTarget);
    apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t1"));
    apply(state, documentChange("a", 362));
    // ASSERT_EQ returns from the whole test, so a failure here skips the remaining rows.
    ASSERT_EQ(apply(state, consistent()), WatchStep::Kind::Snapshot);
    for (const auto& response : row.beforeReset) apply(state, response);
    // A consistency point after beforeReset, so its changes are delivered before the RESET comes.
    apply(state, consistent());

    apply(state, targetChange(v1::TargetChange::RESET, {kTarget}));
    for (const auto& response : row.afterReset) apply(state, response);
    apply(state, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t2"));
    apply(state, consistent());

    const auto found = state.documents().find("docs/a");
    const std::optional<std::int64_t> delivered =
        found == state.documents().end() ? std::nullopt : std::optional(found->second.update_time().seconds());
    EXPECT_EQ(delivered, row.delivered);
  }
}

TEST(WatchTargetState, ReconnectingKeepsWhatTheResumeTokenCovers) {
  WatchTargetState withToken(kTarget);
  apply(withToken, documentChange("a", 1));
  apply(withToken, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t1"));
  apply(withToken, consistent());
  // The consistency point gave a resume token, so the documents it covers are kept over the
  // reconnect.
  withToken.reconnecting();
  EXPECT_EQ(names(withToken), (std::vector<std::string>{"docs/a"}));
  EXPECT_EQ(apply(withToken, consistent()), WatchStep::Kind::None);  // current again only after CURRENT
  apply(withToken, targetChange(v1::TargetChange::CURRENT, {kTarget}, "t2"));
  EXPECT_EQ(apply(withToken, consistent()), WatchStep::Kind::None);  // the same state is not delivered twice

  WatchTargetState withoutToken(kTarget);
  apply(withoutToken, documentChange("a", 1));
  // Never consistent, so no resume token, and reconnecting drops what was held.
  withoutToken.reconnecting();
  EXPECT_TRUE(withoutToken.documents().empty());

  // reset() drops both the token and the documents.
  withToken.reset();
  EXPECT_TRUE(withToken.resumeToken().empty());
  EXPECT_TRUE(withToken.documents().empty());
}

TEST(WatchTargetState, AskForARefetchWhenTheCountDisagreesAndReportARemovalWithCause) {
  WatchTargetState state(kTarget);
  apply(state, documentChange("a", 1));
  v1::ListenResponse filter;
  filter.mutable_filter()->set_target_id(kTarget);
  // An existence filter states how many documents the target holds; with one document held, a
  // count of 1 agrees.
  filter.mutable_filter()->set_count(1);
  EXPECT_EQ(apply(state, filter), WatchStep::Kind::None);
  filter.mutable_filter()->set_count(2);
  // A count of 2 disagrees with the one document held, so the state asks for a refetch.
  EXPECT_EQ(apply(state, filter), WatchStep::Kind::Refetch);

  v1::ListenResponse removal = targetChange(v1::TargetChange::REMOVE, {kTarget});
  removal.mutable_target_change()->mutable_cause()->set_code(7);
  removal.mutable_target_change()->mutable_cause()->set_message("Missing or insufficient permissions.");
  // REMOVE of the watched target with a cause is an error carrying the cause's code and message.
  const WatchStep step = state.apply(removal);
  EXPECT_EQ(step.kind, WatchStep::Kind::Error);
  EXPECT_EQ(step.code, 7);
  EXPECT_EQ(step.message, "Missing or insufficient permissions.");
}

}  // namespace
}  // namespace zovra::backend
