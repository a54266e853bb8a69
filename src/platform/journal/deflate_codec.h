#pragma once
// Raw deflate and CRC-32 for recording files, as zlib writes them: zlib itself on the desktop
// (zlib_codec.cpp) and the page's bundled JavaScript port of zlib in the browser (web/web_codec.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct DeflateStream;
struct InflateStream;

// The one deflate stream of a recording being written; nullptr when none can be made.
std::shared_ptr<DeflateStream> deflate_stream_open();
// Compresses size bytes and sync-flushes them onto out, so that the chunk inflates whole.
void deflate_stream_flush(DeflateStream& stream, const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);

// The one inflate stream across the chunks of a recording being read; nullptr when none can be made.
std::shared_ptr<InflateStream> inflate_stream_open();
// Inflates one chunk's payload onto out; false when it is not deflate data, leaves input unused,
// inflates to more than chunk_limit bytes or would make out longer than total_limit.
bool inflate_stream_chunk(InflateStream& stream, const uint8_t* payload, std::size_t size, std::size_t chunk_limit,
                          std::size_t total_limit, std::vector<uint8_t>& out);

// The CRC-32 that zlib computes.
uint32_t crc32_of(const uint8_t* data, std::size_t size);
