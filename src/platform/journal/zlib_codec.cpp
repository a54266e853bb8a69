// The desktop's recording codec: zlib.
#include <zlib.h>

#include "platform/journal/deflate_codec.h"

// Raw deflate (no zlib header): the format says where chunks begin and end, and checks them.
constexpr int WINDOW_BITS = -15;

struct DeflateStream {
    z_stream z{};
    ~DeflateStream() { deflateEnd(&z); }
};

struct InflateStream {
    z_stream z{};
    ~InflateStream() { inflateEnd(&z); }
};

std::shared_ptr<DeflateStream> deflate_stream_open() {
    auto stream = std::make_shared<DeflateStream>();
    if (deflateInit2(&stream->z, Z_BEST_COMPRESSION, Z_DEFLATED, WINDOW_BITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        // deflateEnd on a stream that never started is harmless.
        return nullptr;
    }
    return stream;
}

void deflate_stream_flush(DeflateStream& s, const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
    z_stream& stream = s.z;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    uint8_t buffer[16384];
    // A sync flush ends the chunk on a byte boundary with all of its records out.
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        deflate(&stream, Z_SYNC_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
}

std::shared_ptr<InflateStream> inflate_stream_open() {
    auto stream = std::make_shared<InflateStream>();
    if (inflateInit2(&stream->z, WINDOW_BITS) != Z_OK) return nullptr;
    return stream;
}

bool inflate_stream_chunk(InflateStream& s, const uint8_t* payload, std::size_t size, std::size_t chunk_limit,
                          std::size_t total_limit, std::vector<uint8_t>& out) {
    z_stream& stream = s.z;
    stream.next_in = const_cast<Bytef*>(payload);
    stream.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    uint8_t buffer[16384];
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        const std::size_t got = sizeof buffer - stream.avail_out;
        if (status != Z_OK && !(status == Z_BUF_ERROR && got == 0)) return false;
        produced += got;
        if (produced > chunk_limit || out.size() + got > total_limit) return false;
        out.insert(out.end(), buffer, buffer + got);
        // Done when the input is used up and the output had room to spare; stuck input is damage.
        if (stream.avail_out > 0) return stream.avail_in == 0;
    }
}

uint32_t crc32_of(const uint8_t* data, std::size_t size) {
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}
