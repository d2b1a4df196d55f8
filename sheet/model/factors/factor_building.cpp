/*
 * Turns a text or numeric column into a factor, whose cells hold level numbers counted from 1.
 * Both conversions work beside the column first: a pass over the cells gives each row an item
 * index or a level, sorting may map the indices to other levels, and the results wait in vectors.
 * Then the column is copied for undo, a new chain of cells is allocated and filled, and the labels
 * or level values are installed. Install_Values, which frees the old cells, comes after the steps
 * that can fail, so that a failure leaves the old data in place.
 */
#include "sheet/model/factors/factor_building.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/factors/distinct_items.h"
#include "sheet/model/factors/label_orders.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr int32_t FACTOR_TEXT_LIMIT = 61;
constexpr uintptr_t GROUP_TYPE_CONVERSION = 23;
const char* const NO_UNDO_WARNING = "This operation cannot be undone due memory restrictions.";

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

// Takes an unsigned byte: bytes of 0x80 and up are not blank, so characters of several bytes pass
// through whole. A signed char would make them negative and count them as control characters.
bool Is_Blank(unsigned char c)
{
    return c == ' ' || c < 0x20 || c == 0x7f;
}

// Leading blanks and control characters dropped, each run of them made one blank, a trailing
// blank dropped.
void Squeeze(const char* text, std::string* out)
{
    out->clear();
    bool pending = false;
    for (const char* p = text; *p; ++p)
    {
        if (Is_Blank(static_cast<unsigned char>(*p)))
        {
            // A run before the first kept character leaves this false, and a run at the end stays
            // pending without being written. So " a \t b " becomes "a b".
            pending = !out->empty();
            continue;
        }
        if (pending)
            *out += ' ';
        pending = false;
        *out += *p;
    }
}

// The level text of a cell: squeezed with ignore_blanks, then cut to 60 bytes at a character.
std::string_view Level_Text(const char* text, bool ignore_blanks, std::string* buffer)
{
    if (ignore_blanks)
    {
        // The view returned points into the buffer, which the next call overwrites. Distinct_Texts
        // copies a text when it adds it, so one buffer can serve the whole column.
        Squeeze(text, buffer);
        return std::string_view(*buffer).substr(
            0, Cut_At_Character(buffer->c_str(), buffer->size(), LABEL_LENGTH));
    }
    const std::size_t length = std::strlen(text);
    return std::string_view(text, Cut_At_Character(text, length, LABEL_LENGTH));
}

// The key a label sorts by: its letters folded as stricmp folds them, or the label itself
// (strncmp over 90 bytes: labels are shorter).
std::string Sort_Key(const std::string& label, bool ignore_case)
{
    std::string key = label;
    if (ignore_case)
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// A numeric chain of `count` values under the column; false when memory fails.
struct New_Values
{
    Cell_Node* first = nullptr;
    Cell_Node* last = nullptr;
    void** table = nullptr;
    int32_t blocks = 0;
};

// A count below 1 succeeds with an empty chain and no blocks, so that a column without cells can
// still be converted. The new cells take effect only when Install_Values hands them to the column.
bool Make_Values(Column* column, int32_t count, New_Values* values)
{
    if (count < 1)
        return true;
    void* first = nullptr;
    void* last = nullptr;
    values->blocks = Allocate_Column_Values(column, COLUMN_FACTOR, count, 0, &first, &last, &values->table);
    values->first = static_cast<Cell_Node*>(first);
    values->last = static_cast<Cell_Node*>(last);
    return values->blocks > 0;
}

// The new chain in place of the old storage (texts and pools freed).
void Install_Values(Column* column, const New_Values& values, int32_t count)
{
    // The type tells Free_Column_Values what kind of cells it releases, so it must still describe
    // the old storage where that matters: Text_to_Factor puts the text type back before it calls.
    const int32_t type = column->column_type;
    Free_Column_Values(column, type);
    column->value_first = values.first;
    column->value_last = values.last;
    column->value_blocks = values.table;
    column->value_block_count = values.blocks;
    column->value_count = values.blocks > 0 ? count : 0;
    // The cursor may point at a cell of the chain just freed, so it is dropped together with its
    // row.
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
}

void Refresh_Factor_Grid(Column* column)
{
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
}

} // namespace

// Items are first numbered as they are met and then mapped to levels. The texts b, a, b give the
// codes 0, 1, 0; sorted, order is 1, 0 and level_of is 2, 1, so the cells become 2, 1, 2 with the
// labels a, b. Unsorted they become 1, 2, 1 with the labels b, a.
int Text_to_Factor(Column* column, int16_t ignore_case, int16_t ignore_blanks, int16_t sort_levels,
                   int32_t empty_levels)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || !Is_Text_Kind(column->column_type) ||
        column->value_count < 1)
        return 0;
    Sheet* sheet = column->sheet;
    const int32_t rows = column->value_count;

    // Each cell's item index, -1 for an empty text.
    Distinct_Texts distinct(ignore_case != 0);
    std::vector<int32_t> codes(static_cast<std::size_t>(rows), -1);
    std::string buffer;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < rows; node = node->next, ++row)
    {
        if (!node->value.text || !node->value.text[0])
            continue;
        const std::string_view text = Level_Text(node->value.text, ignore_blanks != 0, &buffer);
        // With ignore_blanks a cell of blanks squeezes to nothing and keeps the code -1, so it
        // ends up missing. Without it, the same cell is a level of its own.
        if (text.empty())
            continue;
        const int32_t index = distinct.Find_Or_Add(text, row, rows);
        // Nothing has been recorded or changed yet, so the refusal can simply return.
        if (index == -2)
        {
            Show_Sheet_Message("Cannot convert this Text to a Factor: too many distinct labels.",
                               MESSAGE_ERROR);
            return 0;
        }
        codes[static_cast<std::size_t>(row)] = index;
    }
    const std::vector<std::string>& items = distinct.Items();
    if (items.empty() && empty_levels < 1)
        return 0;

    // Level number of each item: its place among the sorted labels, or its first appearance.
    const auto count = static_cast<int32_t>(items.size());
    std::vector<int32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    if (sort_levels)
    {
        std::vector<std::string> keys;
        keys.reserve(items.size());
        for (const std::string& item : items)
            keys.push_back(Sort_Key(item, ignore_case != 0));
        // std::string compares bytes as unsigned numbers, so letters outside ASCII come after the
        // ASCII ones. The indices are sorted rather than the items, because the codes of the rows
        // refer to the items' places.
        std::sort(order.begin(), order.end(),
                  [&](int32_t a, int32_t b)
                  {
                      const int c =
                          keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
                      return c != 0 ? c < 0 : a < b;
                  });
    }
    std::vector<int32_t> level_of(items.size());
    std::vector<std::string> labels;
    labels.reserve(items.size());
    for (int32_t k = 0; k < count; ++k)
    {
        level_of[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k + 1;
        labels.push_back(items[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
    }

    // The copy and a standard order's reordering undo as one step.
    const int32_t undo_before = sheet->undo_newest;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    if (Record_Column_Copy(column, NO_UNDO_WARNING, "conversion of", "convert the column") < 0)
    {
        // The group opened above holds no copy to go back to, so it is taken off the ring instead
        // of being closed.
        Roll_Back_Undo(sheet, undo_before);
        return 0;
    }
    New_Values values;
    if (!Make_Values(column, rows, &values))
    {
        // From here on the copy is in the ring, so a failure closes the group in the ordinary way.
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
        return 0;
    }
    Cell_Node* node = values.first;
    for (std::size_t r = 0; node && r < codes.size(); ++r, node = node->next)
        node->value.number =
            codes[r] < 0 ? sheet->missing_value : level_of[static_cast<std::size_t>(codes[r])];

    // The labels go in first: that is the step that can still fail and leave the texts alone.
    const int32_t type = column->column_type;
    // Install_Labels runs with the column already marked as a factor, while the cells are still
    // texts; both ways out of this step put the text type back.
    column->column_type = COLUMN_FACTOR;
    if (!labels.empty() && !Install_Labels(column, labels))
    {
        column->column_type = type;
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
        return 0;
    }
    // Back to the text type for a moment, so that Install_Values releases the old cells as texts.
    // The lasting change of type follows it.
    column->column_type = type;
    Install_Values(column, values, rows);
    column->column_type = COLUMN_FACTOR;
    Free_Column_Values(column, STORAGE_LEVEL_VALUES);
    column->decimals = -1;
    column->text_limit = FACTOR_TEXT_LIMIT;
    column->level_format = FORMAT_GENERAL;
    if (count > 0)
    {
        column->nlevels = count;
        column->level_display = LEVELS_LABELS;
        column->format = FORMAT_TEXT;
    }
    else
    {
        // No text was found, and the test on empty_levels above let the call through: all cells
        // are missing and the levels show as plain numbers, without labels.
        column->nlevels = empty_levels;
        column->level_display = LEVELS_ORDINALS;
        column->format = FORMAT_GENERAL;
        column->max_label_length = 0;
    }
    Drop_Calculation(column);
    Set_Column_Changed(column, 1);
    Refresh_Factor_Grid(column);

    // The orders are tried in this sequence, 3 before 2, and the first match ends the search, so a
    // change of sequence can change the result for labels that match two orders. The undo group is
    // still open here, and its closing entry must stay after this loop.
    if (sort_levels && count > 0 && Get_Spreadsheet_Options()->use_standard_orders)
        for (const int32_t standard : {0, 1, 3, 2, 4, 5})
            if (Matches_Label_Order(column, standard))
            {
                Reorder_By_Label_Order(column, standard, 0, 1, nullptr);
                break;
            }
    column->reference_level = 0;
    column->levels_checked = 0;
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TYPE_CONVERSION));
    return 1;
}

// Two ways of finding levels fill the same three results: cells (a level or missing for each row),
// levels and level_values. The part from the undo copy on is shared. With distinct and sorting,
// 10, 5, 10 gives the codes 0, 1, 0 and the sorted values 5, 10, so the cells become 2, 1, 2.
int Variate_to_Factor(Column* column, int16_t distinct, int16_t sort_levels, double tolerance,
                      int32_t empty_levels)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->column_type != COLUMN_VARIATE)
        return 0;
    Sheet* sheet = column->sheet;
    const double missing = sheet->missing_value;
    const int32_t rows = column->value_count;
    if (tolerance < 0)
        tolerance = Get_Spreadsheet_Options()->factor_level_creation_tolerance;

    // The cells start as missing, so a row that is passed over below needs no further care.
    std::vector<double> cells(static_cast<std::size_t>(std::max(rows, 0)), missing);
    int32_t levels = 0;
    std::vector<double> level_values;
    bool ordinals = true;
    if (!distinct)
    {
        int32_t row = 0;
        for (const Cell_Node* node = column->value_first; node && row < rows; node = node->next, ++row)
        {
            const double v = node->value.number;
            // Written as a negation so that a NaN counts as missing too. The upper limit is tested
            // before rounding: 65535.2 is missing, not level 65535.
            if (!(v > missing) || v > 65535)
                continue;
            // Halves round up and anything below 1 is raised to 1: 2.5 becomes level 3 and 0.2
            // becomes level 1. The number of levels is the highest one met, so the values 1 and 5
            // alone make five levels.
            const int32_t level = std::max(1, static_cast<int32_t>(std::floor(v + 0.5)));
            cells[static_cast<std::size_t>(row)] = level;
            levels = std::max(levels, level);
        }
        if (levels == 0)
        {
            char message[200];
            std::snprintf(message, sizeof message,
                          "Spreadsheet Error: Cannot convert variate %s to factor\nNo factor levels - all "
                          "units missing",
                          column->name);
            Show_Sheet_Message(message, MESSAGE_ERROR);
            return 0;
        }
    }
    else
    {
        const bool tolerant = tolerance > 0;
        // Near values do not hash alike, so the hash table serves exact matches only. With sorting
        // the tolerance is applied afterwards to the sorted list; without it each value must be
        // compared with those found so far.
        const bool exact_collect = !tolerant || sort_levels;
        Distinct_Numbers exact;
        std::vector<double> found; // tolerance matching in order of appearance
        std::vector<int32_t> codes(cells.size(), -1);
        int32_t row = 0;
        Distinct_Capacity room;
        for (const Cell_Node* node = column->value_first; node && row < rows; node = node->next, ++row)
        {
            const double v = node->value.number;
            if (!(v > missing))
                continue;
            int32_t index = -1;
            if (exact_collect)
                index = exact.Find_Or_Add(v, row, rows);
            else
            {
                // The first value found within the tolerance wins, so the order of the rows
                // matters. With 0.5, the cells 1, 1.4, 1.8 give two levels, as 1.8 is too far from
                // 1, but 1.4, 1, 1.8 give one.
                for (std::size_t i = 0; i < found.size() && index < 0; ++i)
                    if (std::fabs(found[i] - v) < tolerance)
                        index = static_cast<int32_t>(i);
                if (index < 0)
                {
                    // Keeps this list to the same bound as Distinct_Numbers, which has a capacity
                    // of its own.
                    if (!room.Make_Room(found.size(), row, rows))
                        index = -2;
                    else
                    {
                        found.push_back(v);
                        index = static_cast<int32_t>(found.size() - 1);
                    }
                }
            }
            if (index == -2)
            {
                Show_Sheet_Message("Cannot convert this Variate to a Factor: too many distinct values.",
                                   MESSAGE_ERROR);
                return 0;
            }
            codes[static_cast<std::size_t>(row)] = index;
        }
        std::vector<double> items = exact_collect ? exact.Items() : found;
        if (sort_levels && items.size() > 1)
        {
            std::vector<double> sorted = items;
            std::sort(sorted.begin(), sorted.end());
            if (tolerant)
            {
                // The lowest value of each run closer than the tolerance stands for the run.
                std::vector<double> kept;
                // Measured from the kept value, not from the neighbour, so that a chain of close
                // values does not melt into one level: with 0.5, the values 1, 1.4, 1.8 keep 1 and
                // 1.8.
                for (const double v : sorted)
                    if (kept.empty() || !(std::fabs(v - kept.back()) < tolerance))
                        kept.push_back(v);
                sorted.swap(kept);
            }
            // Each item's level: the kept value it falls to (exact or within the tolerance).
            std::vector<int32_t> level_of(items.size(), -1);
            bool invalid = false;
            for (std::size_t i = 0; i < items.size(); ++i)
            {
                const double v = items[i];
                // The entry before the upper bound is the largest kept value not above v. A
                // dropped value lies just above the one that stands for it, so this lower
                // neighbour is tried before the one above.
                auto at = std::upper_bound(sorted.begin(), sorted.end(), v);
                int32_t level = -1;
                if (at != sorted.begin())
                {
                    const auto lo = static_cast<int32_t>(at - sorted.begin()) - 1;
                    if (sorted[static_cast<std::size_t>(lo)] == v ||
                        (tolerant && std::fabs(sorted[static_cast<std::size_t>(lo)] - v) < tolerance))
                        level = lo;
                }
                if (level < 0 && at != sorted.end() && tolerant && std::fabs(*at - v) < tolerance)
                    level = static_cast<int32_t>(at - sorted.begin());
                level_of[i] = level;
                invalid = invalid || level < 0;
            }
            int32_t bad = 0;
            for (std::size_t r = 0; r < codes.size(); ++r)
            {
                if (codes[r] < 0)
                    continue;
                const int32_t level = level_of[static_cast<std::size_t>(codes[r])];
                // A cell without a level keeps the missing value it started with and is only
                // counted for the message.
                if (level < 0)
                    ++bad;
                else
                    cells[r] = level + 1;
            }
            if (invalid && bad > 0)
            {
                char message[160];
                std::snprintf(message, sizeof message,
                              "Internal Spreadsheet Error: In Variate_to_Factor - invalid factor level.\n"
                              "(%ld cells set to missing)",
                              static_cast<long>(bad));
                Show_Sheet_Message(message, MESSAGE_ERROR);
            }
            // From here items lists the values in level order, which the count and the level
            // values below rely on.
            items.swap(sorted);
        }
        else
        {
            for (std::size_t r = 0; r < codes.size(); ++r)
                if (codes[r] >= 0)
                    cells[r] = codes[r] + 1;
        }
        levels = static_cast<int32_t>(items.size());
        // Values that are just 1, 2, 3 and so on in level order say no more than the level
        // numbers, so none are stored for them; the values 1, 3 are stored.
        for (std::size_t i = 0; i < items.size() && ordinals; ++i)
            ordinals = items[i] == static_cast<double>(i + 1);
        if (!ordinals)
            level_values = items;
        if (levels == 0)
        {
            // Not one cell held a value. Without a wanted number of levels there is nothing to
            // build, and the column has not been touched.
            if (empty_levels < 1)
                return 0;
            levels = empty_levels;
        }
    }

    if (Record_Column_Copy(column, NO_UNDO_WARNING, "conversion of", "convert the column") < 0)
        return 0;
    New_Values values;
    if (!Make_Values(column, rows, &values))
        return 0;
    Cell_Node* node = values.first;
    for (std::size_t r = 0; node && r < cells.size(); ++r, node = node->next)
        node->value.number = cells[r];
    column->column_type = COLUMN_FACTOR;
    // The old cells are still in place here, so putting the type back is enough to make the column
    // a variate again.
    if (!Install_Level_Values(column, level_values))
    {
        column->column_type = COLUMN_VARIATE;
        return 0;
    }
    Install_Values(column, values, rows);
    Free_Column_Values(column, STORAGE_LABELS);
    column->max_label_length = 0;
    column->nlevels = levels;
    column->level_display = level_values.empty() ? LEVELS_ORDINALS : LEVELS_VALUES;
    // A variate shown as dates hands its date format on to the level values, which are those same
    // dates.
    column->level_format = column->format == FORMAT_DATE ? FORMAT_DATE : FORMAT_GENERAL;
    column->text_limit = FACTOR_TEXT_LIMIT;
    column->reference_level = 0;
    Set_Column_Changed(column, 1);
    Refresh_Factor_Grid(column);
    Set_Column_Text_Size(column);
    column->levels_checked = 0;
    return 1;
}
