/*
 * Turns a Column, or the restriction marks of a sheet, into the bytes of one record: a heading
 * whose fields grow with the file version, then a part chosen by column type. The steps are
 * chained so that the first failed write ends the record, leaving its first bytes in the sink.
 * Settle_Column_For_File is not called from here and has to run earlier, because format,
 * justification and decimals are written much as they stand in the Column. The count in the
 * heading and the values after it are taken from the same Book_Page_Layout and must stay in step.
 */
#include "sheet/files/sheet_file/sheet_column_records.h"

#include "sheet/files/book/book_records.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A null text is written as length 0. A limit of 0 or more cuts by bytes, so a name of 75 bytes
// with limit 60 is stored as its first 60; the default of -1 writes the whole text.
bool Put_Text(Book_Sink& sink, const char* text, int32_t limit = -1)
{
    int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (limit >= 0)
        n = std::min(n, limit);
    return Write_Long_Text(sink, text ? text : "", n) >= 0;
}

// A sheet may use a missing value of its own, so it is translated to the one the file uses; other
// values pass unchanged.
bool Put_File_Double(Book_Sink& sink, double value, double missing)
{
    return Put_Double(sink, Is_Missing_Value(value, missing) ? FILE_MISSING_VALUE : value);
}

// True for a body column of a table with two or more ways that is not kept in columns; such a
// column can have a level value written ahead of its decimals.
bool Is_Multi_Way_Body(const Column* column)
{
    const Sheet* sheet = column->sheet;
    return column->column_type == COLUMN_TABLE_BODY && sheet->sheet_type == SHEET_TABLE &&
           sheet->table_ways > 1 && !sheet->tables_in_columns;
}

// Decides whether the factors of a table are written with one level more than they hold, the
// margin.
bool Has_First_Margin(const Column* column)
{
    return column->sheet->sheet_type == SHEET_TABLE && column->sheet->has_margins;
}

int32_t Attribute_Word(const Column* column)
{
    // Bit 0 is protection, bit 1 the update lock, and the character count of a factor or text
    // starts at 256: a protected factor of 12 characters gives 1 + 256 * 12 = 3073.
    int32_t word = (column->is_protected ? 1 : 0) | (column->locked_in_update ? 2 : 0);
    if ((column->column_type == COLUMN_FACTOR || Is_Text_Column_Type(column->column_type)) &&
        column->characters > 0)
        word += 256 * column->characters;
    return word;
}

bool Put_Calculation(Book_Sink& sink, const Column* column)
{
    const char* text = column->calculation ? column->calculation : "";
    std::string stored = text;
    // The mode travels as one extra byte, 1 or 2, at the end of the text and is counted in its
    // length: "a+b" in mode 2 is stored as 4 bytes. An empty calculation gets no such byte, so its
    // mode is not stored.
    if (!stored.empty() && (column->calculation_mode == 1 || column->calculation_mode == 2))
        stored.push_back(static_cast<char>(column->calculation_mode));
    return Write_Long_Text(sink, stored.data(), static_cast<int32_t>(stored.size())) >= 0;
}

bool Put_Heading(Book_Sink& sink, const Column* column, int64_t count, int version)
{
    // Long text has no type of its own in the file; it goes out as plain text, and
    // Write_Column_Record gives both the same type part.
    const int32_t type = column->column_type == COLUMN_LONG_TEXT ? COLUMN_TEXT : column->column_type;
    if (!Put_Int32(sink, type) || !Put_Int32(sink, static_cast<int32_t>(count)) ||
        !Put_Text(sink, column->name, SHEET_FILE_NAME_LIMIT))
        return false;
    if (version >= 3 && !Put_Text(sink, column->description, SHEET_FILE_DESCRIPTION_LIMIT))
        return false;
    // Files before version 3 have no date word further down, so a date column is stored there in
    // the general format.
    const int32_t format = version < 3 && column->format == FORMAT_DATE ? FORMAT_GENERAL : column->format;
    if (!Put_Int32(sink, format) || !Put_Int32(sink, Sheet_File_Width(column->width, version)))
        return false;
    if (version >= 2)
    {
        // Justification 3 is written from version 3 on; version 2 gets 0 in its place.
        const int32_t justification = version == 2 && column->justification == 3 ? 0 : column->justification;
        if (!Put_Int32(sink, justification))
            return false;
    }
    if (version >= 3)
    {
        // A base other than 0 adds 64 to the date format: format 5 in the engine base is stored as
        // 69. A negative format counts as 0.
        const int32_t date_word = 64 * (column->date_base ? 1 : 0) + std::max(column->date_format, 0);
        if (!Put_Int32(sink, date_word) || !Put_Int32(sink, Attribute_Word(column)) ||
            !Put_Calculation(sink, column))
            return false;
    }
    return true;
}

bool Put_Row_Numbers(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    // A row without a node is given the sheet's missing value, so Put_File_Double treats it like a
    // cell that holds a missing value.
    const double missing = column->sheet->missing_value;
    return For_Each_Written_Node(
        column, layout,
        [&](const Cell_Node* node)
        { return Put_File_Double(sink, node ? node->value.number : missing, missing); });
}

bool Put_Numeric_Part(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    if (Is_Multi_Way_Body(column) && column->sheet->table_kind == 3 &&
        !Put_File_Double(sink, column->level_value, column->sheet->missing_value))
        return false;
    return Put_Int32(sink, column->decimals) && Put_Row_Numbers(sink, column, layout);
}

// The labels as written: an empty one becomes "<n>".
std::vector<std::string> Written_Labels(const Column* column)
{
    std::vector<std::string> labels = Read_Labels(column);
    // Brings the list to one entry a level, so levels without a label are filled in below: "a" and
    // "b" on a factor of three levels become "a", "b", "<3>".
    labels.resize(static_cast<std::size_t>(std::max(column->nlevels, 0)));
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i].empty())
            labels[i] = "<" + std::to_string(i + 1) + ">";
    return labels;
}

bool Put_Factor_Part(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout, int version)
{
    // The order is fixed: three counts, level display, decimals, longest label, level values,
    // labels, then the codes of the rows. Absent values or labels are told by a count of 0 and
    // their fields are left out. Three levels with labels only and a margin start with 4, 0, 4.
    const int32_t levels = std::max(column->nlevels, 0);
    const int32_t extra = Has_First_Margin(column) ? 1 : 0;
    const int32_t value_count = column->nlevel_values > 0 ? levels + extra : 0;
    const int32_t label_count = column->nlabels > 0 ? levels + extra : 0;
    if (!Put_Int32(sink, levels + extra) || !Put_Int32(sink, value_count) || !Put_Int32(sink, label_count))
        return false;
    if (version >= 2 && !Put_Int32(sink, std::min(std::max(column->level_display, 0), 2)))
        return false;
    std::vector<std::string> labels;
    if (label_count > 0)
        labels = Written_Labels(column);
    if (value_count > 0 && !Put_Int32(sink, column->decimals))
        return false;
    if (label_count > 0)
    {
        std::size_t longest = 0;
        for (const std::string& label : labels)
            longest = std::max(longest, label.size());
        // The margin name is written as the last label, so it takes part in the longest length
        // too.
        if (extra)
            longest = std::max(longest, std::strlen(column->sheet->margin_name));
        if (!Put_Int32(sink, static_cast<int32_t>(longest)))
            return false;
    }
    if (value_count > 0)
    {
        // Levels without a value get their own number and surplus values are cut: 10, 20 on three
        // levels become 10, 20, 3, and a margin then adds 4.
        std::vector<double> values = Read_Level_Values(column);
        for (std::size_t i = values.size(); i < static_cast<std::size_t>(levels); ++i)
            values.push_back(static_cast<double>(i + 1));
        values.resize(static_cast<std::size_t>(levels));
        if (extra)
            values.push_back(static_cast<double>(levels + 1));
        for (double value : values)
            if (!Put_File_Double(sink, value, column->sheet->missing_value))
                return false;
    }
    if (label_count > 0)
    {
        for (const std::string& label : labels)
            if (Write_Long_Text(sink, label.data(), static_cast<int32_t>(label.size())) < 0)
                return false;
        if (extra && !Put_Text(sink, column->sheet->margin_name))
            return false;
    }
    return For_Each_Written_Node(
        column, layout,
        [&](const Cell_Node* node)
        {
            // The bound includes the margin level, so rows of the margin keep their code. Code 0,
            // which also stands for no level, is written as missing.
            const uint32_t code = Saved_Factor_Code(node ? node->value.number : 0.0, levels + extra);
            return Put_Double(sink, code > 0 ? static_cast<double>(code) : FILE_MISSING_VALUE);
        });
}

const char* Node_Text(const Cell_Node* node)
{
    return node && node->value.text ? node->value.text : "";
}

bool Put_Text_Part(Book_Sink& sink, Column* column, const Book_Page_Layout& layout)
{
    // The longest length stands before the texts, so the nodes are walked twice, first to measure
    // and then to write. The result is also stored in the Column, which is why it is not const
    // here.
    std::size_t longest = 0;
    For_Each_Written_Node(column, layout,
                          [&](const Cell_Node* node)
                          {
                              longest = std::max(longest, std::strlen(Node_Text(node)));
                              return true;
                          });
    column->max_text_length = static_cast<int32_t>(longest);
    return Put_Int32(sink, static_cast<int32_t>(longest)) &&
           For_Each_Written_Node(column, layout,
                                 [&](const Cell_Node* node) { return Put_Text(sink, Node_Text(node)); });
}

} // namespace

void Settle_Column_For_File(Column* column)
{
    // This is the widest range of the versions; Sheet_File_Width narrows it further while writing,
    // without changing the Column.
    column->width = std::min(std::max(column->width, 2), 91);
    if (column->justification > 3 || column->justification < 0)
        column->justification = 0;
    if (Is_Text_Column_Type(column->column_type))
        column->format = FORMAT_TEXT;
    else if (column->format < FORMAT_GENERAL || column->format > FORMAT_DATE)
        column->format = FORMAT_GENERAL;
    column->decimals = std::min(std::max(column->decimals, -1), 18);
    if (column->column_type == COLUMN_FACTOR)
    {
        // Level values and labels are either absent or one a level, so a count other than 0 is
        // brought to the number of levels.
        if (column->nlevel_values > 0 && column->nlevel_values != column->nlevels)
            column->nlevel_values = column->nlevels;
        if (column->nlabels > 0 && column->nlabels != column->nlevels)
            column->nlabels = column->nlevels;
    }
    // Times of day in the workbook base are told apart from dates by the engine base.
    if (column->format == FORMAT_DATE && column->date_base == 0 && Is_Time_Column(column))
    {
        column->date_base = 1;
        Set_Column_Changed(column, 0);
    }
}

int Write_Column_Record(Book_Sink& sink, Column* column, int version, const Book_Page_Layout& layout)
{
    // The helpers return true for success, while this function returns 0 for it.
    if (!Put_Heading(sink, column, Written_Value_Count(column, layout), version))
        return 1;
    switch (column->column_type)
    {
    case COLUMN_FACTOR:
        return Put_Factor_Part(sink, column, layout, version) ? 0 : 1;
    case COLUMN_TEXT:
    case COLUMN_LONG_TEXT:
    case COLUMN_UNIT_TEXT:
        return Put_Text_Part(sink, column, layout) ? 0 : 1;
    default:
        return Put_Numeric_Part(sink, column, layout) ? 0 : 1;
    }
}

int Write_Restriction_Record(Book_Sink& sink, Sheet* sheet, int version, const Book_Page_Layout& layout)
{
    // Repeats the heading of Put_Heading field by field, with empty texts and zeros. A field added
    // there for some version has to be added here as well, or a reader would take the marks from
    // the wrong place.
    if (!Put_Int32(sink, COLUMN_RESTRICTION) || !Put_Int32(sink, layout.rows_written) || !Put_Text(sink, ""))
        return 1;
    if (version >= 3 && !Put_Text(sink, ""))
        return 1;
    if (!Put_Int32(sink, FORMAT_GENERAL) || !Put_Int32(sink, Sheet_File_Width(2, version)))
        return 1;
    if (version >= 2 && !Put_Int32(sink, 0))
        return 1;
    if (version >= 3 && (!Put_Int32(sink, 0) || !Put_Int32(sink, 0) || !Put_Text(sink, "")))
        return 1;
    // The row list is followed in step with the row number, moving on for rows the layout drops
    // too; otherwise the marks would slide to other rows. Rows beyond the end of the list are
    // written as 0.
    const Row_Record* record = sheet->first_row;
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        if (layout.Keeps_Row(row) && !Put_Int32(sink, record && record->restricted ? 1 : 0))
            return 1;
        if (record)
            record = record->next;
    }
    return 0;
}
