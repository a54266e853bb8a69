/*
 * Shows one full page of rules and holds it until Esc is pressed. The text is a fixed table of
 * rows and strings, drawn between two horizontal rules with a title above and a prompt below; each
 * colour setting serves the prints that follow it. The five minutes named in the text match the
 * default attempt limit of 300 seconds but are not read from it.
 */
#include "shell/help_screen.h"

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/text.h"
#include "platform/platform.h"

namespace {

// Each line names its own screen row. Lines of a paragraph are two rows apart and paragraphs four,
// as with 20 and 24, so an inserted line means renumbering those after it, with the last still
// above the rule on row 66.
struct HelpLine {
    int row;
    const char* text;
};

// Pre-broken and padded to 80 columns so each line covers the same cells.
constexpr HelpLine HELP_BODY[] = {
    {12, "Welcome to Kelvaran! In this game you navigate your way through a maze to accu- "},
    {14, "mulate points and reach the next level. A new maze is generated at the start of "},
    {16, "each level. Use the arrow keys on your keyboard to move around the maze. A green"},
    {18, "arrow points to the entrance of the maze and a red arrow points to the exit. The"},
    {20, "goal is to reach the exit.                                                      "},
    {24, "The game begins with ten lives. You lose a life if you cross paths with one of  "},
    {26, "the red poison pellets that wander the corridors, or if you run out of time be- "},
    {28, "fore you reach the exit: you have at most five minutes to find your way out of  "},
    {30, "each maze. Every life that is lost generates a new maze on the same level, so   "},
    {32, "you get a fresh chance to finish it. The game ends when you have run out of     "},
    {34, "lives.                                                                          "},
    {38, "Points are earned for every single step that your path covers, so it pays to    "},
    {40, "explore the maze before you head for the exit. Eating the yellow bonus pellets  "},
    {42, "that wander the corridors gives you additional points. If you complete a level  "},
    {44, "without losing a life, it counts as a \"clean run\" and doubles the points"},
    {46, "earned for that level before they are added to your total. The basic points     "},
    {48, "for the area covered and for the bonus pellets are also multiplied by the       "},
    {50, "level number, so the later levels are worth much more than the early ones.      "},
    {52, "Plan your route, and keep an eye on the pellets.                                "},
    {56, "Every maze is different in layout and complexity, and the number of poison      "},
    {58, "pellets varies from just a few to twenty-five or more. Watch out: some corri-   "},
    {60, "dors lead nowhere, and a long detour can cost you precious time on the clock.   "},
    {62, "Keep moving, and keep an eye on the countdown at the bottom of the screen.      "},
    {64, "Have fun!                                                                       "},
};

}  // namespace

void help_screen() {
    sys_clear_screen();
    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    print_centered(9, "K     E     L     V     A     R     A     N                  H     E     L     P");
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(10, std::string(80, '\xC4'));
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    for (const HelpLine& line : HELP_BODY) {
        // Column 11 is where center_column puts an 80-character text, 51 - 40, so the body starts
        // level with the rules above and below it.
        sys_locate(line.row, 11);
        sys_print(line.text, true);
    }
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(66, std::string(80, '\xC4'));
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(67, "Press Esc to return to the main menu.");
    // Esc presses made before this point are drained first, and the one that ends the wait is
    // consumed, so it does not reach the menu and quit the game.
    wait_for_esc();
}
