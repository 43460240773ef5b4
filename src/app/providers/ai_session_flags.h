#pragma once

#include <optional>
#include <string>

#include "state/notifier.h"

namespace zovra::app {

// The flags of the AI session that the screens and the router watch; each is kept for the run.

// A session start is under way until its chat session is open, or a picture is being taken.
class AiIsPending final : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool pending) { setState(pending); }
};

// The recorder was started for a session and not yet stopped.
class AiIsRecording final : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool recording) { setState(recording); }
};

// The patient of the current session; none between sessions and while identifying.
class AISelectedPatientId final : public state::Notifier<std::optional<std::string>> {
 public:
  std::optional<std::string> build() override { return std::nullopt; }

  // Selects the patient and stamps its document's "updated" time without waiting for the
  // write; a failed stamp is only printed.
  void setPatientId(const std::string& id);
  void clearPatientId();
};

extern const state::NotifierProvider<AiIsPending> aiIsPendingProvider;
extern const state::NotifierProvider<AiIsRecording> aiIsRecordingProvider;
extern const state::NotifierProvider<AISelectedPatientId> aISelectedPatientIdProvider;

}  // namespace zovra::app
