#pragma once

// The trial data set of the format benchmarks, built as a sheet: 20 environments of equal size,
// 4 replicates in each, blocks of 25 plots, 2,500 genotypes, a field 25 columns wide, 8 traits
// with about 2 % missing, an observation date and a comment on about a fifth of the plots. The
// generator is deterministic, so every run builds the same trial.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// The trial of `rows` rows as a new sheet of 17 columns (Env a factor, the dates a date column),
// or null when memory fails.
Sheet* Trial_Sheet(int32_t rows);
