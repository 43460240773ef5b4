/*
 * Checks readUpdatePatientCall, which vets a model's function call against the conversation's
 * patient id, and the function responses built from its result. A call is either refused or
 * accepted. A refusal carries one message for the model and another for the log, and the log
 * message never quotes the model's values. An accepted call yields, as changes, the declared
 * fields that have their declared type; fields with the wrong type are listed as rejected.
 * updatedPatientResponse reports those rejections as an error beside the success text.
 */
#include <gtest/gtest.h>

#include "app/scribe/ai/update_patient_call.h"

namespace zovra::app::ai {
namespace {

using backend::Value;
using backend::ValueList;
using backend::ValueMap;
using genai::FunctionCall;
using genai::Json;

// The third FunctionCall member is left empty for every call here.
FunctionCall call(const char* name, const char* args) { return FunctionCall{name, Json::parse(args), std::nullopt}; }

TEST(UpdatePatientCallTest, WritesOnlyDeclaredFieldsOfTheirDeclaredType) {
  // history, ros and mrn are declared text or list fields with the right type. physicalExam and
  // procedures are declared but have the wrong type. notAField is not declared at all.
  const auto checked = readUpdatePatientCall(
      call("updatePatient", R"({"id": "p1", "history": "Cough.", "ros": ["No fever."], "physicalExam": "Normal.",
                                "procedures": 3, "notAField": "x", "mrn": "H1"})"),
      "p1");
  EXPECT_FALSE(checked.refusal);
  // ros stays a list of Values, and the undeclared notAField appears nowhere.
  EXPECT_EQ(checked.changes, (ValueMap{{"history", "Cough."}, {"ros", ValueList{Value("No fever.")}}, {"mrn", "H1"}}));
  // Each rejection names the field and the type it needs, so the model can correct the call.
  EXPECT_EQ(checked.rejected, (std::vector<std::string>{"physicalExam (needs a list of texts)", "procedures (needs text)"}));

  const auto response = updatedPatientResponse("p1", checked.rejected).toJson();
  EXPECT_EQ(response["functionResponse"]["name"], "updatePatient");
  EXPECT_EQ(response["functionResponse"]["response"]["response"], "Updated patient with ID: p1");
  // The error joins the rejections with ", " after a fixed prefix and ends with a period.
  EXPECT_EQ(response["functionResponse"]["response"]["error"],
            "Not written, wrong type: physicalExam (needs a list of texts), procedures (needs text).");
  // With no rejections there is no error key at all, only the success text.
  EXPECT_FALSE(updatedPatientResponse("p1", {}).toJson()["functionResponse"]["response"].contains("error"));
}

TEST(UpdatePatientCallTest, RefusesWhatMustNotBeWrittenAndSaysWhy) {
  // What the model is told, and what the console says: the model's own values never reach it.
  struct Case {
    FunctionCall call;
    const char* why;
    const char* whyForLog;
  };
  // The cases are: the wrong function, an id that is not text or is absent, another patient's id,
  // and an id shaped like a name. The last two refuse the call because every given field has the
  // wrong type; a partly valid call would be accepted instead.
  const Case cases[] = {
      {call("selectOrAddPatient", R"({"id": "p1"})"), "\"selectOrAddPatient\" is not a function of this conversation",
       "not a function of this conversation"},
      {call("updatePatient", R"({"id": 7, "history": "x"})"), "\"id\" must be the patient's id as text",
       "its \"id\" is not text"},
      {call("updatePatient", R"({"history": "x"})"), "\"id\" must be the patient's id as text", "its \"id\" is not text"},
      {call("updatePatient", R"({"id": "p2", "history": "x"})"), "\"p2\" is not the id of this conversation's patient",
       "its \"id\" is not the task's patient p1"},
      {call("updatePatient", R"({"id": "SMITH, ANNA 0001234", "history": "x"})"), "\"SMITH, ANNA 0001234\" is not the id",
       "its \"id\" is not the task's patient p1"},
      {call("updatePatient", R"({"id": "p1", "ros": "not a list"})"), "no argument had its declared type: ros",
       "no argument had its declared type: ros (needs a list of texts)"},
      {call("updatePatient", R"({"id": "p1", "ros": ["ok", 5]})"), "no argument had its declared type: ros",
       "no argument had its declared type: ros (needs a list of texts)"},
  };
  for (const auto& c : cases) {
    const auto checked = readUpdatePatientCall(c.call, "p1");
    ASSERT_TRUE(checked.refusal) << c.call.args.dump();
    EXPECT_NE(checked.refusal->find(c.why), std::string::npos) << *checked.refusal;
    // The log text names only the task's own patient id, never the id or values the model sent.
    EXPECT_EQ(checked.refusalForLog, c.whyForLog) << c.call.args.dump();
    const auto response = refusedCallResponse(c.call, *checked.refusal).toJson()["functionResponse"];
    EXPECT_EQ(response["name"], c.call.name);
    // The refusal answers under the call's own name, carrying the refusal text as its error.
    EXPECT_EQ(response["response"]["error"], *checked.refusal);
  }
  // A call with only the id stamps the patient, as any update does.
  const auto bare = readUpdatePatientCall(call("updatePatient", R"({"id": "p1"})"), "p1");
  EXPECT_FALSE(bare.refusal);
  EXPECT_TRUE(bare.changes.empty());
}

}  // namespace
}  // namespace zovra::app::ai
