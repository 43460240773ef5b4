#pragma once

#include <optional>

#include "app/models/local_date_time.h"
#include "backend/value.h"

namespace zovra::app {

// Between the document database's timestamps (UTC seconds and nanoseconds) and the local
// date-times the records hold; both ways keep the instant at microsecond precision.
struct TimestampNullableConverter {
  static std::optional<backend::Timestamp> toJson(const std::optional<LocalDateTime>& time);
  static std::optional<LocalDateTime> fromJson(const std::optional<backend::Timestamp>& timestamp);
};

}  // namespace zovra::app
