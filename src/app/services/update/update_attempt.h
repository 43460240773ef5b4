#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::app {

class PreferencesStore;

// The version a portable copy last began to put in place, kept in the device preferences. An
// attempt that did not bring this copy to that version failed: the package was refused, the
// apply script gave up and started the old version again, or the process ended half-way. That
// version is then not tried again by itself, in this run or a later one, until the user asks.
class UpdateAttempt {
 public:
  static constexpr const char* kPreferenceKey = "portableUpdateVersion";

  UpdateAttempt(std::shared_ptr<PreferencesStore> store, std::string ownVersion);

  bool failedBefore(const std::string& version) const;

  // Awaited before the update is put in place, so that the next start finds it even when this
  // process ends at once. Throws PortableUpdateException when it cannot be stored: an update
  // that could not be remembered could start again at every start.
  QCoro::Task<void> begin(std::string version);

 private:
  std::shared_ptr<PreferencesStore> _store;
  std::string _ownVersion;
};

}  // namespace zovra::app
