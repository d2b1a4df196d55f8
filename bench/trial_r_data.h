#pragma once

// The trial data set as the R data file the peer programs of the format benchmarks load it from.

#include <cstdint>
#include <filesystem>

// Writes the trial data set of `rows` rows (trial_sheet.h) to `file` and frees the sheet again.
// false when the sheet could not be made or the file not written.
bool Write_Trial_R_Data(int32_t rows, const std::filesystem::path& file);
