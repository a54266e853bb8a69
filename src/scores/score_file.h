#pragma once
// The score file on disk, as this run last read or wrote it.
#include "scores/score_bytes.h"

// The score file as this run last read or wrote it: a game starts from it too, so a replay of
// one game puts it back.
ScoreFileBytes known_score_file();
void set_known_score_file(const ScoreFileBytes& bytes);
// As a new process starts: no file read yet, no save failed.
void forget_score_file();
