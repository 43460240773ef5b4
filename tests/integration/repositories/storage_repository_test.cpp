/*
 * Integration tests that drive the patient and user storage repository against the Firestore
 * emulator, a fake object store and a user signed in on the Auth emulator. Each test seeds
 * documents with write or storePatient and calls one repository method, either waiting on it with
 * blockingWait or following a stream with StreamRecorder. It then checks the stored documents with
 * read and exists, the console text captured by printed or CaptureStdout, and the message area.
 * The repository keeps a cache per patient, seen only through the "Using cached data" console line
 * and through patientDemographicsMap. Many console checks also assert that field values such as
 * emails and names are never printed, only keys or ids.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDateTime>
#include <gtest/gtest.h>

#include "app/providers/selected_patient.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/services/message_area_key_provider.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "backend/core/backend_error.h"
#include "backend/plugins/backend_kit.h"
#include "engine/ui_engine.h"
#include "integration/repositories/emulated_backend_test.h"
#include "integration/repositories/emulator_session.h"
#include "peers/storage_fake/storage_fake.h"
#include "state/container.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"
#include "support/stream_recorder.h"

// The repository as the application uses it: the kit's database and storage reached through
// the engine, the signed-in user of the Auth emulator, the Firestore emulator's real answers.
namespace zovra::app {
namespace {

using async::blockingWait;
using backend::Timestamp;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;
using testing::StreamRecorder;

// Only the keys are kept, in a sorted set, so a test can assert which fields a document has
// without caring about their values or order.
std::set<std::string> keysOf(const ValueMap& data) {
  std::set<std::string> keys;
  for (const auto& [key, value] : data) keys.insert(key);
  return keys;
}

// Keeps the list's own order, so comparisons against a vector check newest-first ordering and not
// just membership.
std::vector<std::string> idsOf(const std::vector<Patient>& patients) {
  std::vector<std::string> ids;
  for (const auto& patient : patients) ids.push_back(patient.id());
  return ids;
}

// Walks the demographics in the container's own order; the tests compare the result as a vector,
// or turn it into a set when the order is not fixed.
std::vector<std::string> idsOf(const PatientDemographics& demographics) {
  std::vector<std::string> ids;
  for (const auto& [id, map] : demographics) ids.push_back(id);
  return ids;
}

// QDateTime(date, time) is read in the machine's local zone, so the stored instant depends on
// where the test runs while its local calendar day stays fixed.
Timestamp localTimestamp(QDate date, QTime time) { return Timestamp::fromDateTime(QDateTime(date, time)); }

// Adds two helpers to the emulated backend fixture: one seeds a patient owned by the signed-in
// user, the other detects a cache hit.
class StorageRepositoryTest : public EmulatedBackendTest {
 protected:
  // A patient of the signed-in user as another client would have stored it.
  void storePatient(const std::string& id, ValueMap fields, Timestamp updatedAt = {1000, 0}) const {
    // attachedProviders and updatedAt are always overwritten, so a caller cannot pass its own; the
    // list query filters on attachedProviders and sorts on updatedAt, which is why ordering tests
    // pass explicit times such as {100, 0} and {200, 0}.
    fields["attachedProviders"] = ValueList{uid};
    fields["updatedAt"] = updatedAt;
    write("patients/" + id, std::move(fields));
  }

  // Whether the repository answered from the cache.
  bool servedFromCache(const std::string& id) {
    // This is a real getPatientData call, so asking about an existing patient that is not cached
    // yet also puts it in the cache.
    const auto [patient, console] = printed([&] { return repository->getPatientData(id); });
    // A cache hit is told apart from a read only by this console line, because both return the
    // same Patient.
    return console.find("Using cached data for patient ID: " + id) != std::string::npos;
  }

};

// The user document starts with fields the model never writes (isApproved, isDeveloper,
// historyPref, patientsSeen); after saveUser they must still hold their old values.
TEST_F(StorageRepositoryTest, SaveUserMergesTheProfileAndKeepsEverythingElse) {
  write("users/" + uid, {{"email", "old@example.com"},
                         {"isApproved", true},
                         {"isDeveloper", false},
                         {"debugMode", false},
                         {"firstName", "A"},
                         {"lastName", "B"},
                         {"historyPref", "short"},
                         {"patientsSeen", 7}});
  // Both firstName and lastName change and photoURL is cleared; historyPref is also set, but the
  // assertion below shows it is not among the fields saveUser writes.
  const UserModel signedIn = UserModel::empty().copyWith([&](UserFields& f) {
    f.uid = uid;
    f.email = "ann@example.com";
    f.firstName = "Ann";
    f.lastName = "Doc";
    f.debugMode = true;
    f.onBoardingCompleted = true;
    f.photoURL.reset();
    f.historyPref = "must not be written";
  });
  // The lower bound is five seconds in the past, which leaves room for the emulator's clock to
  // differ slightly from the test machine's.
  const auto before = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-5));
  blockingWait(repository->saveUser(signedIn));

  ValueMap stored = read("users/" + uid);
  ASSERT_TRUE(stored.at("updatedAt").is<Timestamp>());
  EXPECT_GT(stored.at("updatedAt").as<Timestamp>(), before) << "the database's own time";
  // updatedAt is removed once checked, so the rest of the document can be compared exactly; the
  // cleared photoURL must be stored as null and not left out.
  stored.erase("updatedAt");
  EXPECT_EQ(stored, (ValueMap{{"email", "ann@example.com"},
                              {"firstName", "Ann"},
                              {"lastName", "Doc"},
                              {"debugMode", true},
                              {"onBoardingCompleted", true},
                              {"photoURL", nullptr},
                              {"isApproved", true},
                              {"isDeveloper", false},
                              {"historyPref", "short"},
                              {"patientsSeen", 7}}));

  // The getUser log line must start with the record's keys, and the assertions below check that no
  // value, such as the email or the first name, appears in it.
  const auto [user, console] = printed([&] { return repository->getUser(uid); });
  EXPECT_EQ(user.uid(), uid);
  EXPECT_TRUE(user.isApproved());
  EXPECT_EQ(user.historyPref(), "short");
  EXPECT_EQ(console.rfind("getUser data: {", 0), 0u) << console;
  EXPECT_NE(console.find("email"), std::string::npos) << "the keys are named";
  EXPECT_EQ(console.find("ann@example.com"), std::string::npos) << "the values are not: " << console;
  EXPECT_EQ(console.find("Ann"), std::string::npos) << console;
}

// Only rosPref and onBoardingCompleted are written, together with a fresh updatedAt; email and
// modelName must survive the merge.
TEST_F(StorageRepositoryTest, UpdateUserMergesTheChangesWithTheServerTime) {
  write("users/" + uid, {{"email", "ann@example.com"}, {"rosPref", "old"}, {"modelName", "m1"}});
  blockingWait(repository->updateUser(uid, {{"rosPref", "new"}, {"onBoardingCompleted", true}}));
  const ValueMap stored = read("users/" + uid);
  EXPECT_EQ(keysOf(stored), (std::set<std::string>{"email", "rosPref", "modelName", "onBoardingCompleted", "updatedAt"}));
  EXPECT_EQ(stored.at("rosPref"), Value("new"));
  EXPECT_EQ(stored.at("modelName"), Value("m1"));
  EXPECT_TRUE(stored.at("updatedAt").is<Timestamp>());

  // With an empty uid the call fails, and the FirestoreError has to come out of blockingWait
  // instead of being swallowed.
  EXPECT_THROW(blockingWait(repository->updateUser("", {{"rosPref", "x"}})), backend::FirestoreError)
      << "failures reach the caller";
}

// Both a missing document and one without isApproved give back the empty user record (uid "null",
// not approved) without throwing; only the console line tells which case happened.
TEST_F(StorageRepositoryTest, GetUserNeverFailsAndGivesTheEmptyRecordForWhatItCannotRead) {
  struct Row {
    const char* what;
    std::optional<ValueMap> stored;
    const char* console;
  };
  const std::vector<Row> rows{
      {"missing document", std::nullopt, "getUser data: null\n"},
      {"record without isApproved",
       ValueMap{{"email", "e@x.org"}, {"firstName", "F"}, {"lastName", "L"}, {"isDeveloper", false}, {"debugMode", false}},
       "getUser error: "},
  };
  for (const auto& row : rows) {
    // Resetting the emulator before each row makes the "missing document" row really start without
    // a users document.
    firestore->reset();
    if (row.stored) write("users/" + uid, *row.stored);
    const auto [user, console] = printed([&] { return repository->getUser(uid); });
    EXPECT_EQ(user.uid(), "null") << row.what;
    EXPECT_FALSE(user.isApproved()) << row.what;
    EXPECT_NE(console.find(row.console), std::string::npos) << row.what << ": " << console;
    EXPECT_EQ(console.find("e@x.org"), std::string::npos) << console;
  }
  // An id containing a slash makes getUser fail right away, and it still returns the empty record
  // after printing an error line.
  const auto [user, console] = printed([&] { return repository->getUser("a/b"); });
  EXPECT_EQ(user.uid(), "null");
  EXPECT_EQ(console.rfind("getUser error: ", 0), 0u) << console;
}

// The console line lists the keys in sorted order, covering the template fields (createdAt,
// updatedAt, deleted, attachedProviders, ros, physicalExam) together with the caller's
// identification fields.
TEST_F(StorageRepositoryTest, NewPatientGetsTheTemplateAndIsCachedWithLocalTimes) {
  const auto before = LocalDateTime::now();
  const auto [document, console] =
      printed([&] { return repository->addNewPatient({{"firstName", "Ann"}, {"lastName", "Lee"}, {"mrn", "12345"}}); });
  const auto after = LocalDateTime::now();

  const ValueMap stored = read("patients/" + document.id());
  EXPECT_EQ(keysOf(stored), (std::set<std::string>{"createdAt", "updatedAt", "deleted", "attachedProviders", "ros",
                                                   "physicalExam", "firstName", "lastName", "mrn"}));
  EXPECT_TRUE(stored.at("createdAt").is<Timestamp>());
  EXPECT_TRUE(stored.at("updatedAt").is<Timestamp>());
  EXPECT_EQ(stored.at("deleted"), Value(false));
  EXPECT_EQ(stored.at("attachedProviders"), Value(ValueList{uid}));
  EXPECT_EQ(stored.at("ros"), Value(ValueList{"Otherwise negative"}));
  EXPECT_EQ(stored.at("physicalExam"),
            Value(ValueList{"General: Alert, No Apparent Distress.", "HEENT: Normocephalic, Atraumatic.",
                            "Cardiovascular: Regular Rate and Rhythm, Normal Peripheral Perfusion.",
                            "Respiratory: Unlaboured, normal rate.", "Abdomen: Soft, Non-Distended.",
                            "Extremities: No Edema, Full Range of Motion, No Deformity or Evidence of Trauma.",
                            "Neurological: Alert and Oriented x3, No Focal Deficits."}));
  EXPECT_EQ(console,
            "Adding new patient with data: {attachedProviders, createdAt, deleted, firstName, lastName, mrn, "
            "physicalExam, ros, updatedAt}\n");

  // A new patient must be in the cache without any read, and its cached createdAt and updatedAt
  // are local times taken during the call, not the server timestamps.
  ASSERT_TRUE(servedFromCache(document.id()));
  const Patient cached = blockingWait(repository->getPatientData(document.id()));
  EXPECT_EQ(cached.id(), document.id());
  EXPECT_EQ(cached.name(), "Lee, Ann");
  EXPECT_FALSE(cached.completed());
  ASSERT_TRUE(cached.createdAt() && cached.updatedAt());
  EXPECT_GE(*cached.createdAt(), before);
  EXPECT_LE(*cached.createdAt(), after);
  // A single local moment fills both fields, so they compare equal, unlike the server's values.
  EXPECT_EQ(cached.createdAt(), cached.updatedAt());

  // An entry of the identification replaces a default.
  const auto withRos = blockingWait(repository->addNewPatient({{"firstName", nullptr}, {"lastName", "Roe"}, {"ros", ValueList{"Cough"}}}));
  // A caller's ros replaces the one-line default list, and an explicit null firstName is stored as
  // null rather than dropped.
  EXPECT_EQ(read("patients/" + withRos.id()).at("ros"), Value(ValueList{"Cough"}));
  EXPECT_EQ(read("patients/" + withRos.id()).at("firstName"), Value(nullptr));
}

// The test expects the database to refuse this write with PermissionDenied; the failure has to
// reach the caller, and neither the cache nor the collection may gain an entry.
TEST_F(StorageRepositoryTest, RefusedNewPatientIsReportedAndNotCached) {
  ::testing::internal::CaptureStdout();
  try {
    blockingWait(repository->addNewPatient({{"firstName", "Ann"}, {"lastName", "Lee"}, {"mrn", "refused"}}));
    ADD_FAILURE() << "a refused write must not look like success";
  } catch (const backend::FirestoreError& error) {
    EXPECT_EQ(error.code(), backend::ErrorCode::PermissionDenied);
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(repository->patientDemographicsMap().empty());
  EXPECT_TRUE(blockingWait(db().collection("patients").get()).documents.empty());
}

// updatePatient stamps a field named "updated" and leaves updatedAt alone, so an edit does not
// move the patient in the list sorted by updatedAt. Even an empty change set writes "updated".
TEST_F(StorageRepositoryTest, UpdateWritesUpdatedNotUpdatedAtAndRefreshesTheCache) {
  storePatient("p1", {{"firstName", "Ann"}, {"lastName", "Lee"}, {"history", "old"}, {"pcp", "Dr X"}});
  const ValueMap before = read("patients/p1");

  struct Row {
    ValueMap changes;
    std::set<std::string> changedKeys;
    const char* console;
  };
  const std::vector<Row> rows{
      {{}, {"updated"}, "Updating patient p1 with data: {updated}\n"},
      {{{"history", "Chest pain"}, {"ros", ValueList{"No fever"}}},
       {"updated", "history", "ros"},
       "Updating patient p1 with data: {history, ros, updated}\n"},
  };
  // The rows run in order against the same document; every key a row does not name must keep its
  // original value.
  for (const auto& row : rows) {
    const auto [reference, console] = printed([&] { return repository->updatePatient("p1", row.changes); });
    EXPECT_EQ(reference.id(), "p1");
    EXPECT_EQ(console, row.console);
    const ValueMap after = read("patients/p1");
    EXPECT_TRUE(after.at("updated").is<Timestamp>());
    EXPECT_EQ(after.at("updatedAt"), before.at("updatedAt")) << "an edit keeps the patient's place in the list";
    for (const auto& [key, value] : before) {
      if (!row.changedKeys.contains(key)) {
        EXPECT_EQ(after.at(key), value) << key;
      }
    }
  }
  // The cache now holds the second row's history and ros, so the update refreshed the cached
  // patient without a new read.
  ASSERT_TRUE(servedFromCache("p1"));
  const Patient cached = blockingWait(repository->getPatientData("p1"));
  EXPECT_EQ(cached.history(), "Chest pain");
  EXPECT_EQ(cached.ros(), (std::vector<std::string>{"No fever"}));
}

// The patient is cached first and then deleted directly in the database; the update must fail with
// NotFound rather than recreate the document, and the cache entry has to go.
TEST_F(StorageRepositoryTest, UpdateOfADeletedPatientFailsWithoutRecreatingIt) {
  storePatient("p1", {{"firstName", "Ann"}});
  blockingWait(repository->getPatientData("p1"));
  blockingWait(db().document("patients/p1").remove());

  ::testing::internal::CaptureStdout();
  try {
    blockingWait(repository->updatePatient("p1", {{"history", "late edit"}}));
    ADD_FAILURE() << "the update of a deleted patient must fail";
  } catch (const backend::FirestoreError& error) {
    EXPECT_EQ(error.code(), backend::ErrorCode::NotFound);
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(exists("patients/p1")) << "no stray document";
  EXPECT_FALSE(servedFromCache("p1")) << "the cache forgets it";
  // A patient that cannot be found comes back as the placeholder whose id is "empty".
  EXPECT_EQ(blockingWait(repository->getPatientData("p1")).id(), "empty");
}

// After the first read the server copy is changed, yet the second call returns the first result
// and prints the cache line, so a cached patient is never read again here.
TEST_F(StorageRepositoryTest, GetPatientDataReadsOnceAndCachesOnlyWhatExists) {
  storePatient("p1", {{"firstName", "Ann"}, {"lastName", "Lee"}});
  const auto [first, firstConsole] = printed([&] { return repository->getPatientData("p1"); });
  EXPECT_EQ(first.name(), "Lee, Ann");
  EXPECT_EQ(firstConsole, "");
  write("patients/p1", {{"firstName", "Changed"}});
  const auto [second, secondConsole] = printed([&] { return repository->getPatientData("p1"); });
  EXPECT_EQ(secondConsole, "Using cached data for patient ID: p1\n");
  EXPECT_EQ(second, first) << "no read while cached";

  // A missing id gives the placeholder (id "empty", firstName "Unknown"), and it is not cached,
  // because the next lookup is not a cache hit.
  const Patient missing = blockingWait(repository->getPatientData("none"));
  EXPECT_EQ(missing.id(), "empty");
  EXPECT_EQ(missing.firstName(), "Unknown");
  EXPECT_FALSE(servedFromCache("none"));
}

// The list is sorted newest first by updatedAt ({200, 0} before {100, 0}); completing "old" must
// push its updatedAt past 200 so that the live stream moves it to the top.
TEST_F(StorageRepositoryTest, CompletingMovesUpdatedAtAndTheCachedFlag) {
  storePatient("old", {{"firstName", "Old"}}, {100, 0});
  storePatient("new", {{"firstName", "New"}}, {200, 0});
  StreamRecorder<std::vector<Patient>> list(repository->allPatients());
  ASSERT_TRUE(list.waitForEvents(1));
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"new", "old"}));

  blockingWait(repository->completePatient("old"));
  const ValueMap stored = read("patients/old");
  EXPECT_EQ(stored.at("completed"), Value(true));
  EXPECT_GT(stored.at("updatedAt").as<Timestamp>(), (Timestamp{200, 0}));
  // The stream may need several snapshots before the move shows, so the check polls for up to 20
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return idsOf(list.events.back()).front() == "old"; }, 20000))
      << "completing moves the patient to the top";
  EXPECT_TRUE(blockingWait(repository->getPatientData("old")).completed());

  blockingWait(repository->uncompletePatient("old"));
  EXPECT_EQ(read("patients/old").at("completed"), Value(false));
  EXPECT_FALSE(blockingWait(repository->getPatientData("old")).completed());
}

// Each case seeds p1 again, optionally caches it, then deletes it in the database before marking
// it. The repository must not create a nameless document through the write, must show "This
// patient no longer exists" exactly once, and must drop p1 from the cache.
TEST_F(StorageRepositoryTest, MarkingAPatientThatIsGoneCreatesNoDocumentAndTellsIt) {
  struct Case {
    const char* name;
    bool complete;
    bool cachedBefore;
  };
  for (const Case& c : {Case{"complete a cached patient deleted elsewhere", true, true},
                        Case{"reopen a cached patient deleted elsewhere", false, true},
                        Case{"complete a patient never seen", true, false}}) {
    SCOPED_TRACE(c.name);
    storePatient("p1", {{"firstName", "Ann"}});
    if (c.cachedBefore) blockingWait(repository->getPatientData("p1"));
    blockingWait(db().document("patients/p1").remove());
    // Messages are counted as the queued ones plus the one on display, so "told once" means
    // exactly one more message, whether it is shown or queued.
    const auto messages = [&] { return messageArea.waitingCount() + (messageArea.currentMessage() ? 1 : 0); };
    const std::size_t before = messages();

    const std::string console = printed([&] {
      return c.complete ? repository->completePatient("p1") : repository->uncompletePatient("p1");
    });
    EXPECT_FALSE(exists("patients/p1")) << "no nameless document";
    EXPECT_EQ(messages(), before + 1) << "told once";
    EXPECT_EQ(messageArea.currentMessage(), "This patient no longer exists");
    EXPECT_NE(console.find("Patient p1 no longer exists"), std::string::npos) << console;
    EXPECT_EQ(blockingWait(repository->getPatientData("p1")).id(), "empty") << "the cache forgets it";
  }
}

// With no stream open, completing a cached patient changes only the cached completed flag;
// updatedAt keeps its cached value until a later snapshot replaces it.
TEST_F(StorageRepositoryTest, CachedCompletionKeepsTheOldUpdatedAtUntilTheNextSnapshot) {
  storePatient("p1", {{"firstName", "Ann"}}, {100, 0});
  const Patient before = blockingWait(repository->getPatientData("p1"));
  blockingWait(repository->completePatient("p1"));
  const Patient after = blockingWait(repository->getPatientData("p1"));
  EXPECT_EQ(after, before.copyWith([](PatientFields& f) { f.completed = true; }));
}

TEST_F(StorageRepositoryTest, DeletionCountsThePatientUnderTheLocalDayOfItsCreation) {
  // The date is taken both before and after the deletions, so a run that crosses midnight still
  // finds the count for a patient without a creation time.
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  // 23:30 in New York on New Year's Eve is already 2026 in UTC.
  storePatient("eve", {{"createdAt", localTimestamp(QDate(2025, 12, 31), QTime(23, 30))}});
  storePatient("undated", {{"firstName", "No creation time"}});
  // Both patients are cached first, because deleting an uncached patient writes nothing, as the
  // next test shows.
  for (const char* id : {"eve", "undated"}) blockingWait(repository->getPatientData(id));

  blockingWait(repository->deletePatient("eve"));
  blockingWait(repository->deletePatient("undated"));
  // The second deletion of "eve" finds nothing cached, so it must add nothing to the counters.
  blockingWait(repository->deletePatient("eve"));

  EXPECT_FALSE(exists("patients/eve"));
  EXPECT_FALSE(exists("patients/undated"));
  // The day key is the local calendar date of createdAt, 2025-12-31, even where that instant
  // already falls on 2026-01-01 in UTC.
  EXPECT_EQ(read("users/" + uid + "/dailyStats/2025-12-31").at("number"), Value(1));
  EXPECT_FALSE(exists("users/" + uid + "/dailyStats/2026-01-01"));
  const QString todayNow = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  const bool countedToday = exists("users/" + uid + "/dailyStats/" + today.toStdString()) ||
                            exists("users/" + uid + "/dailyStats/" + todayNow.toStdString());
  EXPECT_TRUE(countedToday) << "a patient without a creation time counts under today";

  const ValueMap user = read("users/" + uid);
  // The user document did not exist before; the deletions create it with only patientsSeen and
  // updatedAt, and patientsSeen ends at 2 because the repeated deletion adds nothing.
  EXPECT_EQ(keysOf(user), (std::set<std::string>{"patientsSeen", "updatedAt"}));
  EXPECT_EQ(user.at("patientsSeen"), Value(2)) << "the second deletion of one id does nothing";
  const ValueMap total = read("logs/totalPatientNumber");
  EXPECT_EQ(total.at("number"), Value(2));
  EXPECT_TRUE(total.at("updatedAt").is<Timestamp>());
  EXPECT_TRUE(read("users/" + uid + "/dailyStats/2025-12-31").at("updatedAt").is<Timestamp>());
  EXPECT_FALSE(servedFromCache("eve"));
}

// An uncached patient is neither deleted nor counted, and nothing is printed.
TEST_F(StorageRepositoryTest, DeletionOfAnUncachedPatientWritesNothing) {
  storePatient("p1", {{"firstName", "Ann"}});
  ::testing::internal::CaptureStdout();
  blockingWait(repository->deletePatient("p1"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(exists("patients/p1"));
  EXPECT_FALSE(exists("users/" + uid));
  EXPECT_FALSE(exists("logs/totalPatientNumber"));
}

// The test expects the database to refuse this delete. The error is printed and shown, and the
// counters stay untouched because the patient deletion and the counters are written in one batch;
// the patient also stays cached.
TEST_F(StorageRepositoryTest, RefusedDeletionIsShownAndChangesNothing) {
  storePatient("p1", {{"firstName", "Ann"}, {"pcp", "kept"}});
  blockingWait(repository->getPatientData("p1"));
  ::testing::internal::CaptureStdout();
  blockingWait(repository->deletePatient("p1"));
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.rfind("error in delete patient: ", 0), 0u) << console;
  EXPECT_EQ(messageArea.currentMessage(), "Failed to delete patient");
  EXPECT_TRUE(exists("patients/p1"));
  EXPECT_FALSE(exists("users/" + uid)) << "the batch is all or nothing";
  EXPECT_FALSE(exists("logs/totalPatientNumber"));
  EXPECT_TRUE(servedFromCache("p1"));
}

// The seeds are "a" at 100, "b" at 300, "broken" at 200 whose firstName is a number, "undated"
// without updatedAt, and "foreign" owned by another user at 400. Only b then a are expected:
// "foreign" and "undated" never appear, and "broken" is skipped with its id printed but not its
// values.
TEST_F(StorageRepositoryTest, ListIsTheUsersPatientsNewestFirstAndSkipsAnUnreadableOne) {
  storePatient("a", {{"firstName", "A"}}, {100, 0});
  storePatient("b", {{"firstName", "B"}}, {300, 0});
  storePatient("broken", {{"firstName", 42}, {"lastName", "Secret"}}, {200, 0});
  write("patients/undated", {{"attachedProviders", ValueList{uid}}, {"firstName", "U"}});
  write("patients/foreign", {{"attachedProviders", ValueList{"someone-else"}}, {"updatedAt", Timestamp{400, 0}}});

  ::testing::internal::CaptureStdout();
  StreamRecorder<std::vector<Patient>> list(repository->allPatients());
  ASSERT_TRUE(list.waitForEvents(1));
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"b", "a"}));
  EXPECT_NE(console.find("broken"), std::string::npos) << "the unreadable document is named: " << console;
  EXPECT_EQ(console.find("Secret"), std::string::npos) << console;
  // The demographics cache follows the list, including the skip of the unreadable patient.
  EXPECT_EQ(idsOf(repository->patientDemographicsMap()), (std::vector<std::string>{"b", "a"}));

  // A change from another client reaches the list and the cache.
  blockingWait(db().document("patients/a").set({{"history", "seen"}, {"updatedAt", Timestamp{500, 0}}},
                                               backend::SetOptions::merged()));
  ASSERT_TRUE(list.waitForEvents(2));
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(blockingWait(repository->getPatientData("a")).history(), "seen");
  EXPECT_TRUE(list.errors.empty());
}

// When nobody is signed in, the stream yields one empty list. The "blocked" user's query is
// refused, and that arrives only as a stream error, with no list at all.
TEST_F(StorageRepositoryTest, ListRefusedByTheDatabaseArrivesAsAnErrorAndNobodySignedInGetsAnEmptyList) {
  blockingWait(kit->auth()->signOut());
  StreamRecorder<std::vector<Patient>> nobody(repository->allPatients());
  ASSERT_TRUE(nobody.waitForEvents(1));
  EXPECT_TRUE(nobody.events.front().empty());

  signIn("blocked", "blocked@example.com");
  StreamRecorder<std::vector<Patient>> refused(repository->allPatients());
  ASSERT_TRUE(refused.waitForErrors(1));
  EXPECT_TRUE(refused.events.empty());
}

// Every snapshot prints one line and refreshes the cache; deleting the document makes the stream
// yield the "empty" placeholder instead of ending.
TEST_F(StorageRepositoryTest, OnePatientIsStreamedAndCachedAndADeletedOneArrivesEmpty) {
  storePatient("p1", {{"firstName", "Ann"}, {"history", "v1"}});
  ::testing::internal::CaptureStdout();
  StreamRecorder<Patient> live(repository->getPatientDataStream("p1"));
  ASSERT_TRUE(live.waitForEvents(1));
  EXPECT_EQ(live.events[0].history(), "v1");

  blockingWait(db().document("patients/p1").set({{"history", "v2"}}, backend::SetOptions::merged()));
  ASSERT_TRUE(live.waitForEvents(2));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "document stream updated for patient ID: p1\ndocument stream updated for patient ID: p1\n");
  EXPECT_EQ(blockingWait(repository->getPatientData("p1")).history(), "v2");

  blockingWait(db().document("patients/p1").remove());
  ASSERT_TRUE(live.waitForEvents(3));
  EXPECT_EQ(live.events[2].id(), "empty");

  // Through the provider that the patient view watches.
  std::optional<Patient> shown;
  // The value is kept only while listen's handle is alive; the provider must also deliver the
  // placeholder for the deleted patient.
  auto view = root->listen(patientProvider("p1"), [&](const auto&, const auto& next) {
    if (next.hasValue()) shown = *next.value();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 20000));
  EXPECT_EQ(shown->id(), "empty");
}

// Five patients a0 to a4 are stored with updatedAt 100 to 104, and both the list stream and the
// single-patient stream for a1 are opened, so the cache holds all five.
TEST_F(StorageRepositoryTest, CacheHoldsOnlyTheSignedInUsersPatients) {
  for (int i = 0; i < 5; ++i) {
    storePatient("a" + std::to_string(i), {{"firstName", "P"}}, {100 + i, 0});
  }
  StreamRecorder<std::vector<Patient>> annsList(repository->allPatients());
  StreamRecorder<Patient> annsPatient(repository->getPatientDataStream("a1"));
  ASSERT_TRUE(annsList.waitForEvents(1));
  ASSERT_TRUE(annsPatient.waitForEvents(1));
  EXPECT_EQ(repository->patientDemographicsMap().size(), 5u);
  blockingWait(repository->deletePatient("a0"));
  const auto demographics = repository->patientDemographicsMap();
  const auto ids = idsOf(demographics);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"a1", "a2", "a3", "a4"}));
  // Every remaining patient has the same entry, so the first one is checked; with no lastName or
  // mrn, the name is built as "lastName, firstName" and reads "null, P".
  EXPECT_EQ(demographics.front().second, (ValueMap{{"mrn", nullptr}, {"name", "null, P"}}));

  blockingWait(kit->auth()->signOut());
  // runPendingWork lets the sign-out handling run before the cache is checked, and that handling
  // empties the cache.
  async::runPendingWork();
  EXPECT_TRUE(repository->patientDemographicsMap().empty());

  // uid now belongs to Bo, so storePatient attaches b1 to him.
  uid = signIn("bo-doc", "bo@example.com");
  storePatient("b1", {{"firstName", "Bo's"}});
  StreamRecorder<std::vector<Patient>> bosList(repository->allPatients());
  ASSERT_TRUE(bosList.waitForEvents(1));

  // Ann's subscriptions still run, but what they bring must not reach Bo's cache.
  const auto annsCount = annsList.events.size();
  // Ann's streams are still open and do receive this change, as the waits below prove, yet the
  // cache must hold only Bo's b1.
  blockingWait(db().document("patients/a1").set({{"history", "changed"}, {"updatedAt", Timestamp{900, 0}}},
                                                backend::SetOptions::merged()));
  ASSERT_TRUE(annsList.waitForEvents(annsCount + 1));
  ASSERT_TRUE(annsPatient.waitForEvents(2));
  async::runPendingWork();
  EXPECT_EQ(idsOf(repository->patientDemographicsMap()), (std::vector<std::string>{"b1"}));
}

// Each image is uploaded to debug_logs/<task>/<index>.jpg as image/jpeg. The upload for index 1 is
// refused, which is printed and skipped, so only the URLs for 0 and 2 are recorded, in index
// order.
TEST_F(StorageRepositoryTest, DebugRecordKeepsTheUploadedScreenshotsAndSkipsARefusedOne) {
  storePatient("p1", {{"firstName", "Ann"}, {"lastName", "Lee"}, {"mrn", "777"}});
  storage->refuseUploadsTo(QStringLiteral("debug_logs/t1/1.jpg"));
  ::testing::internal::CaptureStdout();
  blockingWait(repository->logDebugInfo("p1", {"jpeg0", "jpeg1", "jpeg2"}, "t1", "the model's answer"));
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Failed to upload image: "), std::string::npos) << console;
  EXPECT_NE(console.find("Debug info logged for task: t1\n"), std::string::npos) << console;

  const auto& objects = storage->objects();
  ASSERT_TRUE(objects.contains(QStringLiteral("debug_logs/t1/0.jpg")));
  ASSERT_TRUE(objects.contains(QStringLiteral("debug_logs/t1/2.jpg")));
  EXPECT_FALSE(objects.contains(QStringLiteral("debug_logs/t1/1.jpg")));
  EXPECT_EQ(objects.at(QStringLiteral("debug_logs/t1/2.jpg")).data, "jpeg2");
  EXPECT_EQ(objects.at(QStringLiteral("debug_logs/t1/0.jpg")).contentType, "image/jpeg");

  // The record copies the patient's name, demographics and toString text, the transcript, a
  // timestamp and the signed-in user's id and email.
  const ValueMap record = read("debug_logs/t1");
  const Patient patient = blockingWait(repository->getPatientData("p1"));
  EXPECT_EQ(keysOf(record), (std::set<std::string>{"patientId", "patientName", "patientDemographics", "patientHistory",
                                                   "transcript", "imageUrls", "timestamp", "userId", "userEmail"}));
  EXPECT_EQ(record.at("patientId"), Value("p1"));
  EXPECT_EQ(record.at("patientName"), Value("Lee, Ann"));
  EXPECT_EQ(record.at("patientDemographics"), Value(ValueMap{{"mrn", "777"}, {"name", "Lee, Ann"}}));
  EXPECT_EQ(record.at("patientHistory"), Value(patient.toString()));
  EXPECT_EQ(record.at("transcript"), Value("the model's answer"));
  EXPECT_TRUE(record.at("timestamp").is<Timestamp>());
  EXPECT_EQ(record.at("userId"), Value(uid));
  EXPECT_EQ(record.at("userEmail"), Value("ann@example.com"));
  const auto& urls = record.at("imageUrls").as<ValueList>();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_NE(urls[0].as<std::string>().find("0.jpg"), std::string::npos) << urls[0].as<std::string>();
  EXPECT_NE(urls[1].as<std::string>().find("2.jpg"), std::string::npos) << urls[1].as<std::string>();

  ::testing::internal::CaptureStdout();
  // An id containing a slash makes the whole logging fail; the failure is printed, not thrown, and
  // no record is written.
  EXPECT_NO_THROW(blockingWait(repository->logDebugInfo("a/b", {}, "t2", "answer")));
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Failed to log debug info: ", 0), 0u);
  EXPECT_FALSE(exists("debug_logs/t2"));
}

}  // namespace
}  // namespace zovra::app
