#pragma once

#include <memory>
#include <vector>

#include "backend/firestore/document_snapshot.h"
#include "backend/firestore/firestore_transport.h"
#include "backend/firestore/query.h"
#include "backend/firestore/query_snapshot.h"

namespace zovra::backend {

DocumentSnapshot existingSnapshot(const std::shared_ptr<FirestoreTransport>& transport, const StoredDocument& document);

// The documents in the query's order: by each ordered field, then by document path in the
// direction of the last ordered field, as the database itself orders results.
QuerySnapshot orderedSnapshot(const std::shared_ptr<FirestoreTransport>& transport,
                              const std::vector<StoredDocument>& documents, const std::vector<Query::Order>& orders);

}  // namespace zovra::backend
