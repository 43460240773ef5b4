#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "app/models/patient.h"
#include "app/models/user.h"
#include "app/repositories/patient_cache.h"
#include "async/stream.h"
#include "async/subscription.h"
#include "backend/auth/user.h"
#include "backend/firestore/firestore.h"
#include "backend/storage/storage.h"
#include "backend/value.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

// Each cached patient's id with its "mrn" and "name", in the cache's order.
using PatientDemographics = std::vector<std::pair<std::string, backend::ValueMap>>;

// The application's only way to the document database and object storage: the signed-in
// user's record, the patients, the usage counters and the debug records. It remembers every
// patient it has seen for the signed-in user, so that identification can search them and
// repeated reads need no round trip. Lives on the loop for the whole run.
class FirebaseStorageRepository : public std::enable_shared_from_this<FirebaseStorageRepository> {
 public:
  // Told when a patient's document is gone: deleted here, on another device, or by the
  // database's own clean-up. An update never brings it back.
  static constexpr const char* kPatientGone = "This patient no longer exists";
  // How long a write that could not reach the database waits before it is tried again.
  static constexpr std::chrono::seconds kUnreachableRetryWait{2};

  // Reads the database, storage, authentication and messenger through `ref` at each use.
  static std::shared_ptr<FirebaseStorageRepository> create(state::Ref ref);

  QCoro::Task<void> saveUser(UserModel user);
  // Never fails: a missing or unreadable record gives UserModel::empty().
  QCoro::Task<UserModel> getUser(std::string uid);
  // Never fails: UserModel::empty() for a missing record, none when the record exists but
  // cannot be read or decoded, so that a caller can tell a new user from a failed read.
  QCoro::Task<std::optional<UserModel>> readUser(std::string uid);
  QCoro::Task<void> updateUser(std::string uid, backend::ValueMap changes);

  // The cached patient when there is one; a missing document gives Patient::empty().
  QCoro::Task<Patient> getPatientData(std::string id);
  // The patient as the database holds it now, past the cache, which it refreshes; a missing
  // document gives Patient::empty().
  QCoro::Task<Patient> readPatientData(std::string id);
  // The patient now and after every change; a missing document arrives as Patient::empty().
  async::Stream<Patient> getPatientDataStream(const std::string& id);
  // The signed-in user's patients, newest "updatedAt" first, after every change. The user is
  // the one signed in now; with nobody signed in, one empty list.
  async::Stream<std::vector<Patient>> allPatients();

  // Completes once the database has stored the new patient; on failure nothing stays cached.
  QCoro::Task<backend::DocumentReference> addNewPatient(backend::ValueMap fields);
  // Fails with not-found (kPatientGone) when the patient's document no longer exists, and
  // forgets it then.
  QCoro::Task<backend::DocumentReference> updatePatient(std::string id, backend::ValueMap changes);
  // As updatePatient, but changes that could not be sent, or whose answer was lost, are kept
  // and sent again every kUnreachableRetryWait for as long as `wanted` holds; after a lost
  // answer the document is read first, and changes found stored are not sent again.
  // `waiting` is told when the wait for the database begins and when it ends. None when
  // `wanted` ended the wait; a refusal (the patient is gone, ...) fails as in updatePatient.
  QCoro::Task<std::optional<backend::DocumentReference>> updatePatientWhenReachable(
      std::string id, backend::ValueMap changes, std::function<bool()> wanted, std::function<void(bool)> waiting);
  // A patient that no longer exists is not brought back: it is forgotten and kPatientGone is
  // shown, without a failure. Other failures reach the caller.
  QCoro::Task<void> completePatient(std::string id);
  QCoro::Task<void> uncompletePatient(std::string id);
  // Deletes a cached patient and counts it as seen; a failure is shown to the user, never thrown.
  QCoro::Task<void> deletePatient(std::string id);
  // Never fails: what goes wrong is printed.
  QCoro::Task<void> logDebugInfo(std::string patientId, std::vector<QByteArray> screenshots, std::string taskId,
                                 std::string answer);

  PatientDemographics patientDemographicsMap();

  // Not for callers: use create().
  explicit FirebaseStorageRepository(state::Ref ref);

 private:
  using Uid = std::optional<std::string>;

  backend::Firestore firestore() const;
  backend::Storage storage() const;
  backend::CollectionReference usersCollection() const;
  backend::CollectionReference patientsCollection() const;
  std::optional<backend::User> currentUser() const;
  Uid signedInUid() const;
  void showMessage(const std::string& message) const;

  // The cache belongs to the user signed in now: a change of user empties it first. Every
  // write to it names the user its data was fetched for, and is dropped for anybody else.
  Uid adoptSignedInUser();
  void remember(const Uid& fetchedFor, const std::string& id, Patient patient);
  void forget(const Uid& fetchedFor, const std::string& id);
  void watchSignedInUser();

  QCoro::Task<void> setCompleted(std::string id, bool completed);
  // Merges the changes, with "updated", into the patient's document if it still exists;
  // `printed` says whether the console is told.
  QCoro::Task<void> writeChanges(Uid owner, backend::DocumentReference document, backend::ValueMap changes,
                                 bool printed = true);
  // The patient's stored fields, also cached; fails with kPatientGone when it no longer exists.
  QCoro::Task<backend::ValueMap> readBack(Uid owner, backend::DocumentReference document);
  [[noreturn]] void gone(const Uid& owner, const std::string& id);

  state::Ref _ref;
  PatientCache _patientCache;
  Uid _cacheOwner;
  async::Subscription _authState;
};

// The document database of the default backend app.
extern const state::Provider<backend::Firestore> firestoreProvider;
// The object storage of the default backend app.
extern const state::Provider<backend::Storage> storageProvider;
// The one repository of the run, made with an empty cache.
extern const state::Provider<std::shared_ptr<FirebaseStorageRepository>> storageRepositoryProvider;

}  // namespace zovra::app
