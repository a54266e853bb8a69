#pragma once

// The table screen behind H on the title: shows the ten entries and offers to clear them.
void show_high_scores();
