#pragma once
// Where players, tickets and runs are kept: SQLite in the data folder or PostgreSQL, the same
// schema behind one interface. Every call is one transaction; a call that returns has committed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Player {
    int64_t id = 0;
    std::string name;
};

struct Ticket {
    std::string id;
    int64_t player_id = 0;
    std::string date;
    uint64_t seed = 0;
    bool ranked = false;
    int64_t issued_at = 0;  // Unix seconds
    bool used = false;
    // Seeds the game played on the ticket; 0 for a ticket made before tickets had one.
    uint64_t nonce = 0;
};

// A run the replay accepted: what the board shows comes from the replay, never from the upload.
struct RunRecord {
    std::string ticket_id;
    int64_t player_id = 0;
    std::string date;
    bool ranked = false;
    uint32_t score = 0;
    uint64_t level = 0;
    double played_seconds = 0;
    int64_t uploaded_at = 0;
    std::string recording;
    std::string recording_hash;  // SHA-256 of the bytes: the same bytes are kept once
};

struct BoardEntry {
    int64_t rank = 0;
    int64_t run = 0;
    int64_t player_id = 0;
    std::string name;
    uint32_t score = 0;
    uint64_t level = 0;
    double played_seconds = 0;
};

// One of a player's ranked, visible runs, with its place on that day's board.
struct PlayerRun {
    std::string date;
    int64_t run = 0;
    uint32_t score = 0;
    uint64_t level = 0;
    double played_seconds = 0;
    int64_t rank = 0;
    int64_t of = 0;  // ranked, visible runs that day
};

enum class RunStored { stored, ticket_used, recording_known };

// Scores a block of the day's counts holds (`day_score_blocks`, the migrations say 256 too): a
// rank sums the blocks above and the scores above in its own block, a few hundred rows at most.
constexpr int64_t SCORE_BLOCK = 256;

class Store {
public:
    virtual ~Store() = default;
    virtual Player add_player(const std::string& token_hash, const std::string& name) = 0;
    // The player of any of their devices' tokens.
    virtual std::optional<Player> find_player(const std::string& token_hash) = 0;
    // Keeps the ticket; it is ranked when it is the player's first of its date (the answer).
    virtual bool add_ticket(const Ticket& ticket) = 0;
    virtual std::optional<Ticket> find_ticket(const std::string& id) = 0;
    // Counts one replay check against the ticket; false when it has had `most` already or is used.
    virtual bool take_ticket_check(const std::string& id, int most) = 0;
    // Keeps the run and uses its ticket in one transaction; run id and rank (0 for practice) on success.
    virtual RunStored add_run(const RunRecord& run, int64_t& run_id, int64_t& rank) = 0;
    // The ranked, visible runs of a date, best first: score, then level, then less time, then earlier.
    virtual std::vector<BoardEntry> board(const std::string& date, int limit) = 0;
    // The recording of a run that is not hidden.
    virtual std::optional<std::string> recording(int64_t run_id) = 0;
    // The player's ranked, visible runs, latest day first; only the date's when `date` is not "".
    virtual std::vector<PlayerRun> player_runs(int64_t player_id, const std::string& date, int limit) = 0;
    // How many ranked, visible runs the date's board holds.
    virtual int64_t board_count(const std::string& date) = 0;
    virtual std::optional<Player> player_by_id(int64_t id) = 0;
    // A one-time code (kept as its hash) that lets another device become this player until `expires_at`.
    virtual void add_device_code(const std::string& code_hash, int64_t player_id, int64_t expires_at) = 0;
    // Uses the code, if still good at `now`, and gives its player a further token, in one transaction.
    virtual std::optional<Player> take_device_code(const std::string& code_hash, int64_t now,
                                                   const std::string& token_hash) = 0;
    // The token stops naming its player; false when it named none.
    virtual bool forget_token(const std::string& token_hash) = 0;
    // Takes a run off every board, keeping it; false when there is no such run.
    virtual bool hide_run(int64_t run_id) = 0;
    // Adds cost to the budget key in the fixed window of window_seconds holding now, unless the sum would pass limit;
    // true when charged.
    virtual bool charge_budget(const std::string& key, std::int64_t cost, std::int64_t limit,
                               std::int64_t window_seconds, std::int64_t now) = 0;
    // Whether any player has been kept: a store that is not new.
    virtual bool holds_players() = 0;
    // From now until the store goes, calls `changed` with a date (on a thread of the store's own)
    // soon after any process on this store changed that date's board: a run ranked, a run hidden.
    // A store only one process uses tells nothing: that process knows its own changes.
    virtual void watch_boards(std::function<void(const std::string& date)> changed) = 0;
};

// The store a --database URL or the data folder names; nothing, with the reason, when it cannot open.
std::unique_ptr<Store> open_store(const std::string& database_url, const std::string& data_folder, std::string& error);
std::unique_ptr<Store> open_sqlite_store(const std::string& path, std::string& error);
std::unique_ptr<Store> open_postgres_store(const std::string& url, std::string& error);
