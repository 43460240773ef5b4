#pragma once

#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/stream.h"

namespace zovra::plugins {

// The kinds of connection a connectivity report lists; `none` stands for no connection.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

inline std::string toString(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::none: return "none";
    case ConnectionKind::wifi: return "wifi";
    case ConnectionKind::ethernet: return "ethernet";
    case ConnectionKind::mobile: return "mobile";
    case ConnectionKind::bluetooth: return "bluetooth";
    case ConnectionKind::vpn: return "vpn";
    case ConnectionKind::other: return "other";
  }
  return "other";
}

using ConnectivityReport = std::vector<ConnectionKind>;

// The computer's network connectivity. A report is never empty: a machine whose state
// cannot be known reports `other`, which counts as connected.
class NetworkStatusPlugin {
 public:
  static constexpr const char* kPluginName = "NetworkStatusPlugin";

  virtual ~NetworkStatusPlugin() = default;

  virtual QCoro::Task<ConnectivityReport> checkConnectivity() = 0;

  // The current report on subscription, then a report on every change.
  virtual async::Stream<ConnectivityReport> connectivityChanges() = 0;
};

}  // namespace zovra::plugins
