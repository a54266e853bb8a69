#include "scores/score_file.h"

#include <cstring>

#include "platform/platform.h"
#include "scores/score_paths.h"

ScoreFileBytes encode_scores(const HighScoreTable& table) {
    ScoreFileBytes bytes{};
    uint8_t* out = bytes.data();
    for (const HighScoreEntry& entry : table.entries) {
        std::memcpy(out, entry.name, SCORE_NAME_WIDTH);
        std::memcpy(out + 20, entry.date, SCORE_DATE_WIDTH);
        for (int i = 0; i < 2; ++i) out[30 + i] = static_cast<uint8_t>(entry.level >> (8 * i));
        for (int i = 0; i < 4; ++i) out[32 + i] = static_cast<uint8_t>(entry.score >> (8 * i));
        out += SCORE_RECORD_SIZE;
    }
    return bytes;
}

HighScoreTable decode_scores(const ScoreFileBytes& bytes) {
    HighScoreTable table{};
    const uint8_t* in = bytes.data();
    for (HighScoreEntry& entry : table.entries) {
        std::memcpy(entry.name, in, SCORE_NAME_WIDTH);
        std::memcpy(entry.date, in + 20, SCORE_DATE_WIDTH);
        entry.level = static_cast<uint16_t>(in[30] | in[31] << 8);
        entry.score = 0;
        for (int i = 3; i >= 0; --i) entry.score = entry.score << 8 | in[32 + i];
        in += SCORE_RECORD_SIZE;
    }
    return table;
}

void load_scores() {
    const std::string path = score_file_path();
    ScoreFileBytes bytes;
    // Any other length, or a file that cannot be read whole, gives the default table; the file stays as it is.
    if (sys_file_length(path) != static_cast<long>(SCORE_FILE_SIZE) ||
        !sys_read_file(path, bytes.data(), bytes.size())) {
        reset_scores();
        return;
    }
    high_scores = decode_scores(bytes);
}

void save_scores() {
    make_score_directory();
    ScoreFileBytes bytes = encode_scores(high_scores);
    sys_write_file(score_file_path(), bytes.data(), bytes.size());
}
