#include "app/services/connectivity_provider.h"

#include <algorithm>

#include "app/services/ui_engine_provider.h"

namespace zovra::app {

using plugins::ConnectionKind;
using plugins::ConnectivityReport;

bool isOfflineReport(const ConnectivityReport& report) {
  return std::all_of(report.begin(), report.end(), [](ConnectionKind kind) { return kind == ConnectionKind::none; });
}

// The plugin is the process-wide connectivity object: it lives as long as the engine and
// starts monitoring on the first subscription.
const state::StreamProvider<ConnectivityReport> connectivityProvider(
    "connectivityProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      return ref.read(uiEngineProvider)->plugin<plugins::NetworkStatusPlugin>()->connectivityChanges();
    });

const state::Provider<bool> isOfflineProvider("isOfflineProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
  return ref.watch(connectivityProvider)
      .when([](const ConnectivityReport& report) { return isOfflineReport(report); },
            [](std::exception_ptr) { return false; }, [] { return false; });
});

}  // namespace zovra::app
