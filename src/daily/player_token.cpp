#include "daily/player_token.h"

#include <cctype>
#include <nlohmann/json.hpp>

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
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return;
    const auto tokens = json.find("tokens");
    if (tokens == json.end() || !tokens->is_object()) return;
    for (const auto& token : *tokens)
        if (token.is_string()) mask_token(text, token.get_ref<const std::string&>());
}

void mask_player_answer(std::string& text) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_object() && json.contains("player") && json["player"].is_string())
        mask_token(text, json["player"].get_ref<const std::string&>());
}
