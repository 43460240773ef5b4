/*
 * Implements typed readers and writers over a document's value map. Every reader starts from
 * present, which treats an absent key and a stored null alike, and presentAs then checks the
 * variant alternative, throwing ModelDecodeError with the key and both kinds. requiredAs adds a
 * throw for the absent case. The writers turn an empty optional into a null Value.
 */
#include "app/models/json_fields.h"

#include <cmath>

#include "app/models/model_decode_error.h"
#include "app/models/timestamp_converter.h"

namespace zovra::app::json_fields {
namespace {

using backend::Value;
using backend::ValueMap;

// Names the stored kind for error messages; std::visit will not compile unless each alternative of
// the variant has an overload here.
const char* kindOf(const Value& value) {
  struct Kind {
    const char* operator()(std::monostate) const { return "null"; }
    const char* operator()(bool) const { return "a boolean"; }
    const char* operator()(std::int64_t) const { return "an integer"; }
    const char* operator()(double) const { return "a number"; }
    const char* operator()(const std::string&) const { return "a text"; }
    const char* operator()(const backend::Bytes&) const { return "bytes"; }
    const char* operator()(const backend::Timestamp&) const { return "a timestamp"; }
    const char* operator()(const backend::ValueList&) const { return "a list"; }
    const char* operator()(const ValueMap&) const { return "a map"; }
    const char* operator()(backend::ServerTimestamp) const { return "a server-time marker"; }
    const char* operator()(backend::Increment) const { return "an increment marker"; }
  };
  return std::visit(Kind{}, value.variant());
}

[[noreturn]] void wrongKind(const std::string& key, const char* expected, const char* found) {
  // Example: key "name" holding 5 gives "expected a text, found an integer".
  throw ModelDecodeError(key, std::string("expected ") + expected + ", found " + found);
}

// The stored value, or null when the key is absent or holds null.
const Value* present(const ValueMap& data, const std::string& key) {
  const auto entry = data.find(key);
  return (entry == data.end() || entry->second.isNull()) ? nullptr : &entry->second;
}

template <typename T>
const T* presentAs(const ValueMap& data, const std::string& key, const char* expected) {
  const Value* value = present(data, key);
  if (value == nullptr) {
    return nullptr;
  }
  const T* typed = value->getIf<T>();
  if (typed == nullptr) {
    wrongKind(key, expected, kindOf(*value));
  }
  return typed;
}

template <typename T>
const T& requiredAs(const ValueMap& data, const std::string& key, const char* expected) {
  const T* typed = presentAs<T>(data, key, expected);
  if (typed == nullptr) {
    // Tells a key stored as null ("found null") apart from a missing key ("found nothing").
    wrongKind(key, expected, data.contains(key) ? "null" : "nothing");
  }
  return *typed;
}

}  // namespace

std::optional<std::string> optionalText(const ValueMap& data, const std::string& key) {
  const auto* text = presentAs<std::string>(data, key, "a text");
  return text ? std::optional(*text) : std::nullopt;
}

std::string requiredText(const ValueMap& data, const std::string& key) {
  return requiredAs<std::string>(data, key, "a text");
}

bool requiredFlag(const ValueMap& data, const std::string& key) { return requiredAs<bool>(data, key, "a boolean"); }

bool flagOrFalse(const ValueMap& data, const std::string& key) {
  // A stored value of another kind still throws; only an absent key or null gives false.
  const bool* flag = presentAs<bool>(data, key, "a boolean");
  return flag != nullptr && *flag;
}

// An empty list gives an empty vector, not nullopt.
std::optional<std::vector<std::string>> optionalTextList(const ValueMap& data, const std::string& key) {
  const auto* list = presentAs<backend::ValueList>(data, key, "a list of texts");
  if (list == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> texts;
  texts.reserve(list->size());
  for (std::size_t index = 0; index < list->size(); ++index) {
    const Value& element = (*list)[index];
    const auto* text = element.getIf<std::string>();
    // The first element that is not a text throws with its index, for example ["a", 3] gives
    // "element 1 is an integer, not a text".
    if (text == nullptr) {
      throw ModelDecodeError(key, "element " + std::to_string(index) + " is " + kindOf(element) + ", not a text");
    }
    texts.push_back(*text);
  }
  return texts;
}

std::optional<LocalDateTime> optionalTimestamp(const ValueMap& data, const std::string& key) {
  const auto* timestamp = presentAs<backend::Timestamp>(data, key, "a timestamp");
  // A missing value is passed on as nullopt, so the converter decides what an empty timestamp
  // becomes.
  return TimestampNullableConverter::fromJson(timestamp ? std::optional(*timestamp) : std::nullopt);
}

std::optional<std::int64_t> optionalInteger(const ValueMap& data, const std::string& key) {
  const Value* value = present(data, key);
  if (value == nullptr) {
    return std::nullopt;
  }
  // A stored integer is returned as it is; only a double is truncated, so 2.9 gives 2 and -2.9
  // gives -2.
  if (const auto* integer = value->getIf<std::int64_t>()) {
    return *integer;
  }
  const auto* number = value->getIf<double>();
  if (number == nullptr) {
    wrongKind(key, "a number", kindOf(*value));
  }
  const double truncated = std::trunc(*number);
  // NaN, the infinities and numbers beyond 64 bits have no integer to stand for them.
  if (!(truncated >= -0x1p63 && truncated < 0x1p63)) {
    throw ModelDecodeError(key, "the number has no integer value");
  }
  return static_cast<std::int64_t>(truncated);
}

// Each writer maps an empty optional to a null Value and otherwise wraps the contained value.
Value toValue(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

Value toValue(const std::optional<std::vector<std::string>>& texts) {
  if (!texts) {
    return Value();
  }
  return Value(backend::ValueList(texts->begin(), texts->end()));
}

Value toValue(const std::optional<LocalDateTime>& time) {
  const auto timestamp = TimestampNullableConverter::toJson(time);
  return timestamp ? Value(*timestamp) : Value();
}

Value toValue(const std::optional<std::int64_t>& number) { return number ? Value(*number) : Value(); }

}  // namespace zovra::app::json_fields
