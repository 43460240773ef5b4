#pragma once

#include <vector>

#include "backend/firestore/document_snapshot.h"

namespace zovra::backend {

// The documents a query matched at one moment, in the query's order.
struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;

  bool operator==(const QuerySnapshot&) const = default;
};

}  // namespace zovra::backend
