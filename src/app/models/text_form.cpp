/*
 * Writes the text form of each value kind the records hold, appending to one output string.
 * Backend values are dispatched on their variant alternative, and nested lists and maps recurse
 * through the same overloads. Texts, flags and numbers are written bare, with no quoting.
 */
#include "app/models/text_form.h"

#include <charconv>
#include <cmath>

namespace zovra::app::text_form {

void write(std::string& out, const std::string& text) { out += text; }

void write(std::string& out, bool flag) { out += flag ? "true" : "false"; }

void write(std::string& out, std::int64_t number) { out += std::to_string(number); }

// NaN and the infinities get fixed spellings before the general case handles finite numbers.
void write(std::string& out, double number) {
  if (std::isnan(number)) {
    out += "NaN";
  } else if (std::isinf(number)) {
    out += number > 0 ? "Infinity" : "-Infinity";
  } else {
    char text[32];
    // to_chars writes the shortest text that reads back as the same double, e.g. 0.1 as "0.1". The
    // 32-character buffer holds any such output.
    const auto result = std::to_chars(text, text + sizeof text, number);
    const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    out += written;
    // A whole number still reads as a fraction, so 3.0 is not taken for the integer 3.
    if (written.find_first_of(".e") == std::string_view::npos) {
      // A number such as 1e+20 already contains 'e' and gets no suffix; 3.0 is written "3" and
      // becomes "3.0".
      out += ".0";
    }
  }
}

void write(std::string& out, const LocalDateTime& time) { out += time.toString(); }

void write(std::string& out, TaskStatus status) { out += toString(status); }

void write(std::string& out, Locations location) { out += toString(location); }

// Each byte is widened as unsigned, so 0xFF prints as 255 rather than -1, as in "[1, 255]".
void write(std::string& out, const QByteArray& bytes) {
  std::vector<std::int64_t> numbers;
  numbers.reserve(static_cast<std::size_t>(bytes.size()));
  for (char byte : bytes) {
    numbers.push_back(static_cast<std::uint8_t>(byte));
  }
  write(out, numbers);
}

// Entries appear in the map's iteration order with unquoted keys, e.g. "{a: 1, b: x}"; an empty
// map prints "{}".
void write(std::string& out, const backend::ValueMap& map) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) {
      out += ", ";
    }
    first = false;
    out += key;
    out += ": ";
    write(out, value);
  }
  out += '}';
}

void write(std::string& out, const backend::Value& value) {
  struct Writer {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool flag) const { write(out, flag); }
    void operator()(std::int64_t number) const { write(out, number); }
    void operator()(double number) const { write(out, number); }
    void operator()(const std::string& text) const { write(out, text); }
    void operator()(const backend::Bytes& bytes) const {
      // Written as a bracketed list of numbers, the same shape as QByteArray buffers.
      write(out, std::vector<std::int64_t>(bytes.data.begin(), bytes.data.end()));
    }
    void operator()(const backend::Timestamp& timestamp) const {
      out += "Timestamp(seconds=" + std::to_string(timestamp.seconds) +
             ", nanoseconds=" + std::to_string(timestamp.nanos) + ")";
    }
    void operator()(const backend::ValueList& list) const { write(out, list); }
    void operator()(const backend::ValueMap& map) const { write(out, map); }
    // Write-time sentinels get fixed spellings, and an increment also shows its step.
    void operator()(backend::ServerTimestamp) const { out += "FieldValue.serverTimestamp()"; }
    void operator()(backend::Increment increment) const {
      out += "FieldValue.increment(" + std::to_string(increment.by) + ")";
    }
  };
  std::visit(Writer{out}, value.variant());
}

}  // namespace zovra::app::text_form
