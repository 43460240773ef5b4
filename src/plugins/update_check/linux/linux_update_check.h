#pragma once

#include "plugins/update_check/update_check_plugin.h"

namespace zovra::plugins {

// An installed Linux copy is updated by the system's package manager, so the checker accepts
// every call and does nothing.
class LinuxUpdateCheck final : public UpdateCheckPlugin {
 public:
  QCoro::Task<void> setFeedUrl(std::string feedUrl) override;
  QCoro::Task<void> checkForUpdates(UpdateCheckMode mode) override;
  QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) override;
};

}  // namespace zovra::plugins
