/*
 * Runs each credential operation as a keychain job that a coroutine starts and awaits. Write, read
 * and remove each build a job for the service and the entry, hand it to run, and map the job's
 * error code to a result or a CredentialStoreError. Jobs are made without auto-delete and owned by
 * a handle that only schedules their deletion, so a finished job can still be read.
 */
#include "credential_store/credential_store.h"

#include <memory>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include "async/loop.h"
#include "credential_store/credential_store_error.h"

namespace zovra::credential_store {

namespace {

struct JobResult {
  QKeychain::Error error = QKeychain::NoError;
  std::string reason;
  std::string text;
};

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};
using JobHandle = std::unique_ptr<QKeychain::Job, DeleteLater>;

// Runs a keychain job to its end. The job stays alive until the result has been taken.
QCoro::Task<JobResult> run(JobHandle owned) {
  QKeychain::Job* job = owned.get();
  // The slot stores into this shared slot, and the coroutine reads it after either way of waiting,
  // so the result does not depend on which of them runs first.
  auto result = std::make_shared<std::optional<JobResult>>();
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job* finished) {
    JobResult outcome{finished->error(), finished->errorString().toStdString(), {}};
    if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
      outcome.text = reading->textData().toStdString();
    *result = std::move(outcome);
  });
  job->start();
  // When the job finished inside start(), its finished signal has already been emitted and waiting
  // for it would never resume, so the coroutine only waits for the loop's next turn.
  if (*result) {
    co_await async::nextTurn();
  } else {
    co_await qCoro(job, &QKeychain::Job::finished);
  }
  co_return **result;
}

template <typename JobType>
std::unique_ptr<JobType, DeleteLater> newJob(const std::string& service, const std::string& entry) {
  std::unique_ptr<JobType, DeleteLater> job(new JobType(QString::fromStdString(service)));
  job->setAutoDelete(false);
  job->setKey(QString::fromStdString(entry));
  return job;
}

}  // namespace

CredentialStore::CredentialStore(std::string service) : _service(std::move(service)) {}

QCoro::Task<void> CredentialStore::write(std::string entry, std::string secret) const {
  auto job = newJob<QKeychain::WritePasswordJob>(_service, entry);
  job->setTextData(QString::fromStdString(secret));
  const JobResult result = co_await run(std::move(job));
  if (result.error != QKeychain::NoError) throw CredentialStoreError("save", entry, result.reason);
}

QCoro::Task<std::optional<std::string>> CredentialStore::read(std::string entry) const {
  const JobResult result = co_await run(newJob<QKeychain::ReadPasswordJob>(_service, entry));
  // A missing entry is an answer, not a failure.
  if (result.error == QKeychain::EntryNotFound) co_return std::nullopt;
  if (result.error != QKeychain::NoError) throw CredentialStoreError("read", entry, result.reason);
  co_return result.text;
}

QCoro::Task<void> CredentialStore::remove(std::string entry) const {
  const JobResult result = co_await run(newJob<QKeychain::DeletePasswordJob>(_service, entry));
  if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
    throw CredentialStoreError("delete", entry, result.reason);
}

}  // namespace zovra::credential_store
