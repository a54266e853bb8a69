/*
 * Draws random tokens and nonces from OpenSSL, and hashes and checks text in lower-case hex. Both
 * random functions throw when the generator fails, so their callers never get a weaker value.
 */
#include "players/tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte goes first: 0xA7 gives "a7".
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

}  // namespace

// The result is twice as long as the count: 16 bytes give 32 digits.
std::string random_hex(int bytes) {
    std::vector<unsigned char> fresh(static_cast<std::size_t>(bytes));
    // A server that cannot draw random bytes must not hand out guessable tokens.
    if (RAND_bytes(fresh.data(), bytes) != 1) throw std::runtime_error("no random bytes");
    return hex(fresh.data(), fresh.size());
}

uint64_t random_nonce() {
    // Draws again on a zero, which is kept as a mark; one round is nearly always enough.
    for (;;) {
        unsigned char fresh[8];
        if (RAND_bytes(fresh, sizeof fresh) != 1) throw std::runtime_error("no random bytes");
        uint64_t nonce = 0;
        for (unsigned char byte : fresh) nonce = nonce << 8 | byte;
        if (nonce != 0) return nonce;
    }
}

std::string sha256_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    // SHA-256 fills 32 bytes of the larger buffer, so the text has 64 digits.
    return hex(digest, length);
}

// Upper-case digits are refused, matching what hex writes.
bool is_hex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
