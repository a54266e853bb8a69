// The shared store: PostgreSQL, for several servers behind one load balancer. The schema is the
// SQLite one, moved on by numbered migrations under a lock, so servers starting together agree.
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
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

    struct Lease {
        ConnectionPool& pool;
        std::unique_ptr<pqxx::connection> connection;
        ~Lease() {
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
        free_.notify_one();
    }
    std::string url_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t made_ = 0;
};

class PostgresStore : public Store {
public:
    explicit PostgresStore(const std::string& url) : pool_(url) {}

    void migrate() {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        work.exec("SELECT pg_advisory_xact_lock(7152001)");
        work.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        pqxx::result version = work.exec("SELECT version FROM schema_version");
        int at = version.empty() ? 0 : version[0][0].as<int>();
        if (version.empty()) work.exec("INSERT INTO schema_version VALUES (0)");
        const int known = static_cast<int>(std::size(MIGRATIONS));
        if (at > known) throw std::runtime_error("the database was made by a newer kelvaran-server");
        for (; at < known; ++at) work.exec(MIGRATIONS[at]);
        work.exec_params("UPDATE schema_version SET version = $1", known);
        work.commit();
    }

    Player add_player(const std::string& token_hash, const std::string& name) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const pqxx::row row = work.exec_params1(
            "INSERT INTO players (token_hash, name, created_at) VALUES ($1, $2, extract(epoch from now())::bigint)"
            " RETURNING id",
            token_hash, name);
        work.commit();
        return {row[0].as<int64_t>(), name};
    }

    std::optional<Player> find_player(const std::string& token_hash) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const pqxx::result found = work.exec_params("SELECT id, name FROM players WHERE token_hash = $1", token_hash);
        work.commit();
        if (found.empty()) return std::nullopt;
        return Player{found[0][0].as<int64_t>(), found[0][1].as<std::string>()};
    }

    bool add_ticket(const Ticket& ticket) override {
        auto lease = pool_.borrow();
        const std::string insert =
            "INSERT INTO tickets (id, player_id, date, seed, ranked, issued_at, nonce)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7)";
        {
            pqxx::work work(*lease);
            const bool earlier =
                !work.exec_params("SELECT 1 FROM tickets WHERE player_id = $1 AND date = $2 AND ranked",
                                  ticket.player_id, ticket.date)
                     .empty();
            try {
                work.exec_params(insert, ticket.id, ticket.player_id, ticket.date, std::to_string(ticket.seed),
                                 !earlier, ticket.issued_at, std::to_string(ticket.nonce));
                work.commit();
                return !earlier;
            } catch (const pqxx::unique_violation&) {
                // Another ticket of the same player and day was made ranked meanwhile: this one is practice.
            }
        }
        pqxx::work work(*lease);
        work.exec_params(insert, ticket.id, ticket.player_id, ticket.date, std::to_string(ticket.seed), false,
                         ticket.issued_at, std::to_string(ticket.nonce));
        work.commit();
        return false;
    }

    std::optional<Ticket> find_ticket(const std::string& id) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const pqxx::result found = work.exec_params(
            "SELECT player_id, date, seed, ranked, issued_at, used, nonce FROM tickets WHERE id = $1", id);
        work.commit();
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
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const auto taken =
            work.exec_params("UPDATE tickets SET checks = checks + 1 WHERE id = $1 AND checks < $2 AND NOT used", id,
                             most)
                .affected_rows();
        work.commit();
        return taken == 1;
    }

    RunStored add_run(const RunRecord& run, int64_t& run_id, int64_t& rank) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        if (work.exec_params("UPDATE tickets SET used = TRUE WHERE id = $1 AND NOT used", run.ticket_id)
                .affected_rows() != 1)
            return RunStored::ticket_used;
        // Ranked runs of one day are kept one after another, so each sees those before it when ranked.
        if (run.ranked) work.exec_params("SELECT pg_advisory_xact_lock(hashtext($1))", run.date);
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
            return RunStored::recording_known;
        }
        rank = 0;
        if (run.ranked) {
            rank = work.exec_params1(
                           "SELECT COUNT(*) FROM runs WHERE date = $1 AND ranked AND NOT hidden AND"
                           " (score > $2 OR (score = $2 AND (level > $3 OR (level = $3 AND"
                           " (played_seconds < $4 OR (played_seconds = $4 AND id < $5))))))",
                           run.date, int64_t{run.score}, static_cast<int64_t>(run.level), run.played_seconds, run_id)[0]
                       .as<int64_t>() +
                   1;
        }
        work.commit();
        return RunStored::stored;
    }

    std::vector<BoardEntry> board(const std::string& date, int limit) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const pqxx::result rows = work.exec_params(
            "SELECT runs.id, runs.player_id, players.name, score, level, played_seconds FROM runs JOIN players ON"
            " players.id = runs.player_id WHERE date = $1 AND ranked AND NOT hidden"
            " ORDER BY score DESC, level DESC, played_seconds, runs.id LIMIT $2",
            date, limit);
        work.commit();
        std::vector<BoardEntry> entries;
        for (const pqxx::row& row : rows)
            entries.push_back({static_cast<int64_t>(entries.size() + 1), row[0].as<int64_t>(), row[1].as<int64_t>(),
                               row[2].as<std::string>(), row[3].as<uint32_t>(), row[4].as<uint64_t>(),
                               row[5].as<double>()});
        return entries;
    }

    std::optional<std::string> recording(int64_t run_id) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const pqxx::result found = work.exec_params("SELECT recording FROM runs WHERE id = $1 AND NOT hidden", run_id);
        work.commit();
        if (found.empty()) return std::nullopt;
        return pqxx::binarystring(found[0][0]).str();
    }

    bool hide_run(int64_t run_id) override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const auto changed = work.exec_params("UPDATE runs SET hidden = TRUE WHERE id = $1", run_id).affected_rows();
        work.commit();
        return changed == 1;
    }

    bool charge_budget(const std::string& key, std::int64_t cost, std::int64_t limit, std::int64_t window_seconds,
                       std::int64_t now) override {
        if (cost < 0 || cost > limit || window_seconds <= 0) return false;
        const int64_t window = now - now % window_seconds;
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        // Every budget's past windows go, not only this key's: keys that never come back leave nothing.
        work.exec_params("DELETE FROM budgets WHERE expires <= $1", now);
        // The row's lock makes the test and the sum one step for every server on the database;
        // spent <= limit - cost never overflows.
        const auto charged = work.exec_params(
                                     "INSERT INTO budgets (key, window_start, expires, spent) VALUES ($1, $2, $3, $4)"
                                     " ON CONFLICT (key, window_start) DO UPDATE SET spent = budgets.spent +"
                                     " EXCLUDED.spent WHERE budgets.spent <= $5",
                                     key, window, window + window_seconds, cost, limit - cost)
                                 .affected_rows();
        work.commit();
        return charged == 1;
    }

    bool holds_players() override {
        auto lease = pool_.borrow();
        pqxx::work work(*lease);
        const bool any = !work.exec("SELECT 1 FROM players LIMIT 1").empty();
        work.commit();
        return any;
    }

private:
    ConnectionPool pool_;
};

}  // namespace

std::unique_ptr<Store> open_postgres_store(const std::string& url, std::string& error) {
    try {
        auto store = std::make_unique<PostgresStore>(url);
        store->migrate();
        return store;
    } catch (const std::exception& e) {
        // The URL may hold a password: the message names the database by its kind only.
        error = std::string("PostgreSQL: ") + e.what();
        return nullptr;
    }
}
