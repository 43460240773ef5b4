/*
 * Keeps three device settings in the preferences store: each notifier's build reads its key,
 * falling back to a default when the key is absent. Its set changes the shown value at once and,
 * through tellIfNotSaved, reports a failed store write. Because build watches
 * preferencesStoreProvider, a new store rebuilds all three from their keys. The providers at the
 * end are keepAlive, so a value set during the run holds even while nothing reads it.
 */
#include "app/services/device_preferences_providers.h"

#include <memory>
#include <utility>

#include "app/services/preferences_store_provider.h"
#include "app/services/snackbar_message_provider.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// Reads rather than watches: a write should not make its notifier depend on the store.
std::shared_ptr<PreferencesStore> storeOf(const state::Ref& ref) { return ref.read(preferencesStoreProvider); }

// A device setting that cannot be stored holds for this run. Why is told on the console and in
// the snackbar; it is no reason to restart.
QCoro::Task<void> tellIfNotSaved(QCoro::Task<void> writing, state::Ref ref) {
  // Only PreferencesStoreError is caught here; any other failure of the write leaves through this
  // task unchanged.
  try {
    co_await std::move(writing);
  } catch (const PreferencesStoreError& error) {
    const std::string message = std::string("The device settings could not be saved: ") + error.what();
    console::printLine(message);
    try {
      // The snackbar provider may throw while no message area is bound, so this read is guarded
      // apart from the console line above.
      ref.read(snackbarMessageProvider)->setMessage(message);
    } catch (...) {
      // No message area bound (yet, or any more): the console has said it.
    }
  }
}

}  // namespace

// An absent key reads as false, so the function keys are the hot keys until the user chooses the
// keypad.
bool NumpadEnabled::build() { return ref().watch(preferencesStoreProvider)->readBool(kKey).value_or(false); }

void NumpadEnabled::set(bool enabled) { async::startDetached(tellIfNotSaved(write(enabled), ref())); }

// The store's write is requested before the state changes, and the task is returned unawaited, so
// the new value shows at once whether or not the write later succeeds.
QCoro::Task<void> NumpadEnabled::write(bool enabled) {
  QCoro::Task<void> writing = storeOf(ref())->writeBool(kKey, enabled);
  setState(enabled);
  return writing;
}

double SilenceThreshold::build() {
  // An absent key gives kDefaultDecibels, -30 dB below full scale.
  return ref().watch(preferencesStoreProvider)->readDouble(kKey).value_or(kDefaultDecibels);
}

void SilenceThreshold::set(double decibels) { async::startDetached(tellIfNotSaved(write(decibels), ref())); }

QCoro::Task<void> SilenceThreshold::write(double decibels) {
  QCoro::Task<void> writing = storeOf(ref())->writeDouble(kKey, decibels);
  setState(decibels);
  return writing;
}

std::optional<std::string> SelectedMicrophoneId::build() {
  return ref().watch(preferencesStoreProvider)->readString(kKey);
}

void SelectedMicrophoneId::set(std::optional<std::string> id) {
  async::startDetached(tellIfNotSaved(write(std::move(id)), ref()));
}

QCoro::Task<void> SelectedMicrophoneId::write(std::optional<std::string> id) {
  auto store = storeOf(ref());
  // None removes the key rather than storing an empty string, so the next build reads none again
  // and the choice stays with the recorder.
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
