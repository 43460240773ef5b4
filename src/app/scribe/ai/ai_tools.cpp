/*
 * Declares the three functions the model may call, as genai function declarations with a name, a
 * description, named parameters and a list of parameter names. Each public accessor builds its
 * declaration on the first call into a function-local static and hands out a reference to it. The
 * two patient tools share the six demographic parameters from demographicParameters, with
 * identical descriptions.
 */
#include "app/scribe/ai/ai_tools.h"

#include <string>
#include <utility>
#include <vector>

namespace zovra::app::ai {

namespace {

using genai::FunctionDeclaration;
using genai::Schema;

using Parameter = std::pair<std::string, Schema>;

// Shared by both patient tools, with the same descriptions.
std::vector<Parameter> demographicParameters() {
  // Returned as a fresh vector on each call, so each caller may move its entries out.
  return {
      {"firstName", Schema::string("The first name of the patient.")},
      {"lastName", Schema::string("The last name of the patient.")},
      // "system.May" stays without a blank: the texts given to the model are kept word for word.
      {"mrn", Schema::string("A patient identification number from the EHR system.May be numbers only or the letter H "
                             "followed by numbers.")},
      {"birthdate", Schema::string("The birthdate of the patient in YYYY-MM-DD format.")},
      {"phone", Schema::string("The phone number of the patient.")},
      {"pcp", Schema::string("The primary care physician of the patient.")},
  };
}

FunctionDeclaration buildUpdatePatientTool() {
  // The parameters are id first, then the six demographics, then the six note sections, so the
  // names after id follow kUpdatePatientFields in order.
  std::vector<Parameter> parameters{{"id", Schema::string("The unique identifier of the patient to update.")}};
  for (auto& demographic : demographicParameters()) parameters.push_back(std::move(demographic));
  // ros and physicalExam are arrays of strings, one element per line of the section; the other
  // four sections are single strings.
  for (auto& section : std::vector<Parameter>{
           {"history", Schema::string("The updated history section for the patient note.")},
           {"ros", Schema::array(Schema::string(), "The updated review of systems section for the patient note.")},
           {"physicalExam", Schema::array(Schema::string(), "The updated physical exam section for the patient note.")},
           {"procedures", Schema::string("The updated procedures section for the patient note.")},
           {"reassessments", Schema::string("The updated reassessments section for the patient note.")},
           {"assessmentAndPlan", Schema::string("The updated assessment and plan section for the patient note.")},
       })
    parameters.push_back(std::move(section));
  // The last argument copies the twelve names of kUpdatePatientFields into a vector of strings.
  return FunctionDeclaration(
      "updatePatient", "Update an existing patient in the Firestore database with the provided details.",
      std::move(parameters), std::vector<std::string>(kUpdatePatientFields.begin(), kUpdatePatientFields.end()));
}

// Takes the demographics only; its last argument names mrn, birthdate, phone and pcp.
FunctionDeclaration buildSelectOrAddPatientTool() {
  return FunctionDeclaration(
      "selectOrAddPatient",
      "Select a patient from the Firestore database using their unique document ID. If the patient does not "
      "exist, add a new patient to the Firestore database with the provided demographic details.",
      demographicParameters(), {"mrn", "birthdate", "phone", "pcp"});
}

}  // namespace

// Thread-safe static initialisation builds it once, and the reference stays valid for the run.
const FunctionDeclaration& updatePatientTool() {
  static const FunctionDeclaration tool = buildUpdatePatientTool();
  return tool;
}

const FunctionDeclaration& selectOrAddPatientTool() {
  static const FunctionDeclaration tool = buildSelectOrAddPatientTool();
  return tool;
}

// Declared with an empty parameter list, so a call carries no arguments.
const FunctionDeclaration& unidentifiedPatientTool() {
  static const FunctionDeclaration tool(
      "unidentifiedPatient",
      "Indicates that the attached screenshot did not contain identifiable patient information or the AI could not "
      "confidently identify a single patient. Alerts the user with a snackbar message and discontinues the session.",
      {});
  return tool;
}

}  // namespace zovra::app::ai
