/*
 * Keeps user and patient records in the backend's document database and debug screenshots in its
 * storage, with a cache of patients that belongs to one signed-in user at a time. Each patient
 * operation first calls adoptSignedInUser, which empties the cache whenever the signed-in uid
 * differs from the cache's owner. The uid captured before an await goes to remember and forget,
 * which touch the cache only if that uid is still signed in, so an answer arriving after a switch
 * of user is never cached for the next one. Writes whose answer was lost are settled by reading
 * again: existsNow for creations and deletions, readBack with holdsAll for updates. Coroutines
 * hold shared_from_this for their whole run, while streams and the auth subscription hold only a
 * weak pointer.
 */
#include "app/repositories/firebase_storage_repository.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "app/models/timestamp_converter.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/services/snackbar_message_provider.h"
#include "app/services/ui_engine_provider.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "backend/core/backend_error.h"
#include "backend/plugins/backend_firestore.h"
#include "backend/plugins/backend_storage.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using backend::Precondition;
using backend::SetOptions;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;
using console::printLine;

// Default physical-exam lines seeded into every new patient by addNewPatient; a caller's own
// "physicalExam" field replaces them, since the caller's fields are copied in after the defaults.
const std::vector<std::string> kPhysicalExamTemplate{
    "General: Alert, No Apparent Distress.",
    "HEENT: Normocephalic, Atraumatic.",
    "Cardiovascular: Regular Rate and Rhythm, Normal Peripheral Perfusion.",
    "Respiratory: Unlaboured, normal rate.",
    "Abdomen: Soft, Non-Distended.",
    "Extremities: No Edema, Full Range of Motion, No Deformity or Evidence of Trauma.",
    "Neurological: Alert and Oriented x3, No Focal Deficits.",
};

// Each line becomes one list element, in the same order.
ValueList textList(const std::vector<std::string>& lines) { return ValueList(lines.begin(), lines.end()); }

// An absent text becomes an explicit null field rather than a missing key, so a merge writes null
// over an earlier value instead of keeping it.
Value optionalTextValue(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

// Used only for the provisional cached copy of a new patient, before the database's own times are
// read back.
backend::Timestamp localNowTimestamp() { return *TimestampNullableConverter::toJson(LocalDateTime::now()); }

// The day a patient counts under: its creation's local date, or today's.
std::string dayOf(const Patient& patient) {
  const LocalDateTime time = patient.createdAt().value_or(LocalDateTime::now());
  // Formatted as year-month-day with zero padding; deletePatient uses this as the dailyStats
  // document id, so every patient of one day increments the same counter document.
  return time.toQDateTime().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Returns a reference into the caller's optional, so it is valid only while that optional lives;
// callers copy it into a std::string at once. The message names the operation that needed a user.
const std::string& signedIn(const std::optional<std::string>& uid, const char* operation) {
  if (!uid) throw std::runtime_error(std::string("Nobody is signed in to ") + operation + ": sign in first.");
  return *uid;
}

// The listed patients in the query's order. One unreadable document must not hide the others:
// it is left out and named by its id.
template <typename Seen>
std::vector<Patient> readPatients(const backend::QuerySnapshot& snapshot, const Seen& seen) {
  // Reserved for every document, though unreadable ones may leave the list shorter.
  std::vector<Patient> patients;
  patients.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    try {
      patients.push_back(Patient::fromDocument(document.id(), document.data()));
    } catch (const std::exception& error) {
      printLine("Patient left out of the list, its document cannot be read: " + document.id() + ": " + error.what());
      continue;
    }
    // Reached only when fromDocument succeeded, so back() is the patient just read; seen is never
    // called for one that was left out.
    seen(patients.back());
  }
  return patients;
}

// writeChanges uses this to recognise the MustExist precondition failing on a patient that was
// deleted.
bool isNotFound(const backend::FirestoreError& error) { return error.code() == backend::ErrorCode::NotFound; }

// The failure must hold an exception, since it is rethrown to inspect its type. Only a
// FirestoreError can match; any other exception type gives false.
bool failedWith(std::exception_ptr failure, backend::ErrorCode code) {
  try {
    std::rethrow_exception(failure);
  } catch (const backend::FirestoreError& error) {
    return error.code() == code;
  } catch (...) {
    return false;
  }
}

// A write whose answer was lost may still have been applied.
bool outcomeUnknown(std::exception_ptr failure) { return failedWith(failure, backend::ErrorCode::OutcomeUnknown); }

// Per the comment in updatePatientWhenReachable, a write refused as unavailable was never sent;
// existsNow retries only on this code.
bool unreachable(std::exception_ptr failure) { return failedWith(failure, backend::ErrorCode::Unavailable); }

// The database was not reached, or its answer did not come back: the same step may succeed
// once the network returns.
bool notReached(std::exception_ptr failure) {
  // Unlike failedWith, this matches any BackendError. It treats three codes as passing, so
  // updatePatientWhenReachable waits on them; any other code or exception type ends its waiting
  // loop with the error.
  try {
    std::rethrow_exception(failure);
  } catch (const backend::BackendError& error) {
    return error.code() == backend::ErrorCode::Unavailable || error.code() == backend::ErrorCode::OutcomeUnknown ||
           error.code() == backend::ErrorCode::DeadlineExceeded;
  } catch (...) {
    return false;
  }
}

// Whether the stored fields hold every change as given.
bool holdsAll(const ValueMap& stored, const ValueMap& changes) {
  // Each changed key must be stored with an equal value; stored keys outside changes are ignored,
  // and empty changes always hold. For example, stored {a:1, b:2} holds changes {a:1} but not
  // {a:3}, nor {c:1}.
  for (const auto& [key, value] : changes) {
    const auto found = stored.find(key);
    if (found == stored.end() || !(found->second == value)) return false;
  }
  return true;
}

// Whether the document exists now; none when that cannot be read either. Asked right after an
// answer was lost, when the connection is often still being made again: a read that finds the
// database unreachable is tried again for a few seconds, past the kit's longest reconnect wait.
QCoro::Task<std::optional<bool>> existsNow(backend::DocumentReference document) {
  // Waits 250, 500, 1000, 2000 and then 4000 ms between six reads, 7750 ms in all before giving
  // up.
  std::chrono::milliseconds wait{250};
  for (int attempt = 1;; ++attempt) {
    std::exception_ptr failure;
    try {
      // A read that succeeds answers at once, whether or not the document is found.
      const backend::DocumentSnapshot snapshot = co_await document.get();
      co_return snapshot.exists();
    } catch (...) {
      failure = std::current_exception();
    }
    // Any other failure, or the sixth unreachable one, ends with none. Callers choose their own
    // default for none: addNewPatient keeps its failure, and deletePatient treats the patient as
    // still there.
    if (attempt >= 6 || !unreachable(failure)) co_return std::nullopt;
    co_await async::scheduler().delay(wait);
    wait *= 2;
  }
}

}  // namespace

// Built through make_shared because its methods call shared_from_this and weak_from_this, which
// need the object to be owned by a shared_ptr.
std::shared_ptr<FirebaseStorageRepository> FirebaseStorageRepository::create(state::Ref ref) {
  return std::make_shared<FirebaseStorageRepository>(std::move(ref));
}

FirebaseStorageRepository::FirebaseStorageRepository(state::Ref ref) : _ref(std::move(ref)) {}

// Read from the provider on every call rather than kept in a member; storage() does the same.
backend::Firestore FirebaseStorageRepository::firestore() const { return _ref.read(firestoreProvider); }

backend::Storage FirebaseStorageRepository::storage() const { return _ref.read(storageProvider); }

backend::CollectionReference FirebaseStorageRepository::usersCollection() const {
  return firestore().collection("users");
}

backend::CollectionReference FirebaseStorageRepository::patientsCollection() const {
  return firestore().collection("patients");
}

std::optional<backend::User> FirebaseStorageRepository::currentUser() const {
  return _ref.read(authRepositoryProvider)->currentUser();
}

// Empty when nobody is signed in. adoptSignedInUser compares this with the cache's owner, and
// allPatients checks it before querying.
FirebaseStorageRepository::Uid FirebaseStorageRepository::signedInUid() const {
  const auto user = currentUser();
  return user ? Uid(user->uid) : std::nullopt;
}

// An error from the message provider is printed, not thrown, so failing to show a message never
// turns a finished operation into a failure.
void FirebaseStorageRepository::showMessage(const std::string& message) const {
  try {
    _ref.read(snackbarMessageProvider)->setMessage(message);
  } catch (const std::exception& error) {
    printLine(error.what());
  }
}

// The callback holds only a weak pointer, so the subscription never keeps the repository alive.
// Any exception is handed to the unhandled-error reporter instead of escaping into the auth
// stream. Each auth change re-runs adoptSignedInUser.
void FirebaseStorageRepository::watchSignedInUser() {
  const std::weak_ptr<FirebaseStorageRepository> weak = weak_from_this();
  _authState = _ref.read(authRepositoryProvider)->authStateChanges().subscribe([weak](const auto&) {
    try {
      if (auto self = weak.lock()) self->adoptSignedInUser();
    } catch (...) {
      async::reportUnhandledError(std::current_exception());
    }
  });
}

FirebaseStorageRepository::Uid FirebaseStorageRepository::adoptSignedInUser() {
  // Watching from the first use on empties the cache at a sign-out, not only at the next use.
  if (!_authState.active()) watchSignedInUser();
  Uid uid = signedInUid();
  // For example, user A has cached patients and then signs out: the uid becomes none, which
  // differs from A, so the cache is emptied and none becomes its owner.
  if (uid != _cacheOwner) {
    _patientCache.clear();
    _cacheOwner = uid;
  }
  return uid;
}

// fetchedFor is the uid captured before the await that fetched the patient. If another user, or
// nobody, is signed in by now, the patient is not cached.
void FirebaseStorageRepository::remember(const Uid& fetchedFor, const std::string& id, Patient patient) {
  if (adoptSignedInUser() == fetchedFor) _patientCache.put(id, std::move(patient));
}

void FirebaseStorageRepository::forget(const Uid& fetchedFor, const std::string& id) {
  if (adoptSignedInUser() == fetchedFor) _patientCache.remove(id);
}

// The merged set creates the user document if it is absent and leaves every unnamed field as it
// is; updatedAt is stamped by the server.
QCoro::Task<void> FirebaseStorageRepository::saveUser(UserModel user) {
  auto self = shared_from_this();
  ValueMap data{
      {"email", user.email()},
      {"firstName", user.firstName()},
      {"lastName", user.lastName()},
      {"debugMode", user.debugMode()},
      {"onBoardingCompleted", user.onBoardingCompleted()},
      {"photoURL", optionalTextValue(user.photoURL())},
      {"updatedAt", backend::serverTimestamp()},
  };
  const backend::DocumentReference document = usersCollection().document(user.uid());
  co_await document.set(std::move(data), SetOptions::merged());
}

// A failed read and a missing document both give the empty model, so a caller cannot tell them
// apart.
QCoro::Task<UserModel> FirebaseStorageRepository::getUser(std::string uid) {
  std::optional<UserModel> user = co_await readUser(std::move(uid));
  co_return user.value_or(UserModel::empty());
}

// A missing document gives UserModel::empty() as a present value; only a thrown error ends with
// none, after printing it instead of rethrowing it.
QCoro::Task<std::optional<UserModel>> FirebaseStorageRepository::readUser(std::string uid) {
  auto self = shared_from_this();
  try {
    const backend::DocumentReference document = usersCollection().document(uid);
    const backend::DocumentSnapshot snapshot = co_await document.get();
    // Only the document's key names are printed.
    printLine("getUser data: " + (snapshot.exists() ? backend::keyNames(snapshot.data()) : std::string("null")));
    if (!snapshot.exists()) co_return UserModel::empty();
    co_return UserModel::fromDocument(snapshot.id(), snapshot.data());
  } catch (...) {
    printLine("getUser error: " + async::errorText(std::current_exception()));
  }
  co_return std::nullopt;
}

// The caller's changes are merged with a server updatedAt. Nothing requires the document to exist,
// so the merge can create it.
QCoro::Task<void> FirebaseStorageRepository::updateUser(std::string uid, ValueMap changes) {
  auto self = shared_from_this();
  changes["updatedAt"] = backend::serverTimestamp();
  const backend::DocumentReference document = usersCollection().document(uid);
  co_await document.set(std::move(changes), SetOptions::merged());
}

QCoro::Task<Patient> FirebaseStorageRepository::getPatientData(std::string id) {
  auto self = shared_from_this();
  // Adopting the user first empties a cache left by another user, so a hit here always belongs to
  // whoever is signed in now.
  adoptSignedInUser();
  if (auto cached = _patientCache.find(id)) {
    printLine("Using cached data for patient ID: " + id);
    co_return *cached;
  }
  co_return co_await readPatientData(std::move(id));
}

// Always reads the database. A missing document returns Patient::empty() without touching the
// cache; a found one replaces its cached copy if the owner is still signed in.
QCoro::Task<Patient> FirebaseStorageRepository::readPatientData(std::string id) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const backend::DocumentReference document = patientsCollection().document(id);
  const backend::DocumentSnapshot snapshot = co_await document.get();
  if (!snapshot.exists()) co_return Patient::empty();
  Patient patient = Patient::fromDocument(snapshot.id(), snapshot.data());
  remember(owner, snapshot.id(), patient);
  co_return patient;
}

// The owner is captured when the stream is created, not when it is listened to. A missing document
// emits an empty patient. An unreadable one emits an error while the listener stays active. The
// subscription is held in a shared_ptr so that the returned copyable cancel function can share it.
async::Stream<Patient> FirebaseStorageRepository::getPatientDataStream(const std::string& id) {
  const Uid owner = signedInUid();
  const backend::DocumentReference document = patientsCollection().document(id);
  const std::weak_ptr<FirebaseStorageRepository> weak = weak_from_this();
  return async::Stream<Patient>([weak, owner, document](const async::StreamSink<Patient>& sink) {
    auto subscription = std::make_shared<async::Subscription>(document.snapshots().subscribe(
        [weak, owner, sink](const backend::DocumentSnapshot& snapshot) {
          if (!snapshot.exists()) {
            sink.add(Patient::empty());
            return;
          }
          printLine("document stream updated for patient ID: " + snapshot.id());
          try {
            Patient patient = Patient::fromDocument(snapshot.id(), snapshot.data());
            if (auto self = weak.lock()) self->remember(owner, snapshot.id(), patient);
            sink.add(std::move(patient));
          } catch (...) {
            sink.addError(std::current_exception());
          }
        },
        [sink](std::exception_ptr error) { sink.addError(error); }));
    return std::function<void()>([subscription] { subscription->cancel(); });
  });
}

// Not signed in: the stream emits one empty list and needs no cancel. Otherwise every snapshot
// emits the whole list of patients whose attachedProviders holds the owner, most recently updated
// first, and caches each readable one.
async::Stream<std::vector<Patient>> FirebaseStorageRepository::allPatients() {
  const Uid owner = signedInUid();
  if (!owner) {
    return async::Stream<std::vector<Patient>>([](const async::StreamSink<std::vector<Patient>>& sink) {
      sink.add({});
      return std::function<void()>();
    });
  }
  const backend::Query query = patientsCollection()
                                   .whereArrayContains("attachedProviders", *owner)
                                   .orderBy("updatedAt", backend::Direction::Descending);
  const std::weak_ptr<FirebaseStorageRepository> weak = weak_from_this();
  return async::Stream<std::vector<Patient>>([weak, owner, query](const async::StreamSink<std::vector<Patient>>& sink) {
    auto subscription = std::make_shared<async::Subscription>(query.snapshots().subscribe(
        [weak, owner, sink](const backend::QuerySnapshot& snapshot) {
          try {
            sink.add(readPatients(snapshot, [&](const Patient& patient) {
              if (auto self = weak.lock()) self->remember(owner, patient.id(), patient);
            }));
          } catch (...) {
            sink.addError(std::current_exception());
          }
        },
        [sink](std::exception_ptr error) { sink.addError(error); }));
    return std::function<void()>([subscription] { subscription->cancel(); });
  });
}

// The caller's fields override the defaults, even attachedProviders or createdAt. A provisional
// copy is cached before the write, so the patient shows at once; any failure that stands removes
// it and rethrows.
QCoro::Task<backend::DocumentReference> FirebaseStorageRepository::addNewPatient(ValueMap fields) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const std::string uid = signedIn(owner, "add a patient");
  ValueMap data{
      {"createdAt", backend::serverTimestamp()},
      {"updatedAt", backend::serverTimestamp()},
      {"deleted", false},
      {"attachedProviders", ValueList{uid}},
      {"ros", textList({"Otherwise negative"})},
      {"physicalExam", textList(kPhysicalExamTemplate)},
  };
  for (auto& [key, value] : fields) data[key] = std::move(value);
  printLine("Adding new patient with data: " + backend::keyNames(data));

  const backend::DocumentReference document = patientsCollection().document();
  // Until the database's times come back with the list, the cached patient carries local ones.
  ValueMap local = data;
  const backend::Timestamp now = localNowTimestamp();
  local["createdAt"] = now;
  local["updatedAt"] = now;
  // The map carries no id, so the id of the reference made before the write is set on the cached
  // patient.
  Patient patient = Patient::fromJson(local).copyWith([&](PatientFields& f) { f.id = document.id(); });
  remember(owner, document.id(), std::move(patient));

  std::exception_ptr failure;
  try {
    co_await document.set(std::move(data));
  } catch (...) {
    failure = std::current_exception();
  }
  // Only an OutcomeUnknown prompts the check. If existsNow cannot tell, the failure stands.
  if (failure && outcomeUnknown(failure)) {
    // The new document's id is its own: if it exists, this write made it.
    const std::optional<bool> stored = co_await existsNow(document);
    if (stored.value_or(false)) failure = nullptr;
  }
  if (failure) {
    forget(owner, document.id());
    std::rethrow_exception(failure);
  }
  co_return document;
}

// No retry. Writing and then reading back puts the database's fields, including its server times,
// into the cache. A patient that is gone throws NotFound with kPatientGone and is dropped from the
// cache.
QCoro::Task<backend::DocumentReference> FirebaseStorageRepository::updatePatient(std::string id, ValueMap changes) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const backend::DocumentReference document = patientsCollection().document(id);
  QCoro::Task<void> writing = writeChanges(owner, document, std::move(changes));
  co_await std::move(writing);
  QCoro::Task<ValueMap> reading = readBack(owner, document);
  co_await std::move(reading);
  co_return document;
}

// Retries until it succeeds, fails for a reason that notReached rejects, or wanted() returns false
// after a wait. waiting(true) is called once, when waiting starts, and waiting(false) once on any
// later end. Returns none only when abandoned.
QCoro::Task<std::optional<backend::DocumentReference>> FirebaseStorageRepository::updatePatientWhenReachable(
    std::string id, ValueMap changes, std::function<bool()> wanted, std::function<void(bool)> waiting) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const backend::DocumentReference document = patientsCollection().document(id);
  // Whether the database holds the changes: after a lost answer it may.
  enum class Stored { no, maybe, yes };
  Stored stored = Stored::no;
  bool waited = false;
  // Trace: a write refused as Unavailable leaves stored at no and is sent again. One ending in
  // DeadlineExceeded sets maybe, so the next pass reads back first and rewrites only if holdsAll
  // fails. A write that succeeded sets yes, so a later pass only reads back.
  for (;;) {
    std::exception_ptr failure;
    bool sending = false;
    // Each step bound to a name: g++ 12 can destroy an argument temporary of a co_await twice.
    try {
      if (stored == Stored::maybe) {
        QCoro::Task<ValueMap> reading = readBack(owner, document);
        const ValueMap found = co_await std::move(reading);
        // changes still holds the caller's values because writeChanges received a copy. That
        // copy's added "updated" field is therefore not part of this comparison.
        if (holdsAll(found, changes)) {
          printLine("Patient " + id + ": the changes whose answer was lost are stored");
          break;
        }
        stored = Stored::no;
      }
      if (stored == Stored::no) {
        sending = true;
        // The first attempt is printed; the wait's own lines tell of the others.
        QCoro::Task<void> writing = writeChanges(owner, document, changes, !waited);
        co_await std::move(writing);
        sending = false;
        stored = Stored::yes;
      }
      QCoro::Task<ValueMap> reading = readBack(owner, document);
      co_await std::move(reading);
      break;
    } catch (...) {
      failure = std::current_exception();
    }
    // A write refused as unavailable was never sent; one that failed otherwise may have been applied.
    if (sending && !unreachable(failure)) stored = Stored::maybe;
    if (!notReached(failure)) {
      if (waited) waiting(false);
      std::rethrow_exception(failure);
    }
    if (!waited) {
      waited = true;
      waiting(true);
    }
    // The wait is the same on every pass. wanted is asked only after it, so even an unwanted
    // update waits once.
    co_await async::scheduler().delay(kUnreachableRetryWait);
    if (!wanted()) {
      waiting(false);
      co_return std::nullopt;
    }
  }
  if (waited) waiting(false);
  co_return document;
}

// The caller's keys are copied over the server-stamped "updated" field. printed lets
// updatePatientWhenReachable print only its first attempt.
QCoro::Task<void> FirebaseStorageRepository::writeChanges(Uid owner, backend::DocumentReference document,
                                                          ValueMap changes, bool printed) {
  auto self = shared_from_this();
  ValueMap data{{"updated", backend::serverTimestamp()}};
  for (auto& [key, value] : changes) data[key] = std::move(value);
  if (printed) printLine("Updating patient " + document.id() + " with data: " + backend::keyNames(data));
  try {
    // A deleted patient stays deleted: a merge alone would bring back a stray document.
    co_await document.set(std::move(data), SetOptions::merged(Precondition::MustExist));
  } catch (const backend::FirestoreError& error) {
    // gone throws its own NotFound carrying kPatientGone, which replaces the caught error; the
    // rethrow runs only for other codes.
    if (isNotFound(error)) gone(owner, document.id());
    throw;
  }
}

// A missing document throws through gone. Otherwise the parsed patient is cached and the raw
// fields are returned for holdsAll. If parsing throws, nothing is cached and the error reaches the
// caller.
QCoro::Task<ValueMap> FirebaseStorageRepository::readBack(Uid owner, backend::DocumentReference document) {
  auto self = shared_from_this();
  const backend::DocumentSnapshot snapshot = co_await document.get();
  if (!snapshot.exists()) gone(owner, document.id());
  remember(owner, document.id(), Patient::fromDocument(document.id(), snapshot.data()));
  co_return snapshot.data();
}

// Always throws, so callers use it as an exit after dropping the cache entry.
void FirebaseStorageRepository::gone(const Uid& owner, const std::string& id) {
  forget(owner, id);
  throw backend::FirestoreError(backend::ErrorCode::NotFound, kPatientGone);
}

QCoro::Task<void> FirebaseStorageRepository::completePatient(std::string id) { return setCompleted(std::move(id), true); }

QCoro::Task<void> FirebaseStorageRepository::uncompletePatient(std::string id) {
  return setCompleted(std::move(id), false);
}

QCoro::Task<void> FirebaseStorageRepository::setCompleted(std::string id, bool completed) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const backend::DocumentReference document = patientsCollection().document(id);
  const ValueMap data{{"completed", completed}, {"updatedAt", backend::serverTimestamp()}};
  // Only an existing patient is marked: a merge alone would make a nameless document of one
  // deleted meanwhile.
  const SetOptions existing = SetOptions::merged(Precondition::MustExist);
  std::exception_ptr failure;
  try {
    co_await document.set(data, existing);
  } catch (...) {
    failure = std::current_exception();
  }
  // The second attempt's result decides. If it finds the patient deleted meanwhile, that counts as
  // NotFound below.
  if (failure && outcomeUnknown(failure)) {
    // Sending the same flag again changes nothing if the lost write was applied.
    failure = nullptr;
    try {
      co_await document.set(data, existing);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    // Only NotFound is absorbed: the patient is dropped from the cache, the user is told, and the
    // call returns normally.
    if (!failedWith(failure, backend::ErrorCode::NotFound)) std::rethrow_exception(failure);
    forget(owner, id);
    printLine("Patient " + id + " no longer exists; it was not marked " + (completed ? "complete" : "incomplete"));
    showMessage(kPatientGone);
    co_return;
  }
  // The cached copy is patched only if the same user is still signed in and the patient is already
  // cached; its updatedAt keeps the old value.
  if (adoptSignedInUser() != owner) co_return;
  if (auto cached = _patientCache.find(id)) {
    _patientCache.put(id, cached->copyWith([&](PatientFields& f) { f.completed = completed; }));
  }
}

// Only a patient in the current cache is deleted; any other id returns at once. Failures are
// printed and shown as a message, never thrown.
QCoro::Task<void> FirebaseStorageRepository::deletePatient(std::string id) {
  auto self = shared_from_this();
  const Uid owner = adoptSignedInUser();
  const auto cached = _patientCache.find(id);
  if (!cached) co_return;

  std::optional<std::string> failure;
  std::optional<backend::DocumentReference> patient;
  bool unknown = false;
  try {
    // If nobody is signed in, this throws inside the try and is reported as a failure; patient is
    // still unset, so no existence check follows.
    const std::string uid = signedIn(owner, "delete a patient");
    const std::string day = dayOf(*cached);
    // The same map is written to the day's counter and to the total counter, so each gains one on
    // "number".
    const ValueMap counted{{"number", backend::increment()}, {"updatedAt", backend::serverTimestamp()}};
    const backend::Firestore db = firestore();
    const backend::DocumentReference user = db.collection("users").document(uid);
    backend::WriteBatch batch = db.batch();
    patient = db.collection("patients").document(id);
    // One commit removes the patient and increments the user's patientsSeen, the day's dailyStats
    // counter and the total in logs.
    batch.remove(*patient)
        .set(user, {{"patientsSeen", backend::increment()}, {"updatedAt", backend::serverTimestamp()}},
             SetOptions::merged())
        .set(user.collection("dailyStats").document(day), counted, SetOptions::merged())
        .set(db.collection("logs").document("totalPatientNumber"), counted, SetOptions::merged());
    co_await batch.commit();
  } catch (...) {
    failure = async::errorText(std::current_exception());
    unknown = outcomeUnknown(std::current_exception());
  }
  if (failure && unknown && patient) {
    // The batch is all or nothing: a patient gone after an answer that was lost was deleted
    // by it, counters included; reporting a failure would invite a deletion that counts twice.
    const std::optional<bool> stillThere = co_await existsNow(*patient);
    // When existence cannot be read, the patient counts as still there and the failure is
    // reported.
    if (!stillThere.value_or(true)) {
      printLine("Patient " + id + " was deleted; the database's answer was lost");
      failure.reset();
    }
  }
  if (failure) {
    printLine("error in delete patient: " + *failure);
    showMessage("Failed to delete patient");
    co_return;
  }
  // The cache entry is dropped only after success, so a failed deletion leaves the patient listed.
  forget(owner, id);
}

// Never throws: every error is printed. A missing patient still yields a record, built from the
// empty patient that getPatientData returns.
QCoro::Task<void> FirebaseStorageRepository::logDebugInfo(std::string patientId, std::vector<QByteArray> screenshots,
                                                          std::string taskId, std::string answer) {
  auto self = shared_from_this();
  try {
    const Patient patient = co_await getPatientData(patientId);
    ValueList imageUrls;
    // Each screenshot goes to debug_logs/taskId/index.jpg. A failed upload is skipped, so
    // imageUrls may be shorter and its positions no longer match the indexes.
    for (std::size_t index = 0; index < screenshots.size(); ++index) {
      try {
        const backend::StorageReference picture =
            storage().ref("debug_logs/" + taskId + "/" + std::to_string(index) + ".jpg");
        co_await picture.putData(screenshots[index], "image/jpeg");
        std::string address = co_await picture.downloadUrl();
        imageUrls.emplace_back(std::move(address));
      } catch (...) {
        printLine("Failed to upload image: " + async::errorText(std::current_exception()));
      }
    }
    const auto user = currentUser();
    ValueMap record{
        {"patientId", patientId},
        {"patientName", patient.name()},
        {"patientDemographics", patient.demographics()},
        {"patientHistory", patient.toString()},
        {"transcript", answer},
        {"imageUrls", std::move(imageUrls)},
        {"timestamp", backend::serverTimestamp()},
        {"userId", user ? Value(user->uid) : Value(nullptr)},
        {"userEmail", user ? optionalTextValue(user->email) : Value(nullptr)},
    };
    // The record's id is taskId, so the same task always writes to the same document.
    const backend::DocumentReference document = firestore().collection("debug_logs").document(taskId);
    co_await document.set(std::move(record));
    printLine("Debug info logged for task: " + taskId);
  } catch (...) {
    printLine("Failed to log debug info: " + async::errorText(std::current_exception()));
  }
}

// Built from the cache alone, so only patients read or listed since the current user was adopted
// appear, in the order the cache yields its entries.
PatientDemographics FirebaseStorageRepository::patientDemographicsMap() {
  adoptSignedInUser();
  PatientDemographics demographics;
  for (const auto& [id, patient] : _patientCache.entries()) demographics.emplace_back(id, patient.demographics());
  return demographics;
}

// firestore() and storage() read these two providers on every call, so each value comes from the
// UI engine's backend plugin.
const state::Provider<backend::Firestore> firestoreProvider(
    "firestoreProvider", state::Lifetime::autoDispose,
    [](state::Ref ref) { return ref.read(uiEngineProvider)->plugin<backend::BackendFirestore>()->firestore(); });

const state::Provider<backend::Storage> storageProvider(
    "storageProvider", state::Lifetime::autoDispose,
    [](state::Ref ref) { return ref.read(uiEngineProvider)->plugin<backend::BackendStorage>()->storage(); });

const state::Provider<std::shared_ptr<FirebaseStorageRepository>> storageRepositoryProvider(
    "storageRepositoryProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return FirebaseStorageRepository::create(std::move(ref)); });

}  // namespace zovra::app
