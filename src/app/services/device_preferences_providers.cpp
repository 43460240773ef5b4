#include "app/services/device_preferences_providers.h"

#include <memory>
#include <utility>

#include "app/services/preferences_store_provider.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

std::shared_ptr<PreferencesStore> storeOf(const state::Ref& ref) { return ref.read(preferencesStoreProvider); }

}  // namespace

bool NumpadEnabled::build() { return ref().watch(preferencesStoreProvider)->readBool(kKey).value_or(false); }

void NumpadEnabled::set(bool enabled) { async::startDetached(write(enabled)); }

QCoro::Task<void> NumpadEnabled::write(bool enabled) {
  QCoro::Task<void> writing = storeOf(ref())->writeBool(kKey, enabled);
  setState(enabled);
  return writing;
}

double SilenceThreshold::build() {
  return ref().watch(preferencesStoreProvider)->readDouble(kKey).value_or(kDefaultDecibels);
}

void SilenceThreshold::set(double decibels) { async::startDetached(write(decibels)); }

QCoro::Task<void> SilenceThreshold::write(double decibels) {
  QCoro::Task<void> writing = storeOf(ref())->writeDouble(kKey, decibels);
  setState(decibels);
  return writing;
}

std::optional<std::string> SelectedMicrophoneId::build() {
  return ref().watch(preferencesStoreProvider)->readString(kKey);
}

void SelectedMicrophoneId::set(std::optional<std::string> id) { async::startDetached(write(std::move(id))); }

QCoro::Task<void> SelectedMicrophoneId::write(std::optional<std::string> id) {
  auto store = storeOf(ref());
  QCoro::Task<void> writing = id ? store->writeString(kKey, *id) : store->remove(kKey);
  setState(std::move(id));
  return writing;
}

const state::NotifierProvider<NumpadEnabled> numpadEnabledProvider("numpadEnabledProvider",
                                                                   state::Lifetime::keepAlive);
const state::NotifierProvider<SilenceThreshold> silenceThresholdProvider("silenceThresholdProvider",
                                                                         state::Lifetime::keepAlive);
const state::NotifierProvider<SelectedMicrophoneId> selectedMicrophoneIdProvider("selectedMicrophoneIdProvider",
                                                                                 state::Lifetime::keepAlive);

}  // namespace zovra::app
