#pragma once
// What every generated maze must satisfy; "" when it does, else the first broken rule.
#include <string>

std::string maze_invariant_violation();
