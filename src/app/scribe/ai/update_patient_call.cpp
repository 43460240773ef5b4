/*
 * Checks a model's function call before anything is written to the patient, and builds the
 * function responses. readUpdatePatientCall refuses a call of another function, one with a
 * non-text or foreign id, or one whose declared fields all have the wrong type. Otherwise it
 * collects the well-typed changes and the rejected keys. refusedCallResponse answers a refused
 * call; updatedPatientResponse answers a written one and passes on the rejected keys.
 */
#include "app/scribe/ai/update_patient_call.h"

#include <algorithm>

#include "app/scribe/ai/ai_tools.h"

namespace zovra::app::ai {
namespace {

bool isListField(const std::string& key) { return key == "ros" || key == "physicalExam"; }

std::optional<backend::Value> valueOf(const genai::Json& argument, bool list) {
  if (!list) {
    if (!argument.is_string()) return std::nullopt;
    return backend::Value(argument.get<std::string>());
  }
  if (!argument.is_array()) return std::nullopt;
  backend::ValueList items;
  for (const auto& item : argument) {
    // One non-text item rejects the whole list rather than dropping only that item.
    if (!item.is_string()) return std::nullopt;
    items.emplace_back(item.get<std::string>());
  }
  return backend::Value(std::move(items));
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

UpdatePatientCall readUpdatePatientCall(const genai::FunctionCall& call, const std::string& patientId) {
  UpdatePatientCall result;
  // Returns the result as it stands with both refusal texts set; the last refusal therefore still
  // carries the filled rejected list.
  auto refuse = [&result](std::string refusal, std::string forLog) {
    result.refusal = std::move(refusal);
    result.refusalForLog = std::move(forLog);
    return result;
  };
  if (call.name != "updatePatient") {
    return refuse("Not applied: \"" + call.name + "\" is not a function of this conversation; only updatePatient is.",
                  "not a function of this conversation");
  }
  const auto id = call.args.find("id");
  if (id == call.args.end() || !id->is_string()) {
    return refuse("Not applied: the argument \"id\" must be the patient's id as text.", "its \"id\" is not text");
  }
  if (id->get<std::string>() != patientId) {
    return refuse("Not applied: \"" + id->get<std::string>() + "\" is not the id of this conversation's patient (" +
                      patientId + ").",
                  "its \"id\" is not the task's patient " + patientId);
  }
  // Keys outside kUpdatePatientFields are skipped without being listed as rejected.
  for (const auto& [key, argument] : call.args.items()) {
    if (std::find(kUpdatePatientFields.begin(), kUpdatePatientFields.end(), key) == kUpdatePatientFields.end()) continue;
    const bool list = isListField(key);
    if (auto value = valueOf(argument, list)) {
      result.changes[key] = std::move(*value);
    } else {
      result.rejected.push_back(key + (list ? " (needs a list of texts)" : " (needs text)"));
    }
  }
  // A call with no declared fields at all passes with empty changes; it is refused only when every
  // declared field it has is of the wrong type.
  if (result.changes.empty() && !result.rejected.empty()) {
    const std::string why = "no argument had its declared type: " + joined(result.rejected);
    return refuse("Not applied: " + why + ".", why);
  }
  return result;
}

genai::Part refusedCallResponse(const genai::FunctionCall& call, const std::string& refusal) {
  return genai::Part::functionResponse(call.name, genai::Json{{"error", refusal}});
}

genai::Part updatedPatientResponse(const std::string& documentId, const std::vector<std::string>& rejected) {
  genai::Json response{{"response", "Updated patient with ID: " + documentId}};
  if (!rejected.empty()) response["error"] = "Not written, wrong type: " + joined(rejected) + ".";
  return genai::Part::functionResponse("updatePatient", std::move(response));
}

}  // namespace zovra::app::ai
