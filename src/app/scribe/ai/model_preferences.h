#pragma once

#include <string>
#include <vector>

namespace zovra::app::ai {

// The physician's account-stored preferences that shape the model's instruction: the six
// per-section instructions and up to three example notes, as the preferences hold them.
// Whoever fills this must wait until those preferences have been loaded from the user record:
// the preferences read as empty until then, and a model built from that would miss them.
struct ModelPreferences {
  std::string history{};
  std::string ros{};
  std::string physicalExam{};
  std::string procedures{};
  std::string reassessments{};
  std::string assessmentAndPlan{};
  std::vector<std::string> exampleNotes{};

  bool operator==(const ModelPreferences&) const = default;
};

}  // namespace zovra::app::ai
