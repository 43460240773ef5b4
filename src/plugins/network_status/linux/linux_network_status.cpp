/*
 * Reports connectivity from Qt's QNetworkInformation. information() loads a backend on first need
 * and connects its reachability and medium signals so that each change adds a fresh report to
 * _changes. checkConnectivity answers once on the next turn. Each subscriber to
 * connectivityChanges gets the current report at once, then every report added later.
 */
#include "plugins/network_status/linux/linux_network_status.h"

#include "async/loop.h"
#include "engine/plugin_library.h"

namespace zovra::plugins {

using Reachability = QNetworkInformation::Reachability;
using TransportMedium = QNetworkInformation::TransportMedium;

LinuxNetworkStatus::LinuxNetworkStatus() : _context(std::make_unique<QObject>()) {}

LinuxNetworkStatus::~LinuxNetworkStatus() = default;

ConnectivityReport LinuxNetworkStatus::reportFor(std::optional<Reachability> reachability, TransportMedium medium) {
  // No backend or unknown reachability gives `other`, so a report always holds one kind.
  if (!reachability || *reachability == Reachability::Unknown) return {ConnectionKind::other};
  if (*reachability == Reachability::Disconnected) return {ConnectionKind::none};
  switch (medium) {
    case TransportMedium::Ethernet: return {ConnectionKind::ethernet};
    case TransportMedium::WiFi: return {ConnectionKind::wifi};
    case TransportMedium::Cellular: return {ConnectionKind::mobile};
    case TransportMedium::Bluetooth: return {ConnectionKind::bluetooth};
    case TransportMedium::Unknown: break;
  }
  return {ConnectionKind::other};
}

QNetworkInformation* LinuxNetworkStatus::information() {
  // A failed load is not retried: _information stays null, so every later call reports `other`.
  if (_backendTried) return _information;
  _backendTried = true;
  if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return nullptr;
  _information = QNetworkInformation::instance();
  if (!_information) return nullptr;
  auto announce = [this] { _changes.add(currentReport()); };
  // With _context as the receiver, the connections end when this object is destroyed, and the
  // lambda never runs after that.
  QObject::connect(_information, &QNetworkInformation::reachabilityChanged, _context.get(), announce);
  QObject::connect(_information, &QNetworkInformation::transportMediumChanged, _context.get(), announce);
  return _information;
}

ConnectivityReport LinuxNetworkStatus::currentReport() {
  QNetworkInformation* backend = information();
  if (!backend) return reportFor(std::nullopt, TransportMedium::Unknown);
  return reportFor(backend->reachability(), backend->transportMedium());
}

QCoro::Task<ConnectivityReport> LinuxNetworkStatus::checkConnectivity() {
  // The strong reference keeps the object alive across the suspension.
  auto self = shared_from_this();
  co_await async::nextTurn();
  co_return self->currentReport();
}

async::Stream<ConnectivityReport> LinuxNetworkStatus::connectivityChanges() {
  return async::Stream<ConnectivityReport>(
      [weak = weak_from_this()](const async::StreamSink<ConnectivityReport>& sink) -> std::function<void()> {
        auto self = weak.lock();
        // Once the object is gone, a subscriber gets no report and nothing to cancel.
        if (!self) return {};
        sink.add(self->currentReport());
        auto forwarding = std::make_shared<async::Subscription>(self->_changes.stream().subscribe(
            [sink](const ConnectivityReport& report) { sink.add(report); }));
        return [forwarding] { forwarding->cancel(); };
      });
}

ZOVRA_PLUGIN_IMPLEMENTATION(NetworkStatusPlugin, NetworkStatusPlugin) { return std::make_shared<LinuxNetworkStatus>(); }

}  // namespace zovra::plugins
