#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "state/notifier.h"

namespace zovra::app {

// Preferences of this computer, kept in the preferences store. Each reads its key when built
// and, when set, holds the new value at once while the store writes it on a later turn; a
// failed write of `set` is told on the console and in the snackbar (the value still holds for
// the run), while `write` hands the write to its caller (a screen that shows a failure itself).

// Whether the hot keys are the numeric keypad's (true) or the function keys (false).
class NumpadEnabled final : public state::Notifier<bool> {
 public:
  static constexpr const char* kKey = "numpadEnabled";
  bool build() override;
  void set(bool enabled);
  QCoro::Task<void> write(bool enabled);
};

// The input level, in decibels below full scale, under which the recorder hears silence.
class SilenceThreshold final : public state::Notifier<double> {
 public:
  static constexpr const char* kKey = "silenceThreshold";
  static constexpr double kDefaultDecibels = -30.0;
  double build() override;
  void set(double decibels);
  QCoro::Task<void> write(double decibels);
};

// The id of the microphone chosen for recording; none leaves the choice to the recorder.
class SelectedMicrophoneId final : public state::Notifier<std::optional<std::string>> {
 public:
  static constexpr const char* kKey = "selectedMicrophoneId";
  std::optional<std::string> build() override;
  void set(std::optional<std::string> id);
  QCoro::Task<void> write(std::optional<std::string> id);
};

extern const state::NotifierProvider<NumpadEnabled> numpadEnabledProvider;
extern const state::NotifierProvider<SilenceThreshold> silenceThresholdProvider;
extern const state::NotifierProvider<SelectedMicrophoneId> selectedMicrophoneIdProvider;

}  // namespace zovra::app
