#include "backend/firestore/firestore.h"

#include "backend/firestore/firestore_client.h"

namespace zovra::backend {

Firestore::Firestore(FirestoreSettings settings, IdTokenProvider idToken)
    : _client(std::make_shared<FirestoreClient>(std::move(settings), std::move(idToken))) {}

CollectionReference Firestore::collection(const std::string& path) const {
  return CollectionReference(_client, path);
}

DocumentReference Firestore::document(const std::string& path) const {
  return DocumentReference(_client, path);
}

WriteBatch Firestore::batch() const {
  return WriteBatch(_client);
}

}  // namespace zovra::backend
