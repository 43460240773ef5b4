/*
 * Converts between optional local date-times and backend timestamps by way of microseconds since
 * the epoch. An absent value stays absent in both directions.
 */
#include "app/models/timestamp_converter.h"

namespace zovra::app {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

std::optional<backend::Timestamp> TimestampNullableConverter::toJson(const std::optional<LocalDateTime>& time) {
  if (!time) {
    return std::nullopt;
  }
  const std::int64_t micros = time->microsecondsSinceEpoch();
  std::int64_t seconds = micros / kMicrosPerSecond;
  std::int64_t remainder = micros % kMicrosPerSecond;
  // C++ division truncates toward zero, so a time before the epoch must borrow. For example, -1 µs
  // gives seconds 0 and remainder -1, which becomes seconds -1 and 999999 µs, that is 999999000
  // ns.
  if (remainder < 0) {
    remainder += kMicrosPerSecond;
    --seconds;
  }
  // Nanoseconds are always whole microseconds times 1000.
  return backend::Timestamp{seconds, static_cast<std::int32_t>(remainder * 1000)};
}

std::optional<LocalDateTime> TimestampNullableConverter::fromJson(const std::optional<backend::Timestamp>& timestamp) {
  if (!timestamp) {
    return std::nullopt;
  }
  // Nanoseconds are never negative in a stored timestamp, so dividing truncates toward the past.
  return LocalDateTime::fromMicrosecondsSinceEpoch(timestamp->seconds * kMicrosPerSecond + timestamp->nanos / 1000);
}

}  // namespace zovra::app
