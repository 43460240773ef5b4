/*
 * Checks what the scribe sends to the generative model: the configuration built from the
 * physician's preferences, the identification request carrying a screenshot, a chat primed with
 * patient details, and the rejection of model names that cannot form a request path. A fake server
 * records each request's path and body and answers with scripted parts, while blockingWait runs
 * each async call to its result. The fixture creates the service against the fake's base URL, and
 * model() builds a config and then a model on that service.
 */
#include <gtest/gtest.h>

#include "app/scribe/ai/ai_tools.h"
#include "app/scribe/ai/generative_model_config.h"
#include "app/scribe/ai/identification_request.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/ai/system_instruction.h"
#include "async/blocking_wait.h"
#include "genai/chat_session.h"
#include "genai/generative_ai_error.h"
#include "peers/genai/generate_content_fake.h"

namespace zovra::app::ai {
namespace {

using genai::Json;

// A short byte string sent as the screenshot; the tests compare it only through its base64 form.
const QByteArray kScreenshot("\xff\xd8\xff\xe0 screen", 11);

// Fixed preferences, so the expected system instruction can be rebuilt with
// systemInstruction(preferences()).
ModelPreferences preferences() { return {.history = "Short HPI.", .exampleNotes = {"CC: first example."}}; }

// The model as the physician's settings configure it, on the service behind a scripted fake.
class ModelRequestsTest : public testing::Test {
 protected:
  genai::GenerativeModel model(std::string modelName, Locations location) {
    return buildModelConfig(preferences(), std::move(modelName), location).createModel(*_service);
  }
  // at(0) throws when nothing was sent, so this is read only after a request has been made.
  const Json& sentBody() const { return _fake.requests().at(0).body; }

  peers::GenerateContentFake _fake;
  std::shared_ptr<genai::GenerativeAi> _service =
      genai::GenerativeAi::create({_fake.baseUrl(), "demo-zovra", "test-key", "1:42:web:abc"}, {});
};

TEST_F(ModelRequestsTest, ConfigurationCarriesLocationNameInstructionAndOnlyUpdatePatient) {
  // An empty model name is kept as given. The canada location maps to northamerica-northeast1, and
  // other maps to global.
  const auto config = buildModelConfig(preferences(), "", Locations::canada);
  EXPECT_EQ(config.location, "northamerica-northeast1");
  EXPECT_EQ(config.modelName, "");
  EXPECT_EQ(config.systemInstruction, systemInstruction(preferences()));
  // The model itself carries only updatePatient; the identification tools come with the request
  // options instead.
  EXPECT_EQ(config.tools, std::vector{genai::Tool{{updatePatientTool()}}});
  EXPECT_EQ(buildModelConfig(preferences(), "gemini-3.8-flash", Locations::other).location, "global");
}

TEST_F(ModelRequestsTest, IdentificationRequestRunsOnTheModelsInstructionWithOnlyTheIdentificationTools) {
  // The scripted reply is a single function call, which the test reads back by name.
  _fake.replyParts(Json::parse(R"([{"functionCall": {"name": "unidentifiedPatient", "args": {}}}])"));
  const auto reply = async::blockingWait(
      model("gemini-3.8-flash", Locations::eu)
          .generateContent(identificationRequestContents(kScreenshot), identificationRequestOptions()));
  EXPECT_EQ(reply.functionCalls().at(0).name, "unidentifiedPatient");

  ASSERT_EQ(_fake.requests().size(), 1u);
  EXPECT_EQ(_fake.requests()[0].path,
            "/v1beta/projects/demo-zovra/locations/eu/publishers/google/models/gemini-3.8-flash:generateContent");
  // One user turn holds the instruction text and then the image. The tools are limited to the two
  // identification functions, mode ANY makes the model call one of them, and the thinking budget
  // is 0.
  const Json expected = {
      {"systemInstruction", {{"role", "system"}, {"parts", {{{"text", systemInstruction(preferences())}}}}}},
      {"contents",
       {{{"role", "user"},
         {"parts",
          {{{"text", identificationInstruction()}},
           {{"inlineData", {{"mimeType", "image/jpeg"}, {"data", kScreenshot.toBase64().toStdString()}}}}}}}}},
      {"tools", {{{"functionDeclarations", {selectOrAddPatientTool().toJson(), unidentifiedPatientTool().toJson()}}}}},
      {"toolConfig",
       {{"functionCallingConfig",
         {{"mode", "ANY"}, {"allowedFunctionNames", {"selectOrAddPatient", "unidentifiedPatient"}}}}}},
      {"generationConfig", {{"thinkingConfig", {{"thinkingBudget", 0}}}}},
  };
  EXPECT_EQ(sentBody(), expected) << sentBody().dump(2);
}

TEST_F(ModelRequestsTest, ChatStartsFromThePatientsPrimingTextWithTheServiceDefaults) {
  const Patient patient({.id = "p-3", .firstName = "ANNA", .lastName = "SMITH"});
  _fake.replyParts(Json::parse(R"([{"text": "Noted."}])"));
  const auto chat = model("gemini-3.5-flash", Locations::us).startChat(chatPrimingHistory(patient));
  async::blockingWait(chat->sendMessage(genai::Content::user({genai::Part::text("Update the note.")})));

  ASSERT_EQ(_fake.requests().size(), 1u);
  const auto& body = sentBody();
  // The first turn is the priming text built from patient.toString(). No request options are
  // given, so the body has the model's tools and none of the optional sections.
  EXPECT_EQ(body["contents"][0],
            Json({{"role", "user"}, {"parts", {{{"text", "Here are the patient details: " + patient.toString()}}}}}));
  EXPECT_EQ(body["tools"], Json::array({genai::Tool{{updatePatientTool()}}.toJson()}));
  for (const char* absent : {"toolConfig", "generationConfig", "safetySettings"})
    EXPECT_FALSE(body.contains(absent)) << absent;
}

TEST_F(ModelRequestsTest, AStoredModelNameThatCannotBeAnAddressFailsClearlyBeforeAnythingIsSent) {
  // Names that are empty, hold slashes and dots, a query, or a space must each throw
  // INVALID_MODEL_NAME, with the name in quotes in the message.
  for (const char* name : {"", "gemini/../../other", "gemini-3.8-flash?alt=sse", "gemini 3"}) {
    SCOPED_TRACE(name);
    try {
      async::blockingWait(
          model(name, Locations::us)
              .generateContent(identificationRequestContents(kScreenshot), identificationRequestOptions()));
      // Reached only when no error was thrown.
      ADD_FAILURE() << "the request was made";
    } catch (const genai::GenerativeAiError& error) {
      EXPECT_EQ(error.status(), "INVALID_MODEL_NAME");
      EXPECT_NE(error.message().find(std::string("\"") + name + "\""), std::string::npos) << error.message();
    }
  }
  // No request reached the fake for any of the names.
  EXPECT_TRUE(_fake.requests().empty());
}

}  // namespace
}  // namespace zovra::app::ai
