#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/value.h"
#include "genai/function_call.h"
#include "genai/part.h"

namespace zovra::app::ai {

// What one function call of a task's reply may write to the task's patient. Every call gets
// one function response, so that the chat stays valid for the service; a call that writes
// nothing says why in its response.
struct UpdatePatientCall {
  // Set when nothing is written: another function, no text "id", another patient, or no
  // argument of the declared type.
  std::optional<std::string> refusal;
  // The same refusal for the console: our own words and key names only, never a value the
  // model sent, which may be a patient's.
  std::optional<std::string> refusalForLog;
  // The declared fields whose value has the declared type (text, or list of texts for "ros"
  // and "physicalExam"); undeclared keys are left out.
  backend::ValueMap changes;
  // The declared fields left out for their type, each with the type it needed.
  std::vector<std::string> rejected;
};

UpdatePatientCall readUpdatePatientCall(const genai::FunctionCall& call, const std::string& patientId);

// The response to a call that wrote nothing.
genai::Part refusedCallResponse(const genai::FunctionCall& call, const std::string& refusal);
// The response to a call whose changes were written to `documentId`.
genai::Part updatedPatientResponse(const std::string& documentId, const std::vector<std::string>& rejected);

}  // namespace zovra::app::ai
