#pragma once
// The JSON API, the board pages and the page's files, as routes from a parsed request to its answer.
#include <string>

#include "http/http_server.h"
#include "server_options.h"
#include "storage/store.h"

// Largest bodies taken: a JSON request, and a recording (about two hours of play).
inline constexpr std::size_t SERVER_JSON_LIMIT = 4096;
inline constexpr std::size_t SERVER_RECORDING_LIMIT = 2u << 20;

// Every route over the store; store, secret and options outlive what it returns.
HttpRoutes make_routes(Store& store, const std::string& secret, const ServerOptions& options);
