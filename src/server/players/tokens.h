#pragma once
// Players' tokens and tickets' ids: random, and kept on the server only as hashes.
#include <cstdint>
#include <string>

// Lower-case hex of this many random bytes from OpenSSL's generator.
std::string random_hex(int bytes);
// A ticket's nonce: 64 random bits, never 0 (the mark of a ticket without one).
uint64_t random_nonce();
// Lower-case hex SHA-256 of the text.
std::string sha256_hex(const std::string& text);
// Whether text is exactly `length` lower-case hex digits.
bool is_hex(const std::string& text, std::size_t length);
