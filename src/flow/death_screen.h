#pragma once

// After a lost life with lives left: the red banner, the lives left, a fresh maze for the same level, Enter.
void death_screen();
