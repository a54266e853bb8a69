// Prints the maze catalog: text pictures of the mazes for seeds 1..20.
// Legend, one character per cell: '#' wall, '.' corridor, 'E' entrance,
// 'X' exit, 'p' poison pellet, 'b' bonus pellet (a cell with several marks
// shows the last of exit, poison, bonus). Each maze opens with a line giving
// its seed and the exact entrance, exit and pellet cells as (x,y).
// The golden copy is tests/data/maze_catalog.txt; regenerate it only on purpose:
//   <build>/tools/dev/maze_catalog > tests/data/maze_catalog.txt
#include <cstdio>

#include "maze_text.h"

int main() {
    std::string text = maze_catalog();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
