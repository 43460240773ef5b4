#pragma once

#include <memory>
#include <vector>

#include <google/firestore/v1/document.pb.h>

#include "backend/firestore/document_snapshot.h"
#include "backend/firestore/query.h"
#include "backend/firestore/query_snapshot.h"

namespace zovra::backend {

class FirestoreClient;

DocumentSnapshot existingSnapshot(const std::shared_ptr<FirestoreClient>& client,
                                  const google::firestore::v1::Document& document);

// The documents in the query's order: by each ordered field, then by document path in the
// direction of the last ordered field, as the database itself orders results.
QuerySnapshot orderedSnapshot(const std::shared_ptr<FirestoreClient>& client,
                              const std::vector<google::firestore::v1::Document>& documents,
                              const std::vector<Query::Order>& orders);

}  // namespace zovra::backend
