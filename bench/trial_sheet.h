#pragma once

// The trial data set of the format benchmarks as a sheet: 17 columns of a multi-environment
// trial, built by a deterministic generator so that every run holds the same data.

#include <cstdint>

struct Sheet;

// 20 environments of equal size, 4 replicates in each, blocks of 25 plots, 2,500 genotypes, a
// field 25 columns wide, 8 traits with about 2 % missing, an observation date and a comment on
// about a fifth of the plots; `rows` rows in a new windowless-or-not sheet of the Book that
// receives new sheets. Null when memory fails.
Sheet* Trial_Sheet(int32_t rows);

// Trial_Sheet in a window-less build, with a row index and undo rings of the largest undo limit
// (a window-less sheet has none of its own), as a sort or a row deletion with undo needs. Null,
// with the window-less build ended, when memory fails.
Sheet* Trial_Sheet_With_Undo(int32_t rows);
