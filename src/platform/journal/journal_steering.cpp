// Steering a watched replay, whatever backend shows it: its pace, pause, speed and seeks, and its status line.
#include "platform/journal/journal.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <vector>

#include <unistd.h>

#include "platform/common/random_state.h"
#include "platform/host/exit_signals.h"
#include "platform/host/file_saves.h"
#include "platform/host/host.h"
#include "platform/host/monotonic_clock.h"
#include "platform/host/recording_files.h"
#include "platform/journal/journal_state.h"
#include "platform/journal/recording_format.h"
#include "platform/platform.h"

using namespace journal_detail;

namespace journal_detail {

// Steering keys, as the key queue holds them (an extended key's set-1 scan code after 0xFF).
constexpr std::string_view KEY_LEFT_ARROW = "\xFF\x4B";
constexpr std::string_view KEY_RIGHT_ARROW = "\xFF\x4D";
constexpr int REPLAY_MAX_SPEED = 16;
constexpr double REPLAY_SEEK_SECONDS = 10;

}  // namespace journal_detail

bool journal_pace_started() { return !std::isnan(replay.pace_backend); }

void journal_start_pace(double time, double backend_now) {
    replay.pace_backend = backend_now;
    replay.pace_time = time;
}

double journal_pace_due(double time) { return replay.pace_backend + (time - replay.pace_time) / replay.speed; }

void journal_stop_replay() { leave(ReplayOutcome::stopped, "replay stopped"); }

bool journal_paused() { return replay.paused; }

bool journal_rewound() { return replay.on && replay.rewound; }

bool journal_seeking(double time) {
    if (std::isnan(replay.seek_to)) return false;
    if (time - replay.first_time < replay.seek_to) return true;
    // Arrived: the pace starts again from here, as at the start of a replay.
    replay.seek_to = NAN;
    replay.pace_backend = NAN;
    return false;
}

void journal_steer(const std::string& key, double time, double backend_now) {
    const double position = std::isnan(replay.first_time) ? 0 : time - replay.first_time;
    if (key == "\x1b") return journal_stop_replay();
    if (key == " ") {
        replay.paused = !replay.paused;
    } else if (key == "+" || key == "=") {
        replay.speed = std::min(replay.speed * 2, REPLAY_MAX_SPEED);
    } else if (key == "-") {
        replay.speed = std::max(replay.speed / 2, 1);
    } else if (key == KEY_RIGHT_ARROW) {
        replay.seek_to = position + REPLAY_SEEK_SECONDS;
        return;
    } else if (key == KEY_LEFT_ARROW) {
        replay.seek_to = std::max(position - REPLAY_SEEK_SECONDS, 0.0);
        // Back is the game from its start again, run ahead to there.
#if __cpp_exceptions
        throw ReplayRestart{};
#else
        replay.stopping = replay.restarting = true;
        return;
#endif
    } else {
        return;
    }
    journal_start_pace(time, backend_now);
}

std::string journal_status_line() {
    char head[96];
    std::snprintf(head, sizeof head, " %s / %s  x%d", clock_text(played_seconds()).c_str(),
                  clock_text(replay.length).c_str(), replay.speed);
    std::string line = head;
    if (replay.games_begun > 0) {
        line += "  game " + std::to_string(replay.games_begun);
        if (replay.level_source) line += ", level " + std::to_string(replay.level_source());
    }
    line += replay.paused ? "  PAUSED: Space plays" : "  Space pause";
    // The line is one text row of the picture: the hints that do not fit go, the least needed first.
    std::vector<std::string_view> hints = {"  Left/Right 10 s", "  +/- speed", "  Esc stop"};
    auto length = [&] {
        std::size_t size = line.size();
        for (std::string_view hint : hints) size += hint.size();
        return size;
    };
    for (std::size_t drop : {1, 0, 0})
        if (length() > static_cast<std::size_t>(TEXT_COLUMNS))
            hints.erase(hints.begin() + static_cast<std::ptrdiff_t>(drop));
    for (std::string_view hint : hints) line += hint;
    if (line.size() > static_cast<std::size_t>(TEXT_COLUMNS)) line.resize(TEXT_COLUMNS);
    return line;
}

void sys_replay_level_source(int (*level)()) { replay.level_source = level; }

void sys_replay_score_source(uint32_t (*score)()) { replay.score_source = score; }

double sys_replay_position() { return played_seconds(); }
