#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractHttpServer>
#include <nlohmann/json.hpp>

namespace zovra::peers {

// A scripted stand-in for the hosted model's generateContent endpoint on 127.0.0.1. It answers
// each request with the next scripted reply, records what it got, and refuses what the
// service would refuse (wrong method or path, no JSON body, no API key) in the service's
// error format.
class GenerateContentFake : public QAbstractHttpServer {
 public:
  using Json = nlohmann::ordered_json;

  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    Json body;
  };

  GenerateContentFake();

  std::string baseUrl() const;

  void reply(int status, Json body);
  void replyRaw(int status, std::string body);
  // A reply whose first candidate speaks `parts`.
  void replyParts(Json parts);
  void replyError(int code, std::string status, std::string message);
  // A reply made from the request when its turn comes (for replies that name what the test
  // learns only later, such as a new patient's id).
  void replyWith(std::function<Json(const Request&)> makeReply);
  // Holds every reply back this long, so that overlapping requests would be seen.
  void setReplyDelay(int milliseconds) { _delayMs = milliseconds; }
  // Records the next request and never answers it, as a stalled service.
  void stallNextReply() { ++_stalls; }
  // Refuses larger request bodies as the service does; 0 accepts any size.
  void setRequestSizeLimit(std::size_t bytes) { _sizeLimit = bytes; }

  // What the service would have refused in the requests so far, one line each: parts that are
  // not exactly one of text, inline data (audio/wav, audio/mp3, image/jpeg, valid base64), call
  // or response (the model's own parts may be of kinds unknown here); a model turn whose calls
  // are not answered one by one (same names, same ids, in order) by the next turn; a response
  // without its call; a model turn that this fake never gave, or model turns out of the order
  // it gave them. Such requests get 400.
  const std::vector<std::string>& problems() const { return _problems; }
  // The MIME types of the inline data of the last user turn of request `index`.
  std::vector<std::string> lastTurnMimeTypes(std::size_t index) const;

  const std::vector<Request>& requests() const { return _requests; }
  int mostInFlight() const { return _mostInFlight; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Scripted {
    int status;
    std::string body;
  };

  Scripted answerFor(const Request& request);
  std::vector<std::string> check(const Request& request, std::size_t size) const;

  quint16 _port = 0;
  std::deque<std::function<Scripted(const Request&)>> _script;
  std::vector<std::string> _problems;
  // Every model turn given so far, in order.
  std::vector<Json> _given;
  std::size_t _sizeLimit = 0;
  std::vector<Request> _requests;
  int _delayMs = 0;
  int _stalls = 0;
  int _inFlight = 0;
  int _mostInFlight = 0;
};

}  // namespace zovra::peers
