#pragma once

// One random step for every poison pellet, then for every active bonus pellet; the play loop's movement step.
void move_pellets();
// Poison on the trail costs one life; every active bonus on the trail is eaten. Once per pass.
void check_hits();
