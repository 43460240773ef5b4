/*
 * Serves a local HTTP imitation of a model's generateContent endpoint, answering from a queue of
 * scripted replies filled in advance. handleRequest records each request and may swallow it as a
 * stall. Otherwise it takes the next scripted answer through answerFor, then replaces it with 400
 * when check finds the conversation malformed. Model contents from 200 replies are kept in _given,
 * so later requests can be checked to send those turns back unchanged and in order. A timer can
 * delay answers, and _inFlight and _mostInFlight track how many are pending at once.
 */
#include "peers/genai/generate_content_fake.h"

#include <memory>
#include <regex>
#include <stdexcept>

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>

namespace zovra::peers {

namespace {

// Every non-200 answer here uses this shape: {"error": {"code", "message", "status"}}.
std::string errorBody(int code, const std::string& status, const std::string& message) {
  return GenerateContentFake::Json{{"error", {{"code", code}, {"message", message}, {"status", status}}}}.dump();
}

std::string methodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    default: return "OTHER";
  }
}

}  // namespace

GenerateContentFake::GenerateContentFake() {
  _port = listen(QHostAddress::LocalHost, 0);
  if (_port == 0) throw std::runtime_error("the generateContent fake cannot listen on 127.0.0.1");
}

std::string GenerateContentFake::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port);
}

// Each reply call appends one entry to _script; entries are used in order, one per request that
// gets past answerFor's earlier checks.
void GenerateContentFake::reply(int status, Json body) {
  replyRaw(status, body.dump());
}

void GenerateContentFake::replyRaw(int status, std::string body) {
  _script.push_back([answer = Scripted{status, std::move(body)}](const Request&) { return answer; });
}

void GenerateContentFake::replyWith(std::function<Json(const Request&)> makeReply) {
  // The function runs when its request arrives, so the reply can depend on the request; the status
  // is always 200.
  _script.push_back([makeReply](const Request& request) { return Scripted{200, makeReply(request).dump()}; });
}

void GenerateContentFake::replyParts(Json parts) {
  // One candidate in the "model" role with finishReason "STOP", plus fixed token counts of 10 and
  // 5.
  reply(200, {{"candidates", {{{"content", {{"role", "model"}, {"parts", std::move(parts)}}}, {"finishReason", "STOP"}}}},
              {"usageMetadata", {{"promptTokenCount", 10}, {"candidatesTokenCount", 5}}}});
}

void GenerateContentFake::replyError(int code, std::string status, std::string message) {
  replyRaw(code, errorBody(code, status, message));
}

// Looks only at the last turn of the request at index; at throws when the index, "contents" or
// "parts" is missing, and a part without mimeType gives an empty string.
std::vector<std::string> GenerateContentFake::lastTurnMimeTypes(std::size_t index) const {
  std::vector<std::string> types;
  const auto& contents = _requests.at(index).body.at("contents");
  for (const auto& part : contents.back().at("parts")) {
    if (part.contains("inlineData")) types.push_back(part["inlineData"].value("mimeType", ""));
  }
  return types;
}

bool GenerateContentFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Request recorded;
  recorded.method = methodName(request.method());
  recorded.path = request.url().path().toStdString();
  // Lowercased names let lookups such as "x-goog-api-key" match whatever case the client sent.
  for (const auto& [name, value] : request.headers()) recorded.headers[name.toLower().toStdString()] = value.toStdString();
  const QByteArray body = request.body();
  // Parsing without exceptions yields a discarded value for a body that is not JSON, which
  // answerFor then answers with 400 as not an object.
  recorded.body = Json::parse(body.begin(), body.end(), nullptr, false);
  _requests.push_back(recorded);
  // A stalled request is recorded but never answered, so it stays open until the client gives up.
  if (_stalls > 0) {
    --_stalls;
    return true;
  }

  Scripted answer = answerFor(recorded);
  // Problems found by check override the scripted answer, though answerFor has already run and
  // used up a scripted reply; all problems are kept, and the first becomes the message.
  if (const auto problems = check(recorded, static_cast<std::size_t>(body.size())); !problems.empty()) {
    _problems.insert(_problems.end(), problems.begin(), problems.end());
    answer = {400, errorBody(400, "INVALID_ARGUMENT", problems.front())};
  } else if (answer.status == 200) {
    const Json reply = Json::parse(answer.body, nullptr, false);
    // Only the first candidate's content is kept, as the turn a client must later send back.
    if (reply.contains("candidates") && !reply["candidates"].empty() && reply["candidates"][0].contains("content")) {
      _given.push_back(reply["candidates"][0]["content"]);
    }
  }
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  // Captures this, so the fake must outlive any delayed answer; _inFlight drops when the answer is
  // written.
  const auto send = [this, responder, answer] {
    --_inFlight;
    responder->write(QByteArray::fromStdString(answer.body), "application/json",
                     static_cast<QHttpServerResponder::StatusCode>(answer.status));
  };
  _mostInFlight = std::max(_mostInFlight, ++_inFlight);
  if (_delayMs > 0) {
    QTimer::singleShot(_delayMs, this, send);
  } else {
    send();
  }
  return true;
}

void GenerateContentFake::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QByteArray::fromStdString(errorBody(404, "NOT_FOUND", "no such route")),
                                       "application/json", QHttpServerResponder::StatusCode::NotFound);
}

// Address and method come first, then the API key, then non-empty contents; only then is a
// scripted reply used, and an empty script gives 500.
GenerateContentFake::Scripted GenerateContentFake::answerFor(const Request& request) {
  static const std::regex address(
      "/v1beta/projects/[^/]+/locations/[^/]+/publishers/google/models/[^/:]+:generateContent");
  if (request.method != "POST" || !std::regex_match(request.path, address))
    return {404, errorBody(404, "NOT_FOUND", "The requested address was not found on this server.")};
  if (!request.headers.contains("x-goog-api-key"))
    return {403, errorBody(403, "PERMISSION_DENIED", "Method doesn't allow unregistered callers.")};
  if (!request.body.is_object() || !request.body.contains("contents") || request.body["contents"].empty())
    return {400, errorBody(400, "INVALID_ARGUMENT", "Request contains an invalid argument.")};
  if (_script.empty()) return {500, errorBody(500, "INTERNAL", "The fake has no scripted reply left.")};
  const auto next = _script.front();
  _script.pop_front();
  return next(request);
}

std::vector<std::string> GenerateContentFake::check(const Request& request, std::size_t size) const {
  std::vector<std::string> problems;
  // A _sizeLimit of 0 turns this off; size is the raw body length in bytes.
  if (_sizeLimit > 0 && size > _sizeLimit) {
    problems.push_back("Request payload size exceeds the limit: " + std::to_string(_sizeLimit) + " bytes.");
  }
  // A body without a contents array gets only the size check here.
  if (!request.body.is_object() || !request.body.contains("contents") || !request.body["contents"].is_array()) {
    return problems;
  }
  // Only the first 4096 characters are matched, along with a total length that is a multiple of 4;
  // empty data fails because the pattern needs at least one character.
  static const std::regex base64("^[A-Za-z0-9+/]+={0,2}$");
  const Json& contents = request.body["contents"];
  std::size_t nextGiven = 0;
  for (std::size_t turn = 0; turn < contents.size(); ++turn) {
    const Json& content = contents[turn];
    const std::string where = "contents[" + std::to_string(turn) + "]";
    const std::string role = content.value("role", "");
    if (role != "user" && role != "model") problems.push_back(where + " has the role \"" + role + "\"");
    if (!content.contains("parts") || !content["parts"].is_array() || content["parts"].empty()) {
      problems.push_back(where + " has no parts");
      continue;
    }
    for (const auto& part : content["parts"]) {
      int kinds = 0;
      // A user part must hold exactly one of the four known kinds; a model part may hold none but
      // not two.
      for (const char* kind : {"text", "inlineData", "functionCall", "functionResponse"}) kinds += part.contains(kind);
      // The model's own turns may carry kinds of part newer than this fake.
      if (kinds > 1 || (kinds == 0 && role == "user")) problems.push_back(where + " has a part that is not exactly one kind: " + part.dump().substr(0, 80));
      if (part.contains("inlineData")) {
        const std::string type = part["inlineData"].value("mimeType", "");
        if (type != "audio/wav" && type != "audio/mp3" && type != "image/jpeg")
          problems.push_back(where + " has inline data of type \"" + type + "\"");
        const std::string data = part["inlineData"].value("data", "");
        if (data.size() % 4 != 0 || !std::regex_match(data.substr(0, 4096), base64))
          problems.push_back(where + " has inline data that is not base64");
      }
    }
    if (role == "model") {
      // Model turns go back verbatim and in the order they were given.
      std::size_t found = nextGiven;
      while (found < _given.size() && _given[found] != content) ++found;
      if (found == _given.size()) {
        problems.push_back(where + " is a model turn this service never gave, or one out of order");
      } else {
        nextGiven = found + 1;
      }
    }
    std::vector<Json> calls;
    if (role == "model") {
      for (const auto& part : content["parts"]) if (part.contains("functionCall")) calls.push_back(part["functionCall"]);
    }
    // The turn after a call turn must hold exactly one functionResponse part per call and nothing
    // else; the i-th response must name the i-th call's function, and match its id when the call
    // has one.
    const Json* answer = turn + 1 < contents.size() ? &contents[turn + 1] : nullptr;
    std::vector<Json> responses;
    if (answer && answer->contains("parts") && (*answer)["parts"].is_array()) {
      for (const auto& part : (*answer)["parts"]) if (part.contains("functionResponse")) responses.push_back(part["functionResponse"]);
    }
    if (calls.empty()) continue;
    if (!answer) {
      problems.push_back(where + " has function calls and no turn after it");
      continue;
    }
    if (responses.size() != calls.size() || (*answer)["parts"].size() != calls.size()) {
      problems.push_back("Please ensure that the number of function response parts is equal to the number of "
                         "function call parts of the function call turn (" + where + ")");
      continue;
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (responses[i].value("name", "") != calls[i].value("name", "") ||
          (calls[i].contains("id") && responses[i].value("id", "") != calls[i]["id"].get<std::string>()))
        problems.push_back(where + " call " + std::to_string(i) + " is answered by another function's response");
    }
  }
  // A response needs the call turn right before it.
  for (std::size_t turn = 0; turn < contents.size(); ++turn) {
    const Json& content = contents[turn];
    if (!content.contains("parts") || !content["parts"].is_array()) continue;
    bool hasResponse = false;
    for (const auto& part : content["parts"]) hasResponse = hasResponse || part.contains("functionResponse");
    if (!hasResponse) continue;
    bool afterCalls = false;
    // A response passes only when the turn before it is a model turn with a functionCall part, so
    // a response in contents[0] always fails.
    if (turn > 0 && contents[turn - 1].value("role", "") == "model") {
      for (const auto& part : contents[turn - 1]["parts"]) afterCalls = afterCalls || part.contains("functionCall");
    }
    if (!afterCalls) problems.push_back("contents[" + std::to_string(turn) + "] answers no function call");
  }
  return problems;
}

}  // namespace zovra::peers
