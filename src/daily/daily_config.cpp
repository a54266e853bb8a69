/*
 * Loads and saves the daily game's settings as one small JSON file. Loading starts from an empty
 * DailyConfig and fills in only what passes its checks, so a bad file or field costs just what it
 * held. Saving writes the whole file anew from the struct, so callers load, change and save. Both
 * go through config_base for the folder, and both keep to MAX_CONFIG_BYTES.
 */
#include "daily/daily_config.h"

#include "base/json.h"
#include "daily/player_token.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_CONFIG_BYTES = 4096;
constexpr std::size_t MAX_FIELD = 512;

// The folder, and how much of it the game may have to create: (base, parts below it).
std::string config_base() {
    const std::string config_home = sys_getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, so the file does not depend on the
    // working directory.
    if (!config_home.empty() && config_home[0] == SYS_PATH_SEPARATOR) return config_home;
    const std::string home = sys_getenv("HOME");
    return home.empty() ? "" : home + SYS_PATH_SEPARATOR + ".config";
}

// A value over MAX_FIELD is dropped whole, not cut short.
std::string text_field(const JsonValue& object, const char* name) {
    std::string value;
    return json_get(object, name, value) && value.size() <= MAX_FIELD ? value : "";
}

// Indented by two, keys in byte order, with a final newline.
std::string daily_config_text(const DailyConfig& config) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    writer.StartObject();
    json_write_string(writer, "name");
    json_write_string(writer, config.board_name);
    json_write_string(writer, "server");
    json_write_string(writer, config.server);
    json_write_string(writer, "tokens");
    writer.StartObject();
    // The map already iterates in byte order; the fixed keys around it are written in that order
    // by hand.
    for (const auto& [server, token] : config.tokens) {
        json_write_string(writer, server);
        json_write_string(writer, token);
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

std::string daily_config_path() {
    const std::string base = config_base();
    if (base.empty()) return "";
    return base + SYS_PATH_SEPARATOR + "kelvaran" + SYS_PATH_SEPARATOR + "daily.json";
}

DailyConfig load_daily_config() {
    DailyConfig config;
    const std::string path = daily_config_path();
    if (path.empty()) return config;
    const long length = sys_file_length(path);
    // Checked before the buffer is made, so the file's size cannot set how much memory is taken.
    if (length <= 0 || static_cast<unsigned long>(length) > MAX_CONFIG_BYTES) return config;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (!sys_read_file(path, bytes.data(), bytes.size(), mask_config_tokens)) return config;
    JsonDocument json;
    if (!json_parse(bytes, json) || !json.IsObject()) return config;
    config.server = text_field(json, "server");
    config.board_name = text_field(json, "name");
    if (const JsonValue* tokens = json_find(json, "tokens"); tokens && tokens->IsObject()) {
        std::map<std::string, const JsonValue*> last;  // a server named twice: its last token
        for (const auto& member : tokens->GetObject()) last[json_string_of(member.name)] = &member.value;
        // Checked after the last token is chosen: if that one is malformed the server gets none,
        // even when an earlier one was good.
        for (const auto& [server, token] : last)
            if (token->IsString() && server.size() <= MAX_FIELD && is_player_token(json_string_of(*token)))
                config.tokens[server] = json_string_of(*token);
    }
    return config;
}

bool save_daily_config(const DailyConfig& config) {
    const std::string path = daily_config_path();
    if (path.empty()) return false;
    // Both folders mode 0700: the token is the player's key to the board.
    const std::string base = config_base();
    // The base comes first because the game's folder lies inside it.
    if (!sys_dir_exists(base) && !sys_make_dir(base)) return false;
    const std::string dir = base + SYS_PATH_SEPARATOR + "kelvaran";
    if (!sys_dir_exists(dir) && !sys_make_dir(dir)) return false;
    const std::string bytes = daily_config_text(config);
    // load_daily_config would ignore a longer file entirely, so the old one is left in place
    // instead.
    if (bytes.size() > MAX_CONFIG_BYTES) return false;
    return sys_write_file(path, bytes.data(), bytes.size());
}
