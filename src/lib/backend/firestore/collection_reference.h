#pragma once

#include <memory>
#include <string>

#include "backend/firestore/document_reference.h"
#include "backend/firestore/query.h"

namespace zovra::backend {

// One collection by its path ("patients", "users/u1/dailyStats"); as a query, all its documents.
class CollectionReference : public Query {
 public:
  // Throws FirestoreError (invalid-argument) when `path` does not name a collection.
  CollectionReference(std::shared_ptr<FirestoreTransport> transport, std::string path);

  std::string id() const;
  const std::string& path() const { return _collectionPath; }

  // A new document with an id made here, known before anything is written.
  DocumentReference document() const;
  DocumentReference document(const std::string& id) const;
};

}  // namespace zovra::backend
