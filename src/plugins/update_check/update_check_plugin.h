#pragma once

#include <chrono>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::plugins {

enum class UpdateCheckMode {
  foreground,  // the checker shows what it finds and offers the update
  background,  // the checker stays silent unless it finds an update
};

// The update checker of installed copies: it reads the update feed, verifies downloads with
// the publisher's public key and installs them.
class UpdateCheckPlugin {
 public:
  static constexpr const char* kPluginName = "UpdateCheckPlugin";

  virtual ~UpdateCheckPlugin() = default;

  virtual QCoro::Task<void> setFeedUrl(std::string feedUrl) = 0;
  virtual QCoro::Task<void> checkForUpdates(UpdateCheckMode mode) = 0;
  // How often the checker looks on its own; zero turns its own checks off.
  virtual QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) = 0;
};

}  // namespace zovra::plugins
