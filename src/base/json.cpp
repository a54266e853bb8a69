#include "base/json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

// Numbers are printed by nlohmann-json's own printer, the only part of it the game keeps: its digits
// are not always the shortest, and a number the game wrote once must come out the same.
#include <nlohmann/detail/conversions/to_chars.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// How many bytes of `text` from `at` are one valid UTF-8 character, by RapidJSON's decoder; 0 if none.
// `span` is how many bytes the lead byte asks for.
std::size_t utf8_character(std::string_view text, std::size_t at, std::size_t& span) {
    char bytes[4] = {};  // past the end reads as NUL, never a continuation byte
    for (std::size_t i = 0; i < 4 && at + i < text.size(); ++i) bytes[i] = text[at + i];
    rapidjson::MemoryStream stream(bytes, sizeof bytes);
    unsigned codepoint = 0;
    const bool valid = rapidjson::UTF8<>::Decode(stream, &codepoint);
    span = stream.Tell();
    return valid && at + span <= text.size() ? span : 0;
}

// The longest start of a character at `at` that a valid one could go on from, at least one byte:
// it becomes one U+FFFD, and decoding resumes after it.
std::size_t ill_formed_length(std::string_view text, std::size_t at, std::size_t span) {
    for (std::size_t length = std::min(span - 1, text.size() - at); length >= 2; --length) {
        std::string completed(text.substr(at, length));
        completed.append(span - length, '\x80');  // the one continuation byte every position takes
        std::size_t ignored = 0;
        if (utf8_character(completed, 0, ignored) == span) return length;
    }
    return 1;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0, span = 0; at < text.size(); at += span)
        if (utf8_character(text, at, span) == 0) return false;
    return true;
}

// Invalid UTF-8 as U+FFFD: one for each longest ill-formed piece, as the game has always written it.
std::string with_utf8_replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t span = 0;
        if (const std::size_t valid = utf8_character(text, at, span); valid > 0) {
            out.append(text.substr(at, valid));
            at += valid;
        } else {
            out.append(REPLACEMENT);
            at += ill_formed_length(text, at, span);
        }
    }
    return out;
}

// The document's handler, but a string or key that is not UTF-8 after its escapes are read (a lone
// \udc00) is refused, and -0 is no whole number: both as the game's JSON has always read them.
struct StrictHandler {
    JsonDocument& document;

    bool Null() { return document.Null(); }
    bool Bool(bool value) { return document.Bool(value); }
    bool Int(int value) { return value == 0 ? document.Double(-0.0) : document.Int(value); }
    bool Uint(unsigned value) { return document.Uint(value); }
    bool Int64(int64_t value) { return document.Int64(value); }
    bool Uint64(uint64_t value) { return document.Uint64(value); }
    bool Double(double value) { return document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return is_utf8({text, length}) && document.String(text, length, copy);
    }
    bool StartObject() { return document.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
    bool EndObject(rapidjson::SizeType members) { return document.EndObject(members); }
    bool StartArray() { return document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return document.EndArray(elements); }
};

struct StrictParse {
    std::string_view text;
    bool parsed = false;

    bool operator()(JsonDocument& document) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        StrictHandler handler{document};
        rapidjson::Reader reader;
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(stream, handler)
                      .IsError();
        return parsed;
    }
};

}  // namespace

bool json_parse(std::string_view text, JsonDocument& out) {
    out.SetNull();
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
    StrictParse parse{text};
    out.Populate(parse);
    if (!parse.parsed) out.SetNull();
    return parse.parsed;
}

const JsonValue* json_find(const JsonValue& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    const JsonValue* found = nullptr;
    for (const auto& member : object.GetObject())
        if (member.name == key) found = &member.value;
    return found;
}

bool json_get(const JsonValue& object, const char* key, std::string& out) {
    const JsonValue* value = json_find(object, key);
    if (!value || !value->IsString()) return false;
    out = json_string_of(*value);
    return true;
}

bool json_get(const JsonValue& object, const char* key, bool& out) {
    const JsonValue* value = json_find(object, key);
    if (!value || !value->IsBool()) return false;
    out = value->GetBool();
    return true;
}

bool json_get(const JsonValue& object, const char* key, uint64_t& out) {
    const JsonValue* value = json_find(object, key);
    if (!value || !value->IsUint64()) return false;
    out = value->GetUint64();
    return true;
}

std::string json_quote(std::string_view text) {
    const std::string valid = with_utf8_replaced(text);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    std::string quoted(buffer.GetString(), buffer.GetSize());
    // RapidJSON writes a control character's \u00XX in upper case; the game's files have it lower.
    for (std::size_t at = 0; at + 1 < quoted.size(); at += quoted[at] == '\\' ? 2 : 1)
        if (quoted[at] == '\\' && quoted[at + 1] == 'u')
            for (std::size_t digit = at + 2; digit < at + 6 && digit < quoted.size(); ++digit)
                quoted[digit] = static_cast<char>(std::tolower(static_cast<unsigned char>(quoted[digit])));
    return quoted;
}

std::string json_number(double value) {
    if (!std::isfinite(value)) return JSON_NULL;
    char text[64];
    return {text, nlohmann::detail::to_chars(text, text + sizeof text, value)};
}

std::string json_object(const JsonFields& fields) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : fields) {
        json_write_string(writer, key);
        writer.RawValue(value.data(), value.size(), rapidjson::kNullType);  // the type matters only for a key
    }
    writer.EndObject();
    return {buffer.GetString(), buffer.GetSize()};
}
