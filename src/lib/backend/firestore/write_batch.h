#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "backend/firestore/document_reference.h"
#include "backend/firestore/set_options.h"
#include "backend/value.h"

namespace zovra::backend {

class FirestoreTransport;

// Writes and deletions applied together or not at all, in the order they were added.
class WriteBatch {
 public:
  struct Operation {
    std::string path;
    std::optional<ValueMap> data;  // none: a deletion
    SetOptions options;
  };

  explicit WriteBatch(std::shared_ptr<FirestoreTransport> transport);

  WriteBatch& set(const DocumentReference& document, ValueMap data, SetOptions options = {});
  WriteBatch& remove(const DocumentReference& document, Precondition precondition = Precondition::None);

  // Completes once the database applied every operation; on a refusal none applies. A failure
  // with outcome-unknown may have applied them all: see ErrorCode for what may be sent again.
  QCoro::Task<void> commit() const;

 private:
  std::shared_ptr<FirestoreTransport> _transport;
  std::vector<Operation> _operations;
};

}  // namespace zovra::backend
