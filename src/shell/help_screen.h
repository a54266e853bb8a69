#pragma once

// The rules page behind F1 on the title screen; returns on Esc.
void help_screen();
