#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "backend/firestore/set_options.h"
#include "backend/value.h"

namespace zovra::backend {

class CollectionReference;
class DocumentSnapshot;
class FirestoreTransport;

// One document of the database by its path ("patients/abc"). A value: copies refer to the
// same document, and its operations keep what they need, so it may be dropped while they run.
class DocumentReference {
 public:
  // Throws FirestoreError (invalid-argument) when `path` does not name a document.
  DocumentReference(std::shared_ptr<FirestoreTransport> transport, std::string path);

  std::string id() const;
  const std::string& path() const { return _path; }
  // A collection inside this document ("dailyStats", or a deeper path).
  CollectionReference collection(const std::string& path) const;

  QCoro::Task<DocumentSnapshot> get() const;
  // Completes once the database has accepted the write. A failure's code says whether the write
  // may have been applied all the same, and so whether it may be sent again (see ErrorCode).
  QCoro::Task<void> set(ValueMap data, SetOptions options = {}) const;
  QCoro::Task<void> remove(Precondition precondition = Precondition::None) const;
  // The document's current state first, then every change (a deletion is a snapshot that
  // does not exist). Failures the database reports arrive as error events; the stream goes on.
  async::Stream<DocumentSnapshot> snapshots() const;

  bool operator==(const DocumentReference& other) const {
    return _transport == other._transport && _path == other._path;
  }

 private:
  std::shared_ptr<FirestoreTransport> _transport;
  std::string _path;
};

}  // namespace zovra::backend
