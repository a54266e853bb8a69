/*
 * Keeps finished daily runs on disk until the server has judged them. A run is a pair of files
 * named after its ticket id: begin_kept_run writes the ticket when a game starts, and
 * keep_recording puts the recording beside it. Sending goes through send_with, and settle then
 * either removes the pair or writes the server's answer back into the ticket. The start screen,
 * the listing and the count all work from kept_runs, which rebuilds its list from the directory on
 * each call, so the files are the only state they share.
 */
#include "daily/kept_runs.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "daily/daily_config.h"
#include "daily/daily_screen.h"
#include "platform/platform.h"
#include "scores/score_paths.h"

namespace {

// An upper bound on what read_kept_ticket loads into memory; a larger file is treated as no ticket
// at all.
constexpr std::size_t MAX_TICKET_FILE = 4096;
constexpr std::size_t MAX_RECORDING = 32u << 20;
constexpr std::size_t MAX_KEPT = 1000;
// Shared by settle, which cuts an answer to this length, and read_kept_ticket, which rejects a
// longer one. If the cut were the larger, a long answer would make its own ticket count as
// damaged.
constexpr std::size_t MAX_ANSWER = 400;
const std::string RECORDING_SUFFIX = ".krec";
const std::string TICKET_SUFFIX = ".json";

// The size test comes first because the subtraction is unsigned: for a text of 3 characters and an
// ending of 5 it would wrap to a huge position.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The ticket file beside a recording: run.krec -> run.json.
std::string ticket_path_of(const std::string& recording) {
    // A path without the .krec ending is used whole, so "run" also leads to run.json. That matters
    // for submit_run, whose path comes from outside.
    const std::string stem = ends_with(recording, RECORDING_SUFFIX)
                                 ? recording.substr(0, recording.size() - RECORDING_SUFFIX.size())
                                 : recording;
    return stem + TICKET_SUFFIX;
}

// The id goes into the path as it stands, so it must be one that ticket_id_is_safe accepts.
std::string kept_recording_of(const std::string& ticket_id) {
    return kept_runs_dir() + SYS_PATH_SEPARATOR + ticket_id + RECORDING_SUFFIX;
}

// What the .json file beside a recording holds. The player's token is not in it: send_with takes
// that from the daily config at the time of sending.
struct KeptTicket {
    std::string server, ticket, date;
    bool ranked = false;
    std::string answer;      // the server's last answer that kept the run; "" before any
    bool set_aside = false;  // the server will never take it (too large): kept, but sent only by --submit
};

// On false, error holds a line to show and out may be partly filled, so it must not be used.
bool read_kept_ticket(const std::string& path, KeptTicket& out, std::string& error) {
    const long length = sys_file_length(path);
    if (length <= 0 || static_cast<unsigned long>(length) > MAX_TICKET_FILE) {
        error = "no ticket kept at " + path;
        return false;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    JsonDocument json;
    if (!sys_read_file(path, bytes.data(), bytes.size()) || !json_parse(bytes, json) ||
        !json_get(json, "ticket", out.ticket) || !json_get(json, "server", out.server)) {
        error = "the ticket kept at " + path + " cannot be read";
        return false;
    }
    // These four may be missing: their results are not checked, while a file without ticket or
    // server is turned away above.
    json_get(json, "date", out.date);
    json_get(json, "ranked", out.ranked);
    json_get(json, "answer", out.answer);
    json_get(json, "set_aside", out.set_aside);
    // The id is checked again after its time on disk, since it goes on to name files and to the
    // server.
    if (!ticket_id_is_safe(out.ticket) || out.server.size() > 512 || out.date.size() > 10 ||
        out.answer.size() > MAX_ANSWER) {
        error = "the ticket kept at " + path + " is damaged";
        return false;
    }
    return true;
}

// The keys must match the ones read_kept_ticket asks for. The whole file is written each time, so
// the caller passes a complete ticket, not just the changed fields.
bool write_kept_ticket(const std::string& path, const KeptTicket& kept) {
    const std::string json = json_object({{"server", json_quote(kept.server)},
                                          {"ticket", json_quote(kept.ticket)},
                                          {"date", json_quote(kept.date)},
                                          {"ranked", json_bool(kept.ranked)},
                                          {"answer", json_quote(kept.answer)},
                                          {"set_aside", json_bool(kept.set_aside)}});
    return sys_write_file(path, json.data(), json.size());
}

// The server is passed apart from the ticket so that submit_run can send to another one; the token
// is the one known for that server. Without a token the outcome is refused, with judged false and
// again true by default, so settle keeps the run and does not set it aside.
ServerOutcome send_with(const std::string& recording, const KeptTicket& kept, const std::string& server,
                        RunResult& result) {
    const DailyConfig config = load_daily_config();
    const auto token = config.tokens.find(server);
    if (token == config.tokens.end())
        return {ServerReply::refused, "no player of " + server + " is known here; play a daily game there first"};
    return send_run(server, token->second, kept.ticket, recording, result);
}

// With the recording removed first, a failure to remove the ticket leaves a ticket alone, which
// kept_runs does not take for a run.
void forget_kept(const std::string& recording) {
    sys_remove_file(recording);
    sys_remove_file(ticket_path_of(recording));
}

// Forgotten once judged; otherwise the answer that kept it is noted for --kept and the next start,
// and a run the server will never take is set aside rather than sent at every start.
void settle(const std::string& recording, KeptTicket kept, const ServerOutcome& outcome) {
    if (outcome.judged) return forget_kept(recording);
    // The player's Esc is no answer from the server, so the ticket keeps the last real one.
    if (outcome.stopped) return;
    kept.answer = outcome.line.substr(0, MAX_ANSWER);
    // Once true it stays true: a later attempt that finds the server unreachable does not put the
    // run back among those sent at each start.
    kept.set_aside = kept.set_aside || (outcome.reply == ServerReply::refused && !outcome.again);
    write_kept_ticket(ticket_path_of(recording), kept);
}

// The kept runs whose recording is there: a ticket alone belongs to a game still going on.
std::vector<std::pair<std::string, KeptTicket>> kept_runs() {
    std::vector<std::pair<std::string, KeptTicket>> runs;
    const std::string dir = kept_runs_dir();
    for (const std::string& name : sys_list_files(dir, MAX_KEPT)) {
        if (!ends_with(name, TICKET_SUFFIX)) continue;
        const std::string ticket_path = dir + SYS_PATH_SEPARATOR + name;
        const std::string recording =
            ticket_path.substr(0, ticket_path.size() - TICKET_SUFFIX.size()) + RECORDING_SUFFIX;
        KeptTicket kept;
        std::string error;
        // One bad ticket is reported and passed over, so the other runs are still found.
        if (!read_kept_ticket(ticket_path, kept, error)) {
            sys_report(error);
            continue;
        }
        // A game that died (a crash, a kill) left its recording as it was being made: kept as it
        // stands, stopped where the death left it.
        const std::string part = recording + ".part";
        // Order matters: the partial file is removed only after sys_keep_died_game has succeeded,
        // so a failure leaves it for the next call. A recording that already has content is not
        // replaced.
        if (sys_file_length(recording) <= 0 && sys_file_length(part) > 0 && sys_keep_died_game(part, recording))
            sys_remove_file(part);
        // Measured again, because the step above may just have made the recording.
        if (sys_file_length(recording) > 0) runs.emplace_back(recording, kept);
    }
    return runs;
}

std::string run_name(const KeptTicket& kept) {
    return std::string(kept.ranked ? "The ranked run of " : "The practice run of ") +
           (kept.date.empty() ? "an unknown day" : kept.date);
}

// One run's line on the screen and its colour, from the server's answer.
std::pair<std::string, uint32_t> answer_line(const KeptTicket& kept, const ServerOutcome& outcome,
                                             const RunResult& result) {
    // The order of the tests below carries the meaning. An accepted run may be judged too, so done
    // comes first; a run set aside is also a refused one, so it is tested before the general
    // refusal.
    const std::string name = run_name(kept);
    if (outcome.reply == ServerReply::done)
        return {name + " was sent: " + run_result_line(result), result.ranked ? COLOR_GREEN : COLOR_YELLOW};
    if (outcome.judged) return {name + " was not ranked: " + outcome.line + ".", COLOR_YELLOW};
    if (outcome.stopped) return {name + " is left for later.", COLOR_WHITE};
    if (outcome.reply == ServerReply::refused && !outcome.again)
        return {name + " is set aside, kept but not sent again: the server will never take it (" + outcome.line + ").",
                COLOR_YELLOW};
    if (outcome.reply == ServerReply::refused)
        return {name + " stays kept: the server could not take it (" + outcome.line + ").", COLOR_YELLOW};
    return {name + " stays kept for later: " + outcome.line + ".", COLOR_YELLOW};
}

void draw_kept_screen(const std::vector<std::pair<std::string, uint32_t>>& lines, const std::string& foot) {
    daily_heading();
    int row = say(34, "Sending the daily runs kept for the server.  Esc leaves the rest for later.");
    // The latest lines when they are more than the screen holds.
    std::size_t first = lines.size() > 12 ? lines.size() - 12 : 0;
    row += 1;
    for (std::size_t i = first; i < lines.size(); ++i) row = say(row, lines[i].first, lines[i].second);
    if (!foot.empty()) say(row + 1, foot);
}

// Reads keys until none is left, dropping those that come before an Esc, so old key presses do not
// pile up between runs.
bool esc_pressed() {
    for (std::string key = sys_read_key(); !key.empty(); key = sys_read_key())
        if (key == KEY_ESC) return true;
    return false;
}

}  // namespace

std::string kept_runs_dir() { return score_directory() + SYS_PATH_SEPARATOR + "daily-runs"; }

// The rank is optional even for a ranked run: rank 7 gives "ranked number 7 on the day's board.",
// and without one the number is left out.
std::string run_result_line(const RunResult& result) {
    if (!result.ranked) return "a practice run, not ranked.";
    if (result.has_rank) return "ranked number " + std::to_string(result.rank) + " on the day's board.";
    return "ranked on the day's board.";
}

// Writes the ticket before there is a recording and returns the path where the recording belongs.
// Until that file has content, kept_runs does not list the game.
std::string begin_kept_run(const std::string& server, const DailyTicket& ticket) {
    const std::string dir = kept_runs_dir();
    // The score directory is the parent, so it has to exist before the directory inside it can be
    // made.
    if (make_score_directory() && !sys_dir_exists(dir)) sys_make_dir(dir);
    const std::string kept = kept_recording_of(ticket.id);
    write_kept_ticket(ticket_path_of(kept), KeptTicket{server, ticket.id, ticket.date, ticket.ranked, ""});
    return kept;
}

bool keep_recording(const std::string& recording, const std::string& kept) {
    return sys_copy_file(recording, kept, MAX_RECORDING);
}

// An unreadable ticket gives a refused outcome without reaching settle, so both files stay as they
// are.
ServerOutcome send_kept_run(const std::string& kept_path, RunResult& result) {
    KeptTicket kept;
    std::string error;
    if (!read_kept_ticket(ticket_path_of(kept_path), kept, error)) return {ServerReply::refused, error};
    const ServerOutcome outcome = send_with(kept_path, kept, kept.server, result);
    settle(kept_path, kept, outcome);
    return outcome;
}

// Counts what kept_runs_screen would send, leaving out runs set aside. It is more than a look:
// kept_runs may turn a partial recording into a kept one on the way.
int kept_run_count() {
    const auto runs = kept_runs();
    return static_cast<int>(
        std::count_if(runs.begin(), runs.end(), [](const auto& run) { return !run.second.set_aside; }));
}

void kept_runs_screen() {
    auto runs = kept_runs();
    std::erase_if(runs, [](const auto& run) { return run.second.set_aside; });
    if (runs.empty()) return;
    std::vector<std::pair<std::string, uint32_t>> lines;
    bool news = false, server_state = false, left = false;
    for (const auto& [recording, kept] : runs) {
        // Once left is set, esc_pressed is no longer asked, and each remaining run only gets its
        // line on the screen.
        if (left || esc_pressed()) {
            left = true;
            lines.emplace_back(run_name(kept) + " is left for later.", COLOR_WHITE);
            continue;
        }
        lines.emplace_back(run_name(kept) + ": sending...", COLOR_WHITE);
        draw_kept_screen(lines, "");
        RunResult result;
        const ServerOutcome outcome = send_with(recording, kept, kept.server, result);
        // settle takes its own copy of the ticket, so kept still holds the earlier answer for the
        // comparison that decides news below.
        settle(recording, kept, outcome);
        lines.back() = answer_line(kept, outcome, result);
        left = outcome.stopped;
        // An answer the player read at an earlier start is not waited on again.
        news = news || outcome.judged || (!outcome.stopped && outcome.line != kept.answer);
        // True only for refusals that neither judge the run nor set it aside, the ones the closing
        // line at the foot is about.
        server_state = server_state || (outcome.reply == ServerReply::refused && !outcome.judged && outcome.again);
    }
    const std::string why =
        server_state ? "The server refused for its own state, not for the run: those runs stay kept and go again "
                       "at the next start."
                     : "";
    draw_kept_screen(lines, why);
    // Enter is waited for only when there is something new to read and the player has not already
    // asked to leave.
    if (!news || left) return;
    say(72, "Press Enter to continue...");
    wait_for_enter();
}

// Runs set aside are listed here as well, unlike in the count and on the start screen.
int list_kept_runs() {
    const auto runs = kept_runs();
    if (runs.empty()) std::printf("No daily run is kept.\n");
    for (const auto& [recording, kept] : runs)
        std::printf("%s: %s for %s; %s%s\n", recording.c_str(), run_name(kept).c_str(), kept.server.c_str(),
                    kept.answer.empty() ? "not sent yet" : ("the server's last answer: " + kept.answer).c_str(),
                    kept.set_aside ? "; set aside: sent only by --submit" : "");
    return 0;
}

// Returns 0 only when the server took the run, otherwise 1. It does not look at set_aside, so a
// run set aside is tried again here.
int submit_run(const std::string& path, const std::string& server_option) {
    KeptTicket kept;
    std::string error;
    if (!read_kept_ticket(ticket_path_of(path), kept, error)) {
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    // The option applies to this sending only; the ticket file goes on naming the server the run
    // was played for.
    const std::string server = server_option.empty() ? kept.server : server_option;
    RunResult result;
    const ServerOutcome outcome = send_with(path, kept, server, result);
    // The game's own copy is settled like any kept run, however the path was written; a file
    // elsewhere is the player's, and the kept copy stays unless the server took the ticket.
    const std::string own = kept_recording_of(kept.ticket);
    // When a copy elsewhere is refused, neither branch runs, so the kept run and its noted answer
    // stay unchanged.
    if (sys_same_file(path, own))
        settle(own, kept, outcome);
    else if (outcome.reply == ServerReply::done)
        forget_kept(own);
    if (outcome.reply == ServerReply::done) {
        std::printf("kelvaran: the daily run of %s was sent: %s%s%s\n", kept.date.empty() ? "?" : kept.date.c_str(),
                    run_result_line(result).c_str(), result.board_url.empty() ? "" : " ", result.board_url.c_str());
        return 0;
    }
    if (outcome.judged)
        std::fprintf(stderr, "kelvaran: %s was refused: %s\n", path.c_str(), outcome.line.c_str());
    else
        std::fprintf(stderr, "kelvaran: %s is kept for later: %s\n", path.c_str(), outcome.line.c_str());
    return 1;
}
