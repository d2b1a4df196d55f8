/*
 * Gives the contents of a sheet's cells as display text or as a number, along with factor level
 * labels and column ranges. Get_Cell_Text and Get_Cell_Number follow the same path: check that the
 * column is live, turn the sheet row into a row of the column's values, then read either the
 * unloaded cell text or the stored node. Factor cells hold level numbers, which Get_Level_Label
 * turns into text according to the column's level display. Texts are cut by characters, not bytes,
 * so a UTF-8 character is not split.
 */
#include "sheet/model/storage/cell_text.h"

#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <string_view>

namespace
{

double Missing_Value_Of(const Column* column)
{
    return Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
}

// Bytes of the UTF-8 character at `at`; a byte that starts no valid character counts as one.
std::size_t Character_Length(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A character broken off by the end of the text counts as one byte, so a caller stepping by
    // this length cannot run past the end. The result is at least 1, which keeps such loops
    // moving.
    if (at + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// The first `limit` characters of the text; *cut says whether more followed.
std::string_view First_Characters(std::string_view text, int limit, bool* cut)
{
    // The result is a view into the caller's bytes and is valid only as long as they are. With
    // limit 3, "Größe" gives the 4 bytes of "Grö" and *cut true; a text of exactly `limit`
    // characters is not cut.
    std::size_t at = 0;
    for (int count = 0; at < text.size() && count < limit; ++count)
        at += Character_Length(text, at);
    *cut = at < text.size();
    return text.substr(0, at);
}

void Copy_Text(const char* text, std::string* out)
{
    // The cut goes unmarked here, unlike in Copy_Long_Text; a null text reads as empty.
    bool cut = false;
    out->assign(First_Characters(text ? text : "", CELL_TEXT_CHARACTERS, &cut));
}

void Copy_Long_Text(const char* text, std::string* out)
{
    bool cut = false;
    const std::string_view whole = text ? text : "";
    out->assign(First_Characters(whole, CELL_TEXT_CHARACTERS, &cut));
    if (!cut)
        return;
    // Taken again one character shorter to make room for the mark. A text of exactly
    // CELL_TEXT_CHARACTERS characters has already returned whole.
    out->assign(First_Characters(whole, CELL_TEXT_CHARACTERS - 1, &cut));
    out->append(LONG_TEXT_MARK);
}

bool Is_Text_Kind(const Column* column)
{
    return Is_Text_Column_Type(column->column_type) != 0;
}

bool Shows_Level_Values(const Column* column)
{
    // A factor set to show values but holding none does not count, so Get_Cell_Number then returns
    // the plain level number.
    return column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_VALUES &&
           column->nlevel_values > 0 && column->levels;
}

// The row of the column's values that holds the sheet row; false above a lower-triangle
// column's diagonal.
bool Value_Row(const Column* column, int32_t* row)
{
    if (column->column_type != COLUMN_SYMMETRIC || !Is_Live_Sheet(column->sheet))
        return true;
    // The column's place among the data columns is also its first stored row. With one label
    // column, position 3 gives start 2: sheet rows 0 and 1 have no value, row 2 becomes 0 and row
    // 5 becomes 3.
    const int32_t start = column->position - column->sheet->label_column_count;
    if (*row < start)
        return false;
    *row -= start;
    return true;
}

const Cell_Node* Nth_Node(const Cell_Node* node, int32_t n)
{
    // Counts from 1, and a list that is too short gives null. An n below 1 would return the first
    // node, so callers rule out such levels beforehand.
    for (int32_t i = 1; node && i < n; ++i)
        node = node->next;
    return node;
}

int Factor_Cell_Text(Column* column, double value, std::string* out)
{
    // One past nlevels is let through because it is the margin level: with 3 levels, 1 to 4 go to
    // Get_Level_Label. Other values, such as a missing one, become "*", or empty text when labels
    // are shown.
    if (value >= 1 && value <= static_cast<double>(column->nlevels) + 1)
    {
        Get_Level_Label(column, static_cast<int32_t>(value), out);
        return 1;
    }
    if (column->level_display == LEVELS_LABELS)
        out->clear();
    else
        out->assign("*");
    return 1;
}

int Stored_Cell_Text(Column* column, int32_t row, std::string* out)
{
    Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return 0;
    const int32_t type = column->column_type;
    if (type == COLUMN_FACTOR)
        return Factor_Cell_Text(column, node->value.number, out);
    if (type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT)
    {
        Copy_Text(node->value.text, out);
        return 1;
    }
    if (type == COLUMN_LONG_TEXT)
    {
        // Reading a long-text cell that has no text yet gives it storage, so this call can change
        // the column.
        if (!node->value.text)
            node->value.text = Allocate_Cell_Text(column, nullptr, 0);
        Copy_Long_Text(node->value.text, out);
        return 1;
    }
    if (!Is_Numeric_Column_Type(type))
        return 0;
    Format_Column_Number(out, column, node->value.number);
    return 1;
}

// The number a view-only cell's text stands for.
double Unloaded_Cell_Number(Column* column, int32_t row)
{
    const double missing = Missing_Value_Of(column);
    std::string text;
    // Failed reads, empty cells and texts starting with "*" count as missing before any parsing is
    // tried.
    if (!Read_Unloaded_Cell_Text(column, row, &text) || text.empty() || text[0] == '*')
        return missing;
    if (column->format == DISPLAY_DATE)
    {
        // The text is a date written in the column's date format; read it back the same way.
        Use_Column_Date_Settings(column);
        double value = missing;
        Read_Date(text.c_str(), &value, column->date_base, column->date_format, missing, 0);
        return value;
    }
    return Text_To_Number(text.c_str(), missing, 0, nullptr, nullptr);
}

} // namespace

int Get_Cell_Text(Sheet* sheet, int32_t position, int32_t row, std::string* out)
{
    if (!out)
        return 0;
    // Cleared before the checks, so the caller's old text does not survive a refusal.
    out->clear();
    if (!Is_Live_Sheet(sheet) || sheet->row_count <= 0 || row < 0 || row >= sheet->row_count)
        return 0;
    Column* column = Get_Column_Pointer(sheet, position);
    if (!Is_Live_Column(column))
        return 0;
    // A cell above the diagonal exists but is blank, hence 1 with empty text. From here on, row
    // counts within the column's own values, not the sheet's rows.
    if (!Value_Row(column, &row))
        return 1;
    if (Has_Unloaded_Values(column))
        return Read_Unloaded_Cell_Text(column, row, out);
    return Stored_Cell_Text(column, row, out);
}

double Get_Cell_Number(Column* column, int32_t row)
{
    // Without a live column its sheet cannot be asked for a missing value, so the default stands
    // in. The return value alone does not tell a failure from a missing cell.
    if (!Is_Live_Column(column))
        return DEFAULT_MISSING_VALUE;
    const double missing = Missing_Value_Of(column);
    if (Is_Text_Kind(column) || !Value_Row(column, &row))
        return missing;
    if (Has_Unloaded_Values(column))
        return Unloaded_Cell_Number(column, row);
    const Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return missing;
    // The node holds a level number; when the factor shows values, the caller gets that level's
    // value instead.
    if (Shows_Level_Values(column))
        return Get_Level_Value(column, node->value.number);
    return node->value.number;
}

int Get_Level_Label(Column* column, int32_t level, std::string* out)
{
    if (!out)
        return 0;
    out->clear();
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR)
        return 0;
    const Sheet* sheet = Is_Live_Sheet(column->sheet) ? column->sheet : nullptr;
    const int32_t levels = column->nlevels;
    // Margins are settled before the display mode matters. With 3 levels, level 4 is the margin
    // and 5 is refused; on a live sheet without margins level 4 is refused too.
    if (level == levels + 1)
    {
        if (!sheet)
            out->assign("Margin");
        else if (sheet->has_margins)
            out->assign(sheet->margin_name);
        else
            return 0;
        return 1;
    }
    if (level > levels + 1)
        return 0;
    // In a table, levels of 0 or less also name the margin, so they do not reach the "*" cases
    // below.
    if (sheet && sheet->sheet_type == SHEET_TABLE && level <= 0)
    {
        out->assign(sheet->margin_name);
        return 1;
    }
    switch (column->level_display)
    {
    case LEVELS_ORDINALS:
        if (level <= 0)
            out->assign("*");
        else
            Format_Number(out, level, DISPLAY_FIXED, 0, Missing_Value_Of(column));
        return 1;
    case LEVELS_VALUES:
    {
        if (level <= 0)
        {
            out->assign("*");
            return 1;
        }
        // nlevels may exceed the number of stored values; a level without one gives 0 and empty
        // text. The list is walked from its head on each call.
        const Cell_Node* node = level <= column->nlevel_values ? Nth_Node(column->levels, level) : nullptr;
        if (!node)
            return 0;
        Format_Column_Number(out, column, node->value.number);
        return 1;
    }
    case LEVELS_LABELS:
    {
        // A missing level succeeds with empty text here, where the other two displays give "*".
        if (level <= 0)
            return 1;
        const Cell_Node* node = level <= column->nlabels ? Nth_Node(column->labels, level) : nullptr;
        if (!node)
            return 0;
        bool cut = false;
        out->assign(First_Characters(node->value.text ? node->value.text : "", LABEL_LENGTH, &cut));
        return 1;
    }
    default:
        return 0;
    }
}

// Collects the labels in one walk of the list, instead of one walk per level as Get_Level_Label
// does. The index is the level number, so 3 labels on a factor of 5 levels give 4 entries, and
// callers must check the size before indexing. The result is empty unless the column is a factor
// that shows labels and has some.
std::vector<std::string> Level_Label_Texts(const Column* column)
{
    std::vector<std::string> texts;
    if (!Is_Live_Column(column) || column->column_type != COLUMN_FACTOR ||
        column->level_display != LEVELS_LABELS)
        return texts;
    const int32_t count = std::min(column->nlabels, column->nlevels);
    if (count < 1)
        return texts;
    texts.reserve(static_cast<std::size_t>(count) + 1);
    // Entry 0 stands for a missing level and keeps level 1 at index 1.
    texts.emplace_back();
    const Cell_Node* node = column->labels;
    for (int32_t level = 1; node && level <= count; ++level, node = node->next)
    {
        bool cut = false;
        texts.emplace_back(First_Characters(node->value.text ? node->value.text : "", LABEL_LENGTH, &cut));
    }
    return texts;
}

int Get_Column_Range(Column* column, double* smallest, double* largest)
{
    if (!Is_Live_Column(column) || !smallest || !largest)
        return 0;
    const double missing = Missing_Value_Of(column);
    *smallest = missing;
    *largest = missing;
    if (Is_Text_Kind(column))
        return 0;
    const bool factor = column->column_type == COLUMN_FACTOR;
    // Without level values the range is that of the level numbers, 1 to nlevels, whichever levels
    // the rows use.
    if (factor && (column->nlevel_values < 1 || !column->levels))
    {
        *smallest = 1;
        *largest = column->nlevels;
        return *largest > missing ? 1 : 0;
    }
    // A factor is scanned over its level values, not its cells, so a level that no row uses still
    // widens the range.
    const Cell_Node* node = factor ? column->levels : column->value_first;
    const int32_t count = factor ? column->nlevel_values : column->value_count;
    for (int32_t i = 0; node && i < count; ++i, node = node->next)
    {
        const double value = node->value.number;
        if (value <= missing)
            continue;
        // A result still at the missing value means that nothing has been found yet. With cells
        // missing, 5, 3, the 5 sets both ends and the 3 then lowers the smallest. If all are
        // missing, both stay so and the result is 0.
        if (*largest <= missing || value > *largest)
            *largest = value;
        if (*smallest <= missing || value < *smallest)
            *smallest = value;
    }
    return *largest > missing ? 1 : 0;
}
