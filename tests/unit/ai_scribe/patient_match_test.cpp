/*
 * Tests findMatchingPatient against a fixed cache of seven patients, using a table of cases. Each
 * case gives an MRN or none, a name text, and the patient id expected, or none. The cases pin the
 * rule. A known MRN wins whatever the name. An unknown MRN falls back only to patients without an
 * MRN, matched by name or by a name equal to the MRN. With no MRN, or an empty one, the first
 * patient in cache order whose name or MRN equals the text is taken. Comparison is exact, letter
 * case and blanks included.
 */
#include <gtest/gtest.h>

#include "app/repositories/ai/patient_match.h"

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
};

// An absent mrn means no MRN was given, and an absent expected means no patient matches.
struct MatchCase {
  const char* name;
  std::optional<std::string> mrn;
  std::string nameText;
  std::optional<std::string> expected;
};

TEST(PatientMatchTest, FollowsTheMrnFirstRule) {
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findMatchingPatient(kCache, c.mrn, c.nameText), c.expected) << c.name;
  }
  // An empty cache matches nothing.
  EXPECT_EQ(findMatchingPatient({}, std::nullopt, "SMITH, ANNA"), std::nullopt);
}

}  // namespace
}  // namespace zovra::app::ai
