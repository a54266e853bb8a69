#pragma once

// Clears the screen and draws the whole title screen.
void draw_title_screen();
// Title screen and its key loop; returns on Esc.
void main_menu();
