#include "shell/recording_json.h"

#include <cstdio>

namespace {

nlohmann::json options_json(const RecordingFacts& facts) {
    if (!facts.has_asking_options) return nullptr;
    nlohmann::json list = nlohmann::json::array();
    if (facts.asking_options & SYS_ASK_WASD) list.push_back("wasd");
    return list;
}

// As a string: a 64-bit seed does not fit a JSON number exactly.
nlohmann::json seed_json(bool has, uint64_t seed) { return has ? nlohmann::json(std::to_string(seed)) : nullptr; }

}  // namespace

nlohmann::json recording_json(const RecordingFacts& facts, bool known, const std::string& message) {
    nlohmann::json out = {{"schema", RECORDING_JSON_SCHEMA}, {"file", facts.name}, {"message", message}};
    const char* keys[] = {"kind",       "format_version", "game_version", "made",     "options",
                          "seed",       "day_seed",       "games_begun",  "games",    "last_level",
                          "last_score", "played_seconds", "bytes",        "complete", "cut_at"};
    if (!known) {
        for (const char* key : keys) out[key] = nullptr;
        return out;
    }
    out["kind"] = facts.whole_run ? "run" : "game";
    out["format_version"] = facts.format_version;
    out["game_version"] = facts.game_version;
    out["made"] = facts.made.empty() ? nlohmann::json(nullptr) : nlohmann::json(facts.made);
    out["options"] = options_json(facts);
    out["seed"] = seed_json(facts.has_seed, facts.seed);
    // A daily game's levels come from the day's seed: what a server checks against its ticket.
    out["day_seed"] = seed_json(facts.daily, facts.day_seed);
    out["games_begun"] = facts.games_begun;
    out["games"] = facts.games;
    out["last_level"] = facts.last_level;
    out["last_score"] = facts.last_score;
    out["played_seconds"] = facts.played_seconds;
    out["bytes"] = facts.bytes;
    out["complete"] = facts.has_end && facts.cut_at == 0;
    out["cut_at"] = facts.cut_at;
    return out;
}

void print_json_line(const nlohmann::json& object) {
    std::puts(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
