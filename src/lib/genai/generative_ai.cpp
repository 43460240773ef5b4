/*
 * Carries generateContent requests to the hosted service over Qt networking and turns each failure
 * into a GenerativeAiError. A request checks the names that go into the address, waits for the ID
 * token, sets the key, app id and token headers, posts the JSON body and races the reply against
 * the configured time limit. Error replies are read from the service's error object when it has
 * one, and the key and token are scrubbed from errors built from the reply before they are thrown.
 */
#include "genai/generative_ai.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <QCoroNetworkReply>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "async/scheduler.h"
#include "genai/generative_ai_error.h"
#include "redaction/redaction.h"

namespace zovra::genai {

namespace {

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Names that become segments of the request address: nothing that could change its path or
// query. "." and ".." would be read as path steps, so a name needs a letter or a digit.
bool isAddressName(const std::string& name) {
  // Both tests must pass: "." or "-" alone fails the first, "a/b" or "a b" fails the second,
  // "v1.5-pro_x" passes.
  return std::any_of(name.begin(), name.end(), isLetterOrDigit) &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return isLetterOrDigit(c) || c == '.' || c == '_' || c == '-'; });
}

void requireAddressName(const std::string& name, const char* status, const std::string& what) {
  if (isAddressName(name)) return;
  throw GenerativeAiError(0, status,
                          what + " \"" + name +
                              "\" is not valid: it may hold only letters, digits, \".\", \"_\" and \"-\", and at "
                              "least one letter or digit.");
}

QUrl requestAddress(const GenerativeAiConfig& config, const std::string& location, const std::string& modelName) {
  requireAddressName(modelName, "INVALID_MODEL_NAME", "The model name");
  requireAddressName(location, "INVALID_LOCATION", "The service location");
  requireAddressName(config.project, "INVALID_PROJECT", "The backend project id");
  QString base = QString::fromStdString(config.endpointBase);
  while (base.endsWith('/')) base.chop(1);
  const QUrl address(base + QString::fromStdString("/v1beta/projects/" + config.project + "/locations/" + location +
                                                   "/publishers/google/models/" + modelName + ":generateContent"));
  // Checked after the names, so a bad name is reported before a missing endpoint; an empty base
  // would leave a relative address with no host.
  if (base.isEmpty() || !address.isValid() || address.host().isEmpty())
    throw GenerativeAiError(0, "NOT_CONFIGURED", "The generative-AI endpoint is missing from the configuration.");
  return address;
}

std::string stringField(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

GenerativeAiError replyError(const QNetworkReply& reply, const QByteArray& payload) {
  const int httpStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Parsed without exceptions: a body that is not JSON yields a discarded value, which fails
  // is_object and falls through.
  const Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (json.is_object() && json.contains("error") && json["error"].is_object()) {
    const auto& error = json["error"];
    const auto code = error.find("code");
    // The code inside the body's error object wins over the HTTP status; missing status or message
    // fields become empty strings.
    return GenerativeAiError(code != error.end() && code->is_number_integer() ? code->get<int>() : httpStatus,
                             stringField(error, "status"), stringField(error, "message"));
  }
  if (httpStatus != 0) {
    const auto reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    return GenerativeAiError(httpStatus, "HTTP_ERROR", "The service answered \"" + reason + "\".");
  }
  // No HTTP status at all means no answer arrived, so the reply's own error text is shown.
  return GenerativeAiError(0, "NETWORK_ERROR",
                           "The service cannot be reached (" + reply.errorString().toStdString() +
                               "); check the network connection.");
}

// "5 minutes", "90 s", "250 ms".
std::string durationText(std::chrono::milliseconds duration) {
  // Picks the largest exact unit: 300000 gives "5 minutes", 60000 "1 minute", 90000 "90 s", 250
  // "250 ms".
  const auto count = duration.count();
  if (count % 60'000 == 0) return std::to_string(count / 60'000) + (count == 60'000 ? " minute" : " minutes");
  if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
  return std::to_string(count) + " ms";
}

// Deleter for the reply: deleteLater hands deletion to the event loop instead of deleting inside
// the coroutine.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

std::shared_ptr<GenerativeAi> GenerativeAi::create(GenerativeAiConfig config, IdTokenProvider idToken) {
  return std::make_shared<GenerativeAi>(Key{}, std::move(config), std::move(idToken));
}

GenerativeAi::GenerativeAi(Key, GenerativeAiConfig config, IdTokenProvider idToken)
    : _config(std::move(config)), _idToken(std::move(idToken)) {}

GenerativeModel GenerativeAi::generativeModel(std::string location, std::string modelName,
                                              std::optional<std::string> systemInstruction, std::vector<Tool> tools) {
  return GenerativeModel(shared_from_this(), std::move(location), std::move(modelName), std::move(systemInstruction),
                         std::move(tools));
}

QCoro::Task<GenerateContentResponse> GenerativeAi::generateContent(std::string location, std::string modelName,
                                                                   Json body) {
  // Holds a strong reference so the service, its network manager and config outlive every
  // suspension of this coroutine.
  const auto self = shared_from_this();
  QNetworkRequest request(requestAddress(_config, location, modelName));
  std::optional<std::string> idToken;
  // The address is built first, so an invalid name fails before a token is asked for.
  if (_idToken) idToken = co_await _idToken();

  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  if (!_config.apiKey.empty()) request.setRawHeader("x-goog-api-key", QByteArray::fromStdString(_config.apiKey));
  if (!_config.appId.empty()) request.setRawHeader("X-Firebase-Appid", QByteArray::fromStdString(_config.appId));
  if (idToken && !idToken->empty())
    request.setRawHeader("Authorization", QByteArray::fromStdString("Firebase " + *idToken));
  // The key and the token go to the configured endpoint only, never along a redirect.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  // Invalid UTF-8 in the body is replaced rather than making dump throw.
  const auto payload = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
  const std::unique_ptr<QNetworkReply, DeleteLater> reply(_network.post(request, payload));
  bool timedOut = false;
  // The lambda only flags and aborts; the coroutine notices the flag after the reply finishes, so
  // a timeout and an ordinary answer both end at the same co_await.
  async::Timer limit = async::scheduler().callAfter(_config.requestTimeLimit, [&timedOut, pending = reply.get()] {
    timedOut = true;
    // Aborting finishes the reply at once; queued, so that the request ends on a turn of its own.
    QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
  });
  co_await reply.get();
  limit.cancel();
  if (timedOut) {
    throw GenerativeAiError(0, "DEADLINE_EXCEEDED",
                            "The model service did not answer within " + durationText(_config.requestTimeLimit) +
                                "; the request was given up. Try again.");
  }
  const QByteArray answer = reply->readAll();

  const std::string token = idToken.value_or("");
  // Redacts the API key and the ID token (empty when there is none) from both the status and the
  // message of an error.
  const auto scrubbed = [this, &token](const GenerativeAiError& error) {
    return GenerativeAiError(error.code(), redaction::redacted(error.status(), {_config.apiKey, token}),
                             redaction::redacted(error.message(), {_config.apiKey, token}));
  };
  // A transport error or any status other than 200 is a failure, even when Qt reports NoError.
  if (reply->error() != QNetworkReply::NoError ||
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
    throw scrubbed(replyError(*reply, answer));
  try {
    // Unlike in replyError this parse throws on bad JSON; a GenerativeAiError from fromJson is
    // scrubbed like a reply error.
    co_return GenerateContentResponse::fromJson(Json::parse(answer.begin(), answer.end()));
  } catch (const Json::parse_error&) {
    throw GenerativeAiError(0, "MALFORMED_RESPONSE", "The service's reply is not valid JSON.");
  } catch (const GenerativeAiError& error) {
    throw scrubbed(error);
  }
}

}  // namespace zovra::genai
