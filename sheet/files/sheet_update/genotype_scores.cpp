/*
 * Brings the genotype score factors of a sheet into one common coding. A first pass collects the
 * columns that qualify and counts the scores among their labels; from these pooled counts one
 * coding is chosen, and a second pass rewrites each collected column with it. The choice has to
 * wait for the whole first pass, since a score found in the last column can change the coding of
 * the first.
 */
#include "sheet/files/sheet_update/genotype_scores.h"

#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <array>
#include <cmath>
#include <string>
#include <strings.h>
#include <vector>

// The order is shared with the Score values, which serve as indexes into this table and into the
// counts. A change here needs the same change there.
const char* const GENOTYPE_SCORES[7] = {"1/1", "2/2", "1/2", "2/-", "1/-", "-/-", "u"};

namespace
{

enum Score : int
{
    SCORE_11,
    SCORE_22,
    SCORE_12,
    SCORE_2_,
    SCORE_1_,
    SCORE_MISSING,
    SCORE_U,
};

// Colours go by place in the coding, not by score: in the three-level coding without "1/1", "2/2"
// comes first and takes the first colour. Both lists end with the same colour for the missing
// score.
constexpr std::array<int32_t, 6> SIX_LEVEL_COLOURS = {0xFF9595, 0x8C8CFF, 0xFF9FFF,
                                                      0xA2FFFF, 0x9DFF3C, 0xE7E7E7};
constexpr std::array<int32_t, 3> THREE_LEVEL_COLOURS = {0xFF9595, 0x8C8CFF, 0xE7E7E7};

int Score_Of(const std::string& label)
{
    for (int i = 0; i < 7; ++i)
        if (strcasecmp(label.c_str(), GENOTYPE_SCORES[i]) == 0)
            return i;
    return -1;
}

// A factor must have 1 to 6 levels, and a single label that is not a score rules it out.
bool Qualifies(const Column* column)
{
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR || column->nlabels <= 0 ||
        column->nlevels >= 7 || column->nlevels <= 0)
        return false;
    for (const std::string& label : Read_Labels(column))
        if (Score_Of(label) < 0)
            return false;
    return true;
}

// The scores of the coding, in level order; the missing score last.
std::vector<int> Coding(const std::array<int, 7>& seen)
{
    const bool three =
        !seen[SCORE_2_] && !seen[SCORE_1_] && !(seen[SCORE_11] && seen[SCORE_22] && seen[SCORE_12]);
    if (!three)
        return {SCORE_11, SCORE_22, SCORE_12, SCORE_2_, SCORE_1_, SCORE_MISSING};
    if (!seen[SCORE_11] && seen[SCORE_22])
        return {SCORE_22, SCORE_12, SCORE_MISSING}; // also when "2/2" is the only score: it keeps its label
    if (seen[SCORE_11] && seen[SCORE_22] && !seen[SCORE_12])
        return {SCORE_11, SCORE_22, SCORE_MISSING};
    // "2/2" cannot occur here: with "1/1" and "1/2" it gives six levels, and the other cases with
    // it returned above. Each score that was seen thus has a place in the coding, "u" sharing that
    // of "-/-".
    return {SCORE_11, SCORE_12, SCORE_MISSING};
}

// Translates labels to scores and scores to places in the coding. Example: old labels "1/2", "1/1"
// with the coding "1/1", "1/2", "-/-" give new_level[1] = 2 and new_level[2] = 1, so a cell
// holding 1 becomes 2 and still shows "1/2".
bool Recode(Column* column, const std::vector<int>& coding, bool u_for_missing)
{
    // Read before Install_Lists replaces the labels, since the cells still hold the old level
    // numbers.
    const std::vector<std::string> old_labels = Read_Labels(column);
    // Old level (1-based) -> new level.
    std::vector<int32_t> new_level(old_labels.size() + 1, 0);
    for (std::size_t i = 0; i < old_labels.size(); ++i)
    {
        int score = Score_Of(old_labels[i]);
        if (score == SCORE_U)
            score = SCORE_MISSING;
        for (std::size_t k = 0; k < coding.size(); ++k)
            if (coding[k] == score)
                new_level[i + 1] = static_cast<int32_t>(k + 1);
    }
    std::vector<std::string> labels;
    for (int score : coding)
        labels.emplace_back(score == SCORE_MISSING && u_for_missing ? "u" : GENOTYPE_SCORES[score]);
    const std::vector<double> no_values;
    if (!Install_Lists(column, &no_values, &labels))
        return false;
    const auto n = static_cast<int32_t>(coding.size());
    auto* colours =
        static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * static_cast<std::size_t>(n + 1), column));
    if (!colours)
        return false;
    for (int32_t k = 0; k < n; ++k)
        colours[k] = n == 6 ? SIX_LEVEL_COLOURS[static_cast<std::size_t>(k)]
                            : THREE_LEVEL_COLOURS[static_cast<std::size_t>(k)];
    const double missing = column->sheet->missing_value;
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
    {
        const double value = node->value.number;
        // Cells that are not finite or lie outside the old levels stay as they are. The bound also
        // keeps the rounded index within new_level.
        if (!std::isfinite(value) || value < 1 || value > static_cast<double>(old_labels.size()))
            continue;
        const int32_t level = new_level[static_cast<std::size_t>(std::lround(value))];
        node->value.number = level > 0 ? level : missing;
    }
    column->nlevels = n;
    column->level_display = LEVELS_LABELS;
    column->format = FORMAT_TEXT;
    column->level_colours = colours;
    // The column is its own colour source, so it uses the list just built.
    column->colour_source = column;
    column->levels_checked = 1;
    return true;
}

} // namespace

int Recode_Genotype_Scores(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    std::vector<Column*> columns;
    std::array<int, 7> seen{};
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || !Qualifies(column))
            continue;
        columns.push_back(column);
        for (const std::string& label : Read_Labels(column))
            ++seen[static_cast<std::size_t>(Score_Of(label))];
    }
    if (columns.empty())
        return 0;
    const std::vector<int> coding = Coding(seen);
    // The counts are of labels across columns, not of cells. Two columns with "u" and one with
    // "-/-" give 2 > 1 and "u" is written; a tie gives "-/-".
    const bool u_for_missing = seen[SCORE_U] > seen[SCORE_MISSING];
    for (Column* column : columns)
        if (Recode(column, coding, u_for_missing))
            sheet->has_level_colours = 1;
    return 1;
}
