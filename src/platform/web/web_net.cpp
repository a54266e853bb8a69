// sys_http in the page: the browser's fetch, awaited through ASYNCIFY like the waits. The page is
// served by the daily server itself, so a relative address goes to it.
#include <emscripten.h>

#include <charconv>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/net/net.h"

namespace {

constexpr std::size_t MAX_UPLOAD = 32u << 20;

}  // namespace

// clang-format off
// "status retry\n" and the answer's text, from Module.kelvaranFetch in web/pre.js; the length it needed.
EM_ASYNC_JS(int, web_fetch, (const char* method, const char* url, const char* bearer, const char* type,
                             const uint8_t* body, int size, char* out, int out_size), {
    const text = await Module.kelvaranFetch(UTF8ToString(method), UTF8ToString(url), UTF8ToString(bearer),
                                            UTF8ToString(type), HEAPU8.slice(body, body + size));
    stringToUTF8(text, out, out_size);
    return lengthBytesUTF8(text);
});

EM_JS(int, web_origin, (char* out, int out_size), {
    stringToUTF8(location.origin, out, out_size);
    return lengthBytesUTF8(location.origin);
});
// clang-format on

// The page stays live while fetch is awaited, so the backend is asked once, to show what was drawn;
// pre.js stops the fetch on Esc.
HttpAnswer net_exchange(const HttpRequest& request, bool (*stop_waiting)()) {
    HttpAnswer answer;
    std::string upload = request.body;
    if (!request.body_path.empty()) {
        const long length = host_file_length(request.body_path);
        if (length > 0 && static_cast<unsigned long>(length) <= MAX_UPLOAD)
            upload.resize(static_cast<std::size_t>(length));
        if (length <= 0 || upload.size() != static_cast<std::size_t>(length) ||
            !host_read_file(request.body_path, upload.data(), upload.size())) {
            answer.body = "cannot read " + request.body_path;
            return answer;
        }
    }
    if (stop_waiting && stop_waiting()) {
        answer.body = SYS_HTTP_STOPPED;
        return answer;
    }
    std::vector<char> out(SYS_HTTP_MAX_ANSWER + 64);
    const int needed = web_fetch(request.method.c_str(), request.url.c_str(), request.bearer.c_str(),
                                 request.content_type.c_str(), reinterpret_cast<const uint8_t*>(upload.data()),
                                 static_cast<int>(upload.size()), out.data(), static_cast<int>(out.size()));
    if (needed < 0 || static_cast<std::size_t>(needed) >= out.size()) {
        answer.body = "the server's answer is too long";
        return answer;
    }
    const std::string text(out.data(), static_cast<std::size_t>(needed));
    const std::size_t space = text.find(' '), line_end = text.find('\n');
    if (space == std::string::npos || line_end == std::string::npos || space > line_end) {
        answer.body = "the server's answer cannot be read";
        return answer;
    }
    std::from_chars(text.data(), text.data() + space, answer.status);
    std::from_chars(text.data() + space + 1, text.data() + line_end, answer.retry_after);
    answer.body = text.substr(line_end + 1);
    return answer;
}

std::string net_home_server() {
    char out[512];
    const int needed = web_origin(out, sizeof out);
    return needed > 0 && static_cast<std::size_t>(needed) < sizeof out ? std::string(out, needed) : "";
}
