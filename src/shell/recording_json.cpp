/*
 * Builds the JSON fields that describe a recording and prints them as one line. recording_json
 * returns the fields instead of printing them, so that a caller can add its own, such as "result",
 * before print_json_line. The values put in are already JSON text, which is why strings go through
 * json_quote first.
 */
#include "shell/recording_json.h"

#include <cstdio>

namespace {

std::string options_json(const RecordingFacts& facts) {
    // Null says the recording does not tell its options; an empty list says it does and WASD was
    // off.
    if (!facts.has_asking_options) return JSON_NULL;
    return facts.asking_options & SYS_ASK_WASD ? "[\"wasd\"]" : "[]";
}

// As a string: a 64-bit seed does not fit a JSON number exactly.
std::string seed_json(bool has, uint64_t seed) { return has ? json_quote(std::to_string(seed)) : JSON_NULL; }

}  // namespace

JsonFields recording_json(const RecordingFacts& facts, bool known, const std::string& message) {
    JsonFields out = {{"schema", json_number(RECORDING_JSON_SCHEMA)},
                      {"file", json_quote(facts.name)},
                      {"message", json_quote(message)}};
    // This list must match the keys set below: one added only there would be absent, not null, for
    // a refused file.
    const char* keys[] = {"kind",       "format_version", "game_version", "made",     "options",
                          "seed",       "day_seed",       "games_begun",  "games",    "last_level",
                          "last_score", "played_seconds", "bytes",        "complete", "cut_at"};
    if (!known) {
        for (const char* key : keys) out[key] = JSON_NULL;
        return out;
    }
    out["kind"] = json_quote(facts.whole_run ? "run" : "game");
    out["format_version"] = json_number(facts.format_version);
    out["game_version"] = json_quote(facts.game_version);
    // A missing date becomes null, while an empty game version stays an empty string.
    out["made"] = facts.made.empty() ? JSON_NULL : json_quote(facts.made);
    out["options"] = options_json(facts);
    out["seed"] = seed_json(facts.has_seed, facts.seed);
    // A daily game's levels come from the day's seed: what a server checks against its ticket.
    out["day_seed"] = seed_json(facts.daily, facts.day_seed);
    out["games_begun"] = json_number(facts.games_begun);
    out["games"] = json_number(facts.games);
    out["last_level"] = json_number(facts.last_level);
    out["last_score"] = json_number(uint64_t{facts.last_score});
    out["played_seconds"] = json_number(facts.played_seconds);
    out["bytes"] = json_number(uint64_t{facts.bytes});
    // Both are needed: an end was found and nothing was cut. For a recording that is not cut,
    // "cut_at" is 0, not null.
    out["complete"] = json_bool(facts.has_end && facts.cut_at == 0);
    out["cut_at"] = json_number(uint64_t{facts.cut_at});
    return out;
}

void print_json_line(const JsonFields& object) { std::puts(json_object(object).c_str()); }
