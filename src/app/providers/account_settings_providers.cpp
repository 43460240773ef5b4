#include "app/providers/account_settings_providers.h"

#include <optional>
#include <utility>

#include "app/providers/account_preference.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app {

std::string ModelName::build() {
  return ref().watch(userInfoProvider).when(
      [](const UserModel& record) { return record.modelName().value_or(kDefault); },
      [](std::exception_ptr) { return std::string(kDefault); }, [] { return std::string(kDefault); });
}

QCoro::Task<void> ModelName::setString(std::string name) {
  auto self = keepAlive();
  const state::Ref ref = this->ref();
  const UserModel record = co_await ref.readFuture(userInfoProvider);
  backend::ValueMap fields{{kField, name}};
  co_await writeToAccount(ref, record, std::move(fields));
  ref.invalidate(userInfoProvider);
  setState(std::move(name));
}

Locations Location::build() {
  const auto record = ref().watch(userInfoProvider);
  const auto held = [&record] { return record.value() ? record.value()->location() : Locations::us; };
  return record.when([](const UserModel& user) { return user.location(); },
                     [](std::exception_ptr) { return Locations::us; }, held);
}

QCoro::Task<void> Location::setLocation(Locations location) {
  auto self = keepAlive();
  const state::Ref ref = this->ref();
  const UserModel record = co_await ref.readFuture(userInfoProvider);
  if (location == record.location()) co_return;
  const char* model = location == Locations::canada ? ModelName::kCanadaModel : ModelName::kDefault;
  backend::ValueMap fields{{kField, std::string(locationString(location))}, {ModelName::kField, model}};
  co_await writeToAccount(ref, record, std::move(fields));
  ref.invalidate(userInfoProvider);
  setState(location);
}

bool OnBoardingCompleted::build() {
  const auto record = ref().watch(userInfoProvider);
  // While the record is read again the one it replaces may predate a value set here (the
  // re-read that follows "Get Started"): the flag keeps what it holds until the new record is
  // in, or the router would send an onboarded user back through onboarding for a moment.
  if (record.isRefreshing() && _built) return state();
  _built = true;
  const auto held = [&record] { return record.value() && record.value()->onBoardingCompleted(); };
  return record.when([](const UserModel& user) { return user.onBoardingCompleted(); },
                     [&held](std::exception_ptr) { return held(); }, held);
}

QCoro::Task<void> OnBoardingCompleted::set(bool value) {
  auto self = keepAlive();
  const bool previous = state();
  setState(value);
  const auto container = ref().container();
  const std::optional<UserModel> held = container->read(userInfoProvider).value();
  std::optional<std::string> uid;
  if (held) {
    uid = held->uid();
  } else if (auto user = container->read(authRepositoryProvider)->currentUser()) {
    uid = user->uid;
  }
  if (!uid || uid->empty() || *uid == UserModel::empty().uid()) co_return;
  backend::ValueMap fields{{kField, value}};
  try {
    co_await container->read(storageRepositoryProvider)->updateUser(*uid, std::move(fields));
  } catch (...) {
    // The account still holds the old value: so does the flag, or the screens would follow a
    // value that the next read of the record takes back.
    if (ref().mounted()) setState(previous);
    throw;
  }
  container->invalidate(userInfoProvider);
}

const state::NotifierProvider<ModelName> modelNameProvider("modelNameProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<Location> locationProvider("locationProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<OnBoardingCompleted> onBoardingCompletedProvider("onBoardingCompletedProvider",
                                                                               state::Lifetime::autoDispose);

}  // namespace zovra::app
