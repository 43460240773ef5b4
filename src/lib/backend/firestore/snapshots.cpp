/*
 * Wraps stored documents as existing snapshots and sorts them on the client. Each ordered field is
 * compared in turn, and a field a document lacks compares as a default Value; remaining ties are
 * broken by document path.
 */
#include "backend/firestore/snapshots.h"

#include <algorithm>

#include "backend/firestore/value_order.h"

namespace zovra::backend {
namespace {

// Paths compare segment by segment, so that "a/b" and "a-c/d" keep the database's order.
int comparePaths(const std::string& left, const std::string& right) {
  // Each pass compares one segment. When find gives npos, it is clipped to the size, and stepping
  // one past the end stops that side. Plain text order would put "a-c/d" first, since '-' sorts
  // before '/'; segment order compares "a" with "a-c" and puts "a/b" first.
  std::size_t l = 0;
  std::size_t r = 0;
  while (l <= left.size() && r <= right.size()) {
    const auto lEnd = std::min(left.find('/', l), left.size());
    const auto rEnd = std::min(right.find('/', r), right.size());
    if (int order = left.compare(l, lEnd - l, right, r, rEnd - r)) return order < 0 ? -1 : 1;
    l = lEnd + 1;
    r = rEnd + 1;
  }
  // A side that runs out of segments first is a prefix of the other and sorts first. Both running
  // out at once means the paths are equal.
  return l > left.size() ? (r > right.size() ? 0 : -1) : 1;
}

}  // namespace

DocumentSnapshot existingSnapshot(const std::shared_ptr<FirestoreTransport>& transport, const StoredDocument& document) {
  return DocumentSnapshot(DocumentReference(transport, document.path), true, document.fields);
}

QuerySnapshot orderedSnapshot(const std::shared_ptr<FirestoreTransport>& transport,
                              const std::vector<StoredDocument>& documents, const std::vector<Query::Order>& orders) {
  QuerySnapshot snapshot;
  snapshot.documents.reserve(documents.size());
  for (const auto& document : documents) snapshot.documents.push_back(existingSnapshot(transport, document));
  // The path tie-break follows the last order's direction; with no orders it is ascending.
  const bool pathDescending = !orders.empty() && orders.back().direction == Direction::Descending;
  std::stable_sort(snapshot.documents.begin(), snapshot.documents.end(),
                   [&](const DocumentSnapshot& a, const DocumentSnapshot& b) {
                     for (const auto& order : orders) {
                       const Value* left = order.field.lookup(a.data());
                       const Value* right = order.field.lookup(b.data());
                       int result = compareValues(left ? *left : Value(), right ? *right : Value());
                       if (order.direction == Direction::Descending) result = -result;
                       if (result != 0) return result < 0;
                     }
                     const int byPath = comparePaths(a.reference().path(), b.reference().path());
                     return pathDescending ? byPath > 0 : byPath < 0;
                   });
  return snapshot;
}

}  // namespace zovra::backend
