#pragma once

#include <string>

#include "backend/firestore/document_reference.h"
#include "backend/value.h"

namespace zovra::backend {

// A document as read at one moment: whether it exists, and its fields when it does.
class DocumentSnapshot {
 public:
  DocumentSnapshot(DocumentReference reference, bool exists, ValueMap data = {});

  std::string id() const { return _reference.id(); }
  const DocumentReference& reference() const { return _reference; }
  bool exists() const { return _exists; }
  const ValueMap& data() const { return _data; }

  bool operator==(const DocumentSnapshot&) const = default;

 private:
  DocumentReference _reference;
  bool _exists;
  ValueMap _data;
};

}  // namespace zovra::backend
