#pragma once

#include "plugins/network_status/network_status_plugin.h"
#include "state/provider.h"
#include "state/stream_provider.h"

namespace zovra::app {

// The reports of the process-wide connectivity monitor; loading until the first one.
extern const state::StreamProvider<plugins::ConnectivityReport> connectivityProvider;

// Whether the computer is offline; online until the first report and on a monitor error.
extern const state::Provider<bool> isOfflineProvider;

// A report counts as offline when it lists nothing or nothing but `none`.
bool isOfflineReport(const plugins::ConnectivityReport& report);

}  // namespace zovra::app
