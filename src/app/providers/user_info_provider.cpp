#include "app/providers/user_info_provider.h"

#include "app/providers/auth_state_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "console/console.h"

namespace zovra::app {

const state::FutureProvider<UserModel> userInfoProvider(
    "userInfoProvider", state::Lifetime::autoDispose, [](state::Ref ref) -> QCoro::Task<UserModel> {
      // The last user reported: none before the first report, after sign-out, and on an
      // error without an earlier user.
      const std::optional<backend::User> user = ref.watch(authStateProvider).value().value_or(std::nullopt);
      if (!user) co_return UserModel::empty();
      console::printLine("uid retrieving for userInfo: " + user->uid);
      auto repository = ref.watch(storageRepositoryProvider);
      UserModel record = co_await repository->getUser(user->uid);
      co_return record;
    });

}  // namespace zovra::app
