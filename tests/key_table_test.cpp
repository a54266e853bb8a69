/*
 * Cross-checks the shared key rows against the list of browser key codes. The first test walks
 * both lists and looks each entry up, by USB usage or by DOM code, expecting a distinct row each
 * time. The second samples rows for their set1 number and queued string.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/common/key_table.h"
#include "platform/web/web_key_codes.h"

namespace {

// Each physical key once under each naming, so no backend can find two answers for one key.
TEST(KeyTable, EveryKeyIsNamedOnceAndFoundByEitherName) {
    std::set<int> usages;
    for (const KeyRow& row : key_rows()) {
        EXPECT_TRUE(usages.insert(row.usb_usage).second) << row.usb_usage;
        // Compares addresses: the lookup must return the row inside the table, not an equal copy.
        EXPECT_EQ(key_row_by_usage(row.usb_usage), &row);
    }
    std::set<std::string_view> codes;
    // Holds row addresses, so two codes that lead to one row fail here though the codes differ.
    std::set<const KeyRow*> named;
    for (const std::string_view code : web_dom_codes()) {
        EXPECT_TRUE(codes.insert(code).second) << code;
        const KeyRow* row = key_row_by_dom_code(code);
        ASSERT_NE(row, nullptr) << code;
        EXPECT_TRUE(named.insert(row).second) << code;
    }
    // Only the non-US # key goes without a browser name of its own.
    EXPECT_EQ(named.size() + 1, key_rows().size());
    EXPECT_EQ(key_row_by_dom_code("NoSuchKey"), nullptr);
    EXPECT_EQ(key_row_by_usage(-1), nullptr);
    EXPECT_EQ(key_row_by_usage(1000), nullptr);
}

TEST(KeyTable, KeysThatTypeNothingQueueTheirBiosStrings) {
    // The string does not simply follow set1: F1 pairs 59 with 0x3B, the same number, but F12
    // pairs 88 with 0x86.
    const struct {
        const char* dom_code;
        int set1;
        std::string down_key;
    } cases[] = {
        {"Enter", 28, "\r"},         {"NumpadEnter", 28, "\r"},     {"Escape", 1, "\x1b"},
        {"ArrowUp", 72, "\xFF\x48"}, {"ArrowLeft", 75, "\xFF\x4B"}, {"F1", 59, "\xFF\x3B"},
        {"F12", 88, "\xFF\x86"},     {"Numpad8", 72, "\xFF\x48"},   {"KeyP", 25, ""},
        {"Space", 57, ""},           {"Backspace", 14, "\b"},       {"Delete", 83, "\xFF\x53"},
    };
    for (const auto& c : cases) {
        const KeyRow* row = key_row_by_dom_code(c.dom_code);
        ASSERT_NE(row, nullptr) << c.dom_code;
        EXPECT_EQ(row->set1, c.set1) << c.dom_code;
        EXPECT_EQ(row->down_key, c.down_key) << c.dom_code;
    }
}

}  // namespace
