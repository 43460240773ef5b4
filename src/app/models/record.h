#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace zovra::app {

// What every record shares: immutable fields, value equality, a deep hash consistent with
// it, a text form and copyWith. `FieldsT` lists the fields and visits them in declaration
// order (forEachField); `Derived` names itself in kRecordName.
template <typename Derived, typename FieldsT>
class Record {
 public:
  using Fields = FieldsT;

  const Fields& fields() const { return _fields; }

  // A copy whose fields `edit` changed, e.g. copyWith([](auto& f) { f.mrn.reset(); }).
  template <typename Edit>
  Derived copyWith(Edit&& edit) const {
    Fields fields = _fields;
    std::forward<Edit>(edit)(fields);
    return Derived(std::move(fields));
  }

  // The type name and "(", "field: value" for each field joined by ", ", then ")".
  std::string toString() const;
  std::size_t hash() const;

  bool operator==(const Record&) const = default;

 protected:
  explicit Record(Fields fields) : _fields(std::move(fields)) {}

  Fields _fields;
};

}  // namespace zovra::app
