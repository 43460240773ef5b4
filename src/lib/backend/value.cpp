/*
 * Converts between Qt date-times and the database's seconds-plus-nanoseconds timestamps at
 * millisecond precision, and formats a map's keys, in the map's sorted order, for console lines.
 */
#include "backend/value.h"

namespace zovra::backend {

Timestamp Timestamp::fromDateTime(const QDateTime& time) {
  const qint64 milliseconds = time.toMSecsSinceEpoch();
  qint64 seconds = milliseconds / 1000;
  qint64 remainder = milliseconds % 1000;
  // Division rounds toward zero, so -1500 ms first gives -1 s and -500; one second is moved down
  // to give -2 s and 500 ms, which keeps nanos non-negative.
  if (remainder < 0) {
    remainder += 1000;
    --seconds;
  }
  return Timestamp{seconds, static_cast<std::int32_t>(remainder * 1'000'000)};
}

std::string keyNames(const ValueMap& map) {
  std::string keys = "{";
  for (const auto& [key, value] : map) {
    if (keys.size() > 1) keys += ", ";
    keys += key;
  }
  return keys + "}";
}

QDateTime Timestamp::toLocalDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1'000'000).toLocalTime();
}

}  // namespace zovra::backend
