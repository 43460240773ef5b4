/*
 * Table-driven check of findMatchingPatient over a fixed cache: an MRN that is present decides the
 * match, and the name text is used only when the MRN finds nobody. The cases pin down how MRNs are
 * normalized (surrounding blanks and leading zeros dropped, letter case kept), that name text
 * compares exactly, and how a cache entry whose mrn is null, empty or blank is treated.
 */
#include <gtest/gtest.h>

#include "app/scribe/ai/patient_match.h"

namespace zovra::app::ai {
namespace {

using backend::Value;

// The cached patients, in cache order: id, "mrn" (null when absent), "name".
const PatientDemographics kCache{
    {"p-anna-h1", {{"mrn", "H1"}, {"name", "SMITH, ANNA"}}},
    {"p-anna-h2", {{"mrn", "H2"}, {"name", "SMITH, ANNA"}}},
    {"p-bob-none", {{"mrn", Value()}, {"name", "JONES, BOB"}}},
    {"p-bob-empty", {{"mrn", ""}, {"name", "JONES, BOB"}}},
    {"p-null-anna", {{"mrn", Value()}, {"name", "null, ANNA"}}},
    {"p-carl-h9", {{"mrn", "H9"}, {"name", "BROWN, CARL"}}},
    {"p-mrn-as-name", {{"mrn", Value()}, {"name", "H77"}}},
    {"p-dan-zeros", {{"mrn", "0001234"}, {"name", "GRAY, DAN"}}},
    {"p-eva-blanks", {{"mrn", " 5678 "}, {"name", "WHITE, EVA"}}},
    {"p-zed-zeros", {{"mrn", "000"}, {"name", "ZERO, ZED"}}},
    {"p-bo-blank-mrn", {{"mrn", "  "}, {"name", "BLANK, BO"}}},
};

// A missing mrn means no MRN was read; a missing expected means no patient should match.
struct MatchCase {
  const char* name;
  std::optional<std::string> mrn;
  std::string nameText;
  std::optional<std::string> expected;
};

TEST(PatientMatchTest, FollowsTheMrnFirstRule) {
  // Worked example: no cached MRN equals "H4", so the name JONES, BOB decides among the patients
  // without an MRN, and p-bob-none, first in cache order, is returned. For "H3" with SMITH, ANNA,
  // both same-name patients hold other MRNs, so nothing matches.
  const MatchCase cases[] = {
      {"an MRN finds its patient whatever the name", "H9", "OTHER, NAME", "p-carl-h9"},
      {"an MRN picks the same-name patient that has it", "H2", "SMITH, ANNA", "p-anna-h2"},
      {"an unknown MRN never takes a same-name patient with another MRN", "H3", "SMITH, ANNA", std::nullopt},
      {"an unknown MRN takes a same-name patient without an MRN", "H4", "JONES, BOB", "p-bob-none"},
      {"an unknown MRN takes a patient without an MRN named like the MRN", "H77", "NEW, PERSON", "p-mrn-as-name"},
      {"no MRN takes the first same-name patient, whatever its MRN", std::nullopt, "SMITH, ANNA", "p-anna-h1"},
      {"an empty MRN is no MRN", "", "SMITH, ANNA", "p-anna-h1"},
      {"no MRN matches an MRN equal to the name text", std::nullopt, "H9", "p-carl-h9"},
      {"a missing last name is written null", std::nullopt, "null, ANNA", "p-null-anna"},
      {"letter case counts", std::nullopt, "smith, anna", std::nullopt},
      {"a trailing blank counts", std::nullopt, "SMITH, ANNA ", std::nullopt},
      {"a new MRN and a new name match nothing", "H5", "X, Y", std::nullopt},
      // MRNs are compared without surrounding blanks and leading zeros; nothing else changes.
      {"an MRN read without its leading zeros finds its patient", "1234", "GRAY, DAN", "p-dan-zeros"},
      {"... whatever the name", "1234", "OTHER, NAME", "p-dan-zeros"},
      {"an MRN read with more leading zeros finds its patient", "00001234", "X, Y", "p-dan-zeros"},
      {"an MRN read with blanks around it finds its patient", "\t0001234 ", "X, Y", "p-dan-zeros"},
      {"a stored MRN with blanks around it is found", "5678", "X, Y", "p-eva-blanks"},
      {"zeros after the first digit count", "12340", "X, Y", std::nullopt},
      {"letter case in an MRN counts", "h9", "X, Y", std::nullopt},
      {"an MRN of zeros is an MRN", "0", "X, Y", "p-zed-zeros"},
      {"an MRN of blanks is no MRN", "   ", "SMITH, ANNA", "p-anna-h1"},
      {"a stored MRN of blanks is no MRN", "H4", "BLANK, BO", "p-bo-blank-mrn"},
      {"leading zeros go before letters too", "0H9", "X, Y", "p-carl-h9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findMatchingPatient(kCache, c.mrn, c.nameText), c.expected) << c.name;
  }
  // An empty cache matches nothing, even for a name that is present in the full cache.
  EXPECT_EQ(findMatchingPatient({}, std::nullopt, "SMITH, ANNA"), std::nullopt);
}

}  // namespace
}  // namespace zovra::app::ai
