/*
 * Converts Qt JSON into the kit's Value types recursively: arrays become lists, objects become
 * maps keyed by their names, and null or undefined become nullptr.
 */
#include "backend/core/json_value.h"

#include <cmath>

#include <QJsonArray>

namespace zovra::backend {

Value valueFromJson(const QJsonValue& json) {
  switch (json.type()) {
    case QJsonValue::Bool:
      return json.toBool();
    case QJsonValue::Double: {
      const double number = json.toDouble();
      // Beyond 2^53 a double no longer holds every whole number: keep such values as doubles.
      constexpr double kExactLimit = 9007199254740992.0;
      // 3.0 becomes the integer 3, while 2.5 and 1e20 stay doubles.
      if (std::trunc(number) == number && std::fabs(number) <= kExactLimit) {
        return static_cast<std::int64_t>(number);
      }
      return number;
    }
    case QJsonValue::String:
      return json.toString().toStdString();
    case QJsonValue::Array: {
      ValueList list;
      for (const QJsonValue& element : json.toArray()) list.push_back(valueFromJson(element));
      return list;
    }
    case QJsonValue::Object:
      return mapFromJson(json.toObject());
    default:
      return nullptr;
  }
}

ValueMap mapFromJson(const QJsonObject& json) {
  ValueMap map;
  for (auto entry = json.begin(); entry != json.end(); ++entry) {
    map.emplace(entry.key().toStdString(), valueFromJson(entry.value()));
  }
  return map;
}

}  // namespace zovra::backend
