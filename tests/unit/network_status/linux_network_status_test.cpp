/*
 * Tests the Linux network-status plugin in two ways. First, the static mapping from Qt's
 * reachability and transport medium to a connectivity report, checked row by row together with
 * whether app::isOfflineReport counts that report as offline. Second, a live instance whose first
 * report arrives only once pending async work runs after subscribing. A direct connectivity check
 * on that instance is then awaited synchronously and must also give a non-empty report.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/connectivity_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "plugins/network_status/linux/linux_network_status.h"

namespace zovra::plugins {
namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

TEST(LinuxNetworkStatus, MapsTheBackendStateAndCountsAnUnknownStateAsOnline) {
  struct Row {
    std::optional<Reachability> reachability;
    Medium medium;
    ConnectivityReport report;
  };
  // Only Disconnected gives none. A missing reachability and Unknown reachability both give other,
  // so they count as online. For a reachable state the medium picks the kind, and an unknown
  // medium gives other.
  const std::vector<Row> rows{
      {std::nullopt, Medium::Unknown, {ConnectionKind::other}},
      {Reachability::Unknown, Medium::Unknown, {ConnectionKind::other}},
      {Reachability::Disconnected, Medium::WiFi, {ConnectionKind::none}},
      {Reachability::Online, Medium::WiFi, {ConnectionKind::wifi}},
      {Reachability::Local, Medium::Ethernet, {ConnectionKind::ethernet}},
      {Reachability::Site, Medium::Cellular, {ConnectionKind::mobile}},
      {Reachability::Online, Medium::Bluetooth, {ConnectionKind::bluetooth}},
      {Reachability::Online, Medium::Unknown, {ConnectionKind::other}},
  };
  for (const auto& row : rows) {
    const auto report = LinuxNetworkStatus::reportFor(row.reachability, row.medium);
    EXPECT_EQ(report, row.report);
    // Offline is expected exactly when the first kind is none, so every row except the
    // Disconnected one must read as online.
    EXPECT_EQ(app::isOfflineReport(report), row.report.front() == ConnectionKind::none);
  }
}

TEST(LinuxNetworkStatus, ReportsThisMachineOnALaterTurn) {
  auto status = std::make_shared<LinuxNetworkStatus>();
  std::vector<ConnectivityReport> reports;
  auto subscription = status->connectivityChanges().subscribe([&](const ConnectivityReport& report) {
    reports.push_back(report);
  });
  EXPECT_TRUE(reports.empty()) << "a report never arrives inside the subscribing call";
  // Runs the queued work on the async loop, which is where the first report is delivered.
  async::runPendingWork();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports.front().empty());
  EXPECT_FALSE(async::blockingWait(status->checkConnectivity()).empty());
}

}  // namespace
}  // namespace zovra::plugins
