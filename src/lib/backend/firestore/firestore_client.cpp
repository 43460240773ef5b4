/*
 * Turns the kit's commits, document reads and queries into gRPC calls on the shared connection,
 * adding the routing headers and the ID token from callMetadata to each one. A commit first waits
 * for the channel to connect, and an aborted commit is sent again after doubling waits. Reads and
 * queries collect every streamed message through a reader that deletes itself. A request that runs
 * past its deadline drops the channel it was sent on, so that later calls get a new one. Results
 * are awaited through LoopCompletion.
 */
#include "backend/firestore/firestore_client.h"

#include <chrono>

#include "async/scheduler.h"
#include "backend/core/loop_completion.h"
#include "backend/firestore/grpc_status.h"

namespace zovra::backend {
namespace {

// Keeps the context, request and response of one asynchronous call at fixed addresses; the
// completion callback holds the shared pointer, so they live until gRPC is done with them.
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

  // The first read is queued before the call starts, so no message can arrive without a buffer for
  // it.
  void start() {
    this->StartRead(&_response);
    this->StartCall();
  }

  void OnReadDone(bool ok) override {
    // ok is false once the stream has no more messages; no further read is queued, and OnDone
    // follows.
    if (!ok) return;
    _responses.push_back(std::move(_response));
    _response.Clear();
    this->StartRead(&_response);
  }

  // gRPC calls OnDone last, after every read, so the reader owns itself and frees itself here
  // after passing on the collected messages.
  void OnDone(const grpc::Status& status) override {
    _done({status, std::move(_responses)});
    delete this;
  }

 private:
  std::function<void(Result)> _done;
  Response _response;
  std::vector<Response> _responses;
};

std::chrono::system_clock::time_point deadlineAfter(std::chrono::milliseconds timeout) {
  return std::chrono::system_clock::now() + timeout;
}

// What a failed commit tells its caller. Without the database's own verdict, a commit that
// was sent may have been applied: the connection can fail after the database got it, or go
// silent with the request held in it.
FirestoreError commitFailure(const grpc::Status& status) {
  // These codes can come from the transport as well as from the server, so the write may have
  // reached the database; other codes are the database's answer and pass through unchanged.
  switch (status.error_code()) {
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::CANCELLED:
    case grpc::StatusCode::UNKNOWN:
    case grpc::StatusCode::INTERNAL:
    case grpc::StatusCode::DATA_LOSS:
      return FirestoreError(ErrorCode::OutcomeUnknown,
                            "The write was sent but no answer came back; it may have been applied (" +
                                firestoreError(status).codeName() + ": " + status.error_message() + ")");
    default:
      return firestoreError(status);
  }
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

GrpcConnection& FirestoreClient::connection() {
  if (!_connection) _connection = GrpcConnection::to(_settings);
  return *_connection;
}

std::string FirestoreClient::documentName(const std::string& path) const {
  return _documentsRoot + "/" + path;
}

std::string FirestoreClient::pathOf(const std::string& documentName) const {
  const std::string prefix = _documentsRoot + "/";
  // A starts-with test: a name under the documents root loses that prefix, so
  // ".../documents/users/u1" becomes "users/u1"; any other name comes back whole.
  return documentName.rfind(prefix, 0) == 0 ? documentName.substr(prefix.size()) : documentName;
}

QCoro::Task<CallMetadata> FirestoreClient::callMetadata() {
  CallMetadata metadata{{"google-cloud-resource-prefix", _databaseName}, {"x-goog-request-params", _databaseName}};
  // With no provider, or when the provider yields no token, the call goes out without an
  // authorization header.
  if (_idToken) {
    const std::optional<std::string> token = co_await _idToken();
    if (token) metadata.emplace_back("authorization", "Bearer " + *token);
  }
  co_return metadata;
}

QCoro::Task<void> FirestoreClient::commit(std::vector<v1::Write> writes) {
  const CallMetadata metadata = co_await callMetadata();
  v1::CommitRequest request;
  request.set_database(_databaseName);
  for (auto& write : writes) *request.add_writes() = std::move(write);
  std::chrono::milliseconds wait = _settings.abortedRetryDelay;
  // With the defaults (100 ms, 4 attempts), aborted attempts 1 to 3 are each followed by a wait of
  // 100, 200 and 400 ms; a fourth abort, or any other failure, is thrown to the caller.
  for (int attempt = 1;; ++attempt) {
    try {
      co_await commitOnce(request, metadata);
      co_return;
    } catch (const FirestoreError& error) {
      // Aborted: the database gave up on it because of contention; nothing was applied.
      if (error.code() != ErrorCode::Aborted || attempt >= _settings.commitAttempts) throw;
    }
    co_await async::scheduler().delay(wait);
    wait *= 2;
  }
}

QCoro::Task<void> FirestoreClient::commitOnce(const v1::CommitRequest& request, const CallMetadata& metadata) {
  const auto deadline = deadlineAfter(_settings.requestTimeout);
  // Sent only on a connected channel, so that a failure before anything could be sent is
  // known as such.
  const std::uint64_t generation = connection().generation();
  if (!co_await connection().connected(deadline)) {
    throw FirestoreError(ErrorCode::Unavailable, "The database cannot be reached; the write was not sent");
  }
  auto call = std::make_shared<UnaryCall<v1::CommitRequest, v1::CommitResponse>>();
  applyMetadata(call->context, metadata);
  call->context.set_deadline(deadline);
  call->request = request;

  LoopCompletion<grpc::Status> finished;
  connection().stub().async()->Commit(
      &call->context, &call->request, &call->response,
      [call, complete = finished.completer()](grpc::Status status) { complete(std::move(status)); });
  const grpc::Status status = co_await finished;
  if (status.ok()) co_return;
  // A deadline that passes on a connected channel points to a silent connection, so the channel is
  // replaced before the failure is reported.
  if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED) connection().drop(generation);
  throw commitFailure(status);
}

namespace {

// Runs one server-streaming call and gives all its messages once it ended well.
template <typename Request, typename Response>
QCoro::Task<std::vector<Response>> readAll(
    GrpcConnection& connection, std::chrono::milliseconds timeout, CallMetadata metadata, Request request,
    std::function<void(v1::Firestore::Stub&, grpc::ClientContext*, const Request*, grpc::ClientReadReactor<Response>*)>
        startCall) {
  using Reader = CollectingReader<Request, Response>;
  LoopCompletion<typename Reader::Result> finished;
  // The reader is allocated raw because it deletes itself in OnDone; nothing here frees it.
  auto* reader = new Reader(finished.completer());
  applyMetadata(reader->context, metadata);
  reader->context.set_deadline(deadlineAfter(timeout));
  reader->request = std::move(request);
  const std::uint64_t generation = connection.generation();
  // startCall binds the reader to a call on the stub; start then queues the first read and begins
  // the call, and the await below resumes when OnDone delivers the status and every message.
  startCall(connection.stub(), &reader->context, &reader->request, reader);
  reader->start();
  auto [status, responses] = co_await finished;
  if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED) connection.drop(generation);
  if (!status.ok()) throw firestoreError(status);
  co_return std::move(responses);
}

}  // namespace

QCoro::Task<std::optional<v1::Document>> FirestoreClient::getDocument(std::string name) {
  v1::BatchGetDocumentsRequest request;
  request.set_database(_databaseName);
  request.add_documents(name);
  auto responses = co_await readAll<v1::BatchGetDocumentsRequest, v1::BatchGetDocumentsResponse>(
      connection(), _settings.requestTimeout, co_await callMetadata(), std::move(request),
      [](auto& stub, auto* context, auto* request, auto* reader) {
        stub.async()->BatchGetDocuments(context, request, reader);
      });
  for (auto& response : responses) {
    // Only one document is requested, so the first response that has found is that document;
    // responses with only missing, or no responses at all, mean it does not exist.
    if (response.has_found()) co_return std::move(*response.mutable_found());
  }
  co_return std::nullopt;
}

QCoro::Task<std::vector<v1::Document>> FirestoreClient::runQuery(std::string parent, v1::StructuredQuery query) {
  v1::RunQueryRequest request;
  request.set_parent(parent);
  *request.mutable_structured_query() = std::move(query);
  auto responses = co_await readAll<v1::RunQueryRequest, v1::RunQueryResponse>(
      connection(), _settings.requestTimeout, co_await callMetadata(), std::move(request),
      [](auto& stub, auto* context, auto* request, auto* reader) { stub.async()->RunQuery(context, request, reader); });
  std::vector<v1::Document> documents;
  for (auto& response : responses) {
    // Responses without a document, such as progress-only ones, are skipped; the documents keep
    // the order in which they arrived.
    if (response.has_document()) documents.push_back(std::move(*response.mutable_document()));
  }
  co_return documents;
}

}  // namespace zovra::backend
