#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QByteArray>

#include "app/models/local_date_time.h"
#include "backend/value.h"

// Deep hashes for the records: lists and maps are hashed element by element, so that records
// that compare equal hash equally.
namespace zovra::app::value_hash {

std::size_t of(const std::string& text);
std::size_t of(bool flag);
std::size_t of(std::int64_t number);
std::size_t of(const LocalDateTime& time);
std::size_t of(const QByteArray& bytes);
std::size_t of(const backend::Value& value);
std::size_t of(const backend::ValueMap& map);
template <typename Enum>
requires std::is_enum_v<Enum> std::size_t of(Enum value) { return std::hash<Enum>{}(value); }
template <typename T>
std::size_t of(const std::vector<T>& list);
template <typename T>
std::size_t of(const std::optional<T>& value);

class Combiner {
 public:
  explicit Combiner(std::string_view recordName) : _seed(std::hash<std::string_view>{}(recordName)) {}

  Combiner& add(std::size_t hash) {
    _seed ^= hash + 0x9e3779b97f4a7c15ULL + (_seed << 6) + (_seed >> 2);
    return *this;
  }

  template <typename T>
  Combiner& field(const T& value) {
    return add(of(value));
  }

  std::size_t result() const { return _seed; }

 private:
  std::size_t _seed;
};

template <typename T>
std::size_t of(const std::vector<T>& list) {
  Combiner combiner("list");
  for (const T& element : list) {
    combiner.field(element);
  }
  return combiner.result();
}

template <typename T>
std::size_t of(const std::optional<T>& value) {
  return value ? Combiner("present").field(*value).result() : std::hash<std::string_view>{}("absent");
}

// A record's hash from its type name and fields; forEachField(visit) calls visit(name, value)
// for each field in order.
template <typename ForEachField>
std::size_t record(std::string_view recordName, ForEachField&& forEachField) {
  Combiner combiner(recordName);
  forEachField([&](std::string_view, const auto& value) { combiner.field(value); });
  return combiner.result();
}

}  // namespace zovra::app::value_hash
