// Plays a started game in the real window down to its game-over screen, as a person would: level 1
// walked to the exit, then every life lost by walking into poison pellets, Enter on each screen
// between attempts.
// Usage: play_to_game_over WINDOW SHOT.xwd [--within SECONDS] [--linger SECONDS]
//   Starts from the first board or the screen before it. --within bounds the whole game (480 s by
//   default); --linger waits that long on the level-complete screen before Enter (0 by default), so
//   a recording shows it. KELVARAN_WINDOW_TIMEOUT bounds the wait for each next screen (30 s).
//   Prints "walked SCORE" (the total after level 1), "lost LINE" for every life lost, and at the
//   game-over screen "final SCORE". Exits 1 with the reason on stderr otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "board_reading.h"
#include "live_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_option(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0 && value <= 86400 ? value : -1;
}

double screen_timeout() {
    const char* text = std::getenv("KELVARAN_WINDOW_TIMEOUT");
    const double value = text ? seconds_option(text) : -1;
    return value > 0 ? value : 30;
}

bool shows(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The number after LABEL on the screen, -1 when the screen shows none.
long number_after(const std::string& text, const char* label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    const char* digits = text.c_str() + at + std::strlen(label);
    char* end = nullptr;
    const long value = std::strtol(digits, &end, 10);
    return end != digits ? value : -1;
}

// The rest of the row after WORDS, trimmed: the line a player reads.
std::string line_from(const std::string& text, const char* words) {
    const std::size_t at = text.find(words);
    if (at == std::string::npos) return "";
    const std::size_t end = text.find("  ", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct Seen {
    Image shot;
    std::string text;
};

Seen look(const LiveWindow& window) {
    Seen seen;
    if (shoot_window(window, seen.shot)) seen.text = window_text(seen.shot);
    return seen;
}

// Looks every 0.1 s until `holds` is true of the window, within the screen timeout.
bool wait_for(const LiveWindow& window, const std::function<bool(const Seen&)>& holds, Seen& seen) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(screen_timeout()));
    for (;;) {
        seen = look(window);
        if (holds(seen)) return true;
        if (Clock::now() >= deadline) return false;
        pause_for(0.1);
    }
}

int fail(const std::string& why) {
    std::fprintf(stderr, "play_to_game_over: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    double within = 480, linger = 0;
    bool usage = argc < 3 || argc % 2 == 0;
    for (int i = 3; !usage && i + 1 < argc; i += 2) {
        const bool is_within = std::strcmp(argv[i], "--within") == 0;
        usage = !is_within && std::strcmp(argv[i], "--linger") != 0;
        (is_within ? within : linger) = seconds_option(argv[i + 1]);
        usage = usage || within < 0 || linger < 0;
    }
    if (usage) {
        std::fprintf(stderr, "usage: play_to_game_over WINDOW SHOT.xwd [--within SECONDS] [--linger SECONDS]\n");
        return 2;
    }
    const LiveWindow window{argv[1], argv[2]};
    const BoardPalette& palette = *find_board_palette("classic");
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(within));
    long walked = -1;  // the total score after level 1, once it is walked
    for (;;) {
        if (Clock::now() >= deadline) return fail("no game over within " + std::to_string(within) + " s");
        Seen seen = look(window);
        if (shows(seen.text, "G A M E   O V E R")) break;
        if (shows(seen.text, "C O M P L E T E")) {
            if (!wait_for(
                    window, [](const Seen& s) { return shows(s.text, "Press Enter to continue"); }, seen))
                return fail("the level-complete screen never asks for Enter");
            walked = number_after(seen.text, "TOTAL SCORE = ");
            if (walked < 0) return fail("the level-complete screen shows no total score");
            std::printf("walked %ld\n", walked);
            std::fflush(stdout);
            pause_for(linger);
            if (!press_key("Return")) return fail("xdotool key Return failed");
        } else if (shows(seen.text, "Press Enter to continue")) {
            if (shows(seen.text, "Y O U   D I E D")) {
                const char* lives = shows(seen.text, "You have one life left") ? "You have one life left" : "You have ";
                std::printf("lost %s\n", line_from(seen.text, lives).c_str());
                std::fflush(stdout);
            }
            if (!press_key("Return")) return fail("xdotool key Return failed");
            pause_for(0.5);
        } else if (BoardView view; !seen.text.empty() && read_board(seen.shot, palette, view) != BoardState::none) {
            const bool to_poison = walked >= 0;
            const WalkResult walk = walk_window(window, to_poison, palette, false);
            if (!walk.ok)
                return fail(std::string("walking to the ") + (to_poison ? "poison: " : "exit: ") + walk.error);
        } else {
            pause_for(0.2);
        }
    }
    if (walked < 0) return fail("game over before level 1 was walked");
    Seen seen;
    if (!wait_for(
            window, [](const Seen& s) { return number_after(s.text, "FINAL SCORE = ") >= 0; }, seen))
        return fail("the game-over screen shows no final score");
    std::printf("final %ld\n", number_after(seen.text, "FINAL SCORE = "));
    return 0;
}
