#include "app/providers/account_preference.h"

#include <stdexcept>
#include <utility>

#include "app/repositories/auth_repository_provider.h"
#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app {

const std::string& accountUid(const state::Ref& ref, const UserModel& record) {
  if (!record.uid().empty() && record.uid() != UserModel::empty().uid()) return record.uid();
  // The empty record stands for nobody signed in and also for a record that could not be read.
  if (ref.read(authRepositoryProvider)->currentUser()) {
    throw std::runtime_error("The preference was not saved: your account record could not be read. Try again.");
  }
  throw std::runtime_error("The preference was not saved: nobody is signed in. Sign in and try again.");
}

QCoro::Task<void> writeToAccount(state::Ref ref, UserModel record, backend::ValueMap fields) {
  const std::string uid = accountUid(ref, record);
  auto repository = ref.read(storageRepositoryProvider);
  co_await repository->updateUser(uid, std::move(fields));
}

}  // namespace zovra::app
