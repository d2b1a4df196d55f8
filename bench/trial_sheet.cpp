/*
 * Fills a new sheet with a synthetic field trial, one row at a time, by walking the cell chains of
 * all 17 columns side by side. The layout columns follow from the row number by integer division;
 * genotypes, traits, dates and comments come from one seeded generator. Its draws form a single
 * sequence, so adding, dropping or reordering a draw changes the values that follow. The second
 * entry point wraps the same build with default options, a window-less build, a row index and undo
 * rings.
 */
#include "trial_sheet.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// A deterministic generator, so that every run builds the same trial.
struct Random
{
    // Must not be zero: the shifts and exclusive-ors in Next would then return zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // The top 53 bits divided by 2^53, as many as a double holds exactly, give a value from 0 up
    // to but not including 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Gives 0 to n - 1; n must be positive, since it is the divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

Column* Numbers(Sheet* sheet, const char* name, int32_t rows)
{
    return Create_Column_With_Values(sheet, COLUMN_VARIATE, name, rows);
}

// Text beyond TEXT_CELL_LENGTH bytes is cut off; going through "%s" keeps a percent sign in the
// text from being read as a format.
void Set_Text(Cell_Node* node, const std::string& text)
{
    std::snprintf(node->value.text, TEXT_CELL_LENGTH + 1, "%s", text.c_str());
}

} // namespace

// The trial: 20 environments of equal size, 4 replicates in each, blocks of 25 plots, 2,500
// genotypes, a field 25 columns wide, 8 traits with about 2 % missing, an observation date and
// a comment on about a fifth of the plots.
Sheet* Trial_Sheet(int32_t rows)
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        return nullptr;
    sheet->row_count = rows;
    Column* env = Create_Column_With_Values(sheet, COLUMN_FACTOR, "Env", rows);
    Column* rep = Numbers(sheet, "Rep", rows);
    Column* block = Create_Column_With_Values(sheet, COLUMN_TEXT, "Block", rows);
    Column* genotype = Create_Column_With_Values(sheet, COLUMN_TEXT, "Genotype", rows);
    Column* field_row = Numbers(sheet, "Row", rows);
    Column* field_column = Numbers(sheet, "Column", rows);
    Column* plot = Numbers(sheet, "PlotNo", rows);
    const char* trait_names[8] = {"Yield", "PlantHeight", "DaysToHeading", "GrainMoisture",
                                  "TGW",   "Protein",     "Lodging",       "NDVI"};
    const double trait_means[8] = {6.5, 95, 150, 14, 42, 12, 2, 0.7};
    const int trait_decimals[8] = {2, 1, 0, 1, 2, 2, 0, 4};
    Column* traits[8];
    for (int t = 0; t < 8; ++t)
        traits[t] = Numbers(sheet, trait_names[t], rows);
    Column* date = Numbers(sheet, "ObsDate", rows);
    Column* comment = Create_Column_With_Values(sheet, COLUMN_TEXT, "Comment", rows);
    if (!comment)
        return nullptr;
    std::vector<std::string> env_labels;
    char label[16];
    for (int e = 1; e <= 20; ++e)
    {
        std::snprintf(label, sizeof label, "E%02d", e);
        env_labels.emplace_back(label);
    }
    // The cells of Env hold level numbers 1 to 20, so the labels must be installed in that order:
    // level 1 is "E01".
    Install_Labels(env, env_labels);
    env->nlevels = 20;
    env->level_display = LEVELS_LABELS;
    date->format = FORMAT_DATE;
    date->date_base = 1;
    // The date base is global, so it is switched to the column's own base while the first day is
    // computed and set to 0 afterwards.
    Set_Date_Base(1);
    const double first_day = Make_Date(1, 6, 2024);
    Set_Date_Base(0);
    const char* remarks[] = {"lodged after storm", "bird damage, netted", "re-sown \"late\"",
                             "Hagel, Schäden",     "border plot",         "flooded; partly",
                             "Łąka edge",          "check plot"};

    Random random;
    // At least 1, because the row number is divided by it even when there are fewer than 20 rows.
    const int32_t per_env = std::max(1, rows / 20);
    // The order is fixed by the indexes used below: 0 to 6 layout, 7 to 14 traits, 15 date, 16
    // comment.
    Cell_Node* cells[17] = {env->value_first,       rep->value_first,       block->value_first,
                            genotype->value_first,  field_row->value_first, field_column->value_first,
                            plot->value_first,      traits[0]->value_first, traits[1]->value_first,
                            traits[2]->value_first, traits[3]->value_first, traits[4]->value_first,
                            traits[5]->value_first, traits[6]->value_first, traits[7]->value_first,
                            date->value_first,      comment->value_first};
    for (int32_t r = 0; r < rows; ++r)
    {
        // Rows left over by the division go to the last environment. With 10,000 rows, per_env is
        // 500 and per_rep 125; row 640 then has e = 1 and in_env = 140, which gives Rep 2, Block
        // "B001", Row 6, Column 16 and PlotNo 141.
        const int32_t e = std::min(19, r / per_env);
        const int32_t in_env = r - e * per_env;
        const int32_t per_rep = std::max(1, per_env / 4);
        cells[0]->value.number = e + 1;
        // Capped at 4 because per_rep is rounded down: with 50 plots per environment it is 12, and
        // plot 49 would otherwise land in replicate 5.
        cells[1]->value.number = std::min(4, in_env / per_rep + 1);
        std::snprintf(label, sizeof label, "B%03d", (in_env % per_rep) / 25 + 1);
        Set_Text(cells[2], label);
        std::snprintf(label, sizeof label, "G%04d", random.Below(2500) + 1);
        Set_Text(cells[3], label);
        cells[4]->value.number = in_env / 25 + 1;
        cells[5]->value.number = in_env % 25 + 1;
        cells[6]->value.number = in_env + 1;
        for (int t = 0; t < 8; ++t)
        {
            const double scale = std::pow(10.0, trait_decimals[t]);
            // Spreads the trait from 70 % to 130 % of its mean. For Yield, a draw of 0.21 gives
            // 6.5 * 0.826 = 5.369, stored as 5.37. The value is drawn before the test for missing,
            // so a missing cell uses up as many draws as a filled one.
            const double v = trait_means[t] * (0.7 + 0.6 * random.Uniform());
            cells[7 + t]->value.number =
                random.Below(50) == 0 ? DEFAULT_MISSING_VALUE : std::round(v * scale) / scale;
        }
        // Each environment starts three days after the one before, and its plots spread over ten
        // days.
        cells[15]->value.number = first_day + e * 3 + random.Below(10);
        if (random.Below(5) == 0)
            Set_Text(cells[16], std::string(remarks[random.Below(8)]) + " " + std::to_string(r % 97));
        // Taken by reference so that the array itself moves on; all 17 pointers must stand on the
        // same row when the next pass begins.
        for (Cell_Node*& cell : cells)
            cell = cell->next;
    }
    return sheet;
}

Sheet* Trial_Sheet_With_Undo(int32_t rows)
{
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    // Switched on before the sheet is made, so that the sheet is created in this mode. It stays on
    // after success; ending it is left to the caller.
    Set_Windowless_Build(1);
    Sheet* sheet = Trial_Sheet(rows);
    if (!sheet || (!sheet->first_row && !Create_Row_Index(sheet)) ||
        !Allocate_Undo_Rings(sheet, UNDO_LIMIT_MAX, 0))
    {
        Set_Windowless_Build(0);
        return nullptr;
    }
    return sheet;
}
