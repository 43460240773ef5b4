#pragma once

#include "backend/value.h"

namespace zovra::backend {

// The database's own order of field values, which its queries sort by: null, booleans,
// numbers (integers and doubles together, NaN first), times, texts (by UTF-8 bytes), bytes,
// lists, maps. Negative when `left` comes first, zero when equal in that order.
int compareValues(const Value& left, const Value& right);

}  // namespace zovra::backend
