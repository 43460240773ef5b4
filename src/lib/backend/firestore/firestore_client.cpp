#include "backend/firestore/firestore_client.h"

#include <chrono>
#include <map>
#include <mutex>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "backend/core/loop_completion.h"
#include "backend/firestore/grpc_status.h"

namespace zovra::backend {
namespace {

// A request that got no answer in this time fails rather than holding its caller forever.
constexpr std::chrono::seconds kCallDeadline{60};
constexpr std::chrono::milliseconds kLongestReconnectWait{10000};

template <typename Request, typename Response>
struct UnaryCall {
  grpc::ClientContext context;
  Request request;
  Response response;
};

// Reads every message of a server stream, then hands status and messages to the loop.
template <typename Request, typename Response>
class CollectingReader final : public grpc::ClientReadReactor<Response> {
 public:
  using Result = std::pair<grpc::Status, std::vector<Response>>;

  explicit CollectingReader(std::function<void(Result)> done) : _done(std::move(done)) {}

  grpc::ClientContext context;
  Request request;

  void start() {
    this->StartRead(&_response);
    this->StartCall();
  }

  void OnReadDone(bool ok) override {
    if (!ok) return;
    _responses.push_back(std::move(_response));
    _response.Clear();
    this->StartRead(&_response);
  }

  void OnDone(const grpc::Status& status) override {
    _done({status, std::move(_responses)});
    delete this;
  }

 private:
  std::function<void(Result)> _done;
  Response _response;
  std::vector<Response> _responses;
};

// One channel per address for the life of the process. A channel must outlive every call
// made on it, and a call that was cancelled still finishes on gRPC's threads after its owner
// let go; so channels are never released, and are shared by every client of the address.
std::shared_ptr<grpc::Channel> channelTo(const std::string& host, bool tls) {
  static std::mutex mutex;
  static auto& channels = *new std::map<std::pair<std::string, bool>, std::shared_ptr<grpc::Channel>>();
  std::lock_guard lock(mutex);
  auto& channel = channels[{host, tls}];
  if (!channel) {
    auto credentials = tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
    grpc::ChannelArguments arguments;
    // gRPC waits up to two minutes between reconnections by default; after a long outage the
    // database should be back within seconds of the network.
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, kLongestReconnectWait.count());
    channel = grpc::CreateCustomChannel(host, credentials, arguments);
  }
  return channel;
}

void prepare(grpc::ClientContext& context, const CallMetadata& metadata) {
  applyMetadata(context, metadata);
  context.set_deadline(std::chrono::system_clock::now() + kCallDeadline);
}

// Runs one server-streaming call and gives all its messages once it ended well.
template <typename Request, typename Response>
QCoro::Task<std::vector<Response>> readAll(
    CallMetadata metadata, Request request,
    std::function<void(grpc::ClientContext*, const Request*, grpc::ClientReadReactor<Response>*)> startCall) {
  using Reader = CollectingReader<Request, Response>;
  LoopCompletion<typename Reader::Result> finished;
  auto* reader = new Reader(finished.completer());
  prepare(reader->context, metadata);
  reader->request = std::move(request);
  startCall(&reader->context, &reader->request, reader);
  reader->start();
  auto [status, responses] = co_await finished;
  if (!status.ok()) throw firestoreError(status);
  co_return std::move(responses);
}

}  // namespace

void applyMetadata(grpc::ClientContext& context, const CallMetadata& metadata) {
  for (const auto& [key, value] : metadata) context.AddMetadata(key, value);
}

FirestoreClient::FirestoreClient(FirestoreSettings settings, IdTokenProvider idToken)
    : _settings(std::move(settings)),
      _idToken(std::move(idToken)),
      _databaseName("projects/" + _settings.projectId + "/databases/(default)"),
      _documentsRoot(_databaseName + "/documents") {}

v1::Firestore::Stub& FirestoreClient::stub() {
  if (!_stub) _stub = v1::Firestore::NewStub(channelTo(_settings.host, _settings.tls));
  return *_stub;
}

std::string FirestoreClient::documentName(const std::string& path) const {
  return _documentsRoot + "/" + path;
}

std::string FirestoreClient::pathOf(const std::string& documentName) const {
  const std::string prefix = _documentsRoot + "/";
  return documentName.rfind(prefix, 0) == 0 ? documentName.substr(prefix.size()) : documentName;
}

QCoro::Task<CallMetadata> FirestoreClient::callMetadata() {
  CallMetadata metadata{{"google-cloud-resource-prefix", _databaseName}, {"x-goog-request-params", _databaseName}};
  if (_idToken) {
    const std::optional<std::string> token = co_await _idToken();
    if (token) metadata.emplace_back("authorization", "Bearer " + *token);
  }
  co_return metadata;
}

QCoro::Task<void> FirestoreClient::commit(std::vector<v1::Write> writes) {
  const CallMetadata metadata = co_await callMetadata();
  auto call = std::make_shared<UnaryCall<v1::CommitRequest, v1::CommitResponse>>();
  prepare(call->context, metadata);
  call->request.set_database(_databaseName);
  for (auto& write : writes) *call->request.add_writes() = std::move(write);

  LoopCompletion<grpc::Status> finished;
  stub().async()->Commit(&call->context, &call->request, &call->response,
                         [call, complete = finished.completer()](grpc::Status status) { complete(std::move(status)); });
  const grpc::Status status = co_await finished;
  if (!status.ok()) throw firestoreError(status);
}

QCoro::Task<std::optional<v1::Document>> FirestoreClient::getDocument(std::string name) {
  v1::BatchGetDocumentsRequest request;
  request.set_database(_databaseName);
  request.add_documents(name);
  auto responses = co_await readAll<v1::BatchGetDocumentsRequest, v1::BatchGetDocumentsResponse>(
      co_await callMetadata(), std::move(request), [this](auto* context, auto* request, auto* reader) {
        stub().async()->BatchGetDocuments(context, request, reader);
      });
  for (auto& response : responses) {
    if (response.has_found()) co_return std::move(*response.mutable_found());
  }
  co_return std::nullopt;
}

QCoro::Task<std::vector<v1::Document>> FirestoreClient::runQuery(std::string parent, v1::StructuredQuery query) {
  v1::RunQueryRequest request;
  request.set_parent(parent);
  *request.mutable_structured_query() = std::move(query);
  auto responses = co_await readAll<v1::RunQueryRequest, v1::RunQueryResponse>(
      co_await callMetadata(), std::move(request),
      [this](auto* context, auto* request, auto* reader) { stub().async()->RunQuery(context, request, reader); });
  std::vector<v1::Document> documents;
  for (auto& response : responses) {
    if (response.has_document()) documents.push_back(std::move(*response.mutable_document()));
  }
  co_return documents;
}

}  // namespace zovra::backend
