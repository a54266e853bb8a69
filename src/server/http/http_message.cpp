/*
 * Looks up and sets headers without regard to case, and decodes the query strings and paths that
 * the transport hands over. Request headers are stored lower-cased, so a lookup lowers just the
 * name asked for; response headers keep their spelling and order, and are compared lowered on both
 * sides.
 */
#include "http/http_message.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
    // Taken as unsigned char because tolower is undefined for other negative values than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ServerRequest::get_header_value(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

bool ServerRequest::has_header(const std::string& name) const { return headers.count(lower(name)) != 0; }

std::string ServerRequest::get_param_value(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void ServerResponse::set_content(std::string content, const std::string& content_type) {
    body = std::make_shared<const std::string>(std::move(content));
    set_header("Content-Type", content_type);
}

void ServerResponse::set_header(const std::string& name, const std::string& value) {
    // Replaces a header already there, so a name set twice goes out once, with the later value.
    for (auto& header : headers)
        if (lower(header.first) == lower(name)) return void(header.second = value);
    headers.emplace_back(name, value);
}

std::string ServerResponse::get_header_value(const std::string& name) const {
    for (const auto& header : headers)
        if (lower(header.first) == lower(name)) return header.second;
    return {};
}

bool percent_decode(const std::string& text, bool plus_is_space, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be there: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= text.size()) return false;
            const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            c = ' ';
        }
        // Checked after decoding, so it catches "%00" as well as a raw NUL.
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

bool parse_query(const std::string& query, std::map<std::string, std::string>& out) {
    std::size_t at = 0;
    while (at <= query.size()) {
        // Split before decoding, so an escaped "%26" stays inside its value. For "a=1&b=2" the
        // pairs end at 3 and 7, and `at` becomes 8, which ends the loop.
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            std::string name, value;
            if (!percent_decode(pair.substr(0, equals), true, name)) return false;
            if (equals != std::string::npos && !percent_decode(pair.substr(equals + 1), true, value)) return false;
            // emplace keeps the first of repeated names: "a=1&a=2" gives 1. A name without '='
            // gets an empty value.
            out.emplace(std::move(name), std::move(value));
        }
        at = end + 1;
    }
    return true;
}
