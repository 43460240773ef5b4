/*
 * Finds which cached patient the model's reading of the screen refers to. findMatchingPatient
 * normalises the MRN with comparableMrn, then scans the cache in its iteration order up to twice
 * through firstWhere. firstWhere hands each patient's MRN and name texts to a predicate and
 * returns the first id it accepts.
 */
#include "app/scribe/ai/patient_match.h"

namespace zovra::app::ai {
namespace {

// The text of a demographics entry; none when it is absent, null or not text.
std::optional<std::string> textOf(const backend::ValueMap& demographics, const std::string& key) {
  const auto found = demographics.find(key);
  if (found == demographics.end()) return std::nullopt;
  // A value that is present but not text, such as a number, counts as absent, so it never equals
  // the name text.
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

std::string comparableMrn(const std::string& mrn) {
  constexpr const char* kBlanks = " \t\r\n";
  const auto first = mrn.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  // Example: " 007 " trims to "007" and then drops its leading zeros to "7"; "000" gives "0".
  const std::string trimmed = mrn.substr(first, mrn.find_last_not_of(kBlanks) - first + 1);
  // An MRN of zeros only is still one: its last zero stays.
  const auto digits = trimmed.find_first_not_of('0');
  return digits == std::string::npos ? "0" : trimmed.substr(digits);
}

std::optional<std::string> findMatchingPatient(const PatientDemographics& patients, const std::optional<std::string>& mrn,
                                               const std::string& nameText) {
  using Text = std::optional<std::string>;
  const std::string wanted = mrn ? comparableMrn(*mrn) : std::string();
  if (wanted.empty()) {
    return firstWhere(patients, [&](const Text& patientMrn, const Text& name) {
      // Without a usable MRN, the name text is compared exactly, untrimmed, with both the stored
      // MRN and the stored name.
      return patientMrn == nameText || name == nameText;
    });
  }
  if (auto byMrn = firstWhere(patients, [&](const Text& patientMrn, const Text&) {
        return patientMrn && comparableMrn(*patientMrn) == wanted;
      })) {
    return byMrn;
  }
  return firstWhere(patients, [&](const Text& patientMrn, const Text& name) {
    const bool hasMrn = patientMrn && !comparableMrn(*patientMrn).empty();
    // Compares with the MRN as read, not its trimmed form, so " 1234" does not equal a stored name
    // "1234" here.
    return !hasMrn && (name == nameText || name == *mrn);
  });
}

}  // namespace zovra::app::ai
