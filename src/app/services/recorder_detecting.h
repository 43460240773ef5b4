#pragma once

#include "state/notifier.h"

namespace zovra::app {

// Whether the running recording currently hears sound (or is within the hang-over after it).
// Only the recorder service sets it; views watch it.
class RecorderDetecting final : public state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void set(bool detecting) { setState(detecting); }
};

extern const state::NotifierProvider<RecorderDetecting> recorderDetectingProvider;

}  // namespace zovra::app
