/*
 * Document references hold a shared transport and a checked path, and every read, write and listen
 * goes through that transport. get runs a free coroutine over copies. set and remove each commit a
 * one-operation WriteBatch. snapshots wraps the transport's document listener in a stream.
 */
#include "backend/firestore/document_reference.h"

#include "backend/firestore/collection_reference.h"
#include "backend/firestore/document_snapshot.h"
#include "backend/firestore/firestore_transport.h"
#include "backend/firestore/resource_path.h"
#include "backend/firestore/snapshots.h"
#include "backend/firestore/write_batch.h"

namespace zovra::backend {
namespace {

// The operations are free coroutines over copies: a reference may be a temporary that is
// gone before the database answers.
QCoro::Task<DocumentSnapshot> readDocument(std::shared_ptr<FirestoreTransport> transport, DocumentReference reference) {
  // No fields means the document does not exist, which gives a snapshot with exists false and no
  // data.
  std::optional<ValueMap> fields = co_await transport->getDocument(reference.path());
  if (!fields) co_return DocumentSnapshot(std::move(reference), false);
  co_return DocumentSnapshot(std::move(reference), true, std::move(*fields));
}

}  // namespace

DocumentReference::DocumentReference(std::shared_ptr<FirestoreTransport> transport, std::string path)
    : _transport(std::move(transport)), _path(std::move(path)) {
  checkDocumentPath(_path);
}

std::string DocumentReference::id() const {
  return lastSegment(_path);
}

// The CollectionReference constructor checks the joined path: "dailyStats" under "patients/abc"
// works, but "dailyStats/d1" names a document and throws.
CollectionReference DocumentReference::collection(const std::string& path) const {
  return CollectionReference(_transport, _path + "/" + path);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const {
  return readDocument(_transport, *this);
}

// A single set is a batch of one, so it goes through the same commit path as any batch.
QCoro::Task<void> DocumentReference::set(ValueMap data, SetOptions options) const {
  return WriteBatch(_transport).set(*this, std::move(data), options).commit();
}

QCoro::Task<void> DocumentReference::remove(Precondition precondition) const {
  return WriteBatch(_transport).remove(*this, precondition).commit();
}

async::Stream<DocumentSnapshot> DocumentReference::snapshots() const {
  return async::Stream<DocumentSnapshot>(
      [transport = _transport, reference = *this](const async::StreamSink<DocumentSnapshot>& sink) {
        return transport->listenToDocument(
            reference.path(),
            [sink, transport, reference](const std::vector<StoredDocument>& documents) {
              // An empty result means the document is absent or deleted; otherwise the first
              // stored document becomes an existing snapshot.
              sink.add(documents.empty() ? DocumentSnapshot(reference, false)
                                         : existingSnapshot(transport, documents.front()));
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
      });
}

}  // namespace zovra::backend
