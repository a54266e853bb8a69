#include "daily/player_token.h"

#include <cctype>

#include "base/json.h"

namespace {

// Every place the token stands as a JSON string, zeros inside the quotes. Only a whole token is
// masked, so nothing else in the text is touched.
void mask_token(std::string& text, const std::string& token) {
    if (!is_player_token(token)) return;
    const std::string quoted = '"' + token + '"';
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + quoted.size()))
        text.replace(at + 1, token.size(), token.size(), '0');
}

}  // namespace

bool is_player_token(const std::string& token) {
    if (token.size() < 16 || token.size() > 128) return false;
    for (char c : token)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void mask_config_tokens(std::string& text) {
    JsonDocument json;
    if (!json_parse(text, json)) return;
    const JsonValue* tokens = json_find(json, "tokens");
    if (!tokens || !tokens->IsObject()) return;
    // Every token written, a server's earlier one too: none of them is left in a recording.
    for (const auto& member : tokens->GetObject())
        if (member.value.IsString()) mask_token(text, json_string_of(member.value));
}

void mask_player_answer(std::string& text) {
    JsonDocument json;
    std::string token;
    if (json_parse(text, json) && json_get(json, "player", token)) mask_token(text, token);
}
