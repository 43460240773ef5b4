/*
 * Checks the JSON function declarations built by the three AI tool factories: compared as a whole
 * with a stored golden file, then piece by piece for parameter keys and their order, required
 * lists, array-typed note sections and demographic schemas shared between tools. It also checks
 * that each factory hands out the same object on every call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scribe/ai/ai_tools.h"
#include "support/golden_file.h"

namespace zovra::app::ai {
namespace {

using genai::Json;

// Collects keys in the order items() yields them, so a comparison with an ordered vector also
// checks that order.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(AiTools, DeclarationsMatchTheGoldenJson) {
  const Json declarations = {updatePatientTool().toJson(), selectOrAddPatientTool().toJson(),
                             unidentifiedPatientTool().toJson()};
  // The dump uses a two-space indent and ends with a newline, which is the form compared with the
  // golden file.
  EXPECT_TRUE(golden::matchesGoldenFile(declarations.dump(2) + "\n", "ai_texts/tool_declarations.json"));
}

TEST(AiTools, UpdatePatientRequiresOnlyTheIdAndTakesNoteSectionsAsLines) {
  const auto json = updatePatientTool().toJson();
  EXPECT_EQ(json["name"], "updatePatient");
  const auto& parameters = json["parameters"];
  std::vector<std::string> expectedKeys{"id"};
  // id comes first, followed by every field of kUpdatePatientFields in its own order.
  expectedKeys.insert(expectedKeys.end(), kUpdatePatientFields.begin(), kUpdatePatientFields.end());
  EXPECT_EQ(keysOf(parameters["properties"]), expectedKeys);
  EXPECT_EQ(parameters["required"], Json::array({"id"}));
  // These two sections are arrays of strings, one entry per line of the note section.
  for (const char* lines : {"ros", "physicalExam"}) {
    EXPECT_EQ(parameters["properties"][lines]["type"], "array") << lines;
    EXPECT_EQ(parameters["properties"][lines]["items"], Json({{"type", "string"}})) << lines;
  }
  EXPECT_EQ(parameters["properties"]["mrn"]["description"],
            "A patient identification number from the EHR system.May be numbers only or the letter H followed by "
            "numbers.");
}

TEST(AiTools, SelectOrAddPatientSharesTheDemographicsOfUpdatePatientAndRequiresTheNames) {
  const auto update = updatePatientTool().toJson()["parameters"]["properties"];
  const auto json = selectOrAddPatientTool().toJson();
  EXPECT_EQ(json["name"], "selectOrAddPatient");
  const auto& parameters = json["parameters"];
  EXPECT_EQ(keysOf(parameters["properties"]),
            (std::vector<std::string>{"firstName", "lastName", "mrn", "birthdate", "phone", "pcp"}));
  // Each demographic property must have exactly the schema of the same name in updatePatient, so
  // both tools describe it the same way.
  for (const auto& [name, schema] : parameters["properties"].items()) EXPECT_EQ(schema, update[name]) << name;
  EXPECT_EQ(parameters["required"], Json::array({"firstName", "lastName"}));
}

TEST(AiTools, UnidentifiedPatientTakesNoParametersAndEachToolIsBuiltOnce) {
  EXPECT_EQ(unidentifiedPatientTool().toJson()["parameters"],
            Json::parse(R"({"type": "object", "properties": {}, "required": []})"));
  // Equal addresses show that each factory returns a stored instance rather than building a new
  // one.
  EXPECT_EQ(&updatePatientTool(), &updatePatientTool());
  EXPECT_EQ(&selectOrAddPatientTool(), &selectOrAddPatientTool());
  EXPECT_EQ(&unidentifiedPatientTool(), &unidentifiedPatientTool());
}

}  // namespace
}  // namespace zovra::app::ai
