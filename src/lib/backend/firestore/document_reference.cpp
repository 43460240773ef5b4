#include "backend/firestore/document_reference.h"

#include "backend/firestore/collection_reference.h"
#include "backend/firestore/document_snapshot.h"
#include "backend/firestore/firestore_client.h"
#include "backend/firestore/resource_path.h"
#include "backend/firestore/snapshots.h"
#include "backend/firestore/watch_stream.h"
#include "backend/firestore/write_batch.h"

namespace zovra::backend {
namespace {

// The operations are free coroutines over copies: a reference may be a temporary that is
// gone before the database answers.
QCoro::Task<DocumentSnapshot> readDocument(std::shared_ptr<FirestoreClient> client, DocumentReference reference) {
  auto document = co_await client->getDocument(client->documentName(reference.path()));
  if (!document) co_return DocumentSnapshot(std::move(reference), false);
  co_return existingSnapshot(client, *document);
}

}  // namespace

DocumentReference::DocumentReference(std::shared_ptr<FirestoreClient> client, std::string path)
    : _client(std::move(client)), _path(std::move(path)) {
  checkDocumentPath(_path);
}

std::string DocumentReference::id() const {
  return lastSegment(_path);
}

CollectionReference DocumentReference::collection(const std::string& path) const {
  return CollectionReference(_client, _path + "/" + path);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const {
  return readDocument(_client, *this);
}

QCoro::Task<void> DocumentReference::set(ValueMap data, SetOptions options) const {
  return WriteBatch(_client).set(*this, std::move(data), options).commit();
}

QCoro::Task<void> DocumentReference::remove(Precondition precondition) const {
  return WriteBatch(_client).remove(*this, precondition).commit();
}

async::Stream<DocumentSnapshot> DocumentReference::snapshots() const {
  return async::Stream<DocumentSnapshot>(
      [client = _client, reference = *this](const async::StreamSink<DocumentSnapshot>& sink) -> std::function<void()> {
        google::firestore::v1::Target target;
        target.mutable_documents()->add_documents(client->documentName(reference.path()));
        auto watch = WatchStream::start(
            client, std::move(target),
            [sink, client, reference](const std::vector<google::firestore::v1::Document>& documents) {
              sink.add(documents.empty() ? DocumentSnapshot(reference, false) : existingSnapshot(client, documents.front()));
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
        return [watch] { watch->stop(); };
      });
}

}  // namespace zovra::backend
