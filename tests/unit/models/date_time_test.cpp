/*
 * Checks LocalDateTime's text forms at microsecond precision and its behaviour before the epoch.
 * It also checks conversion to and from backend Timestamps through TimestampNullableConverter, and
 * that now() reads the installed scheduler's clock.
 */
#include <gtest/gtest.h>

#include "app/models/timestamp_converter.h"
#include "model_test_support.h"

namespace zovra::app {
namespace {

using backend::Timestamp;

TEST(LocalDateTime, WritesLocalWallClockWithMicrosecondsOnlyWhenPresent) {
  struct Case {
    LocalDateTime time;
    std::string text;
  };
  // Microseconds beyond the millisecond appear as three extra digits only when they are nonzero.
  // Years are padded to four digits. QDate year -5 prints as -0004, so the text uses year
  // numbering that includes a year zero.
  const Case cases[] = {
      {localAt(QDate(2025, 3, 4), QTime(5, 6, 7, 89)), "2025-03-04 05:06:07.089"},
      {localAt(QDate(2025, 3, 4), QTime(5, 6, 7, 89), 5), "2025-03-04 05:06:07.089005"},
      {localAt(QDate(2025, 12, 31), QTime(23, 59, 59, 0), 999), "2025-12-31 23:59:59.000999"},
      {localAt(QDate(999, 1, 2), QTime(3, 4, 5, 6)), "0999-01-02 03:04:05.006"},
      {localAt(QDate(-5, 6, 7), QTime(8, 9, 10, 11)), "-0004-06-07 08:09:10.011"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(time.toString(), text);
    std::string iso = text;
    // The ISO form is the same text with "T" in place of the space.
    iso[iso.find(' ')] = 'T';
    EXPECT_EQ(time.toIso8601String(), iso);
  }
}

TEST(LocalDateTime, BeforeTheEpochKeepsTheMicrosecondsWithinTheMillisecond) {
  // One microsecond before the epoch lies in millisecond -1. Its remaining 999 microseconds are
  // added as digits, so the digits within the millisecond never go negative.
  const LocalDateTime time = LocalDateTime::fromMicrosecondsSinceEpoch(-1);
  EXPECT_EQ(time.toQDateTime().toMSecsSinceEpoch(), -1);
  EXPECT_EQ(time.toString(), time.toQDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz").toStdString() + "999");
}

TEST(TimestampNullableConverter, ReadsTimestampsAsLocalTimeTruncatedToMicroseconds) {
  // One second plus 1,999 nanoseconds gives 1,000,001 microseconds, because the last 999
  // nanoseconds are dropped. The QDateTime keeps only whole milliseconds.
  const auto time = TimestampNullableConverter::fromJson(Timestamp{1, 1'999});
  ASSERT_TRUE(time);
  EXPECT_EQ(time->microsecondsSinceEpoch(), 1'000'001);
  EXPECT_EQ(time->toQDateTime(), QDateTime::fromMSecsSinceEpoch(1'000, Qt::LocalTime));
  EXPECT_EQ(TimestampNullableConverter::fromJson(std::nullopt), std::nullopt);
}

TEST(TimestampNullableConverter, WritesTheSameInstantAtMicrosecondPrecision) {
  struct Case {
    std::int64_t micros;
    Timestamp timestamp;
  };
  // Seconds are floored and nanoseconds stay nonnegative: -1 microsecond becomes second -1 plus
  // 999,999,000 nanoseconds.
  const Case cases[] = {
      {0, {0, 0}},
      {1'741'064'767'089'005, {1'741'064'767, 89'005'000}},
      {-1, {-1, 999'999'000}},
      {-2'000'000, {-2, 0}},
  };
  for (const auto& [micros, timestamp] : cases) {
    const auto time = LocalDateTime::fromMicrosecondsSinceEpoch(micros);
    EXPECT_EQ(TimestampNullableConverter::toJson(time), timestamp) << micros;
    EXPECT_EQ(TimestampNullableConverter::fromJson(timestamp), time) << micros;
  }
  EXPECT_EQ(TimestampNullableConverter::toJson(std::nullopt), std::nullopt);
}

TEST(LocalDateTime, NowFollowsTheScheduler) {
  // While PinnedClock is alive, now() reads the manual scheduler, so advancing it 2 ms moves .089
  // to .091.
  PinnedClock pinned;
  EXPECT_EQ(LocalDateTime::now(), localAt(QDate(2025, 3, 4), QTime(5, 6, 7, 89)));
  pinned.clock->advance(std::chrono::milliseconds(2));
  EXPECT_EQ(LocalDateTime::now().toString(), "2025-03-04 05:06:07.091");
}

}  // namespace
}  // namespace zovra::app
