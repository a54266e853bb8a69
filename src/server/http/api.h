#pragma once
// The JSON API, the board pages and the page's files, on one httplib server.
#include <httplib.h>

#include <string>

#include "server_options.h"
#include "storage/store.h"

// Largest bodies taken: a JSON request, and a recording (about two hours of play).
inline constexpr std::size_t SERVER_JSON_LIMIT = 4096;
inline constexpr std::size_t SERVER_RECORDING_LIMIT = 2u << 20;

// Puts every route on the server; store, secret and options outlive it.
void install_routes(httplib::Server& server, Store& store, const std::string& secret, const ServerOptions& options);
