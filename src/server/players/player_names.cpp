/*
 * Checks a typed name and gives it back trimmed, and derives the short tag shown beside it.
 */
#include "players/player_names.h"

#include "players/tokens.h"
#include "scores/score_table.h"

std::optional<std::string> player_name(const std::string& typed, std::string& reason) {
    // Bytes are checked, not letters: a letter outside ASCII comes in UTF-8 as bytes above 126 and
    // is refused.
    for (char c : typed) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code > 126) {
            reason = "a name may hold only letters, digits, spaces and the signs on a keyboard";
            return std::nullopt;
        }
    }
    // Only spaces are left to trim, since tabs and other control characters were refused above.
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string::npos) {
        reason = "a name needs at least one character that is not a space";
        return std::nullopt;
    }
    std::string name = typed.substr(first, typed.find_last_not_of(' ') + 1 - first);
    // Measured after trimming, so spaces at the ends do not count against the limit.
    if (name.size() > SCORE_NAME_WIDTH) {
        reason = "a name may be at most " + std::to_string(SCORE_NAME_WIDTH) + " characters long";
        return std::nullopt;
    }
    return name;
}

// The tag depends on the id alone, so it stays the same when the name changes.
std::string player_tag(int64_t player_id) {
    // Hashed, so neighbouring ids look unrelated and the tag does not tell how many players there are.
    return sha256_hex("kelvaran player " + std::to_string(player_id)).substr(0, 4);
}
