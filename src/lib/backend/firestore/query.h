#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "backend/firestore/field_path.h"
#include "backend/firestore/query_snapshot.h"
#include "backend/value.h"

namespace zovra::backend {

class FirestoreTransport;

enum class Direction { Ascending, Descending };

// The documents of one collection that meet its conditions, in its order. A value: each
// refinement gives a new query. Ordering by a field leaves out the documents that lack it.
class Query {
 public:
  struct ArrayContains {
    FieldPath field;
    Value value;
    bool operator==(const ArrayContains&) const = default;
  };
  struct Order {
    FieldPath field;
    Direction direction;
    bool operator==(const Order&) const = default;
  };

  // Documents whose list at `field` (a dotted path) holds `value`.
  Query whereArrayContains(const std::string& field, Value value) const;
  Query orderBy(const std::string& field, Direction direction = Direction::Ascending) const;

  QCoro::Task<QuerySnapshot> get() const;
  // The current results first, then the results after every change. Failures the database
  // reports arrive as error events; the stream goes on.
  async::Stream<QuerySnapshot> snapshots() const;

  const std::string& collectionPath() const { return _collectionPath; }
  const std::vector<ArrayContains>& filters() const { return _filters; }
  const std::vector<Order>& orders() const { return _orders; }

 protected:
  Query(std::shared_ptr<FirestoreTransport> transport, std::string collectionPath);

  std::shared_ptr<FirestoreTransport> _transport;
  std::string _collectionPath;

 private:
  std::vector<ArrayContains> _filters;
  std::vector<Order> _orders;
};

}  // namespace zovra::backend
