/*
 * Changes the levels of factor columns and checks them for repeats, unused levels and missing
 * cells. A cell holds a level number from 1, the missing value, or the level count + 1 for a
 * table's margin; labels, level values and colours are lists indexed from 0, so they must change
 * in step with nlevels, reference_level and the cells. Most operations check, record undo, edit
 * copies of the lists, install them and then renumber the cells. The functions ending in _Here do
 * this for one column, and their public callers repeat it over the pages of a tabbed table.
 */
#include "sheet/model/factors/factor_levels.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/factors/level_colours.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Group codes of the closing undo entries.
constexpr uintptr_t GROUP_REORDER = 20;
constexpr uintptr_t GROUP_DELETE_LEVEL = 48;
constexpr uintptr_t GROUP_TABLE_LEVELS = 49;
constexpr uintptr_t GROUP_TABBED = 59;

const char* const NO_UNDO_WARNING = "This operation cannot be undone due memory restrictions.";

// The process-wide marks that an operation is repeating itself over the pages of a tabbed
// table, so that the repetition does not spread again.
int16_t g_repeating_add = 0;
int16_t g_repeating_delete = 0;
int16_t g_repeating_reorder = 0;
int16_t g_repeating_levels = 0;
int16_t g_repeating_labels = 0;

// Reads the sheet without a test, so the column must belong to one.
bool Is_Protected(const Column* column)
{
    return column->is_protected || column->sheet->is_protected;
}

// Must be matched on each way out by Close_Group, Close_Tabbed_Group or Roll_Back_Undo.
void Open_Group(Sheet* sheet)
{
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
}

void Close_Group(Sheet* sheet, uintptr_t code)
{
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(code));
}

// The tabbed-table record and the closing of a group that spans the pages.
void Close_Tabbed_Group(Sheet* sheet)
{
    Record_Undo(sheet, UNDO_TABBED_TABLE, nullptr);
    Close_Group(sheet, GROUP_TABBED);
}

// Runs `step` on the same column of the other pages of a tabbed table, once.
template <typename Step> void Repeat_On_Pages(Column* column, int16_t& repeating, Step step)
{
    // When the mark is set, a repetition is already under way and the call keeps to its own
    // column.
    if (repeating || !Is_Tabbed(column))
        return;
    repeating = 1;
    // The result of a step is not looked at, so a page that refuses the change does not stop the
    // others.
    for (Column* other : Tabbed_Page_Columns(column))
        step(other);
    repeating = 0;
}

// The first classifying factor of a table: the first column after the row-label columns.
bool Is_First_Classifying_Factor(const Column* column)
{
    const Sheet* sheet = column->sheet;
    if (sheet->sheet_type != SHEET_TABLE)
        return false;
    for (const Column* c = sheet->first_column; c; c = c->next)
    {
        if (c->column_type == COLUMN_ROW_LABEL || c->column_type == COLUMN_UNIT_TEXT ||
            c->column_type == COLUMN_UNIT_NUMBER)
            continue;
        // The first column that is not a row label decides, whether or not it is the one asked
        // about.
        return c == column;
    }
    return false;
}

// A table's classifying factor whose levels changed gets a new free name, once.
bool Rename_Changed_Table_Factor(Column* column, bool open_group)
{
    if (column->sheet->sheet_type != SHEET_TABLE || column->level_name_changed)
        return false;
    char name[NAME_LENGTH + 1] = {};
    if (!Make_Copy_Name(column->name, name, 1, 0, column->sheet) || std::strcmp(name, column->name) == 0)
        return false;
    // Opened only once the new name is certain. A caller that passes open_group therefore has a
    // group to close exactly when the result is true.
    if (open_group)
        Open_Group(column->sheet);
    Record_Undo(column->sheet, UNDO_ATTRIBUTES, column);
    Rename_Column(column, name, 1);
    column->level_name_changed = 1;
    return true;
}

template <typename Visit> void For_Each_Cell(Column* column, Visit visit)
{
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        visit(row, node->value.number);
}

// A label or value list with the entry at `index` taken out.
template <typename T> void Erase_At(std::vector<T>& list, int32_t index)
{
    // An index outside the list is ignored, so callers can pass the empty list of a column without
    // labels or level values.
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        list.erase(list.begin() + index);
}

// Reads a whole text as a number; false when anything but the number is in it.
bool Reads_As_Number(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    bool out_of_range = false;
    // The count of characters read must reach the end of the text: "12a" stops after two of three
    // and is refused.
    return Parse_Double(text.c_str(), value, &out_of_range) == text.size() && !out_of_range;
}

void Show_Right_Aligned(Column* column)
{
    Refresh_Column_Justification(column);
}

// The shown text of level i with the column forced to show level values.
std::string Shown_Level_Value(Column* column, int32_t level)
{
    // Get_Level_Label goes by the column's display setting, so the setting is switched for this
    // one call and put back before returning.
    const int32_t display = column->level_display;
    column->level_display = LEVELS_VALUES;
    std::string text;
    Get_Level_Label(column, level, &text);
    column->level_display = display;
    return text;
}

// Appends one level and gives the new number of levels, or 0 when the label exists or a step
// fails. The cells need no change, because the new level takes the number after the last one.
int Add_Level_Here(Column* column, const char* text, int16_t text_is_level)
{
    Sheet* sheet = column->sheet;
    const int32_t old_levels = column->nlevels;
    int32_t n = old_levels + 1;
    const std::string label(text, Cut_At_Character(text, std::strlen(text), LABEL_LENGTH));
    const bool has_labels = column->labels && column->nlabels > 0;
    const bool has_values = column->levels && column->nlevel_values > 0;
    std::vector<std::string> labels;
    if (has_labels)
    {
        labels = Read_Labels(column);
        for (const std::string& old : labels)
            if (old == text)
                return 0; // the level exists
        // A list shorter than the level count would give the new label to an earlier level, so the
        // change is refused. A longer list is cut below, so that the new entry lands at index
        // old_levels.
        if (static_cast<int32_t>(labels.size()) < old_levels)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Insufficent factors labels allocated.");
            return 0;
        }
        labels.resize(static_cast<std::size_t>(old_levels));
    }
    std::vector<double> values;
    if (has_values)
    {
        values = Read_Level_Values(column);
        if (static_cast<int32_t>(values.size()) < old_levels)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Insufficent factors levels allocated.");
            return 0;
        }
        values.resize(static_cast<std::size_t>(old_levels));
    }

    // The entry is made before anything changes, so the group can be closed at once. On a tabbed
    // table it also holds the mark that the change spans the pages.
    const bool tabbed = Is_Tabbed(column) != 0;
    if (tabbed)
        Open_Group(sheet);
    Record_Undo(sheet, UNDO_FACTOR, column);
    if (tabbed)
        Close_Tabbed_Group(sheet);

    if (has_labels)
    {
        labels.push_back(label);
    }
    if (has_values)
    {
        // The level's own number is the fallback when the text is not a level value or cannot be
        // read as one.
        double v = n;
        if (text_is_level)
        {
            double read = 0;
            bool done = false;
            if (column->format == FORMAT_DATE)
                done =
                    Read_Date(text, &read, column->date_base, column->date_format, sheet->missing_value, 0) &&
                    read > sheet->missing_value;
            if (!done)
            {
                bool out_of_range = false;
                const std::size_t used = Parse_Double(text, &read, &out_of_range);
                // A zero is believed only when the text begins with '0'; otherwise the level's
                // number is used.
                done = used > 0 && !out_of_range && !(read == 0 && text[0] != '0');
            }
            if (done)
                v = read;
        }
        // Level values should stay distinct, so a value already taken moves up by 1. Adding 4 to
        // the values 1, 2, 4 gives 5. The list has n - 1 entries, so n tries are enough to step
        // over them.
        for (int32_t tries = 0; tries < n && std::find(values.begin(), values.end(), v) != values.end();
             ++tries)
            v += 1;
        values.push_back(v);
    }
    // The colour array grows first, so that nothing can fail once the lists are in.
    if (column->level_colours)
    {
        // Room for the old colours, the new one and the end mark.
        auto* colours = static_cast<int32_t*>(platform::MemRealloc(
            column->level_colours, sizeof(int32_t) * (static_cast<std::size_t>(old_levels) + 2)));
        if (!colours)
            return 0;
        column->level_colours = colours;
    }
    if (!Install_Lists(column, has_values ? &values : nullptr, has_labels ? &labels : nullptr))
        return 0;
    if (column->level_colours)
        Insert_Level_Colour(column, n - 1);
    if (!has_labels && !has_values)
    {
        // Without labels and values the text may name a number of levels: "10" on a factor of
        // three makes ten. A text that is no number, or a number not above n or over 200, adds the
        // single level.
        const long count = std::strtol(text, nullptr, 10);
        if (count > n && count <= 200)
            n = static_cast<int32_t>(count);
    }
    column->nlevels = n;
    Set_Column_Changed(column, 1);
    column->levels_checked = 0;
    return n;
}

// Removes level k and closes the numbering over it. With k = 2 of four levels, the cells 1, 2, 3,
// 4 become 1, missing, 2, 3, and a margin cell of 5 becomes 4, again one above the last level. The
// only level of a factor cannot be deleted.
int Delete_Level_Here(Column* column, int32_t k)
{
    Sheet* sheet = column->sheet;
    const int32_t n = column->nlevels;
    if (n == 1 || k < 1 || k > n)
        return 0;
    std::vector<std::string> labels = Read_Labels(column);
    std::vector<double> values = Read_Level_Values(column);
    const bool has_labels = column->labels && column->nlabels > 0;
    const bool has_values = column->levels && column->nlevel_values > 0;
    Erase_At(labels, k - 1);
    Erase_At(values, k - 1);
    Open_Group(sheet);
    Record_Undo(sheet, UNDO_FACTOR, column);
    if (!Install_Lists(column, has_values ? &values : nullptr, has_labels ? &labels : nullptr))
    {
        // No cell has been renumbered yet, but the factor entry is recorded, so the group is
        // closed rather than left open.
        Close_Group(sheet, GROUP_DELETE_LEVEL);
        return 0;
    }
    // Each changed cell is recorded as it changes, so that the cells come back one by one.
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
    {
        const double v = node->value.number;
        if (!(v > 0.5 && v >= k))
            continue;
        // A row number in place of an undo code records that one cell; it has to come before the
        // cell is written.
        Record_Undo(sheet, row, column);
        node->value.number = std::fabs(v - k) < 0.5 ? sheet->missing_value : v - 1;
    }
    if (column->level_colours)
        Remove_Level_Colour(column, k - 1);
    column->nlevels = n - 1;
    Set_Column_Changed(column, 1);
    column->levels_checked = 0;

    if (Is_First_Classifying_Factor(column))
    {
        // n is the old count, which is now one above the last level: the number a margin cell has
        // after the renumbering.
        sheet->margin_level = n;
        Rename_Changed_Table_Factor(column, false);
    }
    // The reference follows its level: after level 2 goes, a reference to 3 becomes 2 and a
    // reference to 2 itself is cleared.
    if (column->reference_level == k)
        column->reference_level = 0;
    else if (column->reference_level > k)
        column->reference_level = std::max(1, column->reference_level - 1);

    if (Is_Tabbed(column))
        Close_Tabbed_Group(sheet);
    else
        Close_Group(sheet, GROUP_DELETE_LEVEL);
    return 1;
}

// The body rows of a table back in the order of its classifying factors (the leading factor
// columns, at most eight), after their level numbers changed; sorted as a vector sheet.
void Sort_Table_Rows(Sheet* sheet)
{
    Sort_Request request{};
    request.sheet = sheet;
    request.ascending = 1;
    // Starts at the first column and stops at the first that is not a factor, so the keys are the
    // leading factors in their order on the sheet.
    for (const Column* c = Get_Column_Pointer(sheet, 1);
         c && c->column_type == COLUMN_FACTOR && request.key_count < SORT_KEY_LIMIT - 1; c = c->next)
        request.key_columns[request.key_count++] = c->position;
    // The type is changed for the length of the sort only. It must be back before returning, as
    // Rename_Changed_Table_Factor tests for a table right after.
    const int32_t type = sheet->sheet_type;
    sheet->sheet_type = SHEET_VECTOR;
    Sort_on_Column(&request, 0);
    sheet->sheet_type = type;
}

// order[k] is the index from 0 of the old level that takes place k + 1. The order 2, 0, 1 turns
// the labels a, b, c into c, a, b, and new_number becomes 2, 3, 1: a cell of old level 1 now holds
// 2 and still shows a. Fewer than two levels, or an order that changes nothing, count as done
// without an undo entry.
int Reorder_Levels_Here(Column* column, const int32_t* order)
{
    Sheet* sheet = column->sheet;
    const int32_t n = column->nlevels;
    if (n < 2)
        return 1;
    if (Is_Protected(column) || !order)
        return 0;
    std::vector<int32_t> new_number(static_cast<std::size_t>(n), 0);
    bool identity = true;
    for (int32_t k = 0; k < n; ++k)
    {
        // Tested before the index is used below, where a value out of limits would write outside
        // new_number.
        if (order[k] < 0 || order[k] >= n)
        {
            Show_Internal_Error(
                "Internal Spreadsheet Error: Order value out of limits in Reorder Factor levels.");
            return 0;
        }
        new_number[static_cast<std::size_t>(order[k])] = k + 1;
        identity = identity && order[k] == k;
    }
    // There are n entries, all within limits, so a level named twice leaves another without a
    // number. Passing this loop proves that each level is named exactly once.
    for (int32_t old = 0; old < n; ++old)
        if (new_number[static_cast<std::size_t>(old)] == 0)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Order value missing in Reorder Factor levels.");
            return 0;
        }
    if (identity)
        return 1;

    // A column with neither level values nor labels gets the values 1..n in their new order,
    // so that its levels stay visible as they were.
    const bool plain =
        !(column->levels && column->nlevel_values > 0) && !(column->labels && column->nlabels > 0);
    const std::vector<double> old_values = Read_Level_Values(column);
    const std::vector<std::string> old_labels = Read_Labels(column);
    std::vector<double> values;
    std::vector<std::string> labels;
    for (int32_t k = 0; k < n; ++k)
    {
        // For a plain column the old number becomes the level value: the order 2, 0, 1 stores 3,
        // 1, 2, so a cell that showed 1 moves to level 2 and still shows 1.
        const auto from = static_cast<std::size_t>(order[k]);
        if (plain)
            values.push_back(order[k] + 1);
        else if (from < old_values.size())
            values.push_back(old_values[from]);
        if (from < old_labels.size())
            labels.push_back(old_labels[from]);
    }
    const int32_t undo_before = sheet->undo_newest;
    Open_Group(sheet);
    if (Record_Column_Copy(column, NO_UNDO_WARNING, "reordering of the levels of", "reorder the levels") < 0)
    {
        // Without the copy the group is empty of use and is taken back, and the column is as it
        // was.
        Roll_Back_Undo(sheet, undo_before);
        return 0;
    }
    if (!Install_Lists(column, plain || !old_values.empty() ? &values : nullptr,
                       old_labels.empty() ? nullptr : &labels))
    {
        Close_Group(sheet, GROUP_REORDER);
        return 0;
    }
    if (plain)
    {
        column->level_display = LEVELS_VALUES;
        column->level_format = FORMAT_GENERAL;
        column->format = FORMAT_GENERAL;
        Show_Right_Aligned(column);
    }
    if (column->level_colours)
        Reorder_Level_Colours(column, order);

    // The number of levels stays the same, so a margin cell keeps its n + 1. A fraction such as
    // 1.5 names no level and becomes missing.
    const bool margins = Has_Margin_Level(column) != 0;
    for (Cell_Node* node = column->value_first; node; node = node->next)
    {
        const double v = node->value.number;
        // Only a value within the levels is turned into an integer: the missing value is not.
        if (v >= 1 && v <= n && v == static_cast<int32_t>(v))
            node->value.number = new_number[static_cast<std::size_t>(static_cast<int32_t>(v) - 1)];
        else if (!(margins && v == n + 1))
            node->value.number = sheet->missing_value;
    }
    // The reference stays with the same level under its new number; one outside the levels is
    // cleared.
    const int32_t reference = column->reference_level;
    column->reference_level =
        reference >= 1 && reference <= n ? new_number[static_cast<std::size_t>(reference - 1)] : 0;
    Set_Column_Changed(column, 1);
    column->levels_checked = 0;

    if (sheet->sheet_type == SHEET_TABLE)
    {
        Sort_Table_Rows(sheet);
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
        Rename_Changed_Table_Factor(column, false);
    }
    if (Is_Tabbed(column))
        Close_Tabbed_Group(sheet);
    else
        Close_Group(sheet, GROUP_REORDER);
    return 1;
}

// Null values give the levels 1 to n; otherwise the array must hold at least nlevels entries, as
// its length is not passed.
int Set_Levels_Here(Column* column, const double* values)
{
    Sheet* sheet = column->sheet;
    const bool tabbed = Is_Tabbed(column) != 0;
    if (tabbed)
        Open_Group(sheet);
    // Comes before the factor entry, so that a rename and the level change lie in one group. Only
    // a column that is not tabbed lets the rename open the group, as the tabbed case has opened
    // one already.
    const bool renamed = Rename_Changed_Table_Factor(column, !tabbed);
    Record_Undo(sheet, UNDO_FACTOR, column);
    // Three endings: a tabbed change closes the group opened above, a rename closes the one it
    // opened, and otherwise the single factor entry stands alone with no group.
    if (tabbed)
        Close_Tabbed_Group(sheet);
    else if (renamed)
        Close_Group(sheet, GROUP_TABLE_LEVELS);

    std::vector<double> list(static_cast<std::size_t>(std::max(column->nlevels, 0)));
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = values ? values[i] : static_cast<double>(i + 1);
    if (!Install_Level_Values(column, list))
        return 0;
    column->level_display = LEVELS_VALUES;
    column->level_format = FORMAT_GENERAL;
    column->format = FORMAT_GENERAL;
    Show_Right_Aligned(column);
    return 1;
}

// Writes the level values, or the level numbers where there are none, as labels. Three levels with
// the values 10 and 20 get the labels 10, 20 and 3.
int Make_Labels_Here(Column* column)
{
    Sheet* sheet = column->sheet;
    if (Is_Tabbed(column) && column->value_count > 0)
    {
        Open_Group(sheet);
        Record_Undo(sheet, UNDO_FACTOR, column);
        Close_Tabbed_Group(sheet);
    }
    else
        Record_Undo(sheet, UNDO_FACTOR, column);

    const int32_t n = std::max(column->nlevels, 0);
    const int32_t with_values = column->levels ? column->nlevel_values : 0;
    // Dates are written in the current date base and format, so the column's own settings have to
    // be made current before the labels are built.
    if (with_values > 0 && column->format == FORMAT_DATE)
        Use_Column_Date_Settings(column);
    std::vector<std::string> labels;
    for (int32_t i = 1; i <= n; ++i)
    {
        if (i <= with_values)
            labels.push_back(Shown_Level_Value(column, i));
        else
            labels.push_back(std::to_string(i));
    }
    if (!Install_Labels(column, labels))
        return 0;
    column->level_display = LEVELS_LABELS;
    column->format = FORMAT_TEXT;
    Show_Right_Aligned(column);
    return 1;
}

// The repeated values of a sorted list, each run once, by an equality.
template <typename T, typename Equal> std::vector<T> Repeats(const std::vector<T>& sorted, Equal equal)
{
    std::vector<T> repeats;
    for (std::size_t i = 1; i < sorted.size(); ++i)
    {
        if (!equal(sorted[i - 1], sorted[i]))
            continue;
        // Keeps a run from being listed more than once: 1, 1, 1, 2, 3, 3 gives 1, 3. Equal entries
        // must stand side by side, hence the sorted input.
        if (repeats.empty() || !equal(repeats.back(), sorted[i]))
            repeats.push_back(sorted[i - 1]);
    }
    return repeats;
}

// "The factor %s has the following ... repeated:\n %s" with the repeats after the first joined
// by ", " (",\n" where an entry would cross character 160 or 240), ended by ",..." when the
// message would pass 295 characters.
std::string Repeat_Message(const char* header, const char* name, const std::vector<std::string>& items)
{
    constexpr std::size_t LIMIT = 295;
    const std::string ending = ",...";
    char start[200];
    // The header has one %s for the name. items must not be empty, since its first entry is taken
    // without a test; both callers return earlier when nothing repeats.
    std::snprintf(start, sizeof start, header, name);
    std::string message = start;
    message += " ";
    message += items.front();
    for (std::size_t i = 1; i < items.size(); ++i)
    {
        const std::string& item = items[i];
        std::string separator = ", ";
        // An entry of 12 characters after 150 would end at 164, past 160, so it starts a new line.
        // Both separators are two characters long, so the choice does not affect the length test
        // below.
        for (const std::size_t line_end : {std::size_t{160}, std::size_t{240}})
            if (message.size() < line_end && message.size() + separator.size() + item.size() >= line_end)
                separator = ",\n";
        // Room for the ending is kept free at each entry, so it still fits when the next entry
        // does not.
        if (message.size() + separator.size() + item.size() + ending.size() > LIMIT)
        {
            message += ending;
            break;
        }
        message += separator + item;
    }
    return message;
}

// ASCII letters only, so the comparison does not change with the process locale.
int Fold(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int Compare_No_Case(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const int x = Fold(static_cast<unsigned char>(a[i]));
        const int y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    // When one text begins the other, the shorter comes first; 0 means equal with case ignored.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

// With renumber 1, 1, 2 and two new levels, the first two of three old levels merge: the cells 1,
// 2, 3 become 1, 1, 2. The array needs one entry for each old level. Undo is recorded and the
// colour array enlarged before the lists go in, and nlevels and the cells follow only once the
// lists are installed.
int Setup_Factor_Data(Factor_Data* data)
{
    if (!data)
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL factor data pointer in Setup_Factor_Data.");
        return 0;
    }
    // A request marked to be skipped counts as a success, and its column is not even looked at.
    if (data->skip)
        return 1;
    Column* column = data->column;
    if (!column)
    {
        Show_Internal_Error("Null column pointer in Q5s_Change_Fac_Data.");
        return 0;
    }
    if (!Is_Factor_Column(column) || Is_Protected(column))
        return 0;
    Sheet* sheet = column->sheet;
    const int32_t old_levels = column->nlevels;
    const int32_t new_levels = data->nlevels;

    const double* renumber = data->renumber;
    if (renumber)
    {
        bool identity = true;
        // A renumbering that gives each level its own number is dropped, which spares the full
        // copy of the column and the renumbering pass.
        for (int32_t i = 0; identity && i < old_levels; ++i)
            identity = renumber[i] == i + 1;
        if (identity)
            renumber = nullptr;
    }
    // Renumbering rewrites the cells, so the whole column is kept; new lists alone need just the
    // factor part.
    if (renumber)
    {
        if (Record_Column_Copy(column, NO_UNDO_WARNING, "change of the levels of", "change the levels") < 0)
            return 0;
    }
    else if (data->values || data->labels)
        Record_Undo(sheet, UNDO_FACTOR, column);

    // The colour array only grows here, before the lists change, so that nothing fails later.
    if (new_levels != old_levels && column->level_colours)
    {
        // The larger of the two counts, plus one entry for the end mark. With fewer levels the
        // array keeps its size and the mark moves down.
        const std::size_t words = static_cast<std::size_t>(std::max({new_levels, old_levels, 0})) + 1;
        if (platform::MemSize(column->level_colours) < sizeof(int32_t) * words)
        {
            auto* colours =
                static_cast<int32_t*>(platform::MemRealloc(column->level_colours, sizeof(int32_t) * words));
            if (!colours)
                return 0;
            column->level_colours = colours;
        }
    }

    std::vector<double> values;
    if (data->values && data->nvalues > 0)
        values.assign(data->values, data->values + data->nvalues);
    std::vector<std::string> labels;
    for (int32_t i = 0; data->labels && i < data->nlabels; ++i)
        labels.emplace_back(data->labels[i] ? data->labels[i] : "");
    // A null pointer leaves a list alone, while a pointer to an empty vector removes it; this is
    // how a count of 0 takes effect.
    if (!Install_Lists(column, data->values ? &values : nullptr, data->labels ? &labels : nullptr))
        return 0;
    if (new_levels != old_levels && column->level_colours)
    {
        // Added levels get the default colour. With fewer levels the loop does nothing and the
        // mark written after it cuts off the rest.
        for (int32_t i = std::max(old_levels, 0); i < new_levels; ++i)
            column->level_colours[i] = Default_Level_Colour(sheet);
        column->level_colours[std::max(new_levels, 0)] = LEVEL_COLOUR_END;
        column->levels_checked = 0;
    }
    column->nlevels = new_levels;

    const bool margins = Has_Margin_Level(column) != 0;
    const double missing = sheet->missing_value;
    if (renumber)
    {
        for (Cell_Node* node = column->value_first; node; node = node->next)
        {
            const double v = node->value.number;
            // Beyond the old levels (or no number at all) is missing; only such a value would
            // not fit an integer.
            if (!(v > 0) || v >= static_cast<double>(old_levels) + 2)
            {
                node->value.number = missing;
                continue;
            }
            const auto i = static_cast<int32_t>(v) - 1;
            if (i < old_levels)
                node->value.number = renumber[i];
            else if (i == old_levels && margins)
                node->value.number = new_levels + 1;
            else
                node->value.number = missing;
        }
        // The reference moves with its level; when that level is dropped, the reference is
        // cleared.
        const int32_t reference = column->reference_level;
        if (reference >= 1 && reference <= old_levels && renumber[reference - 1] >= 1)
            column->reference_level = static_cast<int32_t>(renumber[reference - 1]);
        else
            column->reference_level = 0;
    }
    else
        column->reference_level = std::clamp(column->reference_level, 0, std::max(new_levels, 0));

    // Finishes the renumbering: a level dropped by a number below 1 is still in the cells as that
    // number and turns missing here. Numbers above the new count become the margin on a column
    // with margins, else missing. Cut from five levels to three, a cell of 5 becomes 4 or missing.
    for (Cell_Node* node = column->value_first; node; node = node->next)
    {
        const double v = node->value.number;
        if (v >= 1 && v <= new_levels)
            continue;
        node->value.number = v > new_levels && margins ? new_levels + 1 : missing;
    }

    Set_Column_Changed(column, 1);
    // These two only warn. The change stands whatever they find, so their results are not used.
    Check_Repeated_Levels(column, 1);
    Check_Repeated_Labels(column, 1, Get_Spreadsheet_Options()->ignore_text_case);
    return 1;
}

int32_t Add_Factor_Level(Column* column, const char* text, int16_t text_is_level)
{
    if (!Is_Factor_Column(column) || !text)
        return 0;
    const int n = Add_Level_Here(column, text, text_is_level);
    // The other pages follow only once this column has taken the level. The result is this
    // column's count, whatever the pages gave.
    if (n > 0)
        Repeat_On_Pages(column, g_repeating_add,
                        [&](Column* other) { Add_Level_Here(other, text, text_is_level); });
    return n;
}

int Delete_Factor_Level(Column* column, int32_t level)
{
    if (!Is_Factor_Column(column))
        return 0;
    const int done = Delete_Level_Here(column, level);
    if (done)
        Repeat_On_Pages(column, g_repeating_delete, [&](Column* other) { Delete_Level_Here(other, level); });
    return done;
}

// Finds the level by its label or, on a column without labels, by its level value as shown. The
// comparison is exact, case included, and the first match counts. A level that some cell still
// holds is refused, so no cell loses its value to the deletion.
int Delete_Level_By_Text(Column* column, const char* text)
{
    if (!Is_Factor_Column(column) || column->empty_mark || column->nlevels < 2 || !text || !*text)
        return 0;
    Sheet* sheet = column->sheet;
    const int32_t n = column->nlevels;
    int32_t found = 0;
    std::vector<std::string> labels = Read_Labels(column);
    if (!labels.empty())
    {
        for (std::size_t i = 0; i < labels.size() && !found; ++i)
            if (labels[i] == text)
                found = static_cast<int32_t>(i) + 1;
    }
    else
    {
        for (int32_t level = 1; level <= n && !found; ++level)
            if (Shown_Level_Value(column, level) == text)
                found = level;
    }
    if (!found)
        return 0;
    for (const Cell_Node* node = column->value_first; node; node = node->next)
        if (node->value.number >= 1 && static_cast<int32_t>(node->value.number) == found)
            return 0;

    // One group: giving the remaining numeric labels level values records the factor part too.
    const int32_t undo_before = sheet->undo_newest;
    Open_Group(sheet);
    if (Record_Column_Copy(column, "This operation cannot be undone due memory restrictions",
                           "deletion of a level of", "delete the level") < 0)
    {
        Roll_Back_Undo(sheet, undo_before);
        return 0;
    }

    std::vector<double> values = Read_Level_Values(column);
    const bool had_values = !values.empty();
    Erase_At(values, found - 1);
    // A list may be longer than the level count; cutting it makes its length agree with the new
    // nlevels.
    if (values.size() > static_cast<std::size_t>(n - 1))
        values.resize(static_cast<std::size_t>(n - 1));
    Erase_At(labels, found - 1);
    if (labels.size() > static_cast<std::size_t>(n - 1))
        labels.resize(static_cast<std::size_t>(n - 1));
    if (!Install_Lists(column, had_values ? &values : nullptr, column->labels ? &labels : nullptr))
    {
        Close_Group(sheet, GROUP_DELETE_LEVEL);
        return 0;
    }
    if (column->level_colours)
        Remove_Level_Colour(column, found - 1);
    // Set before Set_Factor_Levels is called below, which reads nlevels entries from the array it
    // gets.
    column->nlevels = n - 1;

    // Once the deleted label was the only one that is not a number, the rest can become level
    // values: the labels 10, x, 20 without x leave the values 10 and 20.
    if (!labels.empty() && !had_values)
    {
        std::vector<double> numbers;
        for (const std::string& label : labels)
        {
            double value = 0;
            if (!Reads_As_Number(label, &value))
                break;
            numbers.push_back(value);
        }
        // The loop stops at the first label that is no number, so equal sizes mean that all of
        // them were read.
        if (numbers.size() == labels.size())
        {
            Set_Factor_Levels(column, numbers.data());
            Free_Column_Values(column, STORAGE_LABELS);
            column->max_label_length = 0;
        }
    }

    for (Cell_Node* node = column->value_first; node; node = node->next)
    {
        // Cells above the deleted level move down by one: with level 2 gone, 3 becomes 2. Numbers
        // outside the old levels become missing.
        const double v = node->value.number;
        if (v < 1 || v > n)
            node->value.number = sheet->missing_value;
        else if (v > found)
            node->value.number = v - 1;
    }
    const int32_t reference = column->reference_level;
    if (reference == found || reference < 0 || reference > n)
        column->reference_level = 0;
    else if (reference > found)
        column->reference_level = reference - 1;
    Set_Column_Changed(column, 1);
    Close_Group(sheet, GROUP_DELETE_LEVEL);
    return 1;
}

int Reorder_Factor_Levels(Column* column, const int32_t* order)
{
    if (!Is_Factor_Column(column))
        return 0;
    const int done = Reorder_Levels_Here(column, order);
    if (done)
        Repeat_On_Pages(column, g_repeating_reorder,
                        [&](Column* other) { Reorder_Levels_Here(other, order); });
    return done;
}

int Set_Factor_Levels(Column* column, const double* values)
{
    if (!Is_Factor_Column(column))
        return 0;
    const int done = Set_Levels_Here(column, values);
    if (done)
        Repeat_On_Pages(column, g_repeating_levels, [&](Column* other) { Set_Levels_Here(other, values); });
    return done;
}

int Make_Default_Labels(Column* column)
{
    if (!Is_Factor_Column(column))
        return 0;
    const int done = Make_Labels_Here(column);
    if (done)
        Repeat_On_Pages(column, g_repeating_labels, [&](Column* other) { Make_Labels_Here(other); });
    return done;
}

// Drops the levels no cell holds and renumbers the rest without gaps. The flags are optional:
// check_once passes over a column marked as checked, check_only marks the column and changes
// nothing, and group_pending asks for an undo group to be opened at the first real change. The
// caller closes that group when it finds the flag cleared.
int Remove_Unused_Levels(Column* column, int16_t* check_once, int16_t* group_pending, int16_t* check_only)
{
    if (!Is_Factor_Column(column) || column->empty_mark || column->nlevels < 2 || Is_Protected(column))
        return 0;
    if (check_once && *check_once && column->levels_checked)
        return 0;
    Sheet* sheet = column->sheet;
    const int32_t n = column->nlevels;
    std::vector<int32_t> counts(static_cast<std::size_t>(n) + 1, 0);
    for (const Cell_Node* node = column->value_first; node; node = node->next)
    {
        const double v = node->value.number;
        // The index is the number cut to an integer, the same way as in the renumbering below, so
        // the two agree on which level a cell belongs to.
        if (v >= 1 && v <= n)
            ++counts[static_cast<std::size_t>(v)];
    }
    int32_t unused = 0;
    for (int32_t level = 1; level <= n; ++level)
        unused += counts[static_cast<std::size_t>(level)] == 0;
    // When no level is used at all, the factor is left alone rather than stripped of its levels.
    if (unused == 0 || unused >= n)
        return 0;
    if (check_only && *check_only)
    {
        column->levels_checked = 1;
        return 0;
    }
    const int32_t undo_before = sheet->undo_newest;
    bool opened = false;
    if (group_pending && *group_pending)
    {
        Open_Group(sheet);
        *group_pending = 0;
        opened = true;
    }
    if (Record_Column_Copy(column, NO_UNDO_WARNING, "removal of the unused levels of", "remove the levels") <
        0)
    {
        if (opened)
        {
            // The group is gone again, so the flag goes back to pending: the next column can open
            // a new one, and the caller does not close a group that was rolled back.
            Roll_Back_Undo(sheet, undo_before);
            *group_pending = 1;
        }
        return 0;
    }

    const std::vector<double> old_values = Read_Level_Values(column);
    const std::vector<std::string> old_labels = Read_Labels(column);
    std::vector<double> values;
    std::vector<std::string> labels;
    std::vector<int32_t> kept_colours;
    std::vector<int32_t> new_number(static_cast<std::size_t>(n) + 1, 0);
    int32_t next = 0;
    for (int32_t level = 1; level <= n; ++level)
    {
        if (counts[static_cast<std::size_t>(level)] == 0)
            continue;
        // With level 2 of four unused, the old levels 1, 3, 4 become 1, 2, 3, and the unused one
        // keeps the number 0.
        new_number[static_cast<std::size_t>(level)] = ++next;
        const auto index = static_cast<std::size_t>(level - 1);
        // Without level values the old number is stored as the value, so that old level 3, now
        // number 2, can still show as 3.
        values.push_back(index < old_values.size() ? old_values[index] : static_cast<double>(level));
        if (index < old_labels.size())
            labels.push_back(old_labels[index]);
        if (column->level_colours)
            kept_colours.push_back(column->level_colours[index]);
    }
    const bool had_values = !old_values.empty();
    if (!Install_Lists(column, &values, old_labels.empty() ? nullptr : &labels))
        return 0;
    if (column->level_colours)
    {
        // The colours were gathered before this, so writing them to the front of the same array
        // loses none. There are fewer than before, which leaves room for the end mark.
        for (std::size_t k = 0; k < kept_colours.size(); ++k)
            column->level_colours[k] = kept_colours[k];
        column->level_colours[kept_colours.size()] = LEVEL_COLOUR_END;
    }
    for (Cell_Node* node = column->value_first; node; node = node->next)
    {
        const double v = node->value.number;
        node->value.number =
            v >= 1 && v <= n ? new_number[static_cast<std::size_t>(v)] : sheet->missing_value;
    }
    // Level numbers on display would now show the new numbering, so the column turns to the values
    // that hold the old one. A column that shows labels stays as it is.
    if (!had_values && column->level_display == LEVELS_ORDINALS)
    {
        column->level_display = LEVELS_VALUES;
        column->level_format = FORMAT_GENERAL;
        column->format = FORMAT_GENERAL;
    }
    column->nlevels = next;
    const int32_t reference = column->reference_level;
    // A reference to a removed level finds 0 in new_number and is cleared by the same step.
    column->reference_level =
        reference >= 1 && reference <= n ? new_number[static_cast<std::size_t>(reference)] : 0;
    Set_Column_Changed(column, 1);
    column->levels_checked = 0;
    return 1;
}

// Removes the unused levels of the factors on a vector sheet and lists the changed columns. All
// the removals share one undo group, opened by the first column that changes. A names buffer must
// hold 81 characters, the terminator included; it is emptied first, so an early return leaves an
// empty text.
int Check_Unused_Levels(Sheet* sheet, int16_t only_if_option, int16_t /*return_focus*/, char* names)
{
    if (names)
        names[0] = '\0';
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_VECTOR || sheet->is_protected)
        return 0;
    if (only_if_option && !Get_Spreadsheet_Options()->prompt_for_unused_levels)
        return 0;
    constexpr std::size_t NAMES_LIMIT = 80;
    sheet->in_dialog = 1;
    int16_t group_pending = 1;
    bool changed = false;
    bool cut = false;
    std::string list;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->column_type != COLUMN_FACTOR)
            continue;
        int16_t check_once = 1;
        if (!Remove_Unused_Levels(column, &check_once, &group_pending, nullptr))
            continue;
        changed = true;
        // Once the list is cut, the remaining columns are still processed but no longer named.
        if (cut)
            continue;
        const std::string entry = list.empty() ? std::string(column->name) : "," + std::string(column->name);
        // The cut mark must fit too: the names stay within the 80 characters of the buffer.
        if (list.size() + entry.size() + 4 > NAMES_LIMIT)
        {
            list += ",...";
            cut = true;
        }
        else
            list += entry;
    }
    // The flag is cleared only when a column opened the group, so with nothing changed there is
    // nothing to close.
    if (!group_pending)
        Close_Group(sheet, GROUP_DELETE_LEVEL);
    sheet->in_dialog = 0;
    if (names)
        Copy_Bounded_String(names, NAMES_LIMIT + 1, list.c_str());
    return changed ? 1 : 0;
}

// Works on a sorted copy, where equal values meet, and compares exactly, without a tolerance. The
// result is 1 for a repeat whether or not it is reported.
int Check_Repeated_Levels(Column* column, int16_t report)
{
    if (!Is_Factor_Column(column))
        return 0;
    std::vector<double> values = Read_Level_Values(column);
    std::sort(values.begin(), values.end());
    const std::vector<double> repeats = Repeats(values, [](double a, double b) { return a == b; });
    if (repeats.empty())
        return 0;
    if (report)
    {
        std::vector<std::string> items;
        for (const double value : repeats)
        {
            char text[40];
            std::snprintf(text, sizeof text, "%.14g", value);
            items.emplace_back(text);
        }
        Show_Sheet_Message(
            Repeat_Message("The factor %s has the following levels repeated:\n", column->name, items).c_str(),
            MESSAGE_WARNING);
    }
    return 1;
}

int Check_Repeated_Labels(Column* column, int16_t report, int16_t ignore_case)
{
    if (!Is_Factor_Column(column))
        return 0;
    std::vector<std::string> labels = Read_Labels(column);
    // The sort and the test for repeats must use the same rule for case, or equal labels might not
    // stand side by side. The stable sort keeps equal labels in level order, so the first spelling
    // is the one reported.
    std::stable_sort(labels.begin(), labels.end(),
                     [&](const std::string& a, const std::string& b)
                     { return ignore_case ? Compare_No_Case(a, b) < 0 : a < b; });
    const std::vector<std::string> repeats =
        Repeats(labels, [&](const std::string& a, const std::string& b)
                { return ignore_case ? Compare_No_Case(a, b) == 0 : a == b; });
    if (repeats.empty())
        return 0;
    if (report)
    {
        // A label passed over when it equals the one reported before it, case ignored.
        std::vector<std::string> items;
        for (const std::string& label : repeats)
            if (items.empty() || Compare_No_Case(items.back(), label) != 0)
                items.push_back(label);
        Show_Sheet_Message(
            Repeat_Message("The factor %s has the following labels repeated:\n", column->name, items).c_str(),
            MESSAGE_WARNING);
    }
    return 1;
}

int Has_Sparse_Factor(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Get_Spreadsheet_Options()->suggest_factor_fill)
        return 0;
    // More than a quarter of the rows must be missing: of 100 rows, 25 are not enough and 26 are.
    // The product is taken in 64 bits so that a long column cannot overflow it.
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_FACTOR && !column->empty_mark &&
            4LL * Count_Missing_Values(column) > sheet->row_count)
            return 1;
    return 0;
}

int32_t Count_Missing_Values(Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    // A column without a live sheet has no missing value of its own to go by, so the default one
    // is used.
    const double missing =
        Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
    const bool text = column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT ||
                      column->column_type == COLUMN_UNIT_TEXT;
    int32_t count = 0;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        // What counts as missing depends on the type: an empty or absent text, a factor cell below
        // the first level, or a number not above the missing value. The last test is negated so
        // that a NaN is counted too.
        if (text)
            count += !node->value.text || !node->value.text[0];
        else if (column->column_type == COLUMN_FACTOR)
            count += node->value.number < 0.9;
        else
            count += !(node->value.number > missing);
    }
    return count;
}

// Gives the list node of level x, cut to an integer, and never null: a level that does not exist
// gives a shared empty node. That node is cleared at each call, so it must not be kept or relied
// on to hold anything written to it.
Cell_Node* Get_Level_Node(Column* column, double x)
{
    static Cell_Node empty_node{};
    empty_node = Cell_Node{};
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR || !column->levels || x < 1 ||
        x > column->nlevels)
        return &empty_node;
    const auto level = static_cast<int32_t>(x);
    Cell_Node* node = column->levels;
    // The values are a linked list, so level 3 is reached in two steps. The limit on nlevel_values
    // stops the walk when fewer values than levels are stored.
    for (int32_t i = 1; node && i < level && i < column->nlevel_values; ++i)
        node = node->next;
    return level <= column->nlevel_values && node ? node : &empty_node;
}

int Allocate_Factor_Levels(Column* column)
{
    if (!Is_Live_Column(column) || column->nlevels < 1)
        return 0;
    // Each level gets the value 0, so with two or more levels Check_Repeated_Levels reports a
    // repeat until they are filled in.
    return Install_Level_Values(column, std::vector<double>(static_cast<std::size_t>(column->nlevels), 0.0));
}

// Gives each level an empty label. As with the level values, a column without levels is refused,
// so an empty list is not passed on.
int Allocate_Factor_Labels(Column* column)
{
    if (!Is_Live_Column(column) || column->nlevels < 1)
        return 0;
    return Install_Labels(column, std::vector<std::string>(static_cast<std::size_t>(column->nlevels)));
}
