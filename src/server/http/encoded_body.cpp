/*
 * Turns bytes into a body with its hash, tag and smaller encodings, then answers requests from it.
 * encode_body and identity_body do the costly work once and return a shared constant body;
 * answer_encoded only picks one of its strings, by Accept-Encoding, and shares it with the
 * response. A missing encoding is a null pointer, which the choice falls past to the plain bytes.
 */
#include "http/encoded_body.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <sstream>

#include "players/tokens.h"

namespace {

// Past this size brotli's best level costs seconds; a lower one keeps most of the gain.
constexpr std::size_t ENCODE_BEST_BELOW = 1u << 20;

std::shared_ptr<const std::string> gzip_of(const std::string& bytes, bool best) {
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, best && bytes.size() < ENCODE_BEST_BELOW ? 9 : 6, Z_DEFLATED, 15 + 16, 9,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    // Room for the worst case, so the single deflate call below can finish the stream.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // A copy that is no smaller is dropped: an empty body, for one, would grow by the gzip header
    // and trailer.
    if (result != Z_STREAM_END || out.size() >= bytes.size()) return nullptr;
    return std::make_shared<const std::string>(std::move(out));
}

std::shared_ptr<const std::string> brotli_of(const std::string& bytes, bool text, bool best) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    // Brotli gives 0 when the bound would overflow its type.
    if (size == 0) return nullptr;
    std::string out(size, '\0');
    // Brotli's best takes some 10 ms for a board; 5 takes well under one and still beats gzip's best.
    const int quality = !best ? 5 : bytes.size() < ENCODE_BEST_BELOW ? BROTLI_MAX_QUALITY : 7;
    // `size` goes in as the room in `out` and comes back as the bytes written, which the
    // comparison after the call relies on.
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())) ||
        size >= bytes.size())
        return nullptr;
    out.resize(size);
    return std::make_shared<const std::string>(std::move(out));
}

// The quality the request gives a coding: 0 when it is refused or not named (nor "*").
double accepted(const std::string& accept_encoding, const std::string& coding) {
    // -1 marks a coding not named, so that a named q=0 still wins over "*".
    double star = 0, named = -1;
    std::stringstream list(accept_encoding);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t semicolon = item.find(';');
        std::string name = item.substr(0, semicolon);
        name.erase(0, name.find_first_not_of(" \t"));
        // On a blank name find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves it
        // empty.
        name.erase(name.find_last_not_of(" \t") + 1);
        double q = 1;
        if (semicolon != std::string::npos) {
            const std::size_t at = item.find("q=", semicolon);
            if (at != std::string::npos) q = std::strtod(item.c_str() + at + 2, nullptr);
        }
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == coding) named = q;
        if (name == "*") star = q;
    }
    // For "gzip;q=0, *;q=1" gzip gets 0 and br gets 1; an empty header gives 0 for both.
    return named >= 0 ? named : star;
}

// Whether If-None-Match names this tag (or is "*"); weak tags match by their opaque part.
bool matches(const std::string& if_none_match, const std::string& etag) {
    if (if_none_match.empty()) return false;
    std::stringstream list(if_none_match);
    std::string item;
    while (std::getline(list, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.rfind("W/", 0) == 0) item.erase(0, 2);
        if (item == "*" || item == etag) return true;
    }
    return false;
}

// A strong tag from the bytes' hash, with a mark for the encoding ("" for none).
std::string tag_of(const std::string& hash, const std::string& coding) {
    std::string tag(1, '"');
    // 24 hex digits, 96 bits of the hash; the gzip copy's tag then ends in -gzip inside the
    // quotes.
    tag.append(hash, 0, 24);
    if (!coding.empty()) tag.append(1, '-').append(coding);
    tag.append(1, '"');
    return tag;
}

}  // namespace

std::shared_ptr<const EncodedBody> encode_body(std::string bytes, const std::string& content_type, bool best) {
    auto body = std::make_shared<EncodedBody>();
    body->content_type = content_type;
    // Only tunes brotli's mode: application/json counts as text, application/octet-stream does
    // not.
    const bool text = content_type.rfind("text/", 0) == 0 || content_type.find("json") != std::string::npos ||
                      content_type.find("javascript") != std::string::npos;
    body->gzip = gzip_of(bytes, best);
    body->brotli = brotli_of(bytes, text, best);
    // Hashed and compressed before the move below, which takes the bytes away.
    body->hash = sha256_hex(bytes);
    body->etag = tag_of(body->hash, "");
    body->plain = std::make_shared<const std::string>(std::move(bytes));
    return body;
}

// With gzip and brotli left null, answer_encoded sends the plain bytes and no Vary.
std::shared_ptr<const EncodedBody> identity_body(std::string bytes, const std::string& content_type) {
    auto body = std::make_shared<EncodedBody>();
    body->content_type = content_type;
    body->hash = sha256_hex(bytes);
    body->etag = tag_of(body->hash, "");
    body->plain = std::make_shared<const std::string>(std::move(bytes));
    return body;
}

void answer_encoded(const ServerRequest& req, ServerResponse& res, const EncodedBody& body,
                    const std::string& cache_control) {
    const std::string accept = req.get_header_value("Accept-Encoding");
    std::shared_ptr<const std::string> chosen = body.plain;
    std::string coding;
    // A quality above 0 is enough: the order here, brotli before gzip before plain, decides rather
    // than the client's weights.
    if (body.brotli && accepted(accept, "br") > 0) {
        chosen = body.brotli, coding = "br";
    } else if (body.gzip && (accepted(accept, "gzip") > 0 || accepted(accept, "x-gzip") > 0)) {
        chosen = body.gzip, coding = "gzip";
    }
    // Each encoding's bytes differ, so each has its own strong tag.
    const std::string etag = coding.empty() ? body.etag : tag_of(body.hash, coding);
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", cache_control);
    // Sent with a plain answer or a 304 too, since a cache must know that another Accept-Encoding
    // could get other bytes.
    if (body.gzip || body.brotli) res.set_header("Vary", "Accept-Encoding");
    // Compared with the chosen encoding's tag: a reader holding the gzip copy who now gets brotli
    // is sent the body again.
    if (matches(req.get_header_value("If-None-Match"), etag)) {
        res.status = 304;
        res.body = std::make_shared<const std::string>();
        return;
    }
    res.status = 200;
    res.body = chosen;
    res.set_header("Content-Type", body.content_type);
    if (!coding.empty()) res.set_header("Content-Encoding", coding);
}
