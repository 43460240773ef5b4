/*
 * Picks a patient id from cached demographics by comparing them with the MRN and name text the
 * model read. Each pass goes through the patients in their stored order via firstWhere, which
 * hands its matcher the entry's mrn and name as optional text.
 */
#include "app/repositories/ai/patient_match.h"

namespace zovra::app::ai {
namespace {

// The text of a demographics entry; none when it is absent, null or not text.
std::optional<std::string> textOf(const backend::ValueMap& demographics, const std::string& key) {
  const auto found = demographics.find(key);
  if (found == demographics.end()) return std::nullopt;
  // A value that is not text, such as a number, gives none, so it never equals the name text.
  if (const auto* text = found->second.getIf<std::string>()) return *text;
  return std::nullopt;
}

template <typename Matches>
std::optional<std::string> firstWhere(const PatientDemographics& patients, Matches matches) {
  for (const auto& [id, demographics] : patients) {
    if (matches(textOf(demographics, "mrn"), textOf(demographics, "name"))) return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findMatchingPatient(const PatientDemographics& patients, const std::optional<std::string>& mrn,
                                               const std::string& nameText) {
  using Text = std::optional<std::string>;
  if (!mrn || mrn->empty()) {
    return firstWhere(patients, [&](const Text& patientMrn, const Text& name) {
      // Example: with no MRN and name text "12345", a patient whose mrn is "12345" matches.
      return patientMrn == nameText || name == nameText;
    });
  }
  if (auto byMrn = firstWhere(patients, [&](const Text& patientMrn, const Text&) { return patientMrn == *mrn; })) {
    return byMrn;
  }
  return firstWhere(patients, [&](const Text& patientMrn, const Text& name) {
    const bool hasMrn = patientMrn && !patientMrn->empty();
    return !hasMrn && (name == nameText || name == *mrn);
  });
}

}  // namespace zovra::app::ai
