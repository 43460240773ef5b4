#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "backend/firestore/query.h"
#include "backend/firestore/write_batch.h"
#include "backend/value.h"

namespace zovra::backend {

// A document as the database holds it: its path below the database and its fields.
struct StoredDocument {
  std::string path;
  ValueMap fields;
};

// How the references, queries and batches of one database reach it, in the kit's own values.
// The wire protocol behind it (gRPC and protobuf) is a library of its own, loaded with the
// first database call: a start that never reaches the database never loads it. Used on the
// loop; failures are FirestoreError.
class FirestoreTransport {
 public:
  using DocumentsHandler = std::function<void(const std::vector<StoredDocument>&)>;
  using ErrorHandler = std::function<void(std::exception_ptr)>;
  // Ends a listening; safe to call more than once.
  using StopListening = std::function<void()>;

  virtual ~FirestoreTransport() = default;

  // Completes when the database has applied every operation, atomically (see WriteBatch).
  virtual QCoro::Task<void> commit(std::vector<WriteBatch::Operation> operations) = 0;
  // The document's fields; none when it does not exist.
  virtual QCoro::Task<std::optional<ValueMap>> getDocument(std::string path) = 0;
  // The documents the query matches, in the order the database sent them.
  virtual QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) = 0;

  // The current state first, then every change: the document (none when it does not exist),
  // or the query's documents; failures arrive as errors and the listening goes on.
  virtual StopListening listenToDocument(std::string path, DocumentsHandler onDocuments, ErrorHandler onError) = 0;
  virtual StopListening listenToQuery(Query query, DocumentsHandler onDocuments, ErrorHandler onError) = 0;
};

}  // namespace zovra::backend
