#pragma once
// A request as the routes see it, parsed and limited by the transport, and the answer they give:
// plain values, so a route is a function from one to the other and knows nothing of sockets.
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

struct ServerRequest {
    std::string method;                          // GET, HEAD or POST: the transport refuses the rest
    std::string path;                            // percent-decoded, without the query
    std::map<std::string, std::string> params;   // the query's, decoded
    std::map<std::string, std::string> headers;  // names lower-cased; repeated ones joined by ", "
    std::string body;
    std::string remote_addr;  // the client's, behind a trusted proxy the one it names
    std::smatch matches;      // the route's pattern over `path`

    std::string get_header_value(const std::string& name) const;
    bool has_header(const std::string& name) const;
    std::string get_param_value(const std::string& name) const;
    bool has_param(const std::string& name) const { return params.count(name) != 0; }
};

struct ServerResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    // Large and cached bodies are shared, not copied, on their way out.
    std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
    bool close = false;  // hang up after this answer

    void set_content(std::string content, const std::string& content_type);
    void set_header(const std::string& name, const std::string& value);
    std::string get_header_value(const std::string& name) const;
};

// How an answer goes back: at once, or later from another thread (an upload after its replay).
using Respond = std::function<void(ServerResponse)>;
using HttpHandler = std::function<void(std::shared_ptr<ServerRequest>, Respond)>;

// Decodes %XX (and '+' as a space when `plus_is_space`); false on a bad escape or a NUL.
bool percent_decode(const std::string& text, bool plus_is_space, std::string& out);
// The query string's parameters; false when one does not decode.
bool parse_query(const std::string& query, std::map<std::string, std::string>& out);
