#pragma once

#include <deque>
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
  // Holds every reply back this long, so that overlapping requests would be seen.
  void setReplyDelay(int milliseconds) { _delayMs = milliseconds; }
  // Records the next request and never answers it, as a stalled service.
  void stallNextReply() { ++_stalls; }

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

  quint16 _port = 0;
  std::deque<Scripted> _script;
  std::vector<Request> _requests;
  int _delayMs = 0;
  int _stalls = 0;
  int _inFlight = 0;
  int _mostInFlight = 0;
};

}  // namespace zovra::peers
