#pragma once

// The out-of-line members of Record, for the one source file that instantiates each record.

#include "app/models/record.h"
#include "app/models/text_form.h"
#include "app/models/value_hash.h"

namespace zovra::app {

template <typename Derived, typename FieldsT>
std::string Record<Derived, FieldsT>::toString() const {
  return text_form::record(Derived::kRecordName, [this](auto&& visit) { _fields.forEachField(visit); });
}

template <typename Derived, typename FieldsT>
std::size_t Record<Derived, FieldsT>::hash() const {
  return value_hash::record(Derived::kRecordName, [this](auto&& visit) { _fields.forEachField(visit); });
}

}  // namespace zovra::app
