/*
 * Builds the trial sheet in memory, saves it as an R data file and releases it.
 */
#include "trial_r_data.h"

#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/model/registry/sheet_registry.h"
#include "trial_sheet.h"

bool Write_Trial_R_Data(int32_t rows, const std::filesystem::path& file)
{
    Sheet* trial = Trial_Sheet(rows);
    if (!trial)
        return false;
    // Only a return of 1 counts as written; the answer is held so that the sheet is freed either
    // way.
    const bool written = Write_R_Data_File(trial, file.c_str(), 0, 0) == 1;
    Deallocate_Sheet(trial, 1, 0);
    return written;
}
