#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <QUrl>

#include "app/services/app_config.h"
#include "app/services/update/appcast.h"

namespace zovra::app {

class PortableDetector;

struct UpdateFeedSettings {
  // The appcast on the web portal's host ("/appcast.xml").
  std::string feedAddress;
  // Base of the fallback package address.
  std::string webPortalAddress;
};

// From the application's configuration: the appcast on the web portal ("/appcast.xml" below
// its address), and the portal's address for the fallback package address.
UpdateFeedSettings updateFeedSettings(const AppConfig& config);

// A feed that has not fully arrived by then counts as unreachable.
inline constexpr std::chrono::seconds kUpdateFeedTimeLimit{20};
// A real feed is a few kilobytes; a larger one is refused before it is read.
inline constexpr qint64 kLargestUpdateFeed = 1024 * 1024;

// The feed names the error reporter and the version that every copy must reach, so it is only
// read over HTTPS; plain HTTP is accepted on the loopback interface alone.
bool isSecureFeedAddress(const QUrl& address);

// Reads the update feed. Never fails: any status other than 200 gives the all-absent result
// silently; any other failure (an address that is not HTTPS, the time limit, a feed larger
// than kLargestUpdateFeed, the network, a feed that is not well-formed) prints "Failed to fetch appcast: " and the reason, and gives
// the all-absent result. `detector` tells parseAppcast which kind of copy reads the feed.
QCoro::Task<FeedResult> fetchDsnAndLatestVersion(UpdateFeedSettings settings,
                                                 std::shared_ptr<const PortableDetector> detector);

}  // namespace zovra::app
