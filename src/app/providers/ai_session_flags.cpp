#include "app/providers/ai_session_flags.h"

#include <memory>

#include "app/repositories/firebase_storage_repository.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// The stamp is a side effect of selecting: its failure must not end the session, nor reach
// the last-resort handler, which could restart the application and lose the queued tasks.
QCoro::Task<void> stampPatient(std::shared_ptr<FirebaseStorageRepository> repository, std::string id) {
  try {
    co_await repository->updatePatient(id, {});
  } catch (...) {
    console::printLine("Could not mark patient " + id + " as updated: " + async::errorText(std::current_exception()));
  }
}

}  // namespace

void AISelectedPatientId::setPatientId(const std::string& id) {
  setState(id);
  console::printLine(id);
  std::shared_ptr<FirebaseStorageRepository> repository;
  try {
    repository = ref().read(storageRepositoryProvider);
  } catch (...) {
    console::printLine("Could not mark patient " + id + " as updated: " + async::errorText(std::current_exception()));
    return;
  }
  async::startDetached(stampPatient(std::move(repository), id));
}

void AISelectedPatientId::clearPatientId() {
  setState(std::nullopt);
  console::printLine("null");
}

const state::NotifierProvider<AiIsPending> aiIsPendingProvider("aiIsPendingProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<AiIsRecording> aiIsRecordingProvider("aiIsRecordingProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<AISelectedPatientId> aISelectedPatientIdProvider("aISelectedPatientIdProvider",
                                                                               state::Lifetime::keepAlive);

}  // namespace zovra::app
