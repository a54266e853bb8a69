#include "storage/store.h"

std::unique_ptr<Store> open_postgres_store(const std::string&, std::string& error) {
    error = "PostgreSQL is not built into this server";
    return nullptr;
}
