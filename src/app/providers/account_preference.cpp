#include "app/providers/account_preference.h"

#include <stdexcept>
#include <utility>

#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app {

const std::string& accountUid(const UserModel& record) {
  if (record.uid().empty() || record.uid() == UserModel::empty().uid()) {
    throw std::runtime_error("The preference was not saved: nobody is signed in. Sign in and try again.");
  }
  return record.uid();
}

QCoro::Task<void> writeToAccount(state::Ref ref, UserModel record, backend::ValueMap fields) {
  const std::string uid = accountUid(record);
  auto repository = ref.read(storageRepositoryProvider);
  co_await repository->updateUser(uid, std::move(fields));
}

}  // namespace zovra::app
