#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include <QDateTime>

namespace zovra::app {

// A point in time shown in local time, at microsecond precision. QDateTime stops at
// milliseconds, but stored timestamps carry microseconds and the text forms sent to the model
// must keep them.
class LocalDateTime {
 public:
  LocalDateTime() = default;

  // The scheduler's current time, so that tests can pin it.
  static LocalDateTime now();
  static LocalDateTime fromMicrosecondsSinceEpoch(std::int64_t microseconds);
  static LocalDateTime fromQDateTime(const QDateTime& time);

  std::int64_t microsecondsSinceEpoch() const { return _microseconds; }
  // Local time, the microseconds within the millisecond dropped.
  QDateTime toQDateTime() const;

  // "2025-03-04 05:06:07.089", with three more digits when the microseconds within the
  // millisecond are not 0.
  std::string toString() const;
  // As toString with a "T" between date and time.
  std::string toIso8601String() const;

  auto operator<=>(const LocalDateTime&) const = default;

 private:
  explicit LocalDateTime(std::int64_t microseconds) : _microseconds(microseconds) {}
  std::string format(char dateTimeSeparator) const;

  std::int64_t _microseconds = 0;
};

}  // namespace zovra::app
