#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/local_date_time.h"
#include "backend/value.h"

// Reading and writing the record fields of a document's data. Readers throw ModelDecodeError
// naming the key when the stored value has the wrong kind.
namespace zovra::app::json_fields {

// What the identifier field of a record holds until the document id is put in.
inline constexpr const char* kUninstantiatedId = "uninstantiatedId";

std::optional<std::string> optionalText(const backend::ValueMap& data, const std::string& key);
std::string requiredText(const backend::ValueMap& data, const std::string& key);
bool requiredFlag(const backend::ValueMap& data, const std::string& key);
// Absent or null reads as false.
bool flagOrFalse(const backend::ValueMap& data, const std::string& key);
std::optional<std::vector<std::string>> optionalTextList(const backend::ValueMap& data, const std::string& key);
std::optional<LocalDateTime> optionalTimestamp(const backend::ValueMap& data, const std::string& key);
// Any number; a fractional one is truncated toward zero.
std::optional<std::int64_t> optionalInteger(const backend::ValueMap& data, const std::string& key);

backend::Value toValue(const std::optional<std::string>& text);
backend::Value toValue(const std::optional<std::vector<std::string>>& texts);
// As a timestamp.
backend::Value toValue(const std::optional<LocalDateTime>& time);
backend::Value toValue(const std::optional<std::int64_t>& number);

}  // namespace zovra::app::json_fields
