/*
 * Records set and delete operations in order in a vector, and commit hands the whole list to the
 * transport in one call. Nothing is sent before commit.
 */
#include "backend/firestore/write_batch.h"

#include "backend/firestore/firestore_transport.h"

namespace zovra::backend {

WriteBatch::WriteBatch(std::shared_ptr<FirestoreTransport> transport) : _transport(std::move(transport)) {}

WriteBatch& WriteBatch::set(const DocumentReference& document, ValueMap data, SetOptions options) {
  _operations.push_back({document.path(), std::move(data), options});
  return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& document, Precondition precondition) {
  // A deletion carries no data and no merge, only its precondition.
  _operations.push_back({document.path(), std::nullopt, SetOptions{false, precondition}});
  return *this;
}

QCoro::Task<void> WriteBatch::commit() const {
  return _transport->commit(_operations);
}

}  // namespace zovra::backend
