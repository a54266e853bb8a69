#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/key_table.h"

namespace {

// Each physical key once under each naming, so no backend can find two answers for one key.
TEST(KeyTable, EveryKeyIsNamedOnceAndFoundByEitherName) {
    std::set<int> usages;
    std::set<std::string_view> codes;
    for (const KeyRow& row : key_rows()) {
        EXPECT_TRUE(usages.insert(row.usb_usage).second) << row.usb_usage;
        EXPECT_EQ(key_row_by_usage(row.usb_usage), &row);
        if (row.dom_code.empty()) continue;
        EXPECT_TRUE(codes.insert(row.dom_code).second) << row.dom_code;
        EXPECT_EQ(key_row_by_dom_code(row.dom_code), &row);
    }
    EXPECT_EQ(key_row_by_dom_code("NoSuchKey"), nullptr);
    EXPECT_EQ(key_row_by_usage(-1), nullptr);
    EXPECT_EQ(key_row_by_usage(1000), nullptr);
}

TEST(KeyTable, KeysThatTypeNothingQueueTheirBiosStrings) {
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
