#pragma once

#include <string>

#include <google/firestore/v1/write.pb.h>

#include "backend/firestore/set_options.h"
#include "backend/value.h"

namespace zovra::backend {

// The wire write that stores `data` in the document `documentName`: server-time and
// increment values become field transforms; a merge carries the mask of exactly the given
// keys, nested maps as field paths. Throws FirestoreError (invalid-argument) for data the
// database cannot take (an empty key, a sentinel inside a list).
google::firestore::v1::Write buildSetWrite(const std::string& documentName, const ValueMap& data,
                                           const SetOptions& options);

google::firestore::v1::Write buildDeleteWrite(const std::string& documentName,
                                              Precondition precondition = Precondition::None);

}  // namespace zovra::backend
