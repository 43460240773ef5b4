/*
 * Implements the Linux update checker, whose calls only await the loop's next turn, and registers
 * one shared instance under UpdateCheckPlugin.
 */
#include "plugins/update_check/linux/linux_update_check.h"

#include <memory>

#include "async/loop.h"
#include "engine/plugin_registrar.h"
#include "plugins/update_check/update_check_registration.h"

namespace zovra::plugins {

// The argument is ignored; the task finishes once async::nextTurn resumes it.
QCoro::Task<void> LinuxUpdateCheck::setFeedUrl(std::string) { co_await async::nextTurn(); }

QCoro::Task<void> LinuxUpdateCheck::checkForUpdates(UpdateCheckMode) { co_await async::nextTurn(); }

QCoro::Task<void> LinuxUpdateCheck::setScheduledCheckInterval(std::chrono::seconds) { co_await async::nextTurn(); }

void registerUpdateCheckPlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<UpdateCheckPlugin>(std::make_shared<LinuxUpdateCheck>());
}

}  // namespace zovra::plugins
