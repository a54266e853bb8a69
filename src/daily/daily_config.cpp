/*
 * Keeps the daily game's settings as one small JSON object on disk. Loading checks the length, the
 * parse and the type of each field in turn, and whatever fails a check is left at its default, so
 * a damaged file costs settings but reports no error. Saving writes the whole object anew, so a
 * caller must start from a loaded config or lose the other servers' tokens.
 */
#include "daily/daily_config.h"

#include <nlohmann/json.hpp>

#include "daily/player_token.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_CONFIG_BYTES = 4096;
constexpr std::size_t MAX_FIELD = 512;

// The folder, and how much of it the game may have to create: (base, parts below it).
std::string config_base() {
    const std::string config_home = sys_getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask, and HOME decides.
    if (!config_home.empty() && config_home[0] == SYS_PATH_SEPARATOR) return config_home;
    const std::string home = sys_getenv("HOME");
    return home.empty() ? "" : home + SYS_PATH_SEPARATOR + ".config";
}

std::string text_field(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return "";
    const std::string& value = it->get_ref<const std::string&>();
    return value.size() <= MAX_FIELD ? value : "";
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
    // Checked before the buffer is made, so that stays within 4096 bytes; a length of 0 or less
    // gives the defaults.
    if (length <= 0 || static_cast<unsigned long>(length) > MAX_CONFIG_BYTES) return config;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (!sys_read_file(path, bytes.data(), bytes.size(), mask_config_tokens)) return config;
    // With exceptions off, a syntax error yields a discarded value, which the object test below
    // turns away.
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object()) return config;
    config.server = text_field(json, "server");
    config.board_name = text_field(json, "name");
    if (const auto tokens = json.find("tokens"); tokens != json.end() && tokens->is_object())
        for (const auto& [server, token] : tokens->items())
            if (token.is_string() && server.size() <= MAX_FIELD && is_player_token(token.get_ref<const std::string&>()))
                config.tokens[server] = token.get<std::string>();
    return config;
}

bool save_daily_config(const DailyConfig& config) {
    const std::string path = daily_config_path();
    if (path.empty()) return false;
    // Both folders mode 0700: the token is the player's key to the board.
    const std::string base = config_base();
    if (!sys_dir_exists(base) && !sys_make_dir(base)) return false;
    const std::string dir = base + SYS_PATH_SEPARATOR + "kelvaran";
    if (!sys_dir_exists(dir) && !sys_make_dir(dir)) return false;
    nlohmann::json json = {{"server", config.server}, {"name", config.board_name}, {"tokens", config.tokens}};
    // A name that is not valid UTF-8 would make dump throw; replace puts U+FFFD in place of the
    // bad bytes.
    const std::string bytes = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // load_daily_config would not read a longer file, so the old one is left as it is.
    if (bytes.size() > MAX_CONFIG_BYTES) return false;
    return sys_write_file(path, bytes.data(), bytes.size());
}
