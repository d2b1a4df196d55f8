/*
 * Writes one column of a sheet into a book file as a run of records, from a start record to an
 * empty end record. Write_Column_Block drives it: settings are brought into range, then the start
 * record, settings, values chosen by column type and optional extras follow in a fixed order. A
 * record's byte length goes out before its contents, so each length formula must match exactly
 * what is put after it. The Write_ functions here return zero for success, while the Put_ helpers
 * return true. The layout decides which rows and columns reach the file. Writing also changes the
 * column, for example its settings, labels and nlevels.
 */
#include "sheet/files/book/book_column_writer.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_records.h"
#include "sheet/files/missing_values.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/structure_names.h"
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

// A null node or a node without text reads as an empty string, so strlen and the text writers get
// a real pointer, and the measuring and writing passes see the same text.
const char* Node_Text(const Cell_Node* node)
{
    return node && node->value.text ? node->value.text : "";
}

// The name the block carries: the column's own, or for a nameless column a legal default in
// sheets whose columns are structures and its number among the written columns elsewhere.
std::string Written_Name(const Column* column, int32_t number)
{
    if (column->name[0])
        return column->name;
    char buffer[NAME_BUFFER_SIZE] = "";
    if (Has_Column_Structures(column->sheet))
        Make_Legal_Name(buffer);
    else
        std::snprintf(buffer, sizeof buffer, "%li", static_cast<long>(number));
    return buffer;
}

// Changes the column itself, so the sheet in memory ends up with the same values as the file. It
// must run before Write_Column_Start, which puts these fields out as they stand.
void Normalise_Settings(Column* column)
{
    if (Is_Text_Column_Type(column->column_type))
        column->format = FORMAT_TEXT;
    else if (column->format < FORMAT_GENERAL || column->format > FORMAT_DATE)
        column->format = FORMAT_GENERAL;
    // Any width below 3 becomes 2, so 0 and 1 are raised to 2; the upper limit is applied
    // afterwards.
    if (column->width < 3)
        column->width = 2;
    column->width = std::min(column->width, Get_Spreadsheet_Limits().max_column_width);
    if (column->justification > 3)
        column->justification = 0;
    // Only the upper end is limited. A negative count stays, because Write_Decimals takes it to
    // mean that no decimals record is wanted.
    if (column->decimals > 18)
        column->decimals = 18;
}

// The fixed part is 13 bytes: type 1, value count 4, the length byte of the name 1, and seven
// single-byte settings. A name of 5 bytes therefore gives a record of 18. A field added here must
// also be added to that sum.
int Write_Column_Start(Book_Sink& sink, Column* column, int32_t number, int64_t count)
{
    const std::string name = Written_Name(column, number);
    const int32_t n = Short_Text_Length(name.c_str());
    if (Write_Record_Header(sink, REC_COLUMN_START, 13 + n) || !Put_Byte(sink, column->column_type) ||
        !Put_Int32(sink, static_cast<int32_t>(count)) || Write_Short_Text(sink, name.c_str()) < 0 ||
        !Put_Byte(sink, column->format) || !Put_Byte(sink, column->width) ||
        !Put_Byte(sink, column->justification) || !Put_Byte(sink, column->date_format) ||
        !Put_Byte(sink, column->date_base) || !Put_Byte(sink, column->is_protected) ||
        !Put_Byte(sink, column->locked_in_update))
        return 1;
    return 0;
}

// Each setting gets its own record, and one that is not in use gets none. The column is not const
// because a colour source that no longer serves is cleared here.
int Write_Settings(Book_Sink& sink, Column* column, const Book_Page_Layout& layout)
{
    const int32_t type = column->column_type;
    if (column->description[0])
    {
        const int32_t n = Short_Text_Length(column->description);
        if (Write_Record_Header(sink, REC_COLUMN_DESCRIPTION, n + 1) ||
            Write_Short_Text(sink, column->description) < 0)
            return 1;
    }
    if ((type == COLUMN_FACTOR || Is_Text_Column_Type(type)) && column->characters > 0)
    {
        if (Write_Record_Header(sink, REC_CHARACTERS, 1) || !Put_Byte(sink, column->characters))
            return 1;
    }
    if ((type == COLUMN_FACTOR || type == COLUMN_VARIATE) && column->calculation && column->calculation[0])
    {
        // The record holds a mode byte, a 4-byte text length and the text itself, hence t + 5: a
        // formula of 10 characters gives 15.
        const auto t = static_cast<int64_t>(std::strlen(column->calculation));
        if (Write_Record_Header(sink, REC_CALCULATION, t + 5) || !Put_Byte(sink, column->calculation_mode) ||
            Write_Long_Text(sink, column->calculation) < 0)
            return 1;
    }
    // The colour source is a column position; on a thinned page it is the source's place among
    // the written columns, and a source that is not written is forgotten like a dead one.
    const Column* source = column->colour_source;
    // The source must be a live factor with level colours, on the same sheet and kept by the
    // layout; only then does its position have a counterpart in the file.
    if (Is_Live_Column(source) && source->column_type == COLUMN_FACTOR && source->level_colours &&
        source->sheet == column->sheet && layout.Keeps_Column(source->position))
    {
        if (Write_Record_Header(sink, REC_COLOUR_SOURCE, 4) ||
            !Put_Int32(sink, layout.File_Column(source->position)))
            return 1;
    }
    else if (!Is_Live_Column(source) || source->column_type != COLUMN_FACTOR || !source->level_colours)
    {
        // Cleared only when the source is dead, not a factor or without level colours. A usable
        // source on another sheet, or one the layout leaves out, gets no record but stays set in
        // the column.
        column->colour_source = nullptr;
    }
    if (column->column_text_colour || column->column_background)
    {
        if (Write_Record_Header(sink, REC_COLUMN_COLOURS, 8) ||
            !Put_Int32(sink, column->column_text_colour) || !Put_Int32(sink, column->column_background))
            return 1;
    }
    return 0;
}

int Write_Decimals(Book_Sink& sink, const Column* column)
{
    if (column->decimals < 0)
        return 0;
    // The conditional operator binds more loosely than ||, so the whole failure test selects
    // between 1 and 0.
    return Write_Record_Header(sink, REC_DECIMALS, 1) || !Put_Byte(sink, column->decimals) ? 1 : 0;
}

// The header carries the count from Written_Value_Count, so the walk over the nodes must yield
// exactly that many values. They are gathered in blocks of 1024 to spare the sink a call for each
// number: 2500 values go out as 1024, 1024 and a final 452.
int Write_Numbers(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    const int64_t m = Written_Value_Count(column, layout);
    if (Write_Record_Header(sink, REC_NUMBERS, 8 * m + 4) || !Put_Int32(sink, static_cast<int32_t>(m)))
        return 1;
    const double missing = column->sheet->missing_value;
    double chunk[1024];
    std::size_t used = 0;
    const bool written = For_Each_Written_Node(column, layout,
                                               [&](const Cell_Node* node)
                                               {
                                                   // A null node counts as missing. The sheet's own
                                                   // missing value is swapped for the file's fixed one,
                                                   // so the file does not depend on the sheet's
                                                   // setting.
                                                   const double value = node ? node->value.number : missing;
                                                   chunk[used++] = Is_Missing_Value(value, missing)
                                                                       ? FILE_MISSING_VALUE
                                                                       : value;
                                                   if (used < 1024)
                                                       return true;
                                                   // Reset before the write, so that the next value
                                                   // starts a new block and the final write does not
                                                   // repeat this one.
                                                   used = 0;
                                                   return Put_Doubles(sink, chunk, 1024);
                                               });
    return written && Put_Doubles(sink, chunk, used) ? 0 : 1;
}

// True only for the body of a table with more than one way that is not laid out in columns, and
// only for table kinds 1 and 3. Such a body column has its level value written ahead of its
// numbers.
bool Is_Multi_Way_Body(const Column* column)
{
    const Sheet* sheet = column->sheet;
    return column->column_type == COLUMN_TABLE_BODY && sheet->sheet_type == SHEET_TABLE &&
           sheet->table_ways > 1 && !sheet->tables_in_columns &&
           (sheet->table_kind == 1 || sheet->table_kind == 3);
}

int Write_Numeric_Values(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    if (Is_Multi_Way_Body(column))
    {
        if (Write_Record_Header(sink, REC_LEVEL_VALUE, 8) || !Put_Double(sink, column->level_value))
            return 1;
    }
    return Write_Decimals(sink, column) || Write_Numbers(sink, column, layout);
}

// In a table with margins the margin needs a code of its own, one above the last level: 4 levels
// give 5 codes. A negative level count is taken as 0.
int64_t Factor_Code_Count(const Column* column)
{
    const Sheet* sheet = column->sheet;
    const int64_t levels = std::max(column->nlevels, 0);
    return sheet->sheet_type == SHEET_TABLE && sheet->has_margins ? levels + 1 : levels;
}

// The codes are collected and packed before the header is written, since the width depends on the
// number of codes and the record length on both width and value count. The nlevels put into the
// record is the plain level count, without the extra margin code.
int Write_Factor_Codes(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    const int64_t codes = Factor_Code_Count(column);
    const int width = Factor_Code_Width(codes);
    std::vector<uint32_t> values;
    values.reserve(static_cast<std::size_t>(Written_Value_Count(column, layout)));
    For_Each_Written_Node(column, layout,
                          [&](const Cell_Node* node)
                          {
                              // A null node is passed on as 0.0, and the code count goes along
                              // with every value so that Saved_Factor_Code knows the range in use.
                              values.push_back(Saved_Factor_Code(node ? node->value.number : 0.0, codes));
                              return true;
                          });
    std::vector<unsigned char> bytes;
    Pack_Factor_Codes(values, width, bytes);
    const auto m = static_cast<int64_t>(values.size());
    if (Write_Record_Header(sink, REC_FACTOR_CODES, Factor_Codes_Length(width, m)) ||
        !Put_Int32(sink, static_cast<int32_t>(m)) || !Put_Int32(sink, column->nlevels) ||
        !Put_Byte(sink, column->level_display))
        return 1;
    // With no values there is nothing to pack, and the record ends after its fixed fields without
    // a call to the sink.
    return bytes.empty() || sink.Write(bytes.data(), bytes.size()) ? 0 : 1;
}

// The length is a 4-byte count, a format byte and 8 bytes for each level. With 5 levels and a list
// of 3 values, 4 and 5 are appended and the record takes 45 bytes.
int Write_Level_Values(Book_Sink& sink, Column* column)
{
    if (column->nlevel_values <= 0)
        return 0;
    // Every level gets a value: a list shorter than the levels is completed with the level
    // numbers, as a factor without values shows them.
    std::vector<double> values = Read_Level_Values(column);
    const auto k = static_cast<std::size_t>(std::max(column->nlevels, 0));
    for (std::size_t i = values.size(); i < k; ++i)
        values.push_back(static_cast<double>(i + 1));
    // Cuts a list that is longer than the levels, so exactly k values follow the count.
    values.resize(k);
    if (Write_Record_Header(sink, REC_LEVEL_VALUES, 8 * static_cast<int64_t>(k) + 5) ||
        !Put_Int32(sink, static_cast<int32_t>(k)) || !Put_Byte(sink, column->level_format) ||
        !Put_Doubles(sink, values.data(), values.size()))
        return 1;
    return 0;
}

// The labels as written: an empty one (or one the list lacks) becomes "<n>". The filled list
// is stored back into the column.
std::vector<std::string> Filled_Labels(Column* column, int32_t levels)
{
    std::vector<std::string> labels = Read_Labels(column);
    // Compared before the resize, as the sizes agree afterwards; a list that was too long or too
    // short is thus stored back even when none of its labels was empty.
    bool changed = static_cast<int32_t>(labels.size()) != levels;
    labels.resize(static_cast<std::size_t>(std::max(levels, 0)));
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        if (!labels[i].empty())
            continue;
        char filled[32];
        // The number counts from 1, so an empty third label becomes "<3>".
        std::snprintf(filled, sizeof filled, "<%li>", static_cast<long>(i + 1));
        labels[i] = filled;
        changed = true;
    }
    if (changed)
        Install_Labels(column, labels);
    return labels;
}

// The lengths are summed in a first pass because the header precedes the labels. The 5 covers the
// 4-byte count and the byte for the longest label; each label adds a length byte and its text.
// "Low" and "High" give 5 + 4 + 5 = 14, with a longest of 4.
int Write_Labels(Book_Sink& sink, Column* column)
{
    if (column->nlabels <= 0)
        return 0;
    const std::vector<std::string> labels = Filled_Labels(column, column->nlevels);
    int64_t length = 5;
    int32_t longest = 0;
    for (const std::string& label : labels)
    {
        // Measured with the same explicit size that is passed when the label is written, so the
        // sum and the bytes put out agree.
        const int32_t n = Short_Text_Length(label.c_str(), static_cast<int32_t>(label.size()));
        length += 1 + n;
        longest = std::max(longest, n);
    }
    if (Write_Record_Header(sink, REC_LABELS, length) ||
        !Put_Int32(sink, static_cast<int32_t>(labels.size())) || !Put_Byte(sink, longest))
        return 1;
    for (const std::string& label : labels)
        if (Write_Short_Text(sink, label.c_str(), static_cast<int32_t>(label.size())) < 0)
            return 1;
    return 0;
}

// The codes come first, then the records that describe the levels. Reference level, checked mark
// and level colours are written only when set.
int Write_Factor_Values(Book_Sink& sink, Column* column, const Book_Page_Layout& layout)
{
    if (Write_Factor_Codes(sink, column, layout) || Write_Decimals(sink, column) ||
        Write_Level_Values(sink, column) || Write_Labels(sink, column))
        return 1;
    if (column->reference_level > 0 &&
        (Write_Record_Header(sink, REC_REFERENCE_LEVEL, 4) || !Put_Int32(sink, column->reference_level)))
        return 1;
    if (column->levels_checked && Write_Empty_Record(sink, REC_LEVELS_CHECKED))
        return 1;
    if (column->level_colours && column->nlevels > 0)
    {
        // One colour for each level; the extra margin code has none. The product is formed in 64
        // bits so that a large level count cannot overflow it.
        if (Write_Record_Header(sink, REC_LEVEL_COLOURS, 4 * int64_t{column->nlevels}))
            return 1;
        for (int32_t i = 0; i < column->nlevels; ++i)
            if (!Put_Int32(sink, column->level_colours[i]))
                return 1;
    }
    return 0;
}

// Walks the nodes twice: once to add up the lengths the header needs, once to write the texts. The
// nodes must not change in between, or the record would not match its stated length.
int Write_Text_Values(Book_Sink& sink, Column* column, const Book_Page_Layout& layout)
{
    const bool long_texts = column->column_type == COLUMN_LONG_TEXT;
    int64_t total = 0;
    int64_t longest = 0;
    For_Each_Written_Node(column, layout,
                          [&](const Cell_Node* node)
                          {
                              const auto n = static_cast<int64_t>(std::strlen(Node_Text(node)));
                              // Short texts are counted at no more than SHORT_TEXT_MAXIMUM bytes,
                              // the part that gets stored; long texts count in full.
                              const int64_t stored =
                                  long_texts ? n : std::min<int64_t>(n, SHORT_TEXT_MAXIMUM);
                              total += stored;
                              longest = std::max(longest, stored);
                              return true;
                          });
    // For a text column nlevels holds the length of its longest stored text, refreshed here from
    // the rows being written. It is 0 when they are all empty.
    column->nlevels = static_cast<int32_t>(longest);
    const int64_t m = Written_Value_Count(column, layout);
    if (long_texts)
    {
        // Two 4-byte fields for count and longest length, then a 4-byte length ahead of each text.
        if (Write_Record_Header(sink, REC_LONG_TEXTS, 8 + 4 * m + total) ||
            !Put_Int32(sink, static_cast<int32_t>(m)) || !Put_Int32(sink, static_cast<int32_t>(longest)))
            return 1;
        return For_Each_Written_Node(column, layout,
                                     [&](const Cell_Node* node)
                                     { return Write_Long_Text(sink, Node_Text(node)) >= 0; })
                   ? 0
                   : 1;
    }
    // Here the longest length and each text's own length take one byte. The texts "ab", "" and
    // "cde" give 5 + 3 + 5 = 13.
    if (Write_Record_Header(sink, REC_TEXTS, 5 + m + total) || !Put_Int32(sink, static_cast<int32_t>(m)) ||
        !Put_Byte(sink, static_cast<int>(longest)))
        return 1;
    return For_Each_Written_Node(column, layout,
                                 [&](const Cell_Node* node)
                                 { return Write_Short_Text(sink, Node_Text(node)) >= 0; })
               ? 0
               : 1;
}

int Write_Values(Book_Sink& sink, Column* column, const Book_Page_Layout& layout)
{
    switch (column->column_type)
    {
    case COLUMN_SCALAR:
    case COLUMN_VARIATE:
    case COLUMN_UNIT_NUMBER:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_MARGIN:
    case COLUMN_TABLE_BODY:
        return Write_Numeric_Values(sink, column, layout);
    case COLUMN_FACTOR:
        return Write_Factor_Values(sink, column, layout);
    case COLUMN_TEXT:
    case COLUMN_UNIT_TEXT:
    case COLUMN_LONG_TEXT:
        return Write_Text_Values(sink, column, layout);
    // A type not listed gets no values record and is not an error; the rest of its block is still
    // written.
    default:
        return 0;
    }
}

double File_Value(double value, double missing)
{
    return Is_Missing_Value(value, missing) ? FILE_MISSING_VALUE : value;
}

} // namespace

int Write_Conditional_Colours(Book_Sink& sink, const Column* column)
{
    if (!column->has_conditional_format)
        return 0;
    // Each rule takes 13 bytes: kind 1, value 8 and colour 4. The length 39 is that of three
    // rules, so it must change together with CONDITION_RULES.
    if (Write_Record_Header(sink, REC_CONDITIONAL_COLOURS, 39))
        return 1;
    for (int i = 0; i < CONDITION_RULES; ++i)
        if (!Put_Byte(sink, column->condition_kinds[i]) || !Put_Double(sink, column->condition_values[i]) ||
            !Put_Int32(sink, column->condition_colours[i]))
            return 1;
    return 0;
}

// Bounds apply to numeric columns only. If just one of the two is set, both are still written, the
// other as the file's missing value.
int Write_Column_Bounds(Book_Sink& sink, const Column* column)
{
    const int32_t type = column->column_type;
    if (type == COLUMN_FACTOR || Is_Text_Column_Type(type))
        return 0;
    const Sheet* sheet = column->sheet;
    const double missing = sheet->missing_value;
    // A bound counts as set when it lies above the sheet's missing value. Written as negated
    // comparisons, the test also treats NaN as not set.
    if (!(column->minimum > missing) && !(column->maximum > missing))
        return 0;
    // In matrix sheets, and in tables of several ways not laid out in columns, the columns after
    // the label columns hold the body and get no bounds of their own.
    const bool label_columns_only =
        Is_Matrix_Sheet(sheet) ||
        (sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 && !sheet->tables_in_columns);
    if (label_columns_only && column->position >= sheet->label_column_count)
        return 0;
    if (Write_Record_Header(sink, REC_BOUNDS, 16) ||
        !Put_Double(sink, File_Value(column->minimum, missing)) ||
        !Put_Double(sink, File_Value(column->maximum, missing)))
        return 1;
    return 0;
}

// A palette of 0 or less means no scale. The 26 bytes are two single-byte fields and three
// doubles.
int Write_Colour_Scale(Book_Sink& sink, const Column* column)
{
    if (column->scale_palette <= 0)
        return 0;
    if (Write_Record_Header(sink, REC_COLOUR_SCALE, 26) || !Put_Byte(sink, column->scale_palette) ||
        !Put_Byte(sink, column->scale_reversed) || !Put_Double(sink, column->scale_low) ||
        !Put_Double(sink, column->scale_high) || !Put_Double(sink, column->scale_intensity))
        return 1;
    return 0;
}

int Write_Column_Created(Book_Sink& sink, const Column* column)
{
    return Write_Record_Header(sink, REC_COLUMN_CREATED, 8) || !Put_Double(sink, column->created) ? 1 : 0;
}

// The surviving entries are copied first, since the header needs their number: 3 entries give 4 +
// 36 = 40 bytes. The column's own list keeps its original rows.
int Write_Book_Cell_Colours(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout)
{
    if (column->colour_count <= 0 || !column->cell_colours)
        return 0;
    // Entries of rows that are not written go; the others move to their rows' places in the file.
    const auto* entries = static_cast<const Cell_Colour*>(column->cell_colours);
    const int64_t raw = Raw_Value_Count(column);
    const bool thin = Thins_Rows(column, layout);
    std::vector<Cell_Colour> written;
    for (int32_t i = 0; i < column->colour_count; ++i)
    {
        Cell_Colour entry = entries[i];
        // Rows count from 0. The range is tested before the layout is asked, so Keeps_Row sees
        // only rows that exist in the column.
        if (entry.row < 0 || entry.row >= raw || (thin && !layout.Keeps_Row(entry.row)))
            continue;
        if (thin)
            entry.row = layout.File_Row(entry.row);
        written.push_back(entry);
    }
    // When no entry survives, the record is left out rather than written with a count of 0.
    if (written.empty())
        return 0;
    if (Write_Record_Header(sink, REC_CELL_COLOURS, 4 + 12 * static_cast<int64_t>(written.size())) ||
        !Put_Int32(sink, static_cast<int32_t>(written.size())))
        return 1;
    for (const Cell_Colour& entry : written)
        if (!Put_Int32(sink, entry.row) || !Put_Int32(sink, entry.text_colour) ||
            !Put_Int32(sink, entry.background))
            return 1;
    return 0;
}

// Returns non-zero at the first failure, and what the sink has taken by then stays there without
// an end record. The number serves only to name a nameless column.
int Write_Column_Block(Book_Sink& sink, Column* column, int32_t number, const Book_Page_Layout& layout)
{
    // Comes first because the records below read the settings it adjusts.
    Normalise_Settings(column);
    const int64_t count = Written_Value_Count(column, layout);
    if (Write_Column_Start(sink, column, number, count) || Write_Settings(sink, column, layout) ||
        Write_Values(sink, column, layout) || Write_Conditional_Colours(sink, column) ||
        Write_Column_Bounds(sink, column) || Write_Colour_Scale(sink, column) ||
        Write_Column_Created(sink, column) || Write_Book_Cell_Colours(sink, column, layout))
        return 1;
    if (column->iprint > 0 &&
        (Write_Record_Header(sink, REC_COLUMN_IPRINT, 1) || !Put_Byte(sink, column->iprint)))
        return 1;
    return Write_Empty_Record(sink, REC_COLUMN_END);
}
