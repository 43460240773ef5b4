/*
 * Turns a ValueMap into a Write message. SetWriteBuilder walks the map recursively: it encodes
 * plain values into fields and turns ServerTimestamp and Increment values into field transforms.
 * For a merge it also adds each written path to the update mask. The two build functions then
 * attach the document's existence precondition.
 */
#include "backend/firestore/write_builder.h"

#include <optional>
#include <vector>

#include "backend/firestore/field_path.h"
#include "backend/firestore/value_codec.h"

namespace zovra::backend {
namespace {

using google::firestore::v1::DocumentTransform;
using google::firestore::v1::Write;

class SetWriteBuilder {
 public:
  explicit SetWriteBuilder(Write& write) : _write(write) {}

  // Puts the plain values of `data` into `out`, gathering the transforms and, for a merge,
  // the mask paths. `prefix` is the path of `data` itself, none at the top.
  void collect(const ValueMap& data, const std::optional<FieldPath>& prefix, ProtoFields& out, bool merging) {
    for (const auto& [key, value] : data) {
      const FieldPath path = prefix ? prefix->child(key) : FieldPath({key});
      // Transform values go into neither the fields nor the mask.
      if (addTransform(path, value)) continue;
      const auto* nested = value.getIf<ValueMap>();
      // In a merge a non-empty nested map is not masked whole; its leaves are masked instead:
      // {a:{b:1}} masks "a.b", so a's other keys survive.
      if (nested && merging && !nested->empty()) {
        ProtoFields children;
        collect(*nested, path, children, true);
        // When every child was a transform, no field is written: {a:{t:serverTime}} yields no
        // field a and one transform on "a.t".
        if (!children.empty()) *out[key].mutable_map_value()->mutable_fields() = std::move(children);
        continue;
      }
      if (nested) {
        // Outside a merge a nested map is a full value, but the recursion still pulls its
        // transforms out.
        collect(*nested, path, *out[key].mutable_map_value()->mutable_fields(), false);
      } else {
        out[key] = encodeValue(value);
      }
      // Reached for plain values and for maps set whole, including an empty map in a merge, which
      // masks "a" and clears it.
      if (merging) _write.mutable_update_mask()->add_field_paths(path.canonical());
    }
  }

 private:
  bool addTransform(const FieldPath& path, const Value& value) {
    const bool serverTime = value.is<ServerTimestamp>();
    const auto* increment = value.getIf<Increment>();
    if (!serverTime && !increment) return false;
    DocumentTransform::FieldTransform* transform = _write.add_update_transforms();
    transform->set_field_path(path.canonical());
    if (serverTime) {
      transform->set_set_to_server_value(DocumentTransform::FieldTransform::REQUEST_TIME);
    } else {
      // Increments are always sent as integer values.
      transform->mutable_increment()->set_integer_value(increment->by);
    }
    return true;
  }

  Write& _write;
};

void applyPrecondition(Write& write, Precondition precondition) {
  if (precondition == Precondition::None) return;
  // MustExist asks for the document to exist; any other value except None asks for it not to
  // exist.
  write.mutable_current_document()->set_exists(precondition == Precondition::MustExist);
}

}  // namespace

Write buildSetWrite(const std::string& documentName, const ValueMap& data, const SetOptions& options) {
  Write write;
  write.mutable_update()->set_name(documentName);
  // A merge always carries a mask, even an empty one: without it the write would replace
  // the whole document.
  if (options.merge) write.mutable_update_mask();
  SetWriteBuilder(write).collect(data, std::nullopt, *write.mutable_update()->mutable_fields(),
                                                options.merge);
  applyPrecondition(write, options.precondition);
  return write;
}

Write buildDeleteWrite(const std::string& documentName, Precondition precondition) {
  Write write;
  write.set_delete_(documentName);
  applyPrecondition(write, precondition);
  return write;
}

}  // namespace zovra::backend
