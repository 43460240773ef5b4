/*
 * Builds queries as copied values and runs them through the transport: get() awaits one result
 * set, and snapshots() opens a listening that yields a result set on each change. Both pass the
 * documents through orderedSnapshot, so callers see the query's own order whatever order the
 * transport delivers.
 */
#include "backend/firestore/query.h"

#include "backend/firestore/firestore_transport.h"
#include "backend/firestore/snapshots.h"

namespace zovra::backend {
namespace {

// Takes the transport and query by value, so the coroutine owns them across the await even if the
// calling Query is gone by then.
QCoro::Task<QuerySnapshot> runQuery(std::shared_ptr<FirestoreTransport> transport, Query query) {
  const std::vector<StoredDocument> documents = co_await transport->runQuery(query);
  co_return orderedSnapshot(transport, documents, query.orders());
}

}  // namespace

Query::Query(std::shared_ptr<FirestoreTransport> transport, std::string collectionPath)
    : _transport(std::move(transport)), _collectionPath(std::move(collectionPath)) {}

Query Query::whereArrayContains(const std::string& field, Value value) const {
  Query refined = *this;
  refined._filters.push_back({FieldPath::fromDotted(field), std::move(value)});
  return refined;
}

Query Query::orderBy(const std::string& field, Direction direction) const {
  Query refined = *this;
  refined._orders.push_back({FieldPath::fromDotted(field), direction});
  return refined;
}

QCoro::Task<QuerySnapshot> Query::get() const {
  return runQuery(_transport, *this);
}

async::Stream<QuerySnapshot> Query::snapshots() const {
  return async::Stream<QuerySnapshot>(
      [transport = _transport, query = *this](const async::StreamSink<QuerySnapshot>& sink) {
        // This setup returns the listening's stop function to the Stream. Each delivered set is
        // re-sorted with the orders captured here.
        return transport->listenToQuery(
            query,
            [sink, transport, orders = query.orders()](const std::vector<StoredDocument>& documents) {
              sink.add(orderedSnapshot(transport, documents, orders));
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
      });
}

}  // namespace zovra::backend
