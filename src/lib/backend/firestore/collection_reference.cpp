/*
 * Collection references check their path on construction and make document references under it.
 * document() appends a fresh random id. document(id) appends the given id and leaves its checking
 * to the DocumentReference constructor.
 */
#include "backend/firestore/collection_reference.h"

#include <QRandomGenerator>

#include "backend/firestore/resource_path.h"

namespace zovra::backend {
namespace {

// Twenty characters from 62 give ids that do not collide in practice, as the database's
// own clients make them.
std::string generateDocumentId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kLength = 20;
  std::string id;
  id.reserve(kLength);
  auto* random = QRandomGenerator::system();
  // sizeof counts the terminating NUL, so subtracting one bounds each draw to the 62 letters and
  // digits.
  for (std::size_t i = 0; i < kLength; ++i) id += kAlphabet[random->bounded(static_cast<quint32>(sizeof kAlphabet - 1))];
  return id;
}

// The check runs inside the initializer, so a bad path throws before the Query base is built with
// it.
std::string checkedCollectionPath(std::string path) {
  checkCollectionPath(path);
  return path;
}

}  // namespace

CollectionReference::CollectionReference(std::shared_ptr<FirestoreTransport> transport, std::string path)
    : Query(std::move(transport), checkedCollectionPath(std::move(path))) {}

std::string CollectionReference::id() const {
  return lastSegment(_collectionPath);
}

DocumentReference CollectionReference::document() const {
  return DocumentReference(_transport, _collectionPath + "/" + generateDocumentId());
}

DocumentReference CollectionReference::document(const std::string& id) const {
  return DocumentReference(_transport, _collectionPath + "/" + id);
}

}  // namespace zovra::backend
