// The game's JSON: what it writes must be the bytes it has always written (files and lines already
// out there are compared as text), and what it reads is taken only when it is JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/json.h"

namespace {

TEST(Json, StringsKeepTheirEscapesAndInvalidUtf8BecomesReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\x01\x1b\x1f\x7f", "\"\\u0001\\u001b\\u001f\x7f\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        // One U+FFFD for each longest start of a character that could have gone on.
        {"\xFF", "\"" + fffd + "\""},
        {"a\xE2\x82", "\"a" + fffd + "\""},
        {"\xE2\x82z", "\"" + fffd + "z\""},
        {"\xF0\x9F\x98\"", "\"" + fffd + "\\\"\""},
        {"\xC0\x80", "\"" + fffd + fffd + "\""},
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
        {"\x80\xC3\xA9\xC3", "\"" + fffd + "\xC3\xA9" + fffd + "\""},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(json_quote(text), quoted) << text;
}

TEST(Json, ObjectsHaveTheirKeysInByteOrderAndNumbersTheirOldDigits) {
    EXPECT_EQ(
        json_object({{"b", "1"}, {"aa", "[]"}, {"a", JSON_NULL}, {"_", "true"}, {"B", "\"x\""}, {"\xC3\xA9", "2"}}),
        R"({"B":"x","_":true,"a":null,"aa":[],"b":1,"é":2})");
    EXPECT_EQ(json_object({}), "{}");
    const std::pair<double, const char*> numbers[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {123456.0, "123456.0"},
        {1e15, "1e+15"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.25, "-2.25"},
        {NAN, "null"},
        {INFINITY, "null"},
        // Not the shortest digits that read back the same (those end ...848), but what was written.
        {57450.214127468476, "57450.214127468476"},
    };
    for (const auto& [number, text] : numbers) EXPECT_EQ(json_number(number), text) << text;
    EXPECT_EQ(json_number(UINT64_MAX), "18446744073709551615");
}

// Each text, and what it holds as "n": the whole number, or nothing when the text is refused
// (`json`false) or "n" is not a whole number from 0 to 2^64-1.
TEST(Json, OnlyJsonIsReadAndOnlyWholeNumbersFromZeroCount) {
    struct Case {
        std::string text;
        bool json;
        bool whole;
        uint64_t n;
    };
    const Case cases[] = {
        {R"({"n":0})", true, true, 0},
        {R"({"n":18446744073709551615})", true, true, UINT64_MAX},
        {R"({"n":18446744073709551616})", true, false, 0},
        {R"({"n":-1})", true, false, 0},
        {R"({"n":-0})", true, false, 0},
        {R"({"n":1.0})", true, false, 0},
        {R"({"n":1e2})", true, false, 0},
        {R"({"n":"1"})", true, false, 0},
        {R"({"n":1,"n":2})", true, true, 2},  // a repeated key: the last
        {"\xEF\xBB\xBF {\"n\":3}\n", true, true, 3},
        {R"([{"n":1}])", true, false, 0},
        {R"({"n":01})", false, false, 0},
        {R"({"n":1e400})", false, false, 0},
        {R"({"n":1} x)", false, false, 0},
        {R"({"n":1,})", false, false, 0},
        {R"({"n":NaN})", false, false, 0},
        {R"({"s":"\udc00"})", false, false, 0},  // half a surrogate pair
        {R"({"s":"\ud800"})", false, false, 0},
        {"{\"s\":\"\xFF\"}", false, false, 0},
        {"{\"s\":\"\t\"}", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        JsonDocument json;
        EXPECT_EQ(json_parse(c.text, json), c.json) << c.text;
        uint64_t n = 0;
        EXPECT_EQ(json_get(json, "n", n), c.whole) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
    }
    JsonDocument json;
    std::string s;
    ASSERT_TRUE(json_parse(R"({"s":"a\u0000b\ud83d\ude00"})", json));
    ASSERT_TRUE(json_get(json, "s", s));
    EXPECT_EQ(s, std::string("a\0b\xF0\x9F\x98\x80", 7));
}

// An answer nested 100,000 deep is read without the stack (a crash otherwise) and holds nothing
// the game takes; one never closed is no JSON at all.
TEST(Json, ADeeplyNestedAnswerIsReadWithoutRecursionAndRefused) {
    constexpr std::size_t DEPTH = 100000;
    const std::string nested = std::string(DEPTH, '[') + std::string(DEPTH, ']');
    JsonDocument json;
    EXPECT_TRUE(json_parse(nested, json));
    EXPECT_EQ(json_find(json, "n"), nullptr);
    uint64_t n = 0;
    EXPECT_TRUE(json_parse(R"({"n":)" + nested + "}", json));
    EXPECT_FALSE(json_get(json, "n", n));
    EXPECT_FALSE(json_parse(std::string(DEPTH, '['), json));
    EXPECT_TRUE(json.IsNull());
}

}  // namespace
