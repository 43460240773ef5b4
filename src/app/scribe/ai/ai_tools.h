#pragma once

#include <array>
#include <string_view>

#include "genai/function_declaration.h"

namespace zovra::app::ai {

// The patient fields the model may change through updatePatient, in declaration order. A
// processed task writes these and nothing else.
inline constexpr std::array<std::string_view, 12> kUpdatePatientFields{
    "firstName", "lastName", "mrn",          "birthdate",  "phone",         "pcp",
    "history",   "ros",      "physicalExam", "procedures", "reassessments", "assessmentAndPlan"};

// The functions offered to the model; each is built on first use and never changes.
// Writes new demographics or note sections into the patient with the given id.
const genai::FunctionDeclaration& updatePatientTool();
// Picks the patient on the screenshot among the known ones, or adds a new one.
const genai::FunctionDeclaration& selectOrAddPatientTool();
// Says that the screenshot shows no single identifiable patient.
const genai::FunctionDeclaration& unidentifiedPatientTool();

}  // namespace zovra::app::ai
