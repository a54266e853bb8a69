// The embedded store: one SQLite file in the data folder, written ahead and synced at each commit
// so that an answered upload survives a crash.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "storage/store.h"

namespace {

// Each entry moves the schema one version on; a database records how far it has come.
const char* const MIGRATIONS[] = {
    "CREATE TABLE players (id INTEGER PRIMARY KEY AUTOINCREMENT, token_hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, created_at INTEGER NOT NULL);"
    "CREATE TABLE tickets (id TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
    " date TEXT NOT NULL, seed TEXT NOT NULL, ranked INTEGER NOT NULL, issued_at INTEGER NOT NULL,"
    " used INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX tickets_one_ranked ON tickets(player_id, date) WHERE ranked = 1;"
    "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, ticket_id TEXT NOT NULL UNIQUE REFERENCES tickets(id),"
    " player_id INTEGER NOT NULL REFERENCES players(id), date TEXT NOT NULL, ranked INTEGER NOT NULL,"
    " score INTEGER NOT NULL, level INTEGER NOT NULL, played_seconds REAL NOT NULL, uploaded_at INTEGER NOT NULL,"
    " hidden INTEGER NOT NULL DEFAULT 0, recording BLOB NOT NULL);"
    "CREATE INDEX runs_board ON runs(date, ranked, hidden, score DESC, level DESC, played_seconds, id);",
    "ALTER TABLE tickets ADD COLUMN nonce TEXT NOT NULL DEFAULT '0';"
    "ALTER TABLE tickets ADD COLUMN checks INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN recording_hash TEXT;"
    "CREATE UNIQUE INDEX runs_one_recording ON runs(recording_hash);"
    "CREATE TABLE budgets (key TEXT NOT NULL, window_start INTEGER NOT NULL, expires INTEGER NOT NULL,"
    " spent INTEGER NOT NULL, PRIMARY KEY (key, window_start));"
    "CREATE INDEX budgets_expiry ON budgets(expires);",
    // A player's days, for their streak and their page.
    "CREATE INDEX runs_player ON runs(player_id, date);",
    // One player on several devices: each further device has a token of its own, got with a code.
    "CREATE TABLE device_tokens (token_hash TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
    " created_at INTEGER NOT NULL);"
    "CREATE TABLE device_codes (code_hash TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
    " expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);",
    // How many visible ranked runs each score of a day has: a rank sums the scores above instead of
    // counting every better run.
    "CREATE TABLE day_scores (date TEXT NOT NULL, score INTEGER NOT NULL, runs INTEGER NOT NULL,"
    " PRIMARY KEY (date, score)) WITHOUT ROWID;"
    "INSERT INTO day_scores SELECT date, score, COUNT(*) FROM runs WHERE ranked = 1 AND hidden = 0"
    " GROUP BY date, score;",
    // The same counts by blocks of SCORE_BLOCK scores: summing every score above cost a millisecond
    // and more with a million runs in a day, under the one writer.
    "CREATE TABLE day_score_blocks (date TEXT NOT NULL, block INTEGER NOT NULL, runs INTEGER NOT NULL,"
    " PRIMARY KEY (date, block)) WITHOUT ROWID;"
    "INSERT INTO day_score_blocks SELECT date, score / 256, SUM(runs) FROM day_scores GROUP BY date, score / 256;",
};

// Owns one prepared statement from construction to finalize. Parameters count from 1 and columns
// from 0, as in SQLite's own calls, and each bind returns the statement so that binds and a step
// can be chained. An error in any of them becomes a std::runtime_error, which is what makes a
// write's savepoint roll back.
class Statement {
public:
    // The -1 reads the SQL up to its NUL, and only its first statement is compiled; scripts of
    // several go through execute. When preparing fails SQLite leaves statement_ null, so the throw
    // here, which skips the destructor, leaks nothing.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same sqlite3_stmt twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // With an int64_t and a double overload, a plain int or bool argument would be ambiguous;
    // callers therefore write int64_t{most} or int64_t{ranked}.
    Statement& bind(int at, int64_t value) {
        check(sqlite3_bind_int64(statement_, at, value));
        return *this;
    }
    Statement& bind(int at, double value) {
        check(sqlite3_bind_double(statement_, at, value));
        return *this;
    }
    Statement& bind(int at, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
        // std::to_string(ticket.seed) may die before step. The length is passed along, so the text
        // needs no terminator.
        check(sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind_blob(int at, const std::string& value) {
        check(sqlite3_bind_blob(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // An INSERT, UPDATE or DELETE without RETURNING runs whole in one step and gives false
        // here. A broken constraint also surfaces at this point, as an exception rather than a
        // result.
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    double real(int column) { return sqlite3_column_double(statement_, column); }
    std::string text(int column) {
        // The pointer is null for NULL and for a zero-length blob, and both become an empty
        // string. The length comes from SQLite, so NUL bytes inside a recording are kept; that is
        // why recording() can use this for a BLOB column.
        const void* bytes = sqlite3_column_blob(statement_, column);
        return bytes ? std::string(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, column)) : "";
    }

private:
    void check(int result) {
        if (result != SQLITE_OK) fail();
    }
    // sqlite3_errmsg describes the connection's latest error, so it has to be read before another
    // call is made on the same connection.
    [[noreturn]] void fail() { throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs every statement of a semicolon-separated script in turn, stopping at the first that fails.
// The migrations and the paired ROLLBACK TO and RELEASE depend on that.
void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is SQLite's allocation: it is copied first, then freed, because the throw
        // leaves no later chance to free it.
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("SQLite: " + text);
    }
}

// BEGIN IMMEDIATE at once, ROLLBACK unless committed: one writer at a time, never half a change.
class Transaction {
public:
    // IMMEDIATE takes the write lock now, so a wait for another process happens here and not
    // halfway through the writes. If BEGIN fails the constructor throws, the destructor does not
    // run, and no stray ROLLBACK is sent.
    explicit Transaction(sqlite3* db) : db_(db) { execute(db, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Calls sqlite3_exec directly and ignores its result: execute could throw, and a
        // destructor that throws during unwinding ends the process.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        execute(db_, "COMMIT");
        // Set only after COMMIT has succeeded; a COMMIT that fails leaves it false, and the
        // destructor rolls back.
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// Runs a write's body, which may take a `bool& keep` to back out.
template <typename Body>
auto call(Body& body, bool& keep) {
    // Only the matching branch is compiled, so a body without a parameter is not required to
    // accept keep. For such a body keep stays true and only an exception undoes its work.
    if constexpr (std::is_invocable_v<Body&, bool&>)
        return body(keep);
    else
        return body();
}

// One connection shared by all threads. Reads lock mutex_ and query directly; changes go through
// write, which queues them for a shared transaction that holds mutex_ throughout. A body given to
// write must therefore not call the store's public methods: locking mutex_ again, or waiting for a
// commit that its own thread is running, would hang.
class SqliteStore : public Store {
public:
    // Takes ownership of the handle: the destructor closes it. sqlite3_close refuses while
    // statements are still open, so each Statement has to be gone before the store is, which holds
    // while they stay local to a method.
    explicit SqliteStore(sqlite3* db) : db_(db) {}
    ~SqliteStore() override { sqlite3_close(db_); }

    // A write, returned once it is on the disk. Writes that come while another commit is syncing
    // wait and go together in the next transaction: one sync for all of them, not one each (a sync
    // here is milliseconds, an upload's writes were bound by them). Each runs under a savepoint of
    // its own, so one that throws, or clears the `bool& keep` a body may take, undoes only itself.
    template <typename Body>
    auto write(Body&& body) {
        using Result = decltype(call(body, std::declval<bool&>()));
        // The optional lets a result without a default constructor, such as Player, be filled in
        // later. Result cannot be void here, which is why add_device_code's body returns a value
        // it has no use for.
        std::optional<Result> result;
        Write one;
        // The lambda refers to this call's stack and may run on another writer's thread. That
        // holds because commit_together does not return before this write is done.
        one.run = [&](bool& keep) { result.emplace(call(body, keep)); };
        commit_together(one);
        // Reached only when the commit succeeded, since commit_together rethrows otherwise. A body
        // that cleared keep has still set its result, which is how add_run can undo its changes
        // and yet answer recording_known.
        return std::move(*result);
    }

    // Reads every page once: a damaged file is found at start, not by the first upload after it.
    void check() {
        Statement check(db_, "PRAGMA quick_check");
        // quick_check gives the single row "ok" for a sound file and rows describing problems
        // otherwise; the first of them goes into the message.
        const std::string verdict = check.step() ? check.text(0) : "no answer";
        if (verdict != "ok")
            throw std::runtime_error("the database is damaged (" + verdict + "); restore it from a backup");
    }

    // Runs before the store is handed to any other thread, so it takes no mutex_.
    void migrate() {
        execute(db_, "PRAGMA journal_mode=WAL");
        execute(db_, "PRAGMA synchronous=FULL");
        execute(db_, "PRAGMA foreign_keys=ON");
        Transaction transaction(db_);
        // user_version is 0 in a new file, so every migration runs. It is read inside the
        // transaction, so of two processes starting together the second sees the version the first
        // has committed.
        Statement version(db_, "PRAGMA user_version");
        version.step();
        const int64_t at = version.integer(0);
        const int64_t known = static_cast<int64_t>(std::size(MIGRATIONS));
        if (at > known) throw std::runtime_error("the database was made by a newer kelvaran-server");
        // The version is the number of entries already applied: at 4, entries 4 and 5 run and the
        // version becomes 6. New entries therefore go at the end, and one that has been applied
        // somewhere must not be moved or removed.
        for (int64_t step = at; step < known; ++step) execute(db_, MIGRATIONS[step]);
        execute(db_, ("PRAGMA user_version=" + std::to_string(known)).c_str());
        transaction.commit();
    }

    Player add_player(const std::string& token_hash, const std::string& name) override {
        return write([&] {
            // strftime gives text; the column's INTEGER affinity stores it as a number of Unix
            // seconds.
            Statement insert(db_, "INSERT INTO players (token_hash, name, created_at) VALUES (?, ?, strftime('%s'))");
            insert.bind(1, token_hash).bind(2, name).step();
            return Player{sqlite3_last_insert_rowid(db_), name};
        });
    }

    std::optional<Player> find_player(const std::string& token_hash) override {
        // Declared before the Statement, so the statement is finalized before the mutex is
        // released. The other reads keep the same order.
        std::lock_guard lock(mutex_);
        // A token is either a player's first one, in players, or a further device's, in
        // device_tokens. The hash is bound twice because each plain question mark is a parameter
        // of its own.
        Statement find(db_,
                       "SELECT id, name FROM players WHERE token_hash = ? UNION ALL SELECT players.id, name FROM"
                       " device_tokens JOIN players ON players.id = player_id WHERE device_tokens.token_hash = ?");
        find.bind(1, token_hash).bind(2, token_hash);
        if (!find.step()) return std::nullopt;
        return Player{find.integer(0), find.text(1)};
    }

    bool add_ticket(const Ticket& ticket) override {
        return write([&] {
            Statement earlier(db_, "SELECT 1 FROM tickets WHERE player_id = ? AND date = ? AND ranked = 1");
            earlier.bind(1, ticket.player_id).bind(2, ticket.date);
            // The first ticket of a player and date is ranked, later ones are practice. The look
            // and the insert share one write transaction, so no other ticket can slip between
            // them, and the partial index tickets_one_ranked holds the same rule in the schema.
            const bool ranked = !earlier.step();
            Statement insert(db_,
                             "INSERT INTO tickets (id, player_id, date, seed, ranked, issued_at, nonce)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, ticket.id)
                .bind(2, ticket.player_id)
                .bind(3, ticket.date)
                .bind(4, std::to_string(ticket.seed))
                .bind(5, int64_t{ranked})
                .bind(6, ticket.issued_at)
                .bind(7, std::to_string(ticket.nonce))
                .step();
            return ranked;
        });
    }

    std::optional<Ticket> find_ticket(const std::string& id) override {
        std::lock_guard lock(mutex_);
        Statement find(db_, "SELECT player_id, date, seed, ranked, issued_at, used, nonce FROM tickets WHERE id = ?");
        find.bind(1, id);
        if (!find.step()) return std::nullopt;
        // Seed and nonce are kept as decimal text because SQLite's integers are signed: an
        // unsigned 64-bit value above 9223372036854775807 would not fit.
        return Ticket{id,
                      find.integer(0),
                      find.text(1),
                      std::stoull(find.text(2)),
                      find.integer(3) != 0,
                      find.integer(4),
                      find.integer(5) != 0,
                      std::stoull(find.text(6))};
    }

    bool take_ticket_check(const std::string& id, int most) override {
        return write([&] {
            // The test and the count are one statement. With most at 3, checks goes 0, 1, 2, 3
            // over three calls that return true; the fourth changes no row and returns false, as
            // do an unknown id and a used ticket.
            Statement take(db_, "UPDATE tickets SET checks = checks + 1 WHERE id = ? AND checks < ? AND used = 0");
            take.bind(1, id).bind(2, int64_t{most}).step();
            return sqlite3_changes(db_) == 1;
        });
    }

    // Uses up the ticket, stores the run, adds it to the day's counts and works out its rank, all
    // under one savepoint: a throw at any step gives the ticket back. run_id and rank are set only
    // on the way to stored.
    RunStored add_run(const RunRecord& run, int64_t& run_id, int64_t& rank) override {
        return write([&](bool& keep) {
            Statement use(db_, "UPDATE tickets SET used = 1 WHERE id = ? AND used = 0");
            use.bind(1, run.ticket_id).step();
            // No row changes for a used or unknown ticket, so keep can stay true: there is nothing
            // to undo.
            if (sqlite3_changes(db_) != 1) return RunStored::ticket_used;
            // Looked up before the insert so that a repeated recording gives an answer of its own
            // instead of an exception from the unique index.
            Statement known(db_, "SELECT 1 FROM runs WHERE recording_hash = ?");
            if (known.bind(1, run.recording_hash).step()) {
                // The ticket stays unused.
                keep = false;
                return RunStored::recording_known;
            }
            Statement insert(db_,
                             "INSERT INTO runs (ticket_id, player_id, date, ranked, score, level, played_seconds,"
                             " uploaded_at, recording, recording_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, run.ticket_id)
                .bind(2, run.player_id)
                .bind(3, run.date)
                .bind(4, int64_t{run.ranked})
                .bind(5, int64_t{run.score})
                .bind(6, static_cast<int64_t>(run.level))
                .bind(7, run.played_seconds)
                .bind(8, run.uploaded_at)
                .bind_blob(9, run.recording)
                .bind(10, run.recording_hash)
                .step();
            // The row id belongs to the connection, not to the statement, so it is read straight
            // after the insert; mutex_, held for the whole batch, keeps other threads' inserts
            // out.
            run_id = sqlite3_last_insert_rowid(db_);
            // Stays 0 for an unranked run, which is in neither count table; ranked runs start at
            // 1.
            rank = 0;
            if (run.ranked) {
                // Whole-number division, which must agree with the 256 in the migration that
                // filled day_score_blocks. By that size a score of 1000 is in block 3, which
                // covers 768 to 1023.
                const int64_t block = run.score / SCORE_BLOCK;
                Statement count(db_,
                                "INSERT INTO day_scores (date, score, runs) VALUES (?, ?, 1)"
                                " ON CONFLICT (date, score) DO UPDATE SET runs = runs + 1");
                count.bind(1, run.date).bind(2, int64_t{run.score}).step();
                Statement block_count(db_,
                                      "INSERT INTO day_score_blocks (date, block, runs) VALUES (?, ?, 1)"
                                      " ON CONFLICT (date, block) DO UPDATE SET runs = runs + 1");
                block_count.bind(1, run.date).bind(2, block).step();
                // The runs of higher blocks and higher scores of its own block from the day's counts,
                // then the few of the same score ahead.
                Statement above(db_,
                                "SELECT (SELECT COALESCE(SUM(runs), 0) FROM day_score_blocks WHERE date = ?1 AND"
                                " block > ?2) + (SELECT COALESCE(SUM(runs), 0) FROM day_scores WHERE date = ?1 AND"
                                " score > ?3 AND score < ?4)");
                // For a score of 1000 in blocks of 256 this adds the runs of blocks 4 and up to
                // those of scores 1001 to 1023, the upper bound being 1024. The run itself,
                // already counted, is left out because both comparisons are strict.
                above.bind(1, run.date)
                    .bind(2, block)
                    .bind(3, int64_t{run.score})
                    .bind(4, (block + 1) * SCORE_BLOCK)
                    .step();
                Statement tied(
                    db_,
                    "SELECT COUNT(*) FROM runs WHERE date = ? AND ranked = 1 AND hidden = 0 AND score = ?"
                    " AND (level > ? OR (level = ? AND (played_seconds < ? OR (played_seconds = ? AND id < ?))))");
                // Within one score the higher level is ahead, then the shorter time, then the
                // lower id. The run does not count itself, since its id is not below itself. This
                // must stay the same order as in board and player_runs, or the ranks would
                // disagree.
                tied.bind(1, run.date)
                    .bind(2, int64_t{run.score})
                    .bind(3, static_cast<int64_t>(run.level))
                    .bind(4, static_cast<int64_t>(run.level))
                    .bind(5, run.played_seconds)
                    .bind(6, run.played_seconds)
                    .bind(7, run_id)
                    .step();
                // With 40 runs in higher blocks, 2 at higher scores of the same block and 1 ahead
                // on the tie, the rank is 42 + 1 + 1 = 44.
                rank = above.integer(0) + tied.integer(0) + 1;
            }
            return RunStored::stored;
        });
    }

    std::vector<BoardEntry> board(const std::string& date, int limit) override {
        std::lock_guard lock(mutex_);
        Statement list(db_,
                       "SELECT runs.id, runs.player_id, players.name, score, level, played_seconds FROM runs JOIN"
                       " players ON"
                       " players.id = runs.player_id WHERE date = ? AND ranked = 1 AND hidden = 0"
                       " ORDER BY score DESC, level DESC, played_seconds, runs.id LIMIT ?");
        list.bind(1, date).bind(2, int64_t{limit});
        std::vector<BoardEntry> entries;
        // Places are the row's position in the sorted list, so the first entry gets 1 and full
        // ties in score, level and time still get different places, by id.
        while (list.step())
            entries.push_back({static_cast<int64_t>(entries.size() + 1), list.integer(0), list.integer(1), list.text(2),
                               static_cast<uint32_t>(list.integer(3)), static_cast<uint64_t>(list.integer(4)),
                               list.real(5)});
        return entries;
    }

    std::optional<std::string> recording(int64_t run_id) override {
        std::lock_guard lock(mutex_);
        Statement find(db_, "SELECT recording FROM runs WHERE id = ? AND hidden = 0");
        find.bind(1, run_id);
        if (!find.step()) return std::nullopt;
        return find.text(0);
    }

    std::vector<PlayerRun> player_runs(int64_t player_id, const std::string& date, int limit) override {
        std::lock_guard lock(mutex_);
        // Ranks are counted afresh from runs at each call, so they move as runs are added or
        // hidden, unlike the rank add_run gave at upload. The first inner count plus 1 is the
        // place, the second is the size of that day's board.
        Statement list(db_,
                       "SELECT r.date, r.id, r.score, r.level, r.played_seconds, (SELECT COUNT(*) FROM runs b WHERE"
                       " b.date = r.date AND b.ranked = 1 AND b.hidden = 0 AND (b.score > r.score OR (b.score ="
                       " r.score AND (b.level > r.level OR (b.level = r.level AND (b.played_seconds <"
                       " r.played_seconds OR (b.played_seconds = r.played_seconds AND b.id < r.id))))))) + 1,"
                       " (SELECT COUNT(*) FROM runs c WHERE c.date = r.date AND c.ranked = 1 AND c.hidden = 0)"
                       " FROM runs r WHERE r.player_id = ? AND r.ranked = 1 AND r.hidden = 0 AND (? = '' OR"
                       " r.date = ?) ORDER BY r.date DESC LIMIT ?");
        list.bind(1, player_id).bind(2, date).bind(3, date).bind(4, int64_t{limit});
        std::vector<PlayerRun> runs;
        while (list.step())
            runs.push_back({list.text(0), list.integer(1), static_cast<uint32_t>(list.integer(2)),
                            static_cast<uint64_t>(list.integer(3)), list.real(4), list.integer(5), list.integer(6)});
        return runs;
    }

    int64_t board_count(const std::string& date) override {
        std::lock_guard lock(mutex_);
        Statement count(db_, "SELECT COUNT(*) FROM runs WHERE date = ? AND ranked = 1 AND hidden = 0");
        // COUNT without GROUP BY gives exactly one row, 0 for a day without runs, so the result of
        // step needs no test.
        count.bind(1, date).step();
        return count.integer(0);
    }

    std::optional<Player> player_by_id(int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement find(db_, "SELECT id, name FROM players WHERE id = ?");
        find.bind(1, id);
        if (!find.step()) return std::nullopt;
        return Player{find.integer(0), find.text(1)};
    }

    void add_device_code(const std::string& code_hash, int64_t player_id, int64_t expires_at) override {
        write([&] {
            Statement insert(db_, "INSERT INTO device_codes (code_hash, player_id, expires_at) VALUES (?, ?, ?)");
            insert.bind(1, code_hash).bind(2, player_id).bind(3, expires_at).step();
            return true;
        });
    }

    std::optional<Player> take_device_code(const std::string& code_hash, int64_t now,
                                           const std::string& token_hash) override {
        return write([&]() -> std::optional<Player> {
            // Checking and using up the code are one statement, so it works once. The expiry is
            // exclusive: a code that expires at 1000 is refused when now is 1000. An unknown, used
            // or expired code gives the same empty answer.
            Statement use(db_, "UPDATE device_codes SET used = 1 WHERE code_hash = ? AND used = 0 AND expires_at > ?");
            use.bind(1, code_hash).bind(2, now).step();
            if (sqlite3_changes(db_) != 1) return std::nullopt;
            Statement player(db_,
                             "SELECT players.id, name FROM device_codes JOIN players ON players.id = player_id WHERE"
                             " code_hash = ?");
            player.bind(1, code_hash).step();
            const Player found{player.integer(0), player.text(1)};
            Statement insert(db_, "INSERT INTO device_tokens (token_hash, player_id, created_at) VALUES (?, ?, ?)");
            // If this insert fails, for instance on a token hash already present, the exception
            // rolls back the savepoint and the code is unused again.
            insert.bind(1, token_hash).bind(2, found.id).bind(3, now).step();
            return found;
        });
    }

    bool forget_token(const std::string& token_hash) override {
        return write([&] {
            Statement device(db_, "DELETE FROM device_tokens WHERE token_hash = ?");
            device.bind(1, token_hash).step();
            // Read before the next UPDATE, which replaces the connection's change count.
            int changed = sqlite3_changes(db_);
            // The first device's token lives with the player: a value no hash can take stands in for it.
            Statement first(db_, "UPDATE players SET token_hash = 'forgotten:' || id WHERE token_hash = ?");
            // Player 7's hash becomes 'forgotten:7': the id keeps the value unique, as the column
            // demands, and the player and their runs stay.
            first.bind(1, token_hash).step();
            changed += sqlite3_changes(db_);
            return changed > 0;
        });
    }

    bool hide_run(int64_t run_id) override {
        return write([&] {
            Statement find(db_, "SELECT date, score, ranked, hidden FROM runs WHERE id = ?");
            find.bind(1, run_id);
            if (!find.step()) return false;
            Statement hide(db_, "UPDATE runs SET hidden = 1 WHERE id = ?");
            hide.bind(1, run_id).step();
            // find still stands on the row as it was read before the UPDATE. Only a ranked run
            // that was visible is in the day's counts; hiding one twice returns true again but
            // must not subtract twice.
            if (find.integer(2) != 0 && find.integer(3) == 0) {
                Statement count(db_, "UPDATE day_scores SET runs = runs - 1 WHERE date = ? AND score = ?");
                count.bind(1, find.text(0)).bind(2, find.integer(1)).step();
                Statement block(db_, "UPDATE day_score_blocks SET runs = runs - 1 WHERE date = ? AND block = ?");
                block.bind(1, find.text(0)).bind(2, find.integer(1) / SCORE_BLOCK).step();
            }
            return true;
        });
    }

    bool charge_budget(const std::string& key, std::int64_t cost, std::int64_t limit, std::int64_t window_seconds,
                       std::int64_t now) override {
        // A cost above the limit has to be refused here: the first charge of a window is a plain
        // insert, which the WHERE of the upsert does not test.
        if (cost < 0 || cost > limit || window_seconds <= 0) return false;
        // Rounds down to a multiple of the window: at now 125 with 60 seconds the window starts at
        // 120 and expires at 180. Charges in the same window thus share one row.
        const int64_t window = now - now % window_seconds;
        return write([&] {
            // Every budget's past windows go, not only this key's: keys that never come back leave nothing.
            Statement old(db_, "DELETE FROM budgets WHERE expires <= ?");
            old.bind(1, now).step();
            // The sum is compared as spent <= limit - cost: it never overflows.
            Statement charge(db_,
                             "INSERT INTO budgets (key, window_start, expires, spent) VALUES (?, ?, ?, ?) ON CONFLICT"
                             " (key, window_start) DO UPDATE SET spent = spent + excluded.spent WHERE spent <= ?");
            charge.bind(1, key)
                .bind(2, window)
                .bind(3, window + window_seconds)
                .bind(4, cost)
                .bind(5, limit - cost)
                .step();
            // With limit 100 and cost 30 the bound is 70: a spent of 70 becomes 100 and passes, 71
            // changes no row and is refused. The old windows deleted above stay deleted either
            // way.
            return sqlite3_changes(db_) == 1;
        });
    }

    bool holds_players() override {
        std::lock_guard lock(mutex_);
        Statement any(db_, "SELECT 1 FROM players LIMIT 1");
        return any.step();
    }

    // The callback is dropped without being called: no write in this store announces a changed
    // board.
    void watch_boards(std::function<void(const std::string&)>) override {}

private:
    // One queued change, living on its writer's stack. The committing thread fills in error before
    // it sets done under queue_mutex_, so a writer that sees done can read error without a further
    // lock.
    struct Write {
        std::function<void(bool& keep)> run;
        std::exception_ptr error;
        bool done = false;
    };

    // The first writer to find no commit under way commits every write queued by then; the others wait for theirs.
    void commit_together(Write& one) {
        std::unique_lock lock(queue_mutex_);
        queue_.push_back(&one);
        // A writer that finds itself not done and no commit running still has its write in queue_,
        // so the batch it takes includes its own and one round is enough. If B, C and D arrive
        // while A syncs, whichever wakes first commits all three.
        while (!one.done) {
            if (committing_) {
                committed_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<Write*> batch;
            batch.swap(queue_);
            // Released during the commit so that new writers can queue up meanwhile; they form the
            // next batch.
            lock.unlock();
            // Errors are to be left in the writes, not thrown: an exception from here would leave
            // committing_ set and every later writer waiting.
            commit_batch(batch);
            lock.lock();
            committing_ = false;
            // The last use of these pointers. Once the lock is released a writer may return, and
            // its Write is gone with its stack frame.
            for (Write* write : batch) write->done = true;
            committed_.notify_all();
        }
        if (one.error) std::rethrow_exception(one.error);
    }

    void commit_batch(const std::vector<Write*>& batch) {
        // Held from BEGIN to COMMIT: reads share this connection and would otherwise see changes
        // that are not committed yet.
        std::lock_guard lock(mutex_);
        try {
            Transaction transaction(db_);
            for (Write* write : batch) {
                execute(db_, "SAVEPOINT one_write");
                bool keep = true;
                try {
                    write->run(keep);
                } catch (...) {
                    // Stored for the writer it belongs to, while the loop goes on with the others.
                    write->error = std::current_exception();
                    keep = false;
                }
                // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE
                // after it. If SQLite has already rolled back the whole transaction by itself, the
                // savepoint is gone, this throws, and the entire batch fails.
                execute(db_, keep ? "RELEASE one_write" : "ROLLBACK TO one_write; RELEASE one_write");
            }
            // Even a write that succeeded under its savepoint is durable only from here. If this
            // throws, the Transaction rolls back before the handler below runs, and a write that
            // already has an error of its own keeps it.
            transaction.commit();
        } catch (...) {
            // Nothing of the batch was kept: each of its writers hears so.
            for (Write* write : batch)
                if (!write->error) write->error = std::current_exception();
        }
    }

    sqlite3* db_;
    std::mutex mutex_;  // the connection: one statement at a time
    // Guards queue_, committing_ and each Write's done. It is not held while mutex_ is taken, so
    // queueing does not wait for the disk.
    std::mutex queue_mutex_;
    std::condition_variable committed_;
    // Pointers not owned here, in order of arrival, which is also the order the writes run in.
    std::vector<Write*> queue_;
    bool committing_ = false;
};

}  // namespace

std::unique_ptr<Store> open_sqlite_store(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // FULLMUTEX makes single SQLite calls on the shared handle thread-safe; a sequence such as a
    // step followed by sqlite3_changes still needs mutex_.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, and it must be closed, after
        // its message has been read. Closing a null handle does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // A --hide from another process waits for the server's write rather than failing.
    sqlite3_busy_timeout(db, 5000);
    // From here the store owns db, so the failure path below returns without closing it.
    auto store = std::make_unique<SqliteStore>(db);
    try {
        // The check comes before migrate so that a damaged file is reported without first being
        // changed.
        store->check();
        store->migrate();
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
    return store;
}
