/*
 * Holds a document's reference, whether it exists, and its fields as one snapshot value.
 */
#include "backend/firestore/document_snapshot.h"

namespace zovra::backend {

DocumentSnapshot::DocumentSnapshot(DocumentReference reference, bool exists, ValueMap data)
    : _reference(std::move(reference)), _exists(exists), _data(std::move(data)) {}

}  // namespace zovra::backend
