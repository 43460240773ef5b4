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

void GenerateContentFake::reply(int status, Json body) {
  _script.push_back({status, body.dump()});
}

void GenerateContentFake::replyRaw(int status, std::string body) {
  _script.push_back({status, std::move(body)});
}

void GenerateContentFake::replyParts(Json parts) {
  reply(200, {{"candidates", {{{"content", {{"role", "model"}, {"parts", std::move(parts)}}}, {"finishReason", "STOP"}}}},
              {"usageMetadata", {{"promptTokenCount", 10}, {"candidatesTokenCount", 5}}}});
}

void GenerateContentFake::replyError(int code, std::string status, std::string message) {
  _script.push_back({code, errorBody(code, status, message)});
}

bool GenerateContentFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  Request recorded;
  recorded.method = methodName(request.method());
  recorded.path = request.url().path().toStdString();
  for (const auto& [name, value] : request.headers()) recorded.headers[name.toLower().toStdString()] = value.toStdString();
  const QByteArray body = request.body();
  recorded.body = Json::parse(body.begin(), body.end(), nullptr, false);
  _requests.push_back(recorded);
  if (_stalls > 0) {
    --_stalls;
    return true;
  }

  const Scripted answer = answerFor(recorded);
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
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
  Scripted next = _script.front();
  _script.pop_front();
  return next;
}

}  // namespace zovra::peers
