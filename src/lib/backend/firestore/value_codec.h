#pragma once

#include <google/firestore/v1/document.pb.h>

#include "backend/value.h"

namespace zovra::backend {

namespace v1 = google::firestore::v1;
using ProtoFields = google::protobuf::Map<std::string, v1::Value>;

// The wire form of a field value. The write sentinels (server time, increment) have none:
// they travel as field transforms, so they throw FirestoreError (invalid-argument) here.
v1::Value encodeValue(const Value& value);
void encodeFields(const ValueMap& fields, ProtoFields& out);

// A stored value as the application sees it. References read as their document path text and
// geographic points as a map of "latitude" and "longitude": the application stores neither.
Value decodeValue(const v1::Value& value);
ValueMap decodeFields(const ProtoFields& fields);

}  // namespace zovra::backend
