/*
 * Hands out collection and document references and write batches that all share one transport,
 * which connects only when one of them first reaches the database.
 */
#include "backend/firestore/firestore.h"

#include "backend/firestore/transport_on_first_use.h"

namespace zovra::backend {

Firestore::Firestore(FirestoreSettings settings, IdTokenProvider idToken)
    : _transport(std::make_shared<TransportOnFirstUse>(std::move(settings), std::move(idToken))) {}

CollectionReference Firestore::collection(const std::string& path) const {
  return CollectionReference(_transport, path);
}

DocumentReference Firestore::document(const std::string& path) const {
  return DocumentReference(_transport, path);
}

WriteBatch Firestore::batch() const {
  return WriteBatch(_transport);
}

}  // namespace zovra::backend
