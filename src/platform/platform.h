#pragma once
// The only door from the game to the machine. Game code includes this and
// nothing of SDL, the browser, the clock, the environment or the file system.
// Screen set-up, keys and the clock are answered by a backend (platform/backend.h:
// SDL2 for players, headless for tests, the browser's page); drawing, chance, host
// facts and files are shared. Every answer passes the journal that recordings keep.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int SCREEN_WIDTH = 800;
inline constexpr int SCREEN_HEIGHT = 600;
inline constexpr int TEXT_COLUMNS = 100;
inline constexpr int TEXT_ROWS = 75;

// Screen set-up. start_up only, once each.
// How the screen opens: a window of `scale` x 800x600 (0: the largest multiple the desktop fits) or
// desktop full screen; `integer_scale` shows whole multiples only, with black bars.
struct ScreenRequest {
    bool windowed = false;
    int scale = 0;
    bool integer_scale = false;
};
// Opens the 800x600 screen as asked; false (reason on stderr) when impossible.
bool sys_open_screen(const ScreenRequest& request);
// Sets the game's embedded icon on the window; harmless without a window.
void sys_set_window_icon();
// Hides the mouse pointer over the game window.
void sys_hide_pointer();
// Name entry, as it begins (with the name shown so far) and ends: a phone's page shows a text field
// for its own keyboard. The keys still arrive through sys_read_key; elsewhere this does nothing.
void sys_text_entry(bool active, std::string_view shown);
// The board after a daily game: offers the UTF-8 line to share (clipboard, page's share button); not in a replay.
void sys_share_text(std::string_view line);
// The options screen: the largest multiple of 800x600 a window may take on this desktop (1 to 6);
// 0 when the game sizes no window (the page fits the picture to itself).
int sys_window_scales();
// The options screen: shows the picture at `scale` x 800x600 (0: the largest that fits) and with or
// without whole multiples only, from now on; a full screen keeps its size; harmless without a window.
void sys_change_screen(int scale, bool integer_scale);

// Drawing, by every screen. Immediate: all of it becomes visible within one display frame.
// Whole screen to black, text cursor to row 1, column 1.
void sys_clear_screen();
// Text colours for the following prints, 0xAARRGGBB.
void sys_set_colors(uint32_t foreground, uint32_t background);
// Changes only the text background (name entry), keeps the foreground.
void sys_set_background(uint32_t background);
// Text cursor to a 1-based row (1..75) and column (1..100).
void sys_locate(int row, int column);
// Prints code page 437 bytes as opaque 8x8 cells from the cursor;
// with line_feed the cursor then goes to column 1 of the next row.
void sys_print(std::string_view text, bool line_feed);
// Prints count blank cells in the current background, advancing the cursor.
void sys_print_blanks(int count);
// Solid one-pixel line, both ends included; pixels off the screen are skipped.
void sys_line(int x1, int y1, int x2, int y2, uint32_t color);
// Box outline, corners inclusive.
void sys_box(int x1, int y1, int x2, int y2, uint32_t color);
// Filled box, corners inclusive.
void sys_fill_box(int x1, int y1, int x2, int y2, uint32_t color);

// Keyboard, by every key wait and the play loop.
// Non-blocking: "" when the queue is empty, one byte for an ordinary key, "\xFF" + set-1 scan code for an extended one.
// Repeated empty reads may yield the processor until the next event; no key is ever lost or reordered.
std::string sys_read_key();
// True while the key with this PC set-1 scan code is physically down; independent of the queue.
// Looks at the machine first: the backend takes in pending events and may present a frame.
bool sys_key_held(int scan_code);
// Blocks until a key is pressed after the call began; queued keys and auto-repeats of older presses
// do not end it. The key stays queued.
void sys_wait_any_key();
// Play loop, between passes: yields until the clock reaches the given time or an input event
// arrives, whichever is first.
void sys_idle_until(double clock_time);

// Time and chance.
// Seconds on a steady base, sub-millisecond resolution; differs from run to run (start_up seeds from it).
// The time is read first; then, like sys_key_held, the backend takes in events and may present.
double sys_clock();
// Seeds the random source (a 64-bit Mersenne Twister); start_up, once.
void sys_seed_random(uint64_t seed);
// Uniform in [0, 1) with 53 random bits; one fresh draw per call.
double sys_random();
// floor(RND * span) + base from one fresh draw: every random integer of the game.
int sys_random_int(int span, int base);
// Draws made since the last seed; lets a check see exactly how much chance a step used.
uint64_t sys_random_draws();
// The daily maze generator: the following draws come from a generator of their own seeded with `seed`,
// neither using nor counted in the seeded source's, until sys_random_rejoin.
void sys_random_apart(uint64_t seed);
// Back to the seeded source, where it stood before sys_random_apart.
void sys_random_rejoin();

// Host facts.
// Remembers the command line; main, before start_up.
void sys_set_arguments(int argc, char** argv);
// Today's local date as MM-DD-YYYY.
std::string sys_date();
// The program's arguments joined by single spaces, without the program's name.
std::string sys_command_line();
// A variable's value, or "" when it is not set.
std::string sys_getenv(const char* name);
// One line for the player on stderr, after "kelvaran: "; for what the screen cannot say in time.
void sys_report(std::string_view line);

// Around a save: a signal to end the game that arrives between these waits for the release.
void sys_hold_signals();
void sys_release_signals();

// Files, by the score table and the options file only. Failures leave the disk as it was;
// sys_file_error says why.
// The platform's path separator.
inline constexpr char SYS_PATH_SEPARATOR = '/';
// Length of a regular file in bytes, readable or not; 0 when it is missing or not a regular file.
long sys_file_length(const std::string& path);
// Overwrites, in place and keeping the length, what of a text no recording may keep (a token).
using SysSecretMask = void (*)(std::string& text);
// Reads exactly size bytes from the start of the file; false if that is impossible. A recording
// keeps the bytes as `mask` leaves them, and a replay answers with those.
bool sys_read_file(const std::string& path, void* buffer, std::size_t size, SysSecretMask mask = nullptr);
// The options file: reads a whole file of at most max_size bytes into text and returns its length
// as sys_file_length does; text is "" unless all of it was read. Journalled as those two calls.
long sys_read_small_file(const std::string& path, std::size_t max_size, std::string& text);
// Replaces the file with these bytes atomically (temporary file, sync, rename): afterwards it
// holds either the old or the new bytes, never part of either. A symlink's target is replaced,
// not the link. Always false in a replay, which writes nothing.
bool sys_write_file(const std::string& path, const void* data, std::size_t size);
// The score table: as sys_write_file, but only over the file while it still holds `expected`, the
// bytes the caller last read from it. When another run saved meanwhile (even while this one was
// stopped midway), that run's file stays in place and this returns false, for the caller to read
// and merge. Always false in a replay.
bool sys_write_file_over(const std::string& path, const void* data, std::size_t size, const void* expected,
                         std::size_t expected_size);
// Advisory lock on the file (created if missing; a folder of that name is locked itself, and a name
// no file can take, such as a dangling link, gives way to its folder), waited for at most
// max_seconds. A handle; -1 when not taken; -2 in a replay, which needs none.
int sys_lock_file(const std::string& path, double max_seconds);
// Releases a lock sys_lock_file took; a negative handle is ignored.
void sys_unlock_file(int handle);
// Why the last file call that failed did, in the system's words; "" when none has (or in a replay).
std::string sys_file_error();
// True when the path names a directory.
bool sys_dir_exists(const std::string& path);
// Creates one directory (mode 0700); true if it exists afterwards.
bool sys_make_dir(const std::string& path);

// Files of the kept daily runs (not journalled: only before a recording starts, or writes).
// The names in a folder, sorted, at most max_names; none in a replay.
std::vector<std::string> sys_list_files(const std::string& dir, std::size_t max_names);
// Removes a file; nothing in a replay.
bool sys_remove_file(const std::string& path);
// --submit: true when both paths name one existing file, however each is written; false in a replay.
bool sys_same_file(const std::string& a, const std::string& b);
// Copies a regular file of at most max_size bytes, replacing `to` atomically; nothing in a replay.
bool sys_copy_file(const std::string& from, const std::string& to, std::size_t max_size);

// The daily maze's server, by the daily game only: one HTTP or HTTPS request (the system's
// certificates), 10 s to connect and 60 s in all. Journalled: a replay answers from the recording and sends nothing.
inline constexpr std::size_t SYS_HTTP_MAX_ANSWER = 4096;
struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::string bearer;  // the Authorization token; "" for none
    std::string content_type;
    std::string body;
    std::string body_path;                // when set, the body is this file's bytes (at most 32 MiB)
    SysSecretMask answer_mask = nullptr;  // what of the answer a recording may not keep
};
// The body of an answer that never came because the player stopped waiting (Esc).
inline constexpr std::string_view SYS_HTTP_STOPPED = "you stopped waiting for the server";
struct HttpAnswer {
    int status = 0;       // the HTTP status; 0 when no answer came (why, in one line, in body)
    std::string body;     // at most SYS_HTTP_MAX_ANSWER bytes
    int retry_after = 0;  // seconds a 429 asks to wait
};
HttpAnswer sys_http(const HttpRequest& request);
// The server the game came from, the same for the whole run: the page's own origin in the browser, "" on the desktop.
std::string sys_home_server();

// Recordings (docs/recording.md): a journal of every answer above, to watch a run again or check it.
enum class ReplayKind { refused, whole_run, one_game };
// How a replay came out: as recorded to its end mark, differing somewhere, cut short (the recording
// ends without its end mark, or at a damaged chunk, while the game goes on), stopped (by Esc while
// watched, or the run itself was ended there: its window closed, a signal), or refused before it began.
enum class ReplayOutcome { as_recorded, differs, cut_short, stopped, refused };
// What a recording says of itself and its games: --info reads it from the checks, a replay from
// what it replayed; both print it in one shape.
struct RecordingFacts {
    std::string name;       // the recording's path or name
    bool whole_run = true;  // or one game (last-game.krec)
    uint64_t format_version = 0;
    std::string game_version;  // the build that recorded it
    std::string made;          // when it was recorded (UTC, ISO 8601), "" when it does not say
    bool has_asking_options = false;
    uint64_t asking_options = 0;
    bool has_seed = false;  // the seed the random source started from: the run's, or the one game's
    uint64_t seed = 0;
    bool daily = false;  // a game played the day's mazes, on this day seed (the first such game)
    uint64_t day_seed = 0;
    // The random source as that daily game began: a server's ticket seeds it, so a run shows its ticket.
    uint64_t daily_random_seed = 0;
    uint64_t daily_random_draws = 0;
    uint64_t games_begun = 0, games = 0;  // games: those that ended
    uint32_t last_score = 0;
    uint64_t last_level = 0;
    double played_seconds = 0;  // from the first clock reading to the last
    std::size_t bytes = 0;
    bool has_end = false;    // it ends with its end mark
    std::size_t cut_at = 0;  // where it stops short of that (a killed run, a damaged last chunk); 0 when whole
};
struct ReplayReport : RecordingFacts {
    ReplayOutcome outcome = ReplayOutcome::as_recorded;
    std::string message;  // one line: where and how it differs, why it was refused; "" for nothing to say
    double wall_seconds = 0;
};
// Thrown out of the game code when a replay cannot go on (with exceptions); only sys_replay_run catches it.
struct ReplayEnd {
    ReplayReport report;
};
// Thrown out of the game code by a seek back in a watched replay; sys_replay_run rewinds the
// recording and runs the game code again from its start.
struct ReplayRestart {};
// The recording from its start again, keeping the speed, the pause and the seek's target.
void sys_replay_rewind();
// Seconds into the recording of the last answer replayed.
double sys_replay_position();
// Where the status line of a watched replay reads the level from (a plain function: no wait behind it).
void sys_replay_level_source(int (*level)());
// Where a replay that stops with a game going on reads that game's score from (with the level above):
// the game stands as it was there.
void sys_replay_score_source(uint32_t (*score)());
// A file the game keeps, which a recording must never replace; a folder keeps every file in it.
struct SysKeptFile {
    std::string path;
    std::string what;  // ends the refusal: "it is WHAT"
};
// Records the whole run to the file from here on; false, with the reason and the file untouched,
// when it cannot be made, is one of `kept` by any name, or already holds what is not a recording.
// The file is emptied only once the screen is up; a failed write is said on stderr, stops the
// recording and makes the run's exit status 1.
bool sys_record_run(const std::string& path, std::string_view game_version, const std::vector<SysKeptFile>& kept,
                    std::string& error);
// Options that change what the game asks the machine, as bits: every recording keeps them, and a
// replay of a recording that has them plays with them. Main, before recording or replaying.
inline constexpr uint64_t SYS_ASK_WASD = 1;
void sys_set_asking_options(uint64_t flags);
// The build's own version (`--version`'s), which every recording made from here on names instead
// of the release the game code passes; main, before recording.
void sys_set_build_version(std::string_view version);
// In a replay just opened: the options the recording was made with; false when it does not say
// (a recording older than that), and then the viewer's own hold.
bool sys_replay_asking_options(uint64_t& flags);
// What a recording holds, from its header and its checks, without replaying it (--info).
using RecordingInfo = RecordingFacts;
bool sys_recording_info(const std::string& path, RecordingInfo& info, std::string& error);
// Answers from the recording from here on (verify: no screen, no waiting; speed: 1 to 16 times as fast).
ReplayKind sys_replay_open(const std::string& path, bool verify, int speed, std::string& error);
// The same for a recording already in memory, named `name` in every message.
ReplayKind sys_replay_open_bytes(const std::string& name, std::span<const uint8_t> bytes, bool verify, int speed,
                                 std::string& error);
// In a replay, where the game code ends a game: true when the recording holds more of that game
// before its end (a daily game recorded while its game-over screen came before the end); false
// otherwise, and outside a replay.
bool sys_replay_game_goes_on();
// The replayed game code has returned: checks that the recording ends there too. The replay is over.
ReplayReport sys_replay_finish();
// Runs the game code `game` (called directly: no wait may sit behind a function pointer) against
// the recording sys_replay_open opened, to its end or to where it stops; the replay is over after.
// `game` must start from the same state each time it is called: a seek back calls it again.
// Where the game is built without exceptions (the page: unwinding would make ASYNCIFY instrument every
// call that may throw), a replay that ends or seeks back sets this instead: the journal answers
// nothing more from the recording and every game loop returns at once. Always false elsewhere.
bool sys_replay_stopping();
// The same, for a seek back: sys_replay_run runs the game code again from its start.
bool sys_replay_restarting();
template <class Game>
ReplayReport sys_replay_run(Game game) {
    for (;;) {
#if __cpp_exceptions
        try {
            game();
            return sys_replay_finish();
        } catch (ReplayEnd& end) {
            return std::move(end.report);
        } catch (ReplayRestart&) {
            sys_replay_rewind();
        }
#else
        game();
        if (!sys_replay_restarting()) return sys_replay_finish();
        sys_replay_rewind();
#endif
    }
}
// The replay's one-line summary, as --verify prints it: games, the last level and score, time played.
std::string replay_summary(const ReplayReport& report);
// At each movement step, a checksum of the game's state: a recording keeps it, a replay checks it.
void sys_checkpoint(uint64_t state_checksum);
// A game begins from this state (the game's bytes); a replay of one recorded game writes the recorded state over it
// (true).
bool sys_game_begins(void* state, std::size_t size, std::string_view game_version);
// Right after sys_game_begins: whether the game plays the day's mazes, and on which day seed. A
// recording keeps both; a replay sets them from the recording.
void sys_game_daily(bool& daily, uint64_t& day_seed);
// The game has ended with this score on this level, leaving a state with this checksum: a replay checks all three;
// otherwise the game's recording is kept at keep_path.
void sys_game_ends(uint32_t score, int level, uint64_t left_checksum, const std::string& keep_path);
// The daily game, before its game begins: should the run end (window closed, a signal) before
// sys_game_ends, that game's recording so far is kept at path, ending where it was stopped; "" for
// none. Meanwhile the recording is made in path + ".part", which a run that dies leaves behind.
// Nothing in a replay.
void sys_keep_game_if_stopped(const std::string& path);
// The next start, for a daily game whose run died (a crash, a kill): copies the recording it left
// half-made at `from` to `to`, its whole chunks and then the end mark of a game stopped there, as
// the run's end would have written it; a file that is damaged before its end goes as it is, for
// the server to judge. False when it cannot be read or written; nothing in a replay.
bool sys_keep_died_game(const std::string& from, const std::string& to);
