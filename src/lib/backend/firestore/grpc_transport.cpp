/*
 * Implements FirestoreTransport over FirestoreClient. The kit's operations, paths and queries are
 * encoded into protobuf writes, resource names and targets, and the documents that come back are
 * decoded into paths and value maps. One-off calls use the client's commit, read and query calls.
 * Each listening runs a WatchStream whose stop is handed back to the caller. The exported C
 * function creates the transport from outside the library.
 */
#include "backend/firestore/grpc_transport.h"

#include "backend/firestore/firestore_client.h"
#include "backend/firestore/query_codec.h"
#include "backend/firestore/value_codec.h"
#include "backend/firestore/watch_stream.h"
#include "backend/firestore/write_builder.h"

namespace zovra::backend {
namespace {

// Turns each document's resource name into a path below the database and decodes its fields,
// keeping the order of the documents.
std::vector<StoredDocument> storedDocuments(const FirestoreClient& client, const std::vector<v1::Document>& documents) {
  std::vector<StoredDocument> stored;
  stored.reserve(documents.size());
  for (const auto& document : documents) stored.push_back({client.pathOf(document.name()), decodeFields(document.fields())});
  return stored;
}

FirestoreTransport::StopListening listen(std::shared_ptr<FirestoreClient> client, v1::Target target,
                                         FirestoreTransport::DocumentsHandler onDocuments,
                                         FirestoreTransport::ErrorHandler onError) {
  // The callback holds the client, so it can still turn names into paths after the transport
  // itself is gone.
  auto watch = WatchStream::start(
      client, std::move(target),
      [client, onDocuments = std::move(onDocuments)](const std::vector<v1::Document>& documents) {
        onDocuments(storedDocuments(*client, documents));
      },
      std::move(onError));
  // The returned closure keeps the watch alive for as long as the caller holds it.
  return [watch] { watch->stop(); };
}

// Each operation works on its own copy of the client: the transport may be dropped while it runs.
class GrpcTransport final : public FirestoreTransport {
 public:
  GrpcTransport(FirestoreSettings settings, IdTokenProvider idToken)
      : _client(std::make_shared<FirestoreClient>(std::move(settings), std::move(idToken))) {}

  QCoro::Task<void> commit(std::vector<WriteBatch::Operation> operations) override {
    const std::shared_ptr<FirestoreClient> client = _client;
    std::vector<v1::Write> writes;
    writes.reserve(operations.size());
    for (const auto& operation : operations) {
      const std::string name = client->documentName(operation.path);
      // An operation with data becomes a set write with its options; one without data becomes a
      // delete that carries only the precondition.
      writes.push_back(operation.data ? buildSetWrite(name, *operation.data, operation.options)
                                      : buildDeleteWrite(name, operation.options.precondition));
    }
    co_await client->commit(std::move(writes));
  }

  QCoro::Task<std::optional<ValueMap>> getDocument(std::string path) override {
    const std::shared_ptr<FirestoreClient> client = _client;
    const std::optional<v1::Document> document = co_await client->getDocument(client->documentName(path));
    // A missing document gives no value, unlike an existing document with no fields, which gives
    // an empty map.
    if (!document) co_return std::nullopt;
    co_return decodeFields(document->fields());
  }

  QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) override {
    const std::shared_ptr<FirestoreClient> client = _client;
    const std::vector<v1::Document> documents =
        co_await client->runQuery(queryParent(*client, query.collectionPath()), structuredQuery(query));
    co_return storedDocuments(*client, documents);
  }

  StopListening listenToDocument(std::string path, DocumentsHandler onDocuments, ErrorHandler onError) override {
    v1::Target target;
    // A document target lists the one document's full resource name.
    target.mutable_documents()->add_documents(_client->documentName(path));
    return listen(_client, std::move(target), std::move(onDocuments), std::move(onError));
  }

  StopListening listenToQuery(Query query, DocumentsHandler onDocuments, ErrorHandler onError) override {
    v1::Target target;
    auto* queryTarget = target.mutable_query();
    queryTarget->set_parent(queryParent(*_client, query.collectionPath()));
    *queryTarget->mutable_structured_query() = structuredQuery(query);
    return listen(_client, std::move(target), std::move(onDocuments), std::move(onError));
  }

 private:
  std::shared_ptr<FirestoreClient> _client;
};

}  // namespace
}  // namespace zovra::backend

// C linkage and default visibility keep the name unmangled and exported, so the factory can be
// found by name once the library is loaded; the transport comes back through `made`, built from
// copies of the settings and the token provider.
extern "C" __attribute__((visibility("default"))) void zovra_make_grpc_transport(
    const zovra::backend::FirestoreSettings& settings, const zovra::backend::IdTokenProvider& idToken,
    std::shared_ptr<zovra::backend::FirestoreTransport>& made) {
  made = std::make_shared<zovra::backend::GrpcTransport>(settings, idToken);
}
