/*
 * Drives the name editor through the headless platform and checks what it draws and what it leaves
 * in last_name. run_entry() resets the platform, lets a driver type the keys at the first wait,
 * and reports the field as it stood before typing together with the name stored after Enter.
 * last_name is shared by the runs and is also what the field starts from, so a test that needs an
 * empty field must clear it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "base/options.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "scores/name_entry.h"
#include "screen_reader.h"

namespace {

struct EntryRun {
    std::string field_at_start;
    bool field_yellow_on_blue = true;
    std::string stored;
    std::string offered;  // what a phone's text field was given to start from, while entry waited
    bool field_closed = false;
};

// Runs the editor, typing the keys at its first wait, and reports the field as it first stood.
EntryRun run_entry(const std::vector<std::string>& keys) {
    headless_reset();
    EntryRun run;
    bool typed = false;
    headless_set_driver([&](HeadlessWait) {
        // The driver may be called at later waits too, but the field has to be read and the keys
        // queued once, before the first key changes anything.
        if (typed) return;
        typed = true;
        run.field_at_start = screen_text(40, 61, 20);
        if (headless_text_entry_active()) run.offered = headless_text_entry_shown();
        for (int column = 61; column <= 80; ++column) {
            const TextCell& cell = screen_text_cell(40, column);
            // One wrong cell in columns 61 to 80 makes this false for good, because &= never turns
            // it back to true.
            run.field_yellow_on_blue &= cell.foreground == COLOR_YELLOW && cell.background == COLOR_BLUE;
        }
        for (const std::string& key : keys) headless_press(key, headless_now());
    });
    enter_name();
    // The driver holds references to locals of this function, so it is taken out before they go.
    headless_set_driver(nullptr);
    run.field_closed = !headless_text_entry_active();
    run.stored = std::string(field_text(last_name, SCORE_NAME_WIDTH));
    return run;
}

std::vector<std::string> letters(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
}

std::vector<std::string> then(std::vector<std::string> keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

const std::string ENTER(KEY_ENTER), BACKSPACE(KEY_BACKSPACE), LEFT(KEY_LEFT);

// The full line is the boundary: after 20 letters Backspace takes the t and Z lands in its place,
// while letters 21 to 25 of the first case are dropped.
TEST(ScoreNameEntry, EditsByTheRules) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::string stored;
    } cases[] = {
        {"25 letters keep the first 20", then(letters("abcdefghijklmnopqrstuvwxy"), {ENTER}), "abcdefghijklmnopqrst"},
        {"Backspace and Left on empty do nothing", {BACKSPACE, LEFT, "a", ENTER}, "a"},
        {"Backspace after a full line erases the 20th", then(letters("abcdefghijklmnopqrst"), {BACKSPACE, "Z", ENTER}),
         "abcdefghijklmnopqrsZ"},
        {"Left erases like Backspace", {"a", "b", LEFT, "c", ENTER}, "ac"},
        {"outer spaces go, inner stay", then(letters("  a b  "), {ENTER}), "a b"},
        {"only spaces store nothing", then(letters("   "), {ENTER}), ""},
        {"case is kept", then(letters("MiXeD"), {ENTER}), "MiXeD"},
        {"other keys ignored",
         {std::string(KEY_ESC), "\t", "\xFF\x4D", "\xFF\x48", "\xFF\x50", std::string(KEY_F1), "\x7F", "\x80", "\xE9",
          "\xFF", std::string(1, '\0'), "x", ENTER},
         "x"},
    };
    for (const Case& c : cases) {
        std::memset(last_name, 0, sizeof last_name);
        EntryRun run = run_entry(c.keys);
        EXPECT_EQ(run.stored, c.stored) << c.what;
        EXPECT_EQ(run.field_at_start, std::string(20, ' ')) << c.what;
        EXPECT_TRUE(run.field_yellow_on_blue) << c.what;
    }
}

TEST(ScoreNameEntry, TheNextEntryStartsFromTheLastName) {
    std::memset(last_name, 0, sizeof last_name);
    EXPECT_EQ(run_entry({"B", "o", "b", ENTER}).stored, "Bob");
    EntryRun second = run_entry({"!", ENTER});  // typing goes on after the name: p was 4
    EXPECT_EQ(second.field_at_start, "Bob                 ");
    EXPECT_EQ(second.stored, "Bob!");
    EXPECT_EQ(second.offered, "Bob");
    EXPECT_TRUE(second.field_closed);
    EXPECT_EQ(run_entry({ENTER}).stored, "Bob!");
    // A full name leaves the line full.
    std::memset(last_name, 0, sizeof last_name);
    run_entry(then(letters("abcdefghijklmnopqrst"), {ENTER}));
    // All 20 places are taken, so z is dropped and Enter stores the name unchanged.
    EXPECT_EQ(run_entry({"z", ENTER}).stored, "abcdefghijklmnopqrst");
}

TEST(ScoreNameEntry, TakesQueuedKeysAndLeavesTheBackgroundBlack) {
    std::memset(last_name, 0, sizeof last_name);
    headless_reset();
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    // No driver is set here, so the queued keys must include the Enter that ends the entry.
    headless_type("Al\r", headless_now());
    enter_name();
    EXPECT_EQ(std::string(field_text(last_name, SCORE_NAME_WIDTH)), "Al");
    EXPECT_EQ(screen_text(40, 61, 20), "Al                  ");
    EXPECT_EQ(screen_background(), COLOR_BLACK);
    EXPECT_EQ(screen_foreground(), COLOR_YELLOW);
    EXPECT_EQ(headless_queued_keys(), 0u);
}

// --wasd is about held keys in play: the letters still reach the name, keys going down as a keyboard's do.
TEST(ScoreNameEntry, WasdLeavesItsLettersToTheName) {
    std::memset(last_name, 0, sizeof last_name);
    options.wasd = true;
    headless_reset();
    double at = headless_now();
    // Each key is down for 0.05 s and the next one starts 0.1 s after it, so no two are held at
    // once and the letters arrive in order. The whole schedule is laid out before enter_name()
    // runs.
    for (int scan : {SC_W, SC_A, SC_S, SC_D, 28}) {
        headless_hold(scan, at, at + 0.05);
        at += 0.1;
    }
    enter_name();
    EXPECT_EQ(std::string(field_text(last_name, SCORE_NAME_WIDTH)), "wasd");
}

}  // namespace
