/*
 * Declares every write overload before the vector and optional templates are defined. This lets a
 * template body find overloads for any element type, including nested vectors and optionals.
 * Builder starts with "Name(" and appends "field: value" pairs separated by ", ". record() drives
 * Builder from a record's forEachField and closes it with ")".
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "app/models/local_date_time.h"
#include "app/models/locations.h"
#include "app/models/task_status.h"
#include "backend/value.h"

// The records' text forms: "Name(field: value, ...)". Texts go in unquoted, absent values as
// "null", lists in brackets, maps in braces, byte buffers as their numbers.
namespace zovra::app::text_form {

void write(std::string& out, const std::string& text);
void write(std::string& out, bool flag);
void write(std::string& out, std::int64_t number);
void write(std::string& out, double number);
void write(std::string& out, const LocalDateTime& time);
void write(std::string& out, TaskStatus status);
void write(std::string& out, Locations location);
void write(std::string& out, const QByteArray& bytes);
void write(std::string& out, const backend::Value& value);
void write(std::string& out, const backend::ValueMap& map);
template <typename T>
void write(std::string& out, const std::vector<T>& list);
template <typename T>
void write(std::string& out, const std::optional<T>& value);

template <typename T>
void write(std::string& out, const std::vector<T>& list) {
  out += '[';
  // Elements are separated by ", ", so an empty list prints "[]" and two texts print "[a, b]".
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (index > 0) {
      out += ", ";
    }
    write(out, list[index]);
  }
  out += ']';
}

template <typename T>
void write(std::string& out, const std::optional<T>& value) {
  // Only an absent optional prints "null"; a present one prints its value with no marker.
  if (value) {
    write(out, *value);
  } else {
    out += "null";
  }
}

class Builder {
 public:
  // The name and the opening parenthesis go in first; finish adds the closing one.
  explicit Builder(std::string_view recordName) : _text(recordName) { _text += '('; }

  template <typename T>
  Builder& field(std::string_view name, const T& value) {
    // _first suppresses the separator before the first field only.
    if (!_first) {
      _text += ", ";
    }
    _first = false;
    _text += name;
    _text += ": ";
    write(_text, value);
    return *this;
  }

  // Returns a copy and leaves _text untouched, so calling it again gives the same text.
  std::string finish() const { return _text + ')'; }

 private:
  std::string _text;
  bool _first = true;
};

// A record's text form; forEachField(visit) calls visit(name, value) for each field in order.
template <typename ForEachField>
std::string record(std::string_view recordName, ForEachField&& forEachField) {
  Builder text(recordName);
  // Writes every field the visitor reports, the id included.
  forEachField([&](std::string_view fieldName, const auto& value) { text.field(fieldName, value); });
  return text.finish();
}

}  // namespace zovra::app::text_form
