/*
 * Checks compareValues against the database's ordering of values. Values of different kinds order
 * as null, booleans, numbers, timestamps, strings, bytes, lists and maps. Within each kind they
 * order by their own content.
 */
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "backend/firestore/value_order.h"

namespace zovra::backend {
namespace {

TEST(ValueOrder, FollowsTheDatabasesOrderAcrossAndWithinKinds) {
  // NaN sorts below every other number, and integers and doubles share one scale, as in -1.5 < -1
  // < 0 < 0.5.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Strictly increasing; equal neighbours are written as pairs below.
  const std::vector<Value> ascending{nullptr,
                                     false,
                                     true,
                                     nan,
                                     -1.5,
                                     std::int64_t{-1},
                                     0,
                                     0.5,
                                     std::int64_t{9007199254740993},
                                     Timestamp{1, 0},
                                     Timestamp{1, 5},
                                     "",
                                     "B",
                                     "a",
                                     "é",
                                     Bytes{{0}},
                                     Bytes{{0, 1}},
                                     ValueList{},
                                     ValueList{1},
                                     ValueList{1, 2},
                                     ValueList{2},
                                     ValueMap{},
                                     ValueMap{{"a", 2}},
                                     ValueMap{{"a", 2}, {"b", 1}},
                                     ValueMap{{"b", 0}}};
  // Every pair is compared in both orders, including each value with itself.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // Strings go by code, uppercase before lowercase; lists and maps compare entry by entry, so
      // [1, 2] < [2] and {a: 2, b: 1} < {b: 0}.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      const int actual = compareValues(ascending[i], ascending[j]);
      // Only the sign of the result counts; (actual > 0) - (actual < 0) folds any magnitude to -1,
      // 0 or 1.
      EXPECT_EQ((actual > 0) - (actual < 0), expected) << "positions " << i << " and " << j;
    }
  }
  // Equal despite differing types or IEEE rules: integer 1 and double 1.0, NaN with NaN, two empty
  // lists.
  for (const auto& [left, right] : std::vector<std::pair<Value, Value>>{{1, 1.0}, {nan, nan}, {ValueList{}, ValueList{}}}) {
    EXPECT_EQ(compareValues(left, right), 0);
  }
}

}  // namespace
}  // namespace zovra::backend
