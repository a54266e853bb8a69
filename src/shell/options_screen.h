#pragma once

// The options screen, from the title by O: the board's palette, WASD and, on the desktop, the
// window's scale and integer scaling. Each change takes effect at once and is remembered.
// Returns on Esc.
void options_screen();
