#pragma once
// The game's JSON: read strictly with RapidJSON, and written as the game's files have always been
// (keys in byte order, invalid UTF-8 as U+FFFD, control characters as lower-case \u00xx).
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using JsonDocument = rapidjson::Document;
using JsonValue = rapidjson::Value;

// One JSON text into `out`; false (out then null) for anything that is not exactly one JSON value.
// Nesting costs heap, not stack, so a hostile answer cannot overflow it.
bool json_parse(std::string_view text, JsonDocument& out);

// The member `key` of an object (the last one when a key repeats); null when absent or not an object.
const JsonValue* json_find(const JsonValue& object, const char* key);
// The member as a string, boolean or whole number from 0 to 2^64-1; false, `out` untouched, otherwise.
bool json_get(const JsonValue& object, const char* key, std::string& out);
bool json_get(const JsonValue& object, const char* key, bool& out);
bool json_get(const JsonValue& object, const char* key, uint64_t& out);
// A string value's bytes, NULs included.
inline std::string json_string_of(const JsonValue& value) { return {value.GetString(), value.GetStringLength()}; }

// A string as a JSON value, quotes included.
std::string json_quote(std::string_view text);
// A number as a JSON value: the shortest digits that read back the same; null when not finite.
std::string json_number(double value);
inline std::string json_number(uint64_t value) { return std::to_string(value); }
inline std::string json_number(int value) { return std::to_string(value); }
inline std::string json_bool(bool value) { return value ? "true" : "false"; }
inline constexpr const char* JSON_NULL = "null";

// Key -> its value as JSON text; the map keeps the keys in byte order.
using JsonFields = std::map<std::string, std::string>;
// The object on one line, no spaces.
std::string json_object(const JsonFields& fields);

// For a writer of nested values (daily.json's): keys and strings through json_quote.
template <typename Writer>
void json_write_string(Writer& writer, std::string_view text) {
    const std::string quoted = json_quote(text);
    writer.RawValue(quoted.data(), quoted.size(), rapidjson::kStringType);
}
