/*
 * Implements the per-kind hashes that Combiner folds into record hashes. Backend values are hashed
 * by their variant alternative, and the alternative's index is mixed in as well.
 */
#include "app/models/value_hash.h"

#include <QHashFunctions>

namespace zovra::app::value_hash {

std::size_t of(const std::string& text) { return std::hash<std::string>{}(text); }

std::size_t of(bool flag) { return std::hash<bool>{}(flag); }

std::size_t of(std::int64_t number) { return std::hash<std::int64_t>{}(number); }

// Hashes through microsecondsSinceEpoch, the same count the timestamp converter uses.
std::size_t of(const LocalDateTime& time) { return of(time.microsecondsSinceEpoch()); }

std::size_t of(const QByteArray& bytes) { return qHash(bytes); }

// Keys and values are combined in iteration order under their own seed, so the result follows the
// map's ordering.
std::size_t of(const backend::ValueMap& map) {
  Combiner combiner("map");
  for (const auto& [key, value] : map) {
    combiner.field(key).field(value);
  }
  return combiner.result();
}

std::size_t of(const backend::Value& value) {
  struct Hash {
    // A null value contributes 0 before its index is mixed in.
    std::size_t operator()(std::monostate) const { return 0; }
    std::size_t operator()(bool flag) const { return of(flag); }
    std::size_t operator()(std::int64_t number) const { return of(number); }
    // 0.0 and -0.0 compare equal, so they must hash alike.
    std::size_t operator()(double number) const { return std::hash<double>{}(number == 0.0 ? 0.0 : number); }
    std::size_t operator()(const std::string& text) const { return of(text); }
    std::size_t operator()(const backend::Bytes& bytes) const {
      // Bytes are hashed as raw characters, not as a list of numbers.
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(bytes.data.data()), bytes.data.size()));
    }
    std::size_t operator()(const backend::Timestamp& timestamp) const {
      // Seconds and nanoseconds are combined in that order under their own seed.
      return Combiner("timestamp").field(timestamp.seconds).field(std::int64_t{timestamp.nanos}).result();
    }
    std::size_t operator()(const backend::ValueList& list) const { return of(list); }
    std::size_t operator()(const backend::ValueMap& map) const { return of(map); }
    // All server-timestamp sentinels are alike, so one constant serves.
    std::size_t operator()(backend::ServerTimestamp) const { return 1; }
    std::size_t operator()(backend::Increment increment) const { return of(increment.by); }
  };
  // Mixing in the index keeps the int 1 and the flag true apart even where their payload hashes
  // coincide.
  return Combiner("value").add(value.variant().index()).add(std::visit(Hash{}, value.variant())).result();
}

}  // namespace zovra::app::value_hash
