/*
 * Keeps one PostgreSQL cluster for the whole test process, created by the first call that needs it
 * and removed at exit. Each request for a database makes a new one inside it, so tests share the
 * server but not their tables. A failed start is not tried again: its reason is kept and handed to
 * every later caller.
 */
#include "throwaway_postgres.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>

namespace {

const std::string PG_BIN = "/usr/lib/postgresql/15/bin/";

// The command as the cluster's owner; its exit status.
int as_owner(const std::string& command) {
    const std::string line = ::geteuid() == 0 ? "runuser -u nobody -- " + command : command;
    return std::system((line + " >/dev/null 2>&1").c_str());
}

// `running` turns true only after pg_ctl reports a start, so each early return leaves a cluster
// that is never stopped, though its folder is still removed.
struct Cluster {
    std::filesystem::path folder;
    bool running = false;
    int databases = 0;

    explicit Cluster(std::string& error) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaran-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        // mkdtemp makes the folder for its owner alone, so as root it must change hands before
        // initdb can write there.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                error = "cannot hand the folder to nobody";
                return;
            }
        }
        const std::string db = (folder / "db").string();
        if (as_owner(PG_BIN + "initdb -D " + db + " -U kv --auth=trust --no-sync") != 0) {
            error = "initdb failed";
            return;
        }
        // -w waits until connections are taken, and -k puts the socket in the folder that url()
        // names as host.
        if (as_owner(PG_BIN + "pg_ctl -D " + db + " -l " + (folder / "pg.log").string() + " -w -o \"-k " +
                     folder.string() + " -c listen_addresses='' -c fsync=off\" start") != 0) {
            error = "pg_ctl start failed; see " + (folder / "pg.log").string();
            return;
        }
        running = true;
    }
    ~Cluster() {
        if (running) as_owner(PG_BIN + "pg_ctl -D " + (folder / "db").string() + " -m immediate stop");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string url(const std::string& database) const {
        return "postgresql://kv@/" + database + "?host=" + folder.string();
    }
};

std::string start_error;

// PG_BIN is built before this static and so outlives it; the destructor still needs it at exit.
Cluster& the_cluster() {
    static std::unique_ptr<Cluster> cluster = [] { return std::make_unique<Cluster>(start_error); }();
    return *cluster;
}

}  // namespace

bool restart_postgres(std::string& error) {
    Cluster& cluster = the_cluster();
    if (!cluster.running) return error = start_error, false;
    // Without -o, pg_ctl reuses the options of the first start, so URLs given out earlier stay
    // good.
    if (as_owner(PG_BIN + "pg_ctl -D " + (cluster.folder / "db").string() + " -l " +
                 (cluster.folder / "pg.log").string() + " -m fast -w restart") != 0)
        return error = "pg_ctl restart failed; see " + (cluster.folder / "pg.log").string(), false;
    return true;
}

std::string fresh_postgres_database(std::string& error) {
    Cluster* cluster = &the_cluster();
    if (!cluster->running) {
        error = start_error;
        return "";
    }
    // Names run run1, run2 and so on; a failed creation uses up its number.
    const std::string name = "run" + std::to_string(++cluster->databases);
    try {
        pqxx::connection admin(cluster->url("postgres"));
        // CREATE DATABASE cannot run inside a transaction block, hence nontransaction.
        pqxx::nontransaction work(admin);
        work.exec("CREATE DATABASE " + work.quote_name(name));
    } catch (const std::exception& e) {
        error = e.what();
        return "";
    }
    return cluster->url(name);
}

std::string postgres_missing() {
    if (::access((PG_BIN + "initdb").c_str(), X_OK) == 0 && ::access((PG_BIN + "pg_ctl").c_str(), X_OK) == 0) return "";
    return "PostgreSQL 15 is not installed (" + PG_BIN + "initdb; KELVARAN_SERVER_PACKAGES in tools/setup.sh)";
}
