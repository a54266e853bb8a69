/*
 * Checks which folder is picked from an environment value, the text of a user-dirs file and a home
 * folder, each passed in as a string, so the result doesn't depend on the machine running it.
 */
#include "platform/host/pictures_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(PicturesFolder, EnvironmentThenUserDirsWithHomeExpandedElseNothing) {
    struct Case {
        const char* environment;
        const char* user_dirs;
        const char* folder;
    };
    // $HOME becomes /home/u in both sources, a trailing slash goes, the later of two entries wins,
    // and a relative path gives no folder.
    const Case cases[] = {
        {"/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics"},
        {"", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/srv/shots/\"\r\n", "/srv/shots"},
        {"", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
        {"", "", ""},
        {"relative/pics", "", ""},
        {"$HOME/Pictures", "", "/home/u/Pictures"},
        {"", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"", "#XDG_PICTURES_DIR=\"$HOME/a\"\n", ""},
        {"", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictures_folder_from(c.environment, c.user_dirs, "/home/u"), c.folder)
            << c.environment << " | " << c.user_dirs;
}

}  // namespace
