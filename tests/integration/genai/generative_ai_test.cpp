/*
 * Tests the client for a generate-content service: how GenerativeAi builds request paths, headers
 * and JSON bodies, how ChatSession keeps and resends its history, and how each failure becomes a
 * GenerativeAiError. Each test queues replies on a GenerateContentFake, awaits the client's task
 * with blockingWait and then checks the requests the fake recorded. The fixture builds the service
 * from the fake's base URL with a fixed project, API key and app id. It adds an ID-token callback
 * that waits one turn before returning _idToken, and a request time limit that a test may change
 * before calling model(). failureOf turns an expected failure into a value the test can check.
 */
#include <chrono>
#include <memory>
#include <string>

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "genai/chat_session.h"
#include "genai/generative_ai.h"
#include "genai/generative_ai_error.h"
#include "peers/genai/generate_content_fake.h"

namespace zovra::genai {
namespace {

using peers::GenerateContentFake;

// kJpeg and kWav are short byte strings sent as inline data; request bodies must carry them as the
// text in kJpegBase64 and kWavBase64.
const QByteArray kJpeg("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
const char* const kJpegBase64 = "/9j/4AAQSkZJRg==";
const QByteArray kWav("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
const char* const kWavBase64 = "UklGRiQAAABXQVZFZm10IA==";
const char* const kApiKey = "test-api-key-5f1c";
const char* const kIdToken = "id-token-8d2e";

// kUpdateNote is the model's own tool; kSelectPatient and kNobody are passed only with single
// requests.
const FunctionDeclaration kUpdateNote("updateNote", "Update the note.",
                                      {{"id", Schema::string("Patient id.")},
                                       {"findings", Schema::array(Schema::string(), "One finding a line.")}},
                                      {"findings"});
const FunctionDeclaration kSelectPatient("selectPatient", "Select a patient.",
                                         {{"firstName", Schema::string("First name.")}, {"mrn", Schema::string()}},
                                         {"mrn"});
const FunctionDeclaration kNobody("nobody", "No patient on screen.", {});

Json json(const char* text) {
  return Json::parse(text);
}

// Returns the GenerativeAiError the task throws; a task that succeeds, or that throws any other
// type, ends the test with an exception instead.
GenerativeAiError failureOf(QCoro::Task<GenerateContentResponse> task) {
  try {
    async::blockingWait(std::move(task));
  } catch (const GenerativeAiError& error) {
    return error;
  }
  throw std::runtime_error("the request did not fail");
}

class GenerativeAiTest : public testing::Test {
 protected:
  // _requestTimeLimit is read each time this runs, so a test must set it before calling model().
  std::shared_ptr<GenerativeAi> service(std::string endpoint) {
    return GenerativeAi::create({std::move(endpoint), "demo-zovra", kApiKey, "1:42:web:abc", _requestTimeLimit},
                                [this]() -> QCoro::Task<std::optional<std::string>> {
                                  // Waiting one turn means the client has to await the token
                                  // before it sends.
                                  co_await async::nextTurn();
                                  co_return _idToken;
                                });
  }
  GenerativeModel model(std::string name = "gemini-2.5-flash") {
    return service(_fake.baseUrl())->generativeModel("us-central1", std::move(name), "You are a scribe.",
                                                     {Tool{{kUpdateNote}}});
  }
  const GenerateContentFake::Json& sentBody(std::size_t index) const { return _fake.requests().at(index).body; }

  GenerateContentFake _fake;
  std::optional<std::string> _idToken = kIdToken;
  std::chrono::milliseconds _requestTimeLimit = std::chrono::minutes(5);
};

TEST_F(GenerativeAiTest, OneRequestForcesACallAmongTheAllowedNamesWithItsOwnToolsAndThinkingBudget) {
  // The next reply is a candidate whose only part is this function call.
  _fake.replyParts(json(R"([{"functionCall":{"name":"selectPatient","args":{"firstName":"ANNA","mrn":"H123"}}}])"));
  // Per-request tools replace the model's kUpdateNote in the body, the tool config restricts the
  // call to the two names, and a thinking budget of 0 is still sent.
  const auto response = async::blockingWait(model().generateContent(
      {Content::user({Part::text("Who is on screen?"), Part::inlineData("image/jpeg", kJpeg)})},
      {.tools = std::vector{Tool{{kSelectPatient, kNobody}}},
       .toolConfig = ToolConfig{FunctionCallingMode::Any, {"selectPatient", "nobody"}},
       .generationConfig = GenerationConfig{.thinkingBudget = 0}}));

  ASSERT_EQ(_fake.requests().size(), 1u);
  const auto& request = _fake.requests().front();
  EXPECT_EQ(request.method, "POST");
  // The path is built from the project, the location and the model name, followed by
  // ":generateContent".
  EXPECT_EQ(request.path,
            "/v1beta/projects/demo-zovra/locations/us-central1/publishers/google/models/gemini-2.5-flash:generateContent");
  EXPECT_EQ(request.headers.at("content-type"), "application/json");
  EXPECT_EQ(request.headers.at("x-goog-api-key"), kApiKey);
  EXPECT_EQ(request.headers.at("x-firebase-appid"), "1:42:web:abc");
  EXPECT_EQ(request.headers.at("authorization"), std::string("Firebase ") + kIdToken);
  auto expected = json(R"({
    "systemInstruction": {"role": "system", "parts": [{"text": "You are a scribe."}]},
    "contents": [{"role": "user", "parts": [{"text": "Who is on screen?"},
                                            {"inlineData": {"mimeType": "image/jpeg", "data": "JPEG"}}]}],
    "tools": [{"functionDeclarations": [
      {"name": "selectPatient", "description": "Select a patient.",
       "parameters": {"type": "object", "properties": {"firstName": {"type": "string", "description": "First name."},
                                                       "mrn": {"type": "string"}},
                      "required": ["firstName"]}},
      {"name": "nobody", "description": "No patient on screen.",
       "parameters": {"type": "object", "properties": {}, "required": []}}]}],
    "toolConfig": {"functionCallingConfig": {"mode": "ANY", "allowedFunctionNames": ["selectPatient", "nobody"]}},
    "generationConfig": {"thinkingConfig": {"thinkingBudget": 0}}
  })");
  // The expected body must carry the image as the text in kJpegBase64.
  expected["contents"][0]["parts"][1]["inlineData"]["data"] = kJpegBase64;
  EXPECT_EQ(request.body, expected) << request.body.dump(2);

  const auto calls = response.functionCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "selectPatient");
  EXPECT_EQ(calls[0].args, json(R"({"firstName": "ANNA", "mrn": "H123"})"));
  // text() is nullopt when the reply has no text parts at all.
  EXPECT_EQ(response.text(), std::nullopt);
}

TEST_F(GenerativeAiTest, ChatSendsTheModelTurnBackVerbatimAndPairsTheResponseWithItsCall) {
  // The model turn mixes a thought with a signature, two text parts, a function call with an id
  // and a signature, and an unfamiliar part key; the next request must resend all of it unchanged.
  const auto modelTurn = json(R"({"role": "model", "parts": [
    {"text": "Weighing the findings.", "thought": true, "thoughtSignature": "c2lnLTE="},
    {"text": "TRANSCRIPT: "},
    {"text": "Doctor: any fever?"},
    {"functionCall": {"id": "call-7", "name": "updateNote", "args": {"id": "p1", "findings": ["No fever."]}},
     "thoughtSignature": "c2lnLTI="},
    {"partOfTomorrow": {"kept": true}}]})");
  // The replies are used in the order queued: this turn for the first send, "Noted." for the
  // second.
  _fake.reply(200, {{"candidates", {{{"content", modelTurn}, {"finishReason", "STOP"}}}}});
  _fake.replyParts(json(R"([{"text": "Noted."}])"));

  const auto priming = Content::user({Part::text("Here are the patient details: ANNA")});
  const auto chat = model().startChat({priming});
  const auto update = Content::user({Part::inlineData("audio/wav", kWav), Part::inlineData("image/jpeg", kJpeg),
                                     Part::text("Update the note.")});
  const auto first = async::blockingWait(chat->sendMessage(update));
  // text() joins the non-thought text parts, "TRANSCRIPT: " + "Doctor: any fever?", and leaves out
  // the thought.
  EXPECT_EQ(first.text(), "TRANSCRIPT: Doctor: any fever?");
  ASSERT_EQ(first.functionCalls().size(), 1u);
  EXPECT_EQ(first.functionCalls()[0], (FunctionCall{"updateNote", json(R"({"id":"p1","findings":["No fever."]})"),
                                                     "call-7"}));

  // The function response carries no id of its own; the sent body must pair it with call-7 from
  // the call it answers.
  const auto second = async::blockingWait(chat->sendMessage(
      Content::user({Part::functionResponse("updateNote", {{"response", "Updated patient with ID: p1"}})})));
  EXPECT_EQ(second.text(), "Noted.");
  EXPECT_TRUE(second.functionCalls().empty());

  ASSERT_EQ(_fake.requests().size(), 2u);
  const auto& body = sentBody(1);
  EXPECT_EQ(body["systemInstruction"], sentBody(0)["systemInstruction"]);
  // A chat resends the model's own tools, but no tool config or generation config.
  EXPECT_EQ(body["tools"], Json::array({Tool{{kUpdateNote}}.toJson()}));
  EXPECT_FALSE(body.contains("toolConfig"));
  EXPECT_FALSE(body.contains("generationConfig"));
  auto sentUpdate = json(R"({"role": "user", "parts": [{"inlineData": {"mimeType": "audio/wav", "data": "WAV"}},
                                                       {"inlineData": {"mimeType": "image/jpeg", "data": "JPEG"}},
                                                       {"text": "Update the note."}]})");
  sentUpdate["parts"][0]["inlineData"]["data"] = kWavBase64;
  sentUpdate["parts"][1]["inlineData"]["data"] = kJpegBase64;
  const auto expected = Json::array(
      {priming.toJson(), sentUpdate, modelTurn,
       json(R"({"role": "user", "parts": [{"functionResponse": {"name": "updateNote",
                                           "response": {"response": "Updated patient with ID: p1"},
                                           "id": "call-7"}}]})")});
  EXPECT_EQ(body["contents"], expected) << body["contents"].dump(2);
  // History: priming, the update, the model turn, the function response and "Noted." makes 5.
  EXPECT_EQ(chat->history().size(), 5u);
  EXPECT_EQ(chat->history().back().toJson(), json(R"({"role": "model", "parts": [{"text": "Noted."}]})"));
}

TEST_F(GenerativeAiTest, ChatSendsOneAtATimeInOrderAndAFailedSendLeavesTheHistoryAsItWas) {
  _fake.setReplyDelay(20);
  // The four replies in order: a 500 error, r2, an empty SAFETY candidate and r4.
  _fake.replyError(500, "INTERNAL", "Overloaded.");
  _fake.replyParts(json(R"([{"text": "r2"}])"));
  _fake.reply(200, json(R"({"candidates": [{"content": {"role": "model", "parts": []}, "finishReason": "SAFETY"}]})"));
  _fake.replyParts(json(R"([{"text": "r4"}])"));

  const auto priming = Content::user({Part::text("priming")});
  const auto chat = model().startChat({priming});
  const auto message = [](int n) { return Content::user({Part::text("m" + std::to_string(n))}); };
  // All four sends start before any is awaited; the chat must queue them and send them one after
  // another.
  auto first = chat->sendMessage(message(1));
  auto second = chat->sendMessage(message(2));
  auto third = chat->sendMessage(message(3));
  auto fourth = chat->sendMessage(message(4));

  EXPECT_EQ(failureOf(std::move(first)).status(), "INTERNAL");
  EXPECT_EQ(async::blockingWait(std::move(second)).text(), "r2");
  // A candidate with no parts fails as EMPTY_REPLY.
  EXPECT_EQ(failureOf(std::move(third)).status(), "EMPTY_REPLY");
  EXPECT_EQ(async::blockingWait(std::move(fourth)).text(), "r4");

  // A peak of one request in flight shows the fake never saw two sends at once.
  EXPECT_EQ(_fake.mostInFlight(), 1);
  ASSERT_EQ(_fake.requests().size(), 4u);
  const auto r2 = json(R"({"role": "model", "parts": [{"text": "r2"}]})");
  // Failed sends leave no trace: m1 is missing from the second body, and m4 follows r2 directly
  // because m3 failed. The final history is priming, m2, r2, m4, r4.
  EXPECT_EQ(sentBody(0)["contents"], Json::array({priming.toJson(), message(1).toJson()}));
  EXPECT_EQ(sentBody(1)["contents"], Json::array({priming.toJson(), message(2).toJson()}));
  EXPECT_EQ(sentBody(2)["contents"], Json::array({priming.toJson(), message(2).toJson(), r2, message(3).toJson()}));
  EXPECT_EQ(sentBody(3)["contents"], Json::array({priming.toJson(), message(2).toJson(), r2, message(4).toJson()}));
  EXPECT_EQ(chat->history().size(), 5u);
}

TEST_F(GenerativeAiTest, ASendThatOutlastsItsTimeLimitFailsAddsNothingAndTheChatGoesOn) {
  // The manual scheduler replaces the clock, so the time limit passes only when the test advances
  // it.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  _requestTimeLimit = std::chrono::minutes(2);
  // The first reply never comes, so only the time limit can end the first send.
  _fake.stallNextReply();
  _fake.replyParts(json(R"([{"text": "r2"}])"));

  const auto priming = Content::user({Part::text("priming")});
  const auto chat = model().startChat({priming});
  const auto message = [](int n) { return Content::user({Part::text("m" + std::to_string(n))}); };
  auto first = chat->sendMessage(message(1));
  auto second = chat->sendMessage(message(2));
  // Only the first send reaches the fake; the second waits behind it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return _fake.requests().size() == 1; }));

  // 1 ms short of the 2-minute limit the send is still pending; the last millisecond fails it.
  clock->advance(std::chrono::minutes(2) - std::chrono::milliseconds(1));
  async::runPendingWork();
  EXPECT_FALSE(first.isReady()) << "still within the limit";
  clock->advance(std::chrono::milliseconds(1));
  const GenerativeAiError error = failureOf(std::move(first));
  EXPECT_EQ(error.status(), "DEADLINE_EXCEEDED");
  EXPECT_NE(std::string(error.what()).find("within 2 minutes"), std::string::npos) << error.what();
  // History stays at the priming message alone.
  EXPECT_EQ(chat->history().size(), 1u) << "a timed-out send adds nothing to the history";

  EXPECT_EQ(async::blockingWait(std::move(second)).text(), "r2");
  ASSERT_EQ(_fake.requests().size(), 2u);
  EXPECT_EQ(sentBody(1)["contents"], Json::array({priming.toJson(), message(2).toJson()}));
  // Priming, m2 and r2 make 3.
  EXPECT_EQ(chat->history().size(), 3u);
}

TEST_F(GenerativeAiTest, FailuresCarryTheServiceCodeStatusAndMessageWithoutSecrets) {
  struct Case {
    const char* name;
    int httpStatus;
    std::string body;
    int code;
    const char* status;
    const char* message;
  };
  // The service echoes both secrets, and the error must show each of them as [redacted].
  const std::string echo = std::string("API key ") + kApiKey + " with token " + kIdToken + " is not allowed.";
  const std::vector<Case> cases{
      {"service error", 400,
       Json{{"error", {{"code", 400}, {"message", echo}, {"status", "INVALID_ARGUMENT"}}}}.dump(), 400,
       "INVALID_ARGUMENT", "API key [redacted] with token [redacted] is not allowed."},
      {"blocked prompt", 200, R"({"promptFeedback": {"blockReason": "SAFETY", "blockReasonMessage": "Unsafe."}})", 0,
       "BLOCKED", "The service blocked the prompt (SAFETY): Unsafe."},
      {"no candidates", 200, R"({"candidates": [], "usageMetadata": {}})", 0, "NO_CANDIDATES",
       "The model gave no reply candidate."},
      {"not JSON", 200, "<html>", 0, "MALFORMED_RESPONSE", "The service's reply is not valid JSON."},
      {"plain HTTP error", 502, "Bad gateway", 502, "HTTP_ERROR", "The service answered \"Bad Gateway\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _fake.replyRaw(c.httpStatus, c.body);
    const auto error = failureOf(model().generateContent({Content::user({Part::text("hello")})}));
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.message(), c.message);
    const std::string text = error.what();
    // what() must include the message and neither secret.
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find(kApiKey), std::string::npos) << text;
    EXPECT_EQ(text.find(kIdToken), std::string::npos) << text;
  }
}

TEST_F(GenerativeAiTest, RejectsNamesThatWouldChangeTheRequestAddress) {
  struct Row {
    std::string project, location, model;
    // A null status means the request must be sent.
    const char* status;  // none: sent
  };
  // Each rejected name has no ASCII letter or digit, or contains a character other than ASCII
  // letters, digits, '.', '_' and '-'; the accepted rows show that dots and underscores in any
  // position pass.
  const std::vector<Row> rows{
      {"demo-zovra", "us-central1", "", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "gemini/../../x", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "gemini?alt=sse", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "gemini 2", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "models:stream", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "gemini%2F", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "g\xC3\xA9mini", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", ".", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "..", "INVALID_MODEL_NAME"},
      {"demo-zovra", "us-central1", "._-", "INVALID_MODEL_NAME"},
      {"demo-zovra", "..", "gemini-2.5-flash", "INVALID_LOCATION"},
      {"demo-zovra", ".", "gemini-2.5-flash", "INVALID_LOCATION"},
      {"demo-zovra", "", "gemini-2.5-flash", "INVALID_LOCATION"},
      {"..", "us-central1", "gemini-2.5-flash", "INVALID_PROJECT"},
      {"...", "us-central1", "gemini-2.5-flash", "INVALID_PROJECT"},
      {"demo-zovra", "northamerica-northeast1", "gemini-3.5-flash", nullptr},
      {"demo-zovra", "global", "gemini-3.8-flash", nullptr},
      {"demo.zovra_1", "eu", ".gemini..flash.", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.project + " " + row.location + " " + row.model);
    const auto configured =
        GenerativeAi::create({_fake.baseUrl(), row.project, kApiKey, "1:42:web:abc"},
                             []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; });
    const auto model = configured->generativeModel(row.location, row.model, "You are a scribe.", {});
    const std::size_t sent = _fake.requests().size();
    if (row.status) {
      const auto error = failureOf(model.generateContent({Content::user({Part::text("hello")})}));
      EXPECT_EQ(error.status(), row.status);
      // Every rejection names the letter-or-digit rule, even for names that fail on another
      // character.
      EXPECT_NE(std::string(error.what()).find("at least one letter or digit"), std::string::npos) << error.what();
      // A rejected name sends nothing to the fake.
      EXPECT_EQ(_fake.requests().size(), sent);
    } else {
      _fake.replyParts(json(R"([{"text": "hi"}])"));
      EXPECT_EQ(async::blockingWait(model.generateContent({Content::user({Part::text("hello")})})).text(), "hi");
      // An accepted name goes into the path unchanged.
      EXPECT_EQ(_fake.requests().back().path, "/v1beta/projects/" + row.project + "/locations/" + row.location +
                                                   "/publishers/google/models/" + row.model + ":generateContent");
    }
  }
}

TEST_F(GenerativeAiTest, SendsNoAuthorizationWhenNobodyIsSignedIn) {
  _idToken.reset();
  _fake.replyParts(json(R"([{"text": "hi"}])"));
  EXPECT_EQ(async::blockingWait(model().generateContent({Content::user({Part::text("hello")})})).text(), "hi");
  // With no token, the authorization header is left out entirely instead of being sent empty.
  EXPECT_FALSE(_fake.requests().front().headers.contains("authorization"));
}

TEST_F(GenerativeAiTest, AnUnreachableServiceIsANetworkError) {
  // Listening on port 0 picks a free port; closing it at once leaves a port that refuses
  // connections.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const auto port = closed.serverPort();
  closed.close();
  const auto unreachable = service("http://127.0.0.1:" + std::to_string(port))->generativeModel("us", "gemini");
  const auto error = failureOf(unreachable.generateContent({Content::user({Part::text("hello")})}));
  // With no HTTP reply the code is 0 and the status is NETWORK_ERROR.
  EXPECT_EQ(error.code(), 0);
  EXPECT_EQ(error.status(), "NETWORK_ERROR");
}

}  // namespace
}  // namespace zovra::genai
