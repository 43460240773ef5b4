/*
 * Remembers in the preferences store which version a portable update last began to install, and
 * tells whether that version has already failed. begin must be awaited before the update is put in
 * place. failedBefore later reads the same key and compares versions by semantic-version
 * precedence, falling back to exact text when either side cannot be parsed.
 */
#include "app/services/update/update_attempt.h"

#include <exception>

#include "app/services/preferences_store.h"
#include "app/services/update/portable_update_exception.h"
#include "app/services/update/semantic_version.h"

namespace zovra::app {
namespace {

// Equal by semantic-version precedence ("0.3.8+5" is "0.3.8"); texts that are not versions
// only equal themselves.
bool sameVersion(const std::string& left, const std::string& right) {
  const auto leftVersion = SemanticVersion::parse(left);
  const auto rightVersion = SemanticVersion::parse(right);
  if (leftVersion && rightVersion) return *leftVersion == *rightVersion;
  return left == right;
}

}  // namespace

UpdateAttempt::UpdateAttempt(std::shared_ptr<PreferencesStore> store, std::string ownVersion)
    : _store(std::move(store)), _ownVersion(std::move(ownVersion)) {}

bool UpdateAttempt::failedBefore(const std::string& version) const {
  const auto attempted = _store->readString(kPreferenceKey);
  // A failure only when the stored attempt names `version` and this copy does not run it. E.g.
  // stored "0.4.0" with own "0.3.8": failedBefore("0.4.0+2") is true.
  return attempted && sameVersion(*attempted, version) && !sameVersion(_ownVersion, version);
}

QCoro::Task<void> UpdateAttempt::begin(std::string version) {
  try {
    co_await _store->writeString(kPreferenceKey, std::move(version));
  } catch (const std::exception& error) {
    // Any storage error is rewrapped so that callers handle one exception type.
    throw PortableUpdateException(std::string("The update could not be applied: ") + error.what());
  }
}

}  // namespace zovra::app
