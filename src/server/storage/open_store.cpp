/*
 * Picks PostgreSQL when a URL is given, otherwise a SQLite file inside data_folder.
 */
#include "storage/store.h"

std::unique_ptr<Store> open_store(const std::string& database_url, const std::string& data_folder, std::string& error) {
    if (!database_url.empty()) return open_postgres_store(database_url, error);
    return open_sqlite_store(data_folder + "/kelvaran.sqlite3", error);
}
