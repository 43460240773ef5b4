#pragma once

#include <memory>
#include <string>

#include "backend/core/id_token_provider.h"
#include "backend/firestore/collection_reference.h"
#include "backend/firestore/document_reference.h"
#include "backend/firestore/document_snapshot.h"
#include "backend/firestore/firestore_settings.h"
#include "backend/firestore/query.h"
#include "backend/firestore/query_snapshot.h"
#include "backend/firestore/set_options.h"
#include "backend/firestore/write_batch.h"

namespace zovra::backend {

// The document database of one project. A value: copies share one connection, which is made
// (and the database's client library loaded) with the first call that reaches the database.
class Firestore {
 public:
  // `idToken` gives the signed-in user's ID token for each call; it may be empty (no user).
  Firestore(FirestoreSettings settings, IdTokenProvider idToken);

  CollectionReference collection(const std::string& path) const;
  DocumentReference document(const std::string& path) const;
  WriteBatch batch() const;

 private:
  std::shared_ptr<FirestoreTransport> _transport;
};

}  // namespace zovra::backend
