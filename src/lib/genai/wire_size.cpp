/*
 * Counts the bytes of a compact JSON dump by walking the value. Objects and arrays add their
 * brackets and commas, strings add quotes and escapes, and other scalars are dumped since they are
 * short.
 */
#include "genai/wire_size.h"

#include <string>

namespace zovra::genai {
namespace {

std::size_t quotedSize(const std::string& text) {
  std::size_t size = 2;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      size += 2;
    } else if (byte < 0x20) {
      size += 6;
    } else {
      size += 1;
    }
  }
  return size;
}

}  // namespace

std::size_t wireSize(const Json& json) {
  switch (json.type()) {
    case Json::value_t::object: {
      // Two bytes for the brackets plus one comma between neighbours, so three members give 2 + 2
      // = 4 before their contents.
      std::size_t size = 2 + (json.empty() ? 0 : json.size() - 1);
      // Each member adds its quoted key, the colon and its value.
      for (const auto& [key, value] : json.items()) size += quotedSize(key) + 1 + wireSize(value);
      return size;
    }
    case Json::value_t::array: {
      std::size_t size = 2 + (json.empty() ? 0 : json.size() - 1);
      for (const auto& value : json) size += wireSize(value);
      return size;
    }
    case Json::value_t::string:
      return quotedSize(json.get_ref<const std::string&>());
    default:
      return json.dump().size();
  }
}

}  // namespace zovra::genai
