#include "backend/firestore/write_batch.h"

#include "backend/firestore/firestore_client.h"
#include "backend/firestore/write_builder.h"

namespace zovra::backend {
namespace {

QCoro::Task<void> commitAll(std::shared_ptr<FirestoreClient> client, std::vector<WriteBatch::Operation> operations) {
  std::vector<google::firestore::v1::Write> writes;
  writes.reserve(operations.size());
  for (const auto& operation : operations) {
    const std::string name = client->documentName(operation.path);
    writes.push_back(operation.data ? buildSetWrite(name, *operation.data, operation.options)
                                    : buildDeleteWrite(name, operation.options.precondition));
  }
  co_await client->commit(std::move(writes));
}

}  // namespace

WriteBatch::WriteBatch(std::shared_ptr<FirestoreClient> client) : _client(std::move(client)) {}

WriteBatch& WriteBatch::set(const DocumentReference& document, ValueMap data, SetOptions options) {
  _operations.push_back({document.path(), std::move(data), options});
  return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& document, Precondition precondition) {
  _operations.push_back({document.path(), std::nullopt, SetOptions{false, precondition}});
  return *this;
}

QCoro::Task<void> WriteBatch::commit() const {
  return commitAll(_client, _operations);
}

}  // namespace zovra::backend
