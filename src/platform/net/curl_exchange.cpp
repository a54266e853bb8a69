/*
 * Carries out one HTTP request with libcurl, blocking until it ends, and turns every outcome into
 * an HttpAnswer. The body to send is settled before a handle exists, so an unreadable file returns
 * early with nothing to free. During the transfer libcurl calls back into the functions here,
 * which fill one Received on the caller's stack or end the transfer. A failure comes back as
 * status 0 with a one-line reason in the body.
 */
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/net/net.h"

namespace {

constexpr long CONNECT_SECONDS = 10;
constexpr long TOTAL_SECONDS = 60;
constexpr std::size_t MAX_UPLOAD = 32u << 20;

struct Received {
    std::string body;
    bool too_long = false;
    int retry_after = 0;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    const std::size_t n = size * count;
    // The check comes before the append, so body never exceeds the limit: with 4000 bytes held, a
    // piece of 96 still fits and one of 97 ends the transfer.
    if (received.body.size() + n > SYS_HTTP_MAX_ANSWER) {
        received.too_long = true;
        return 0;  // ends the transfer
    }
    received.body.append(data, n);
    return n;
}

std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    const std::size_t n = size * count;
    // libcurl's header data has no terminating zero, which the string functions below need, so the
    // line is copied.
    const std::string line(data, n);
    constexpr std::string_view NAME = "retry-after:";
    if (line.size() > NAME.size() && strncasecmp(line.c_str(), NAME.data(), NAME.size()) == 0) {
        int seconds = 0;
        // Only a positive count of seconds is taken, at most a day: "120" gives 120, "100000"
        // gives 86400, and the date form of this header leaves 0.
        if (std::sscanf(line.c_str() + NAME.size(), " %d", &seconds) == 1 && seconds > 0)
            received.retry_after = std::min(seconds, 86400);
    }
    return n;
}

HttpAnswer no_answer(std::string why) {
    HttpAnswer answer;
    answer.body = std::move(why);
    return answer;
}

// libcurl's progress call, the one way into a transfer it runs: non-zero ends the transfer.
struct Waiting {
    // Wrapped in a struct because libcurl hands back a void*, which cannot portably hold a
    // function pointer; null means nobody asks to stop.
    bool (*stop)();
};
int keep_waiting(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Waiting* waiting = static_cast<const Waiting*>(user);
    return waiting->stop && waiting->stop() ? 1 : 0;
}

}  // namespace

HttpAnswer net_exchange(const HttpRequest& request, bool (*stop_waiting)()) {
    // A static, so libcurl's global set-up runs once and later calls reuse its result, a failure
    // included.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return no_answer("the network library could not start");
    std::string upload = request.body;
    if (!request.body_path.empty()) {
        const long length = host_file_length(request.body_path);
        if (length <= 0 || static_cast<unsigned long>(length) > MAX_UPLOAD)
            return no_answer("cannot read " + request.body_path);
        upload.resize(static_cast<std::size_t>(length));
        if (!host_read_file(request.body_path, upload.data(), upload.size()))
            return no_answer("cannot read " + request.body_path);
    }
    CURL* curl = curl_easy_init();
    if (!curl) return no_answer("the network library could not start");
    Received received;
    char error[CURL_ERROR_SIZE] = "";
    // Appending to null starts the list, and each string is copied, so the temporaries may go; the
    // list itself must last until the transfer is over.
    curl_slist* headers = nullptr;
    if (!request.bearer.empty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + request.bearer).c_str());
    if (!request.content_type.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + request.content_type).c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only the web's two schemes, and no redirects: the token goes to the server named and nowhere else.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TOTAL_SECONDS);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kelvaran");
    // libcurl leaves progress calls off by default; without this keep_waiting would not run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, keep_waiting);
    Waiting waiting{stop_waiting};
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &waiting);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so upload must stay unchanged until the
        // transfer ends; the explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, upload.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.size()));
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Tested before result, because take_body's short count also makes libcurl report a write
    // error, which would hide the real reason.
    if (received.too_long) return no_answer("the server's answer is too long");
    if (result == CURLE_ABORTED_BY_CALLBACK) return no_answer(std::string(SYS_HTTP_STOPPED));
    if (result != CURLE_OK)
        return no_answer(std::string("no answer from the server: ") + (error[0] ? error : curl_easy_strerror(result)));
    // HTTP error statuses arrive here too: a 404 or 429 is a completed transfer, returned with its
    // own status and body.
    HttpAnswer answer;
    answer.status = static_cast<int>(status);
    answer.body = std::move(received.body);
    answer.retry_after = received.retry_after;
    return answer;
}

std::string net_home_server() { return ""; }
