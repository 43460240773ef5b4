#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <QDateTime>

namespace zovra::backend {

// A point in time as the document database stores it.
struct Timestamp {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  static Timestamp fromDateTime(const QDateTime& time);
  QDateTime toLocalDateTime() const;
  auto operator<=>(const Timestamp&) const = default;
};

// Asks the database to store its own time when it applies the write.
struct ServerTimestamp {
  bool operator==(const ServerTimestamp&) const = default;
};

// Asks the database to add `by` to an integer field atomically (a missing field counts as 0).
struct Increment {
  std::int64_t by = 1;
  bool operator==(const Increment&) const = default;
};

struct Bytes {
  std::vector<std::uint8_t> data;
  bool operator==(const Bytes&) const = default;
};

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

// One field value of a document: what is read back, and what may be written (the two
// sentinels only in writes).
class Value {
 public:
  using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Timestamp, ValueList,
                               ValueMap, ServerTimestamp, Increment>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : _value(value) {}
  Value(int value) : _value(std::int64_t{value}) {}
  Value(std::int64_t value) : _value(value) {}
  Value(double value) : _value(value) {}
  Value(const char* value) : _value(std::string(value)) {}
  Value(std::string value) : _value(std::move(value)) {}
  Value(Bytes value) : _value(std::move(value)) {}
  Value(Timestamp value) : _value(value) {}
  Value(ValueList value) : _value(std::move(value)) {}
  Value(ValueMap value) : _value(std::move(value)) {}
  Value(ServerTimestamp value) : _value(value) {}
  Value(Increment value) : _value(value) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(_value); }

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(_value);
  }

  // The value as T; throws std::bad_variant_access when it holds another kind.
  template <typename T>
  const T& as() const {
    return std::get<T>(_value);
  }

  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&_value);
  }

  const Variant& variant() const { return _value; }

  bool operator==(const Value& other) const { return _value == other._value; }

 private:
  Variant _value;
};

inline Value serverTimestamp() { return Value(ServerTimestamp{}); }
inline Value increment(std::int64_t by = 1) { return Value(Increment{by}); }

// The keys of `map` as "{a, b}": what a console line may tell of account and patient data.
std::string keyNames(const ValueMap& map);

}  // namespace zovra::backend
