#pragma once
// Another run's entries, found in the score file at save time, taken into this run's table.
#include "scores/score_bytes.h"

// The table with the records of `disk` that `known` (the file as this run last read or wrote it)
// lacks, each counted as often as it occurs, ranked in by score: below the entries of equal score
// this run already had on disk, above the ones it made since. Ten kept. Records `known` holds and
// the table no longer does (a clear) stay out.
HighScoreTable merged_scores(const HighScoreTable& table, const ScoreFileBytes& known, const ScoreFileBytes& disk);
