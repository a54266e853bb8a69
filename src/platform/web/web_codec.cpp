// The page's recording codec: zlib's own deflate and inflate as the bundled pako (web/pre.js), so
// that a chunk ends in a real sync flush and the file reads on the desktop byte for byte.
#include <emscripten.h>

#include <algorithm>

#include "platform/journal/deflate_codec.h"

// Each stream lives on the page, by number; a call's output waits there until taken.
EM_JS(int, web_deflate_open, (), { return Module.kelvaran.codec.deflateOpen(); });
EM_JS(int, web_inflate_open, (), { return Module.kelvaran.codec.inflateOpen(); });
EM_JS(void, web_codec_close, (int id), { Module.kelvaran.codec.close(id); });
EM_JS(double, web_deflate_flush, (int id, const uint8_t* data, double size),
      { return Module.kelvaran.codec.deflateFlush(id, HEAPU8.subarray(data, data + size)); });
EM_JS(double, web_inflate_chunk, (int id, const uint8_t* data, double size, double limit),
      { return Module.kelvaran.codec.inflateChunk(id, HEAPU8.subarray(data, data + size), limit); });
EM_JS(void, web_codec_take, (uint8_t * to), { Module.kelvaran.codec.take(to); });
EM_JS(double, web_crc32, (const uint8_t* data, double size),
      { return Module.kelvaran.codec.crc32(HEAPU8.subarray(data, data + size)); });

struct DeflateStream {
    int id = 0;
    ~DeflateStream() { web_codec_close(id); }
};

struct InflateStream {
    int id = 0;
    ~InflateStream() { web_codec_close(id); }
};

namespace {

// Appends what the page holds from the last call, got bytes of it.
void take(double got, std::vector<uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(got));
    web_codec_take(out.data() + at);
}

// The page's stream by its number (0: none was made). Made in place: a moved-from temporary
// would close the page's stream as it goes.
template <class Stream>
std::shared_ptr<Stream> stream_numbered(int id) {
    if (id <= 0) return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->id = id;
    return stream;
}

}  // namespace

std::shared_ptr<DeflateStream> deflate_stream_open() { return stream_numbered<DeflateStream>(web_deflate_open()); }

void deflate_stream_flush(DeflateStream& stream, const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
    const double got = web_deflate_flush(stream.id, data, static_cast<double>(size));
    if (got > 0) take(got, out);
}

std::shared_ptr<InflateStream> inflate_stream_open() { return stream_numbered<InflateStream>(web_inflate_open()); }

bool inflate_stream_chunk(InflateStream& stream, const uint8_t* payload, std::size_t size, std::size_t chunk_limit,
                          std::size_t total_limit, std::vector<uint8_t>& out) {
    if (out.size() > total_limit) return false;
    const double limit = static_cast<double>(std::min(chunk_limit, total_limit - out.size()));
    // The page stops inflating past the limit, so a bomb never fills its memory: it answers -1.
    const double got = web_inflate_chunk(stream.id, payload, static_cast<double>(size), limit);
    if (got < 0) return false;
    if (got > 0) take(got, out);
    return true;
}

uint32_t crc32_of(const uint8_t* data, std::size_t size) {
    return static_cast<uint32_t>(web_crc32(data, static_cast<double>(size)));
}
