#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include "backend/value.h"

namespace zovra::backend {

// JSON as field values: whole numbers become integers, other numbers doubles, objects maps.
Value valueFromJson(const QJsonValue& json);
ValueMap mapFromJson(const QJsonObject& json);

}  // namespace zovra::backend
