#pragma once
// The daily maze: one seed a UTC day, the same for everyone, unknown before the day.
#include <cstdint>
#include <optional>
#include <string>

// "YYYY-MM-DD" of the UTC day holding this Unix time.
std::string utc_date(int64_t unix_seconds);
// The Unix time of the next midnight UTC after this one: when the day closes.
int64_t day_closes(int64_t unix_seconds);
// The same moment as RFC 3339 UTC: "2026-12-22T00:00:00Z".
std::string rfc3339(int64_t unix_seconds);
// Whether text is a real calendar date written "YYYY-MM-DD".
bool valid_date(const std::string& text);
// HMAC-SHA256(secret, date) cut to its first 64 bits, big-endian.
uint64_t day_seed(const std::string& secret, const std::string& date);
// The server's secret from the file, made (32 random bytes, mode 0600) when the file is missing and
// `may_make`; nothing with the reason (and what to do) when it is missing otherwise, cannot be read or
// made, or others may read it.
std::optional<std::string> load_or_make_secret(const std::string& path, bool may_make, std::string& error);
// Replaces the secret with fresh random bytes; false with the reason.
bool make_new_secret(const std::string& path, std::string& error);
