#pragma once
// A body compressed once, when it is made, and answered to each reader in the encoding it takes:
// a strong ETag per encoding, 304 for a matching If-None-Match, Vary: Accept-Encoding.
#include <memory>
#include <string>

#include "http/http_message.h"

struct EncodedBody {
    std::string content_type;
    std::shared_ptr<const std::string> plain, gzip, brotli;  // gzip and brotli only where smaller
    std::string hash;                                        // SHA-256 of the plain bytes, hex
    std::string etag;                                        // of the plain bytes, quoted
};

// Compresses the bytes once: at the best levels for files kept until they change (`best`), at quick
// ones for bodies made again every second or so.
std::shared_ptr<const EncodedBody> encode_body(std::string bytes, const std::string& content_type, bool best);
// The same without compression, for bytes that are compressed already (recordings).
std::shared_ptr<const EncodedBody> identity_body(std::string bytes, const std::string& content_type);
// Sets the answer from the body in the best encoding the request accepts, with these cache rules.
void answer_encoded(const ServerRequest& req, ServerResponse& res, const EncodedBody& body,
                    const std::string& cache_control);
