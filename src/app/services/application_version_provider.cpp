/*
 * Provides the displayed version from a coroutine that yields one turn, then returns
 * productVersion() cut at its '+'.
 */
#include "app/services/application_version_provider.h"

#include "app/services/application_version.h"
#include "async/loop.h"

namespace zovra::app {

const state::FutureProvider<std::string> applicationVersionProvider(
    "applicationVersionProvider", state::Lifetime::autoDispose, [](state::Ref) -> QCoro::Task<std::string> {
      // Yields first, so the value only arrives on a later turn.
      co_await async::nextTurn();
      co_return versionOf(productVersion());
    });

}  // namespace zovra::app
