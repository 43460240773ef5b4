#pragma once

#include <memory>
#include <optional>

#include <QNetworkInformation>
#include <QObject>

#include "async/stream.h"
#include "plugins/network_status/network_status_plugin.h"

namespace zovra::plugins {

// Connectivity from Qt's network information backends (NetworkManager or GLib's monitor).
// The backend is loaded on first use; without one the state is unknown.
class LinuxNetworkStatus final : public NetworkStatusPlugin, public std::enable_shared_from_this<LinuxNetworkStatus> {
 public:
  LinuxNetworkStatus();
  ~LinuxNetworkStatus() override;

  QCoro::Task<ConnectivityReport> checkConnectivity() override;
  async::Stream<ConnectivityReport> connectivityChanges() override;

  // The report for a backend's state; no reachability means no backend.
  static ConnectivityReport reportFor(std::optional<QNetworkInformation::Reachability> reachability,
                                      QNetworkInformation::TransportMedium medium);

 private:
  QNetworkInformation* information();
  ConnectivityReport currentReport();

  bool _backendTried = false;
  QNetworkInformation* _information = nullptr;
  std::unique_ptr<QObject> _context;  // ends the signal connections with this object
  async::StreamController<ConnectivityReport> _changes;
};

}  // namespace zovra::plugins
