/*
 * Converts between the application's Value and the protobuf Value of the database's API. Lists and
 * maps recurse through encodeValue/encodeFields and decodeValue/decodeFields, so nested values
 * convert at any depth.
 */
#include "backend/firestore/value_codec.h"

#include <type_traits>

#include "backend/core/backend_error.h"

namespace zovra::backend {

v1::Value encodeValue(const Value& value) {
  v1::Value out;
  std::visit(
      [&out](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.set_null_value(google::protobuf::NULL_VALUE);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.set_boolean_value(held);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.set_integer_value(held);
        } else if constexpr (std::is_same_v<T, double>) {
          out.set_double_value(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.set_string_value(held);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          // Bytes travel as a protobuf string holding the raw bytes, one char per byte.
          out.set_bytes_value(std::string(held.data.begin(), held.data.end()));
        } else if constexpr (std::is_same_v<T, Timestamp>) {
          out.mutable_timestamp_value()->set_seconds(held.seconds);
          out.mutable_timestamp_value()->set_nanos(held.nanos);
        } else if constexpr (std::is_same_v<T, ValueList>) {
          auto* list = out.mutable_array_value();
          // Lists and maps encode recursively, so a sentinel nested at any depth also throws.
          // Sentinels must be taken out before a map reaches encodeFields.
          for (const auto& element : held) *list->add_values() = encodeValue(element);
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          encodeFields(held, *out.mutable_map_value()->mutable_fields());
        } else {
          // The static_assert lets this branch compile only for the two sentinel types. Any other
          // alternative added to Value breaks the build until it gets its own branch.
          static_assert(std::is_same_v<T, ServerTimestamp> || std::is_same_v<T, Increment>);
          throw FirestoreError(ErrorCode::InvalidArgument,
                               "Server time and increment can only be written as field values, not inside lists");
        }
      },
      value.variant());
  return out;
}

void encodeFields(const ValueMap& fields, ProtoFields& out) {
  // Assigning by key replaces any entry of out with the same key and leaves its other entries in
  // place.
  for (const auto& [key, value] : fields) out[key] = encodeValue(value);
}

Value decodeValue(const v1::Value& value) {
  switch (value.value_type_case()) {
    case v1::Value::kBooleanValue: return value.boolean_value();
    // The cast selects the std::int64_t alternative exactly, whatever integer type the generated
    // accessor returns.
    case v1::Value::kIntegerValue: return static_cast<std::int64_t>(value.integer_value());
    case v1::Value::kDoubleValue: return value.double_value();
    case v1::Value::kTimestampValue:
      return Timestamp{value.timestamp_value().seconds(), value.timestamp_value().nanos()};
    case v1::Value::kStringValue: return value.string_value();
    case v1::Value::kBytesValue: {
      const std::string& raw = value.bytes_value();
      return Bytes{std::vector<std::uint8_t>(raw.begin(), raw.end())};
    }
    case v1::Value::kReferenceValue: return value.reference_value();
    case v1::Value::kGeoPointValue:
      // A geographic point becomes a two-entry map; latitude 48.1 and longitude 11.5 give
      // {"latitude": 48.1, "longitude": 11.5}.
      return ValueMap{{"latitude", value.geo_point_value().latitude()},
                      {"longitude", value.geo_point_value().longitude()}};
    case v1::Value::kArrayValue: {
      ValueList list;
      list.reserve(static_cast<std::size_t>(value.array_value().values_size()));
      for (const auto& element : value.array_value().values()) list.push_back(decodeValue(element));
      return list;
    }
    case v1::Value::kMapValue: return decodeFields(value.map_value().fields());
    // The null value and a value with no type set both land here and read as nullptr.
    default: return nullptr;
  }
}

ValueMap decodeFields(const ProtoFields& fields) {
  ValueMap map;
  for (const auto& [key, value] : fields) map.emplace(key, decodeValue(value));
  return map;
}

}  // namespace zovra::backend
