// The shared store: PostgreSQL, for several servers behind one load balancer. The schema is the
// SQLite one, moved on by numbered migrations under a lock, so servers starting together agree.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <thread>
#include <type_traits>
#include <vector>

#include "storage/store.h"

namespace {

const char* const MIGRATIONS[] = {
    "CREATE TABLE players (id BIGSERIAL PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " created_at BIGINT NOT NULL);"
    "CREATE TABLE tickets (id TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
    " date TEXT NOT NULL, seed TEXT NOT NULL, ranked BOOLEAN NOT NULL, issued_at BIGINT NOT NULL,"
    " used BOOLEAN NOT NULL DEFAULT FALSE);"
    "CREATE UNIQUE INDEX tickets_one_ranked ON tickets(player_id, date) WHERE ranked;"
    "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, ticket_id TEXT NOT NULL UNIQUE REFERENCES tickets(id),"
    " player_id BIGINT NOT NULL REFERENCES players(id), date TEXT NOT NULL, ranked BOOLEAN NOT NULL,"
    " score BIGINT NOT NULL, level BIGINT NOT NULL, played_seconds DOUBLE PRECISION NOT NULL,"
    " uploaded_at BIGINT NOT NULL, hidden BOOLEAN NOT NULL DEFAULT FALSE, recording BYTEA NOT NULL);"
    "CREATE INDEX runs_board ON runs(date, ranked, hidden, score DESC, level DESC, played_seconds, id);",
    "ALTER TABLE tickets ADD COLUMN nonce TEXT NOT NULL DEFAULT '0';"
    "ALTER TABLE tickets ADD COLUMN checks INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN recording_hash TEXT;"
    "CREATE UNIQUE INDEX runs_one_recording ON runs(recording_hash);"
    "CREATE TABLE budgets (key TEXT NOT NULL, window_start BIGINT NOT NULL, expires BIGINT NOT NULL,"
    " spent BIGINT NOT NULL, PRIMARY KEY (key, window_start));"
    "CREATE INDEX budgets_expiry ON budgets(expires);",
    // A player's days, for their streak and their page.
    "CREATE INDEX runs_player ON runs(player_id, date);",
    // One player on several devices: each further device has a token of its own, got with a code.
    "CREATE TABLE device_tokens (token_hash TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
    " created_at BIGINT NOT NULL);"
    "CREATE TABLE device_codes (code_hash TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
    " expires_at BIGINT NOT NULL, used BOOLEAN NOT NULL DEFAULT FALSE);",
    // How many visible ranked runs each score of a day has: a rank sums the scores above instead of
    // counting every better run, and uploads of other scores never wait for each other.
    "CREATE TABLE day_scores (date TEXT NOT NULL, score BIGINT NOT NULL, runs BIGINT NOT NULL,"
    " PRIMARY KEY (date, score));"
    "INSERT INTO day_scores SELECT date, score, COUNT(*) FROM runs WHERE ranked AND NOT hidden"
    " GROUP BY date, score;",
    // The same counts by blocks of SCORE_BLOCK scores: summing every score above cost milliseconds
    // with a million runs in a day.
    "CREATE TABLE day_score_blocks (date TEXT NOT NULL, block BIGINT NOT NULL, runs BIGINT NOT NULL,"
    " PRIMARY KEY (date, block));"
    "INSERT INTO day_score_blocks SELECT date, score / 256, SUM(runs) FROM day_scores GROUP BY date, score / 256;",
};

// An idle connection has nothing to read: when its socket is readable, the database has closed it
// (a restart says so before it hangs up), and it is dropped before a request can fail on it.
bool looks_alive(pqxx::connection& connection) {
    if (!connection.is_open()) return false;
    pollfd socket{connection.sock(), POLLIN, 0};
    return ::poll(&socket, 1, 0) == 0;
}

// libpq waits for an unreachable host as long as the system does; a URL that says nothing gets a bound.
std::string with_connect_timeout(const std::string& url) {
    if (url.find("connect_timeout=") != std::string::npos) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=5";
}

// Connections made on demand up to a bound; each request borrows one for its transaction.
class ConnectionPool {
public:
    explicit ConnectionPool(const std::string& url) : url_(with_connect_timeout(url)) {}

    // Holds one connection while it lives and must not outlive the pool. Callers declare it before
    // their transaction, so the transaction ends first and the connection goes back without one
    // open.
    struct Lease {
        ConnectionPool& pool;
        std::unique_ptr<pqxx::connection> connection;
        ~Lease() {
            // A closed connection is not kept. lost() frees its place, so a later borrow() can
            // open a new one.
            if (connection && connection->is_open())
                pool.give_back(std::move(connection));
            else
                pool.lost();
        }
        pqxx::connection& operator*() { return *connection; }
    };

    Lease borrow() {
        std::unique_lock lock(mutex_);
        if (!free_.wait_for(lock, POOL_WAIT, [&] { return !idle_.empty() || made_ < POOL_SIZE; }))
            throw std::runtime_error("no database connection came free in time");
        while (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            if (looks_alive(*connection)) return {*this, std::move(connection)};
            --made_;
        }
        ++made_;
        lock.unlock();
        try {
            return {*this, std::make_unique<pqxx::connection>(url_)};
        } catch (...) {
            lost();
            throw;
        }
    }

private:
    static constexpr std::size_t POOL_SIZE = 16;
    static constexpr std::chrono::seconds POOL_WAIT{5};
    void give_back(std::unique_ptr<pqxx::connection> connection) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
        free_.notify_one();
    }
    void lost() {
        std::lock_guard lock(mutex_);
        --made_;
        // A freed place is as good as an idle connection: the woken thread finds made_ below
        // POOL_SIZE and connects itself.
        free_.notify_one();
    }
    std::string url_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Counts idle, lent and still connecting ones together, so lending or returning a connection
    // doesn't change it.
    std::size_t made_ = 0;
};

// The channel every process's uploads and hides notify with the date whose board changed.
constexpr const char* BOARD_CHANNEL = "kelvaran_boards";

class BoardListener : public pqxx::notification_receiver {
public:
    BoardListener(pqxx::connection_base& connection, const std::function<void(const std::string&)>& changed)
        : pqxx::notification_receiver(connection, BOARD_CHANNEL), changed_(changed) {}
    void operator()(const std::string& payload, int) override { changed_(payload); }

private:
    const std::function<void(const std::string&)>& changed_;
};

class PostgresStore : public Store {
public:
    explicit PostgresStore(const std::string& url) : url_(with_connect_timeout(url)), pool_(url) {}
    ~PostgresStore() override {
        stopping_ = true;
        if (watcher_.joinable()) watcher_.join();
    }

    // One transaction on a borrowed connection, committed once `body` returns. A body that takes a
    // `bool& keep` as well rolls the transaction back by clearing it (or by throwing).
    template <typename Body>
    auto transact(Body&& body) {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        bool keep = true;
        const auto run = [&] {
            if constexpr (std::is_invocable_v<Body, pqxx::work&, bool&>)
                return body(work, keep);
            else
                return body(work);
        };
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
            if (keep) work.commit();
        } else {
            auto result = run();
            if (keep) work.commit();
            return result;
        }
    }

    void migrate() {
        transact([](pqxx::work& work) {
            work.exec("SELECT pg_advisory_xact_lock(7152001)");
            work.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            pqxx::result version = work.exec("SELECT version FROM schema_version");
            int at = version.empty() ? 0 : version[0][0].as<int>();
            if (version.empty()) work.exec("INSERT INTO schema_version VALUES (0)");
            const int known = static_cast<int>(std::size(MIGRATIONS));
            if (at > known) throw std::runtime_error("the database was made by a newer kelvaran-server");
            for (; at < known; ++at) work.exec(MIGRATIONS[at]);
            work.exec_params("UPDATE schema_version SET version = $1", known);
        });
    }

    Player add_player(const std::string& token_hash, const std::string& name) override {
        return transact([&](pqxx::work& work) {
            const pqxx::row row = work.exec_params1(
                "INSERT INTO players (token_hash, name, created_at) VALUES ($1, $2, extract(epoch from now())::bigint)"
                " RETURNING id",
                token_hash, name);
            return Player{row[0].as<int64_t>(), name};
        });
    }

    std::optional<Player> find_player(const std::string& token_hash) override {
        return first_player(transact([&](pqxx::work& work) {
            return work.exec_params(
                "SELECT id, name FROM players WHERE token_hash = $1 UNION ALL SELECT players.id, name FROM"
                " device_tokens JOIN players ON players.id = player_id WHERE device_tokens.token_hash = $1",
                token_hash);
        }));
    }

    bool add_ticket(const Ticket& ticket) override {
        const auto insert = [&](pqxx::work& work, bool ranked) {
            work.exec_params(
                "INSERT INTO tickets (id, player_id, date, seed, ranked, issued_at, nonce)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7)",
                ticket.id, ticket.player_id, ticket.date, std::to_string(ticket.seed), ranked, ticket.issued_at,
                std::to_string(ticket.nonce));
        };
        const std::optional<bool> first = transact([&](pqxx::work& work, bool& keep) -> std::optional<bool> {
            const bool earlier =
                !work.exec_params("SELECT 1 FROM tickets WHERE player_id = $1 AND date = $2 AND ranked",
                                  ticket.player_id, ticket.date)
                     .empty();
            try {
                insert(work, !earlier);
                return !earlier;
            } catch (const pqxx::unique_violation&) {
                // Another ticket of the same player and day was made ranked meanwhile: this one is practice.
                keep = false;
                return std::nullopt;
            }
        });
        if (first) return *first;
        transact([&](pqxx::work& work) { insert(work, false); });
        return false;
    }

    std::optional<Ticket> find_ticket(const std::string& id) override {
        const pqxx::result found = transact([&](pqxx::work& work) {
            return work.exec_params(
                "SELECT player_id, date, seed, ranked, issued_at, used, nonce FROM tickets WHERE id = $1", id);
        });
        if (found.empty()) return std::nullopt;
        const pqxx::row row = found[0];
        return Ticket{id,
                      row[0].as<int64_t>(),
                      row[1].as<std::string>(),
                      std::stoull(row[2].as<std::string>()),
                      row[3].as<bool>(),
                      row[4].as<int64_t>(),
                      row[5].as<bool>(),
                      std::stoull(row[6].as<std::string>())};
    }

    bool take_ticket_check(const std::string& id, int most) override {
        return transact([&](pqxx::work& work) {
            return work.exec_params("UPDATE tickets SET checks = checks + 1 WHERE id = $1 AND checks < $2 AND NOT used",
                                    id, most)
                       .affected_rows() == 1;
        });
    }

    RunStored add_run(const RunRecord& run, int64_t& run_id, int64_t& rank) override {
        return transact([&](pqxx::work& work, bool& keep) {
            if (work.exec_params("UPDATE tickets SET used = TRUE WHERE id = $1 AND NOT used", run.ticket_id)
                    .affected_rows() != 1) {
                keep = false;
                return RunStored::ticket_used;
            }
            // The count's rows are locked until the commit, the score's and then its block's, and taken
            // before the run gets its id: uploads of the same score are kept one after another in id
            // order, each seeing those before it. Uploads of other blocks do not wait; two of them at
            // once may each be ranked without the other.
            const int64_t block = run.score / SCORE_BLOCK;
            if (run.ranked) {
                work.exec_params(
                    "INSERT INTO day_scores (date, score, runs) VALUES ($1, $2, 1)"
                    " ON CONFLICT (date, score) DO UPDATE SET runs = day_scores.runs + 1",
                    run.date, int64_t{run.score});
                work.exec_params(
                    "INSERT INTO day_score_blocks (date, block, runs) VALUES ($1, $2, 1)"
                    " ON CONFLICT (date, block) DO UPDATE SET runs = day_score_blocks.runs + 1",
                    run.date, block);
            }
            const pqxx::binarystring bytes(run.recording.data(), run.recording.size());
            try {
                run_id = work.exec_params1(
                                 "INSERT INTO runs (ticket_id, player_id, date, ranked, score, level, played_seconds,"
                                 " uploaded_at, recording, recording_hash) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9,"
                                 " $10) RETURNING id",
                                 run.ticket_id, run.player_id, run.date, run.ranked, int64_t{run.score},
                                 static_cast<int64_t>(run.level), run.played_seconds, run.uploaded_at, bytes,
                                 run.recording_hash)[0]
                             .as<int64_t>();
            } catch (const pqxx::unique_violation&) {
                // The same bytes came for another ticket: the transaction is rolled back, the ticket unused.
                keep = false;
                return RunStored::recording_known;
            }
            rank = 0;
            if (run.ranked) {
                rank = work.exec_params1(
                               "SELECT (SELECT COALESCE(SUM(runs), 0) FROM day_score_blocks WHERE date = $1 AND"
                               " block > $6) + (SELECT COALESCE(SUM(runs), 0) FROM day_scores WHERE date = $1 AND"
                               " score > $2 AND score < $7) + (SELECT COUNT(*) FROM runs WHERE date = $1 AND ranked"
                               " AND NOT hidden AND score = $2 AND (level > $3 OR (level = $3 AND (played_seconds <"
                               " $4 OR (played_seconds = $4 AND id < $5)))))",
                               run.date, int64_t{run.score}, static_cast<int64_t>(run.level), run.played_seconds,
                               run_id, block, (block + 1) * SCORE_BLOCK)[0]
                           .as<int64_t>() +
                       1;
                notify_board(work, run.date);
            }
            return RunStored::stored;
        });
    }

    std::vector<BoardEntry> board(const std::string& date, int limit) override {
        const pqxx::result rows = transact([&](pqxx::work& work) {
            return work.exec_params(
                "SELECT runs.id, runs.player_id, players.name, score, level, played_seconds FROM runs JOIN players ON"
                " players.id = runs.player_id WHERE date = $1 AND ranked AND NOT hidden"
                " ORDER BY score DESC, level DESC, played_seconds, runs.id LIMIT $2",
                date, limit);
        });
        std::vector<BoardEntry> entries;
        for (const pqxx::row& row : rows)
            entries.push_back({static_cast<int64_t>(entries.size() + 1), row[0].as<int64_t>(), row[1].as<int64_t>(),
                               row[2].as<std::string>(), row[3].as<uint32_t>(), row[4].as<uint64_t>(),
                               row[5].as<double>()});
        return entries;
    }

    std::optional<std::string> recording(int64_t run_id) override {
        const pqxx::result found = transact([&](pqxx::work& work) {
            return work.exec_params("SELECT recording FROM runs WHERE id = $1 AND NOT hidden", run_id);
        });
        if (found.empty()) return std::nullopt;
        return pqxx::binarystring(found[0][0]).str();
    }

    std::vector<PlayerRun> player_runs(int64_t player_id, const std::string& date, int limit) override {
        const pqxx::result rows = transact([&](pqxx::work& work) {
            return work.exec_params(
                "SELECT r.date, r.id, r.score, r.level, r.played_seconds, (SELECT COUNT(*) FROM runs b WHERE"
                " b.date = r.date AND b.ranked AND NOT b.hidden AND (b.score > r.score OR (b.score = r.score AND"
                " (b.level > r.level OR (b.level = r.level AND (b.played_seconds < r.played_seconds OR"
                " (b.played_seconds = r.played_seconds AND b.id < r.id))))))) + 1,"
                " (SELECT COUNT(*) FROM runs c WHERE c.date = r.date AND c.ranked AND NOT c.hidden)"
                " FROM runs r WHERE r.player_id = $1 AND r.ranked AND NOT r.hidden AND ($2 = '' OR r.date = $2)"
                " ORDER BY r.date DESC LIMIT $3",
                player_id, date, limit);
        });
        std::vector<PlayerRun> runs;
        for (const pqxx::row& row : rows)
            runs.push_back({row[0].as<std::string>(), row[1].as<int64_t>(), row[2].as<uint32_t>(),
                            row[3].as<uint64_t>(), row[4].as<double>(), row[5].as<int64_t>(), row[6].as<int64_t>()});
        return runs;
    }

    int64_t board_count(const std::string& date) override {
        return transact([&](pqxx::work& work) {
            return work.exec_params1("SELECT COUNT(*) FROM runs WHERE date = $1 AND ranked AND NOT hidden", date)[0]
                .as<int64_t>();
        });
    }

    std::optional<Player> player_by_id(int64_t id) override {
        return first_player(transact(
            [&](pqxx::work& work) { return work.exec_params("SELECT id, name FROM players WHERE id = $1", id); }));
    }

    void add_device_code(const std::string& code_hash, int64_t player_id, int64_t expires_at) override {
        transact([&](pqxx::work& work) {
            work.exec_params("INSERT INTO device_codes (code_hash, player_id, expires_at) VALUES ($1, $2, $3)",
                             code_hash, player_id, expires_at);
        });
    }

    std::optional<Player> take_device_code(const std::string& code_hash, int64_t now,
                                           const std::string& token_hash) override {
        return transact([&](pqxx::work& work) -> std::optional<Player> {
            const std::optional<Player> found = first_player(work.exec_params(
                "UPDATE device_codes SET used = TRUE FROM players WHERE code_hash = $1 AND NOT used AND expires_at > $2"
                " AND players.id = device_codes.player_id RETURNING players.id, players.name",
                code_hash, now));
            if (found)
                work.exec_params("INSERT INTO device_tokens (token_hash, player_id, created_at) VALUES ($1, $2, $3)",
                                 token_hash, found->id, now);
            return found;
        });
    }

    bool forget_token(const std::string& token_hash) override {
        return transact([&](pqxx::work& work) {
            auto changed =
                work.exec_params("DELETE FROM device_tokens WHERE token_hash = $1", token_hash).affected_rows();
            // The first device's token lives with the player: a value no hash can take stands in for it.
            changed +=
                work.exec_params("UPDATE players SET token_hash = 'forgotten:' || id WHERE token_hash = $1", token_hash)
                    .affected_rows();
            return changed > 0;
        });
    }

    bool hide_run(int64_t run_id) override {
        return transact([&](pqxx::work& work) {
            // The run's old state, read as it is hidden, tells whether the day's counts held it.
            const pqxx::result was = work.exec_params(
                "UPDATE runs SET hidden = TRUE FROM (SELECT id, hidden FROM runs WHERE id = $1 FOR UPDATE) AS old"
                " WHERE runs.id = old.id RETURNING runs.date, runs.score, runs.ranked, old.hidden",
                run_id);
            if (was.empty()) return false;
            if (was[0][2].as<bool>() && !was[0][3].as<bool>()) {
                work.exec_params("UPDATE day_scores SET runs = runs - 1 WHERE date = $1 AND score = $2",
                                 was[0][0].as<std::string>(), was[0][1].as<int64_t>());
                work.exec_params("UPDATE day_score_blocks SET runs = runs - 1 WHERE date = $1 AND block = $2",
                                 was[0][0].as<std::string>(), was[0][1].as<int64_t>() / SCORE_BLOCK);
                notify_board(work, was[0][0].as<std::string>());
            }
            return true;
        });
    }

    bool charge_budget(const std::string& key, std::int64_t cost, std::int64_t limit, std::int64_t window_seconds,
                       std::int64_t now) override {
        if (cost < 0 || cost > limit || window_seconds <= 0) return false;
        const int64_t window = now - now % window_seconds;
        return transact([&](pqxx::work& work) {
            // Every budget's past windows go, not only this key's: keys that never come back leave nothing.
            work.exec_params("DELETE FROM budgets WHERE expires <= $1", now);
            // The row's lock makes the test and the sum one step for every server on the database;
            // spent <= limit - cost never overflows.
            return work.exec_params(
                           "INSERT INTO budgets (key, window_start, expires, spent) VALUES ($1, $2, $3, $4)"
                           " ON CONFLICT (key, window_start) DO UPDATE SET spent = budgets.spent +"
                           " EXCLUDED.spent WHERE budgets.spent <= $5",
                           key, window, window + window_seconds, cost, limit - cost)
                       .affected_rows() == 1;
        });
    }

    bool holds_players() override {
        return transact([](pqxx::work& work) { return !work.exec("SELECT 1 FROM players LIMIT 1").empty(); });
    }

    void watch_boards(std::function<void(const std::string&)> changed) override {
        if (watcher_.joinable()) return;
        watcher_ = std::thread([this, changed = std::move(changed)] {
            // A connection of its own, outside the pool: it only listens. Lost, it is made again;
            // what was missed meanwhile shows within the boards' cache age anyway.
            while (!stopping_) {
                try {
                    pqxx::connection connection(url_);
                    BoardListener listener(connection, changed);
                    while (!stopping_) connection.await_notification(0, 200000);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "kelvaran-server: listening for board changes: %s\n", error.what());
                    for (int i = 0; i < 10 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        });
    }

private:
    // Told to every process's board cache once the transaction commits.
    static void notify_board(pqxx::work& work, const std::string& date) {
        work.exec_params("SELECT pg_notify($1, $2)", BOARD_CHANNEL, date);
    }

    // The player of a result's first row (id, name), if it has one.
    static std::optional<Player> first_player(const pqxx::result& rows) {
        if (rows.empty()) return std::nullopt;
        return Player{rows[0][0].as<int64_t>(), rows[0][1].as<std::string>()};
    }

    std::string url_;
    ConnectionPool pool_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace

std::unique_ptr<Store> open_postgres_store(const std::string& url, std::string& error) {
    try {
        auto store = std::make_unique<PostgresStore>(url);
        // The first connection is made here, so an unreachable server or a bad URL is caught below
        // as well as a failed migration.
        store->migrate();
        return store;
    } catch (const std::exception& e) {
        // The URL may hold a password: the message names the database by its kind only.
        error = std::string("PostgreSQL: ") + e.what();
        return nullptr;
    }
}
