/*
 * Converts between a microsecond count and Qt's millisecond QDateTime and builds the text forms in
 * local time. floorDivide rounds toward negative infinity, so a time before the epoch splits into
 * a millisecond count and a remainder of 0 to 999.
 */
#include "app/models/local_date_time.h"

#include <cstdio>
#include <cstdlib>

#include "async/scheduler.h"

namespace zovra::app {
namespace {

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  // Example: -1500 / 1000 gives -1 in C++, and since -1500 % 1000 is -500 this returns -2.
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

LocalDateTime LocalDateTime::now() { return fromQDateTime(async::scheduler().now()); }

LocalDateTime LocalDateTime::fromMicrosecondsSinceEpoch(std::int64_t microseconds) {
  return LocalDateTime(microseconds);
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime& time) {
  // The microseconds within the millisecond are always 0 for a time made this way.
  return LocalDateTime(time.toMSecsSinceEpoch() * 1000);
}

QDateTime LocalDateTime::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(floorDivide(_microseconds, 1000), Qt::LocalTime);
}

std::string LocalDateTime::toString() const { return format(' '); }

std::string LocalDateTime::toIso8601String() const { return format('T'); }

std::string LocalDateTime::format(char dateTimeSeparator) const {
  const QDateTime local = toQDateTime();
  const QDate date = local.date();
  const QTime time = local.time();
  // Qt counts 1 BC as year -1; the written form counts it as year 0.
  const int year = date.year() < 0 ? date.year() + 1 : date.year();
  // Example: -1 microsecond floors to -1 millisecond, leaving 999.
  const int microsWithinMilli = static_cast<int>(_microseconds - floorDivide(_microseconds, 1000) * 1000);

  char text[64];
  int length = std::snprintf(text, sizeof text, "%s%04d-%02d-%02d%c%02d:%02d:%02d.%03d", year < 0 ? "-" : "",
                             std::abs(year), date.month(), date.day(), dateTimeSeparator, time.hour(), time.minute(),
                             time.second(), time.msec());
  if (microsWithinMilli != 0) {
    // The digits follow the milliseconds directly, so ".089" and 123 give ".089123".
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03d", microsWithinMilli);
  }
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace zovra::app
