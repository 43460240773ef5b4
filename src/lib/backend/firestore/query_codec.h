#pragma once

#include <string>

#include <google/firestore/v1/query.pb.h>

#include "backend/firestore/query.h"

namespace zovra::backend {

class FirestoreClient;

// The wire form of a query: its collection, conditions and order.
google::firestore::v1::StructuredQuery structuredQuery(const Query& query);

// The resource name the query runs under: the document that holds the collection, or the
// database's root.
std::string queryParent(const FirestoreClient& client, const std::string& collectionPath);

}  // namespace zovra::backend
