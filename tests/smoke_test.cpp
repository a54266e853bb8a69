/*
 * Queues one Esc, runs the main menu until it returns and checks the title.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "screen_reader.h"
#include "shell/main_menu.h"

TEST(Smoke, TitleThenEsc) {
    headless_reset();
    headless_press("\x1b", HEADLESS_START_TIME + 1);
    main_menu();
    EXPECT_EQ(screen_text(27, 44, 13), "KELVARAN 1.02");
}
