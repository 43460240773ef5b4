#include "backend/firestore/query.h"

#include "backend/firestore/firestore_client.h"
#include "backend/firestore/resource_path.h"
#include "backend/firestore/snapshots.h"
#include "backend/firestore/value_codec.h"
#include "backend/firestore/watch_stream.h"

namespace zovra::backend {
namespace {

using google::firestore::v1::StructuredQuery;

StructuredQuery structuredQuery(const Query& query) {
  StructuredQuery structured;
  structured.add_from()->set_collection_id(lastSegment(query.collectionPath()));
  auto fieldFilter = [](StructuredQuery::FieldFilter& out, const Query::ArrayContains& filter) {
    out.mutable_field()->set_field_path(filter.field.canonical());
    out.set_op(StructuredQuery::FieldFilter::ARRAY_CONTAINS);
    *out.mutable_value() = encodeValue(filter.value);
  };
  if (query.filters().size() == 1) {
    fieldFilter(*structured.mutable_where()->mutable_field_filter(), query.filters().front());
  } else if (query.filters().size() > 1) {
    auto* composite = structured.mutable_where()->mutable_composite_filter();
    composite->set_op(StructuredQuery::CompositeFilter::AND);
    for (const auto& filter : query.filters()) fieldFilter(*composite->add_filters()->mutable_field_filter(), filter);
  }
  for (const auto& order : query.orders()) {
    auto* out = structured.add_order_by();
    out->mutable_field()->set_field_path(order.field.canonical());
    out->set_direction(order.direction == Direction::Descending ? StructuredQuery::DESCENDING
                                                                : StructuredQuery::ASCENDING);
  }
  return structured;
}

// The resource name of the document that holds the collection, or the database's root.
std::string queryParent(const FirestoreClient& client, const std::string& collectionPath) {
  const std::string parent = parentPath(collectionPath);
  return parent.empty() ? client.documentsRoot() : client.documentName(parent);
}

QCoro::Task<QuerySnapshot> runQuery(std::shared_ptr<FirestoreClient> client, Query query) {
  auto documents = co_await client->runQuery(queryParent(*client, query.collectionPath()), structuredQuery(query));
  co_return orderedSnapshot(client, documents, query.orders());
}

}  // namespace

Query::Query(std::shared_ptr<FirestoreClient> client, std::string collectionPath)
    : _client(std::move(client)), _collectionPath(std::move(collectionPath)) {}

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
  return runQuery(_client, *this);
}

async::Stream<QuerySnapshot> Query::snapshots() const {
  return async::Stream<QuerySnapshot>(
      [client = _client, query = *this](const async::StreamSink<QuerySnapshot>& sink) -> std::function<void()> {
        google::firestore::v1::Target target;
        auto* queryTarget = target.mutable_query();
        queryTarget->set_parent(queryParent(*client, query.collectionPath()));
        *queryTarget->mutable_structured_query() = structuredQuery(query);
        auto watch = WatchStream::start(
            client, std::move(target),
            [sink, client, orders = query.orders()](const std::vector<google::firestore::v1::Document>& documents) {
              sink.add(orderedSnapshot(client, documents, orders));
            },
            [sink](std::exception_ptr error) { sink.addError(error); });
        return [watch] { watch->stop(); };
      });
}

}  // namespace zovra::backend
