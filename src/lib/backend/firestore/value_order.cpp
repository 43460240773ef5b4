/*
 * Orders Values across types and returns -1, 0 or 1: first by a rank per type, then within a type
 * by that type's own rule. Lists and maps compare element by element through compareValues again,
 * so nested values order at any depth.
 */
#include "backend/firestore/value_order.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zovra::backend {
namespace {

// Integers and doubles share a rank so they compare by numeric value, and a ServerTimestamp ranks
// with timestamps. Any type not listed gets the highest rank.
int typeRank(const Value& value) {
  return std::visit(
      [](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) return 0;
        if constexpr (std::is_same_v<T, bool>) return 1;
        if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) return 2;
        if constexpr (std::is_same_v<T, Timestamp> || std::is_same_v<T, ServerTimestamp>) return 3;
        if constexpr (std::is_same_v<T, std::string>) return 4;
        if constexpr (std::is_same_v<T, Bytes>) return 5;
        if constexpr (std::is_same_v<T, ValueList>) return 8;
        if constexpr (std::is_same_v<T, ValueMap>) return 9;
        return 10;
      },
      value.variant());
}

template <typename T>
int threeWay(const T& left, const T& right) {
  return left < right ? -1 : (right < left ? 1 : 0);
}

int compareNumbers(const Value& left, const Value& right) {
  const auto* leftInt = left.getIf<std::int64_t>();
  const auto* rightInt = right.getIf<std::int64_t>();
  if (leftInt && rightInt) return threeWay(*leftInt, *rightInt);
  const double a = leftInt ? static_cast<double>(*leftInt) : left.as<double>();
  const double b = rightInt ? static_cast<double>(*rightInt) : right.as<double>();
  // NaN sorts before every number and equals another NaN. For NaN against 3, threeWay(false, true)
  // gives -1.
  if (std::isnan(a) || std::isnan(b)) return threeWay(!std::isnan(a), !std::isnan(b));
  return threeWay(a, b);
}

int compareLists(const ValueList& left, const ValueList& right) {
  const auto common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compareValues(left[i], right[i])) return order;
  }
  // When the common prefix is equal, the shorter list comes first, so [1, 2] sorts before [1, 2,
  // 0].
  return threeWay(left.size(), right.size());
}

int compareMaps(const ValueMap& left, const ValueMap& right) {
  auto l = left.begin();
  auto r = right.begin();
  for (; l != left.end() && r != right.end(); ++l, ++r) {
    // Entries are compared pairwise in iteration order, key before value. A map that runs out
    // first sorts first.
    if (int order = threeWay(l->first, r->first)) return order;
    if (int order = compareValues(l->second, r->second)) return order;
  }
  return threeWay(l != left.end(), r != right.end());
}

}  // namespace

int compareValues(const Value& left, const Value& right) {
  const int leftRank = typeRank(left);
  const int rightRank = typeRank(right);
  if (leftRank != rightRank) return threeWay(leftRank, rightRank);
  switch (leftRank) {
    case 1: return threeWay(left.as<bool>(), right.as<bool>());
    case 2: return compareNumbers(left, right);
    case 3:
      if (left.is<Timestamp>() && right.is<Timestamp>()) return threeWay(left.as<Timestamp>(), right.as<Timestamp>());
      // A ServerTimestamp sorts after every concrete timestamp, and two of them compare equal.
      return threeWay(left.is<ServerTimestamp>(), right.is<ServerTimestamp>());
    case 4: return threeWay(left.as<std::string>(), right.as<std::string>());
    case 5: return threeWay(left.as<Bytes>().data, right.as<Bytes>().data);
    case 8: return compareLists(left.as<ValueList>(), right.as<ValueList>());
    case 9: return compareMaps(left.as<ValueMap>(), right.as<ValueMap>());
    // Two nulls, or two values of the highest rank, compare equal.
    default: return 0;
  }
}

}  // namespace zovra::backend
