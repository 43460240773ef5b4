/*
 * Turns a Query into its wire form and finds the resource it runs under. The collection travels as
 * its last segment only, so structuredQuery and queryParent go together: for "users/u1/dailyStats"
 * the query names "dailyStats" and runs under the document "users/u1".
 */
#include "backend/firestore/query_codec.h"

#include "backend/firestore/firestore_client.h"
#include "backend/firestore/resource_path.h"
#include "backend/firestore/value_codec.h"

namespace zovra::backend {

using google::firestore::v1::StructuredQuery;

StructuredQuery structuredQuery(const Query& query) {
  StructuredQuery structured;
  structured.add_from()->set_collection_id(lastSegment(query.collectionPath()));
  auto fieldFilter = [](StructuredQuery::FieldFilter& out, const Query::ArrayContains& filter) {
    out.mutable_field()->set_field_path(filter.field.canonical());
    out.set_op(StructuredQuery::FieldFilter::ARRAY_CONTAINS);
    *out.mutable_value() = encodeValue(filter.value);
  };
  // With no filter, where stays unset. One filter goes as a bare field filter, and two or more are
  // joined by a composite AND.
  if (query.filters().size() == 1) {
    fieldFilter(*structured.mutable_where()->mutable_field_filter(), query.filters().front());
  } else if (query.filters().size() > 1) {
    auto* composite = structured.mutable_where()->mutable_composite_filter();
    composite->set_op(StructuredQuery::CompositeFilter::AND);
    for (const auto& filter : query.filters()) fieldFilter(*composite->add_filters()->mutable_field_filter(), filter);
  }
  // Orders go out in the sequence orderBy added them, so earlier orders take precedence.
  for (const auto& order : query.orders()) {
    auto* out = structured.add_order_by();
    out->mutable_field()->set_field_path(order.field.canonical());
    out->set_direction(order.direction == Direction::Descending ? StructuredQuery::DESCENDING
                                                                : StructuredQuery::ASCENDING);
  }
  return structured;
}

std::string queryParent(const FirestoreClient& client, const std::string& collectionPath) {
  const std::string parent = parentPath(collectionPath);
  // A top-level collection such as "patients" has an empty parent, so it runs under the database's
  // documents root.
  return parent.empty() ? client.documentsRoot() : client.documentName(parent);
}

}  // namespace zovra::backend
