#pragma once
// A PostgreSQL cluster of the test's own in a temporary folder: a unix socket there, no TCP port.
// As root it runs as nobody, since PostgreSQL refuses to run as root.
#include <string>

// The URL of a fresh, empty database in the process's cluster, started on first use; "" with the
// reason in `error` when PostgreSQL cannot start here.
std::string fresh_postgres_database(std::string& error);
// Why PostgreSQL's programs cannot run here (not installed); "" when they can.
std::string postgres_missing();
// Restarts the process's cluster (a fast shutdown: every connection is closed) and waits until it
// takes connections again; false with the reason.
bool restart_postgres(std::string& error);
