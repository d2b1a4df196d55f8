// The column block of a book file: Record 64, the column records and Record 65.

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_read_state.h"
#include "sheet/files/book/book_value_reader.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_update/column_update.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A subset update: the values read into the first nodes of a column of the sheet's length go
// to the sheet's unrestricted rows in order, and its restricted rows hold no value. From the
// last value back, so that each moves to a node whose value has already moved or is blank.
void Spread_To_Unrestricted_Rows(Column* column)
{
    Sheet* sheet = column->sheet;
    std::vector<Cell_Node*> nodes;
    nodes.reserve(static_cast<std::size_t>(std::max(sheet->row_count, 0)));
    for (Cell_Node* node = column->value_first; node; node = node->next)
        nodes.push_back(node);
    std::vector<std::size_t> rows;
    std::size_t index = 0;
    for (Row_Record* row = sheet->first_row; row && index < nodes.size(); row = row->next, ++index)
        if (!row->restricted)
            rows.push_back(index);
    const bool text = Is_Text_Column_Type(column->column_type) != 0;
    const double missing = column->column_type == COLUMN_FACTOR ? sheet->missing_value : FILE_MISSING_VALUE;
    const std::size_t read_count =
        std::min<std::size_t>(static_cast<std::size_t>(column->value_count), rows.size());
    // Nodes past the values read are blank.
    for (std::size_t k = read_count; k < nodes.size(); ++k)
    {
        if (text)
            nodes[k]->value.text = nullptr;
        else
            nodes[k]->value.number = missing;
    }
    for (std::size_t k = read_count; k-- > 0;)
        if (rows[k] != k)
            std::swap(nodes[k]->value, nodes[rows[k]]->value);
    column->value_count = static_cast<int32_t>(nodes.size());
}

// The entry length of a numeric column, as a new column gets it.
constexpr int32_t NUMBER_CELL_LENGTH = 65;

bool Is_Known_Column_Type(int type)
{
    return type == -4 || type == -3 || (type >= 1 && type <= 8) || type == 22 || type == 33;
}

bool Is_Unit_Type(int type)
{
    return type == COLUMN_UNIT_NUMBER || type == COLUMN_UNIT_TEXT;
}

// The fault text of a column type that the sheet type cannot hold, or null.
const char* Illegal_Type_Text(int sheet_type, int type, int32_t read_so_far)
{
    const bool unit_first = Is_Unit_Type(type) && read_so_far < 2;
    switch (sheet_type)
    {
    case SHEET_VECTOR:
        return type == 2 || type == 3 || type == -3 || type == 4 || type == -4 || type == 33
                   ? nullptr
                   : "Illegal column type found in Vector sheet";
    case SHEET_MATRIX:
        return type == 5 || unit_first ? nullptr : "Illegal column type found in Matrix sheet";
    case SHEET_SYMMETRIC_MATRIX:
        return type == 7 || unit_first ? nullptr : "Illegal column type found in Symmetric Matrix sheet";
    case SHEET_DIAGONAL_MATRIX:
        return type == 6 || unit_first ? nullptr : "Illegal column type found in Diagonal Matrix sheet";
    case SHEET_TABLE:
        return type == 2 || type == 8 || type == 22 ? nullptr : "Illegal column type found in Table sheet";
    case SHEET_SCALARS:
        return type == 1 ? nullptr : "Non-Scalar column found in Scalar sheet";
    default:
        return nullptr;
    }
}

bool Is_Numeric_Kind(int type)
{
    return type == 1 || type == 4 || type == -4 || type == 5 || type == 6 || type == 7 || type == 8 ||
           type == 22;
}

bool Is_Text_Kind(int type)
{
    return type == 3 || type == -3 || type == 33;
}

bool Expect_Length(Book_Read& read, int64_t length)
{
    return read.length == length ? true : Corrupt(read);
}

bool Byte_Field(Book_Read& read, int* value)
{
    return read.source.Byte(value) ? true : Incomplete(read);
}

bool Int32_Field(Book_Read& read, int32_t* value)
{
    return read.source.Int32(value) ? true : Incomplete(read);
}

bool Double_Field(Book_Read& read, double* value)
{
    return read.source.Double(value) ? true : Incomplete(read);
}

int64_t Code_Count(const Book_Read& read, int64_t levels)
{
    const Sheet* sheet = read.sheet;
    return sheet->sheet_type == SHEET_TABLE && sheet->has_margins ? levels + 1 : levels;
}

bool Read_Numbers(Book_Read& read, Column* column)
{
    int32_t m = 0;
    if (!Int32_Field(read, &m))
        return false;
    if (read.length != 8 * int64_t{m} + 4)
        return Corrupt(read);
    int64_t skip = 0;
    if (m != column->value_count)
    {
        // A symmetric matrix column stored whole: the values above its diagonal are left out.
        if (column->column_type == COLUMN_SYMMETRIC && m == read.rows_declared && m > column->value_count)
            skip = m - column->value_count;
        else
            return Corrupt(read, "Number of values do not match column length");
    }
    if (!read.source.Skip(static_cast<std::uint64_t>(8 * skip)))
        return Incomplete(read);
    const int64_t count = m - skip;
    if (read.view_only)
    {
        column->data_offset = static_cast<int64_t>(read.source.Position());
        return read.source.Skip(static_cast<std::uint64_t>(8 * count)) ? true : Incomplete(read);
    }
    return Read_Number_Values(read.source, column, count, read.sheet->missing_value) ? true
                                                                                     : Incomplete(read);
}

bool Read_Texts(Book_Read& read, Column* column)
{
    int32_t m = 0;
    int longest = 0;
    if (!Int32_Field(read, &m) || !Byte_Field(read, &longest))
        return false;
    if (m != column->value_count)
        return Corrupt(read, "Text items do not match specified number of rows");
    if (read.length < 5 + int64_t{m})
        return Corrupt(read);
    if (read.view_only)
    {
        column->data_offset = static_cast<int64_t>(read.source.Position());
        int32_t measured = 0;
        for (int32_t row = 0; row < m; ++row)
        {
            const int32_t n = Read_Short_Text(nullptr, read.source, 0);
            if (n < 0)
                return Incomplete(read);
            measured = std::max(measured, std::min(n, BOOK_TEXT_CELL_LIMIT));
        }
        column->nlevels = measured;
        return true;
    }
    std::string warning;
    if (!Read_Text_Values(read.source, column, m, longest, &warning))
        return Incomplete(read);
    if (!warning.empty())
        Warn(read, warning);
    return true;
}

bool Read_Long_Texts(Book_Read& read, Column* column)
{
    int32_t m = 0;
    int32_t longest = 0;
    if (!Int32_Field(read, &m) || !Int32_Field(read, &longest))
        return false;
    if (m != column->value_count)
        return Corrupt(read, "Text items do not match specified number of rows");
    if (read.length < 8 + 4 * int64_t{m})
        return Corrupt(read);
    if (read.view_only)
    {
        column->data_offset = static_cast<int64_t>(read.source.Position());
        for (int32_t row = 0; row < m; ++row)
        {
            int32_t n = 0;
            if (!Int32_Field(read, &n))
                return false;
            if (n < 0)
                return Corrupt(read, "Text length is negative");
            if (!read.source.Skip(static_cast<std::uint64_t>(n)))
                return Incomplete(read);
            longest = std::max(longest, n);
        }
        column->nlevels = longest;
        return true;
    }
    std::string warning;
    const int result = Read_Long_Text_Values(read.source, column, m, &longest, &warning);
    if (result == 2)
        return Corrupt(read, "Text length is negative");
    if (result != 0)
        return Incomplete(read);
    if (!warning.empty())
        Warn(read, warning);
    return true;
}

bool Read_Factor_Codes(Book_Read& read, Column* column)
{
    int32_t m = 0;
    int32_t levels = 0;
    int kind = 0;
    if (!Int32_Field(read, &m) || !Int32_Field(read, &levels) || !Byte_Field(read, &kind))
        return false;
    if (m != column->value_count)
        return Corrupt(read, "Factor length does not match specified column length");
    if (levels < 1)
        return Corrupt(read, "Number of Factor levels are not positive");
    const int64_t codes = Code_Count(read, levels);
    int width = 0;
    for (const int candidate : FACTOR_CODE_WIDTHS)
        if (Factor_Code_Width_Allowed(candidate, codes) && Factor_Codes_Length(candidate, m) == read.length)
        {
            width = candidate;
            break;
        }
    if (width == 0)
        return Corrupt(read);
    column->nlevels = levels;
    column->level_display = kind == 0 || kind == 1 ? kind : LEVELS_LABELS;
    if (column->level_display == LEVELS_LABELS && column->justification == 0)
        column->justification = 1;
    // The codes that are there are read: a packed record of no values states one byte more.
    read.positioned = true;
    if (read.view_only)
    {
        column->data_offset = static_cast<int64_t>(read.source.Position());
        return read.source.Skip(static_cast<std::uint64_t>(Factor_Code_Bytes(width, m))) ? true
                                                                                         : Incomplete(read);
    }
    return Read_Factor_Code_Values(read.source, column, width, m, codes) ? true : Incomplete(read);
}

bool Read_Level_Values(Book_Read& read, Column* column)
{
    int32_t k = 0;
    int format = 0;
    if (!Int32_Field(read, &k) || !Byte_Field(read, &format))
        return false;
    if (k != column->nlevels)
        return Corrupt(read, "Factor levels do not match specified number of ordinals");
    if (!Expect_Length(read, 8 * int64_t{k} + 5))
        return false;
    if (!read.source.Holds(k, 8))
        return Incomplete(read);
    column->level_format = format;
    std::vector<double> values(static_cast<std::size_t>(k));
    if (!read.source.Doubles(values.data(), values.size()))
        return Incomplete(read);
    if (!Install_Level_Values(column, values))
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    return true;
}

bool Read_Labels(Book_Read& read, Column* column)
{
    int32_t k = 0;
    int longest = 0;
    if (!Int32_Field(read, &k) || !Byte_Field(read, &longest))
        return false;
    if (k != column->nlevels)
        return Corrupt(read, "Factor labels do not match specified number of ordinals");
    if (read.length < 5 + int64_t{k} || static_cast<std::uint64_t>(k) > read.source.Remaining())
        return Corrupt(read);
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(k));
    char text[BOOK_NAME_LIMIT + 1];
    for (int32_t i = 0; i < k; ++i)
    {
        const int32_t n = Read_Short_Text(text, read.source, BOOK_NAME_LIMIT);
        if (n < 0)
            return Incomplete(read);
        if (n > BOOK_NAME_LIMIT)
            Warn(read, "Factor labels truncated");
        if (!text[0])
            std::snprintf(text, sizeof text, "<%li>", static_cast<long>(i + 1));
        labels.emplace_back(text);
    }
    if (!Install_Labels(column, labels))
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    column->max_label_length = longest;
    Check_Repeated_Labels(column, 0, 0);
    return true;
}

bool Read_Level_Colours(Book_Read& read, Column* column)
{
    if (!Expect_Length(read, 4 * int64_t{column->nlevels}) || column->nlevels < 1)
        return column->nlevels < 1 ? Corrupt(read) : false;
    if (static_cast<std::uint64_t>(read.length) > read.source.Remaining())
        return Incomplete(read);
    auto* colours = static_cast<int32_t*>(
        Sheet_Alloc((static_cast<std::size_t>(column->nlevels) + 1) * sizeof(int32_t), column));
    if (!colours)
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    for (int32_t i = 0; i < column->nlevels; ++i)
        if (!read.source.Int32(&colours[i]))
            return Incomplete(read);
    column->level_colours = colours;
    column->colour_source = column;
    read.sheet->has_level_colours = 1;
    return true;
}

bool Read_Calculation(Book_Read& read, Column* column)
{
    int mode = 0;
    int32_t t = 0;
    if (!Byte_Field(read, &mode) || !Int32_Field(read, &t))
        return false;
    if (t < 0 || !Expect_Length(read, int64_t{t} + 5))
        return t < 0 ? Corrupt(read) : false;
    if (static_cast<std::uint64_t>(t) > read.source.Remaining())
        return Incomplete(read);
    auto* text = static_cast<char*>(Sheet_Alloc(static_cast<std::size_t>(t) + 1, column));
    if (!text)
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    if (!read.source.Bytes(text, static_cast<std::size_t>(t)))
        return Incomplete(read);
    column->calculation_mode = mode == 0 || mode == 1 ? mode : 2;
    column->calculation = text;
    read.sheet->calc_tracking = 1;
    return true;
}

bool Read_Cell_Colours(Book_Read& read, Column* column)
{
    int32_t k = 0;
    if (!Int32_Field(read, &k))
        return false;
    if (k < 1 || k > column->value_count || read.length != 12 * int64_t{k} + 4)
        return Corrupt(read, "Invalid number of coloured cells in column");
    if (static_cast<std::uint64_t>(k) * 12 > read.source.Remaining())
        return Incomplete(read);
    // Installed as read, without the undo entry that setting a colour by hand records.
    auto* entries = static_cast<Cell_Colour*>(
        Sheet_Alloc((static_cast<std::size_t>(k) + 1) * sizeof(Cell_Colour), column));
    if (!entries)
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    int32_t kept = 0;
    for (int32_t i = 0; i < k; ++i)
    {
        Cell_Colour entry{};
        if (!Int32_Field(read, &entry.row) || !Int32_Field(read, &entry.text_colour) ||
            !Int32_Field(read, &entry.background))
            return false;
        if (entry.row >= 0 && entry.row < column->value_count)
            entries[kept++] = entry;
    }
    // The list is kept sorted by row with one entry a row; a later entry of a row wins.
    std::stable_sort(entries, entries + kept,
                     [](const Cell_Colour& a, const Cell_Colour& b) { return a.row < b.row; });
    int32_t unique = 0;
    for (int32_t i = 0; i < kept; ++i)
    {
        if (unique > 0 && entries[unique - 1].row == entries[i].row)
            entries[unique - 1] = entries[i];
        else
            entries[unique++] = entries[i];
    }
    column->cell_colours = entries;
    column->colour_count = unique;
    read.sheet->has_cell_colours = 1;
    return true;
}

// A table body column of a multi-way table stands for a level of the last classifying factor.
void Set_Table_Level(Book_Read& read, Column* column, const char* name)
{
    Sheet* sheet = read.sheet;
    if (column->column_type != COLUMN_TABLE_BODY || sheet->sheet_type != SHEET_TABLE ||
        sheet->table_ways <= 1 || sheet->tables_in_columns)
        return;
    const double fallback = static_cast<double>(column->position - sheet->label_column_count + 1);
    if (sheet->table_kind == 1)
    {
        char* end = nullptr;
        const double value = std::strtod(name, &end);
        column->level_value = end && end != name && *end == '\0' ? value : fallback;
    }
    else if (sheet->table_kind == 2)
    {
        column->level_value = fallback;
    }
    // With level texts (kinds 2 and 3) the name written is the column's level label.
    if (sheet->table_kind == 2 || sheet->table_kind == 3)
    {
        sheet->use_column_labels = 1;
        std::snprintf(column->column_label, sizeof column->column_label, "%s", name);
    }
}

} // namespace

bool Is_Column_Record(int type)
{
    return (type >= 66 && type <= 124 && type != 64 && type != 65) &&
           (type == 66 || type == 81 || type == 82 || type == 83 || (type >= 96 && type <= 101) ||
            (type >= 112 && type <= 124));
}

bool Read_Column_Start(Book_Read& read)
{
    if (read.length <= 12)
        return Corrupt(read);
    int type = 0;
    int32_t count = 0;
    if (!read.source.Signed_Byte(&type))
        return Incomplete(read);
    if (!Int32_Field(read, &count))
        return false;
    if (!Is_Known_Column_Type(type))
        return Corrupt(read, "Invalid Column Type in Reading QuarNel Book");
    if (const char* illegal = Illegal_Type_Text(read.sheet->sheet_type, type, read.columns_read))
        return Corrupt(read, illegal);
    if (read.columns_read >= read.columns_declared)
        return Corrupt(read);
    Sheet* sheet = read.sheet;
    const bool triangle =
        type == COLUMN_SYMMETRIC && count >= 0 &&
        int64_t{count} + 1 == int64_t{read.rows_declared} + sheet->label_column_count - read.columns_read;
    if (count != read.rows_declared && !triangle)
        return Corrupt(read, "Invalid number of rows in column");
    char name[BOOK_NAME_LIMIT + 1];
    const int32_t n = Read_Short_Text(name, read.source, BOOK_NAME_LIMIT);
    if (n < 0)
        return Incomplete(read);
    if (!Expect_Length(read, 13 + int64_t{n}))
        return false;
    int settings[7] = {};
    for (int& setting : settings)
        if (!Byte_Field(read, &setting))
            return false;

    if (sheet->column_count >= Get_Spreadsheet_Limits().max_columns - 1)
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Maximum number of columns (%li) exceeded.\nIncrease the column limit in Tools | "
                      "Spreadsheet Options",
                      static_cast<long>(Get_Spreadsheet_Limits().max_columns));
        return Not_Loaded(read, text);
    }
    read.old_column = nullptr;
    read.dropping_column = false;
    int16_t name_changed = 0;
    if (read.in_place)
    {
        // A column this update has already replaced cannot be replaced again: the read ends.
        const Column* existing = Find_Column_By_Name(sheet, name);
        read.old_column = Find_Column_To_Update(sheet, name, read.columns_read + 1, &name_changed, 1);
        if (existing && !read.old_column)
        {
            read.fault = READ_FAULT_REFUSED;
            return false;
        }
        // The classifying factors of a table updated in place are the sheet's already.
        read.dropping_column = sheet->sheet_type == SHEET_TABLE && type == COLUMN_FACTOR;
    }
    Column* column = nullptr;
    if (read.view_only)
    {
        const bool text = type == 3 || type == -3 || type == 33;
        column = Create_Column(sheet, type, name, text ? TEXT_CELL_LENGTH : NUMBER_CELL_LENGTH);
        if (column)
        {
            column->value_count = count;
            column->decimals = text ? 0 : -1;
        }
    }
    else if (read.subset)
    {
        // The page's values fill the first nodes of a column of the sheet's length; the column
        // end moves them to the unrestricted rows.
        column = Create_Column_With_Values(sheet, type, name, sheet->row_count);
        if (column)
            column->value_count = count;
    }
    else
    {
        column = Create_Column_With_Values(sheet, type, name, count);
    }
    if (!column)
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    if (type == COLUMN_FACTOR)
        column->nlevels = 0;
    if (sheet->sheet_type == SHEET_DIAGONAL_MATRIX && type == COLUMN_DIAGONAL)
        Copy_Field_Text(sheet->structure_name, sizeof sheet->structure_name, column->name);
    Set_Table_Level(read, column, name);

    column->format = settings[0];
    const int width = settings[1];
    column->width = width == 0 ? 0 : std::clamp(width, 2, Get_Spreadsheet_Limits().max_column_width);
    column->justification = settings[2];
    column->date_format = settings[3] > 40 ? 9 : settings[3];
    column->date_base = static_cast<int16_t>(settings[4]);
    column->is_protected = static_cast<int16_t>(settings[5]);
    column->locked_in_update = static_cast<int16_t>(read.in_place ? 0 : settings[6]);
    if (name_changed)
        Set_Column_Changed(column, 1);
    if (column->is_protected)
        sheet->has_protected_columns = 1;
    const auto index = static_cast<std::size_t>(read.columns_read);
    if (index < read.hidden.size() && read.hidden[index] == 1)
    {
        column->hidden = 1;
        ++sheet->hidden_columns;
    }
    read.column = column;
    read.level = LEVEL_COLUMN;
    return true;
}

bool Read_Column_Record(Book_Read& read)
{
    Column* column = read.column;
    const int type = column->column_type;
    int byte = 0;
    switch (read.type)
    {
    case REC_DECIMALS:
        if (!Expect_Length(read, 1) || !Byte_Field(read, &byte))
            return false;
        if (!Is_Text_Kind(type))
            column->decimals = std::min(byte, 18);
        return true;
    case REC_NUMBERS:
        return Is_Numeric_Kind(type) ? Read_Numbers(read, column) : Corrupt(read);
    case REC_TEXTS:
        return type == 3 || type == -3 ? Read_Texts(read, column) : Corrupt(read);
    case REC_LONG_TEXTS:
        return type == 33 ? Read_Long_Texts(read, column) : Corrupt(read);
    case REC_FACTOR_CODES:
        return type == COLUMN_FACTOR ? Read_Factor_Codes(read, column) : Corrupt(read);
    case REC_LEVEL_VALUES:
        return type == COLUMN_FACTOR ? Read_Level_Values(read, column) : Corrupt(read);
    case REC_LABELS:
        return type == COLUMN_FACTOR ? Read_Labels(read, column) : Corrupt(read);
    case REC_REFERENCE_LEVEL:
    {
        int32_t level = 0;
        if (!Expect_Length(read, 4) || !Int32_Field(read, &level))
            return false;
        if (level >= 1 && level <= column->nlevels)
            column->reference_level = level;
        return true;
    }
    case REC_LEVELS_CHECKED:
        column->levels_checked = 1;
        return Expect_Length(read, 0);
    case REC_LEVEL_COLOURS:
        return type == COLUMN_FACTOR ? Read_Level_Colours(read, column) : Corrupt(read);
    case REC_CALCULATION:
        return Read_Calculation(read, column);
    case REC_COLUMN_DESCRIPTION:
    {
        char text[BOOK_DESCRIPTION_LIMIT + 1];
        const int32_t n = Read_Short_Text(text, read.source, BOOK_DESCRIPTION_LIMIT);
        if (n < 0)
            return Incomplete(read);
        if (!Expect_Length(read, int64_t{n} + 1))
            return false;
        if (n > BOOK_DESCRIPTION_LIMIT)
            Warn(read, "Column extra truncated");
        const std::size_t kept = std::min(std::strlen(text), sizeof column->description - 1);
        std::memcpy(column->description, text, kept);
        column->description[kept] = '\0';
        return true;
    }
    case REC_BOUNDS:
        return Expect_Length(read, 16) && Double_Field(read, &column->minimum) &&
               Double_Field(read, &column->maximum);
    case REC_COLOUR_SCALE:
    {
        int palette = 0;
        int reversed = 0;
        if (!Expect_Length(read, 26) || !Byte_Field(read, &palette) || !Byte_Field(read, &reversed))
            return false;
        column->scale_palette = static_cast<int16_t>(palette);
        column->scale_reversed = static_cast<int16_t>(reversed);
        return Double_Field(read, &column->scale_low) && Double_Field(read, &column->scale_high) &&
               Double_Field(read, &column->scale_intensity);
    }
    case REC_CONDITIONAL_COLOURS:
        if (!Expect_Length(read, 39))
            return false;
        for (int i = 0; i < CONDITION_RULES; ++i)
        {
            if (!Byte_Field(read, &byte) || !Double_Field(read, &column->condition_values[i]) ||
                !Int32_Field(read, &column->condition_colours[i]))
                return false;
            column->condition_kinds[i] = static_cast<int16_t>(byte);
        }
        column->has_conditional_format = 1;
        return true;
    case REC_COLUMN_CREATED:
        return Expect_Length(read, 8) && Double_Field(read, &column->created);
    case REC_CHARACTERS:
        if (!Expect_Length(read, 1) || !Byte_Field(read, &byte))
            return false;
        column->characters = static_cast<int16_t>(byte);
        return true;
    case REC_LEVEL_VALUE:
        return Expect_Length(read, 8) && Double_Field(read, &column->level_value);
    case REC_CELL_COLOURS:
        return Read_Cell_Colours(read, column);
    case REC_COLUMN_IPRINT:
        if (!Expect_Length(read, 1) || !Byte_Field(read, &byte))
            return false;
        column->iprint = static_cast<int16_t>(byte == 0 || byte == 1 ? byte : 2);
        return true;
    case REC_COLOUR_SOURCE:
    {
        int32_t position = 0;
        if (!Expect_Length(read, 4) || !Int32_Field(read, &position))
            return false;
        read.colour_sources.emplace_back(column, position);
        return true;
    }
    case REC_COLUMN_COLOURS:
        return Expect_Length(read, 8) && Int32_Field(read, &column->column_text_colour) &&
               Int32_Field(read, &column->column_background);
    case REC_NOTE_TEXT:
    {
        // A text that the engine's writers keep with a column.
        const int32_t n = Read_Short_Text(read.column->note_text, read.source, BOOK_NAME_LIMIT);
        return n < 0 ? Incomplete(read) : Expect_Length(read, int64_t{n} + 1);
    }
    default:
        return read.source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    }
}

bool Read_Column_End(Book_Read& read)
{
    if (read.length != 0)
        return Corrupt(read);
    Column* column = read.column;
    // A factor whose codes never came has no levels to stand for.
    if (column->column_type == COLUMN_FACTOR && column->nlevels < 1)
        return Corrupt(read, "Number of Factor levels are not positive");
    ++read.columns_read;
    read.column = nullptr;
    read.level = LEVEL_PAGE;
    // A column that goes again leaves nothing of the page pointing at it.
    auto forget = [&read](const Column* gone)
    {
        read.colour_sources.erase(std::remove_if(read.colour_sources.begin(), read.colour_sources.end(),
                                                 [gone](const auto& entry) { return entry.first == gone; }),
                                  read.colour_sources.end());
    };
    if (read.dropping_column)
    {
        read.dropping_column = false;
        forget(column);
        Sheet* sheet = column->sheet;
        const int32_t labels = sheet->label_column_count;
        if (Delete_Column(column, 0, 0, 0) && sheet->label_column_count == labels && labels > 1)
            --sheet->label_column_count; // a one-way table's factor counts among the labels
        return true;
    }
    if (read.subset)
        Spread_To_Unrestricted_Rows(column);
    if (column->width < 2)
        column->width = std::max(6, static_cast<int32_t>(std::strlen(column->name)) + 2);
    if (read.from_server)
        Clear_Column_Changed(column);
    // Last: an added label column the target has already goes again here.
    if (read.into_target)
    {
        const int32_t replaced = read.replaced;
        if (!Update_Loaded_Column(column, read.old_column, static_cast<int16_t>(read.in_place ? 0 : 1),
                                  static_cast<int16_t>(read.in_place ? 1 : 0), 1, &read.replaced))
            return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
        if (!read.in_place && read.replaced != replaced)
            forget(column);
    }
    read.old_column = nullptr;
    return true;
}
