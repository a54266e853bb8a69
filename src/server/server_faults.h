#pragma once
// Faults the test build of the server can be started with (--test-fault), so that the game's tests
// meet the server's own parts failing; kelvaran-server carries none.
#include <string>

#include "server_options.h"

enum class ServerFault { none, checker, checker_timeout, store };

// Starts the server with the named fault ("checker": the replay child fails, "checker-timeout": it
// runs out of time, "store": storing a run fails), changing `options` as the fault needs; false
// for another name and in a release build.
bool set_server_fault(const std::string& name, ServerOptions& options);
// The fault the server was started with; always none in a release build.
ServerFault server_fault();
