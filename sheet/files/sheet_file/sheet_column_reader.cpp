/*
 * Turns one column record of a single-sheet file into a column of a sheet, or passes over it.
 * Fields are consumed strictly in file order, so a branch that drops a value still has to read its
 * bytes, or the next field would start at the wrong place. Read_Column_Record checks type and
 * length, gathers the heading, creates the column, fills in decimals or factor lists, then the
 * cells, and hands the result to Update_Loaded_Column. Skip_Column_Record walks the same layout
 * without a sheet, so a change of layout must be made in both paths. Sheet_File_Read carries the
 * version, the update mode and the flags that stop several warnings from being repeated.
 */
#include "sheet/files/sheet_file/sheet_column_reader.h"

#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_update/column_update.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t TEXT_SLOT = 90; // characters a text column keeps in a cell
// Bytes kept of a factor label; the rest of a longer one is read past.
constexpr int32_t LABEL_LIMIT = 60;

void Error(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

void Warning(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_WARNING);
}

// These three types share a record layout: a maximum length word in place of the decimals, then
// length-prefixed texts in place of 8-byte numbers.
bool Is_Text_Type(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

// A type outside this set ends the read, because the layout of what follows its length would be
// unknown.
bool Is_Allowed_Type(int32_t type)
{
    return (type >= 1 && type <= 8) || type == COLUMN_RESTRICTION || type == COLUMN_MARGIN ||
           type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER;
}

// A text: its length, then up to `limit` bytes into `out`, the rest passed over. Returns the
// length in the file; -1 cut short; -2 a negative length.
int32_t Read_Text(Book_Source& source, std::string* out, int32_t limit)
{
    int32_t n = 0;
    if (!source.Int32(&n))
        return -1;
    if (n < 0)
        return -2;
    // The length is compared with the bytes left before the string is sized, so a damaged length
    // of, say, 2,000,000,000 fails here rather than asking for that much memory.
    if (static_cast<std::uint64_t>(n) > source.Remaining())
        return -1;
    const int32_t kept = std::min(n, limit);
    if (out)
    {
        out->assign(static_cast<std::size_t>(kept), '\0');
        if (kept > 0 && !source.Bytes(out->data(), static_cast<std::size_t>(kept)))
            return -1;
    }
    else if (!source.Skip(static_cast<std::uint64_t>(kept)))
        return -1;
    // The length returned is the one in the file, so a caller can see that a text was cut: a label
    // of 75 bytes with a limit of 60 keeps 60, skips 15 and returns 75.
    return source.Skip(static_cast<std::uint64_t>(n - kept)) ? n : -1;
}

// The rules of a record's type and length against the sheet's type; null when they hold.
// `records` is the header's record count. The restriction column (21) is the last record in
// every sheet type, as the writer puts it there whenever a restriction is active, and holds one
// value a row.
const char* Record_Fault(const Sheet* sheet, int32_t number, int32_t records, int32_t type, int32_t length,
                         int32_t rows)
{
    // Records are numbered from 1, and in the matrix types the first may hold row labels instead
    // of data.
    const bool first = number == 1;
    const bool restriction = type == COLUMN_RESTRICTION && number == records && length == rows;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        // Vector columns may be shorter than the sheet; the other sheet types below ask for a full
        // column, apart from the symmetric matrix, which also takes a shortened one.
        if (length > rows)
            return "Spreadsheet Read Error: Column longer than sheet length.";
        if (type == COLUMN_SCALAR || (type >= 5 && type <= 8))
            return "Spreadsheet Read Error: Column type not allowed in Vector sheet.";
        return nullptr;
    case SHEET_MATRIX:
        if (length != rows)
            return "Spreadsheet Read Error: Matrix Column is not required length.";
        if (first && type != COLUMN_MATRIX && type != COLUMN_UNIT_TEXT && type != COLUMN_UNIT_NUMBER)
            return "Spreadsheet Read Error: First Matrix column does not give row values.";
        if (!first && type != COLUMN_MATRIX && type != COLUMN_RESTRICTION)
            return "Spreadsheet Read Error: Non Matrix column type in Matrix sheet.";
        return nullptr;
    case SHEET_SYMMETRIC_MATRIX:
    {
        const int64_t triangle = int64_t{sheet->label_column_count} + rows - number;
        if (length != rows && length != triangle)
            return "Spreadsheet Read Error: Symmetric Matrix Column is not required length.";
        if (first && type != COLUMN_SYMMETRIC && type != COLUMN_UNIT_TEXT && type != COLUMN_UNIT_NUMBER)
            return "Spreadsheet Read Error: First Symmetric Matrix column does not give row values.";
        // Accepted before the two tests that follow, since a valid restriction column would fail
        // both: it is the last record and its type is not the symmetric one.
        if (restriction)
            return nullptr;
        // A label column and a restriction column: the restriction must come last.
        if (number == records && records == rows + 2)
            return "Spreadsheet Read Error: Symmetric Matrix is not symmetric.";
        if (!first && type != COLUMN_SYMMETRIC)
            return "Spreadsheet Read Error: Non Symmetric Matrix column type in Symmetric Matrix sheet.";
        return nullptr;
    }
    case SHEET_DIAGONAL_MATRIX:
        if (length != rows)
            return "Spreadsheet Read Error: Diagonal Matrix Column is not required length.";
        if (first && type != COLUMN_DIAGONAL && type != COLUMN_UNIT_TEXT && type != COLUMN_UNIT_NUMBER)
            return "Spreadsheet Read Error: First Diagonal Matrix column does not give row values.";
        if (restriction)
            return nullptr;
        if (!first && type != COLUMN_DIAGONAL)
            return "Spreadsheet Read Error: Non Diagonal Matrix column type in Symmetric Matrix sheet.";
        return nullptr;
    case SHEET_TABLE:
    {
        if (length != rows)
            return "Spreadsheet Read Error: Table column is not of required length.";
        if (type != COLUMN_FACTOR && type != COLUMN_TABLE_BODY && type != COLUMN_RESTRICTION &&
            type != COLUMN_MARGIN)
            return "Spreadsheet Read Error: Non-table column in table spreadsheet.";
        const int32_t ways = sheet->table_ways;
        // With tables in columns, the first `ways` records are the classifying factors and the
        // rest are bodies or the restriction. A margin column fits neither group, so it is
        // refused.
        if (sheet->tables_in_columns)
        {
            if (number <= ways && type != COLUMN_FACTOR)
                return "Spreadsheet Read Error: Classifying factor missing in table sheet.";
            if (number > ways && type != COLUMN_TABLE_BODY && type != COLUMN_RESTRICTION)
                return "Spreadsheet Read Error: Non-table column in table sheet.";
            return nullptr;
        }
        if (type == COLUMN_MARGIN && !sheet->has_margins)
            return "Spreadsheet Read Error: Table margin column found in table with no margins.";
        // Here the last factor runs across the columns instead of having a record: a table of 3
        // ways must have factors as records 1 and 2, and its body starts at record 3.
        if (ways >= 3 && number < ways && type != COLUMN_FACTOR)
            return "Spreadsheet Read Error: Classifying Factor missing in Table sheet.";
        // The lower bound of 1 is for one-way tables, where ways - 1 would be 0 although record 1
        // is still a factor.
        if (type == COLUMN_FACTOR && number > std::max(ways - 1, 1))
            return "Spreadsheet Read Error: Table Factor column type within data portion of Table sheet.";
        return nullptr;
    }
    case SHEET_SCALARS:
        if (length != rows)
            return "Spreadsheet Read Error: Scalar Column is not of length 1.";
        if (type != COLUMN_SCALAR && !restriction)
            return "Spreadsheet Read Error: Non Scalar column type in Scalar sheet.";
        return nullptr;
    default:
        return "Spreadsheet Read Error: Unknown sheet type.\nCheck this is a QuarNel spreadsheet.";
    }
}

// Holds the heading fields until the column exists, as they come before the values that must be
// checked ahead of creating it. The defaults stand for fields that the file's version does not
// have.
struct Heading
{
    std::string name;
    std::string description;
    int32_t format = FORMAT_GENERAL;
    // 0 means no width was given; Read_Column_Record then works one out after the values are in.
    int32_t width = 0;
    int32_t justification = 0;
    // The date format code and the date base packed in one number; Apply_Heading takes them apart.
    int32_t date_word = 0;
    // Bit 0 is protection, bit 1 the lock against updates, and the bits from 256 up the character
    // count.
    int32_t attributes = 0;
    // The calculation's text, which may end in one byte of 1 or 2 that is its mode and not part of
    // the text.
    std::string calculation;
};

// Fields 3 to 10 of a record; false after the message of the fault.
bool Read_Heading(Sheet_File_Read& read, Sheet* sheet, int32_t type, int32_t number, Heading* heading)
{
    // A restriction record passes through here too: its heading has the same fields, and they must
    // be consumed before its values although the sheet uses none of them.
    Book_Source& source = read.source;
    const int32_t n = Read_Text(source, &heading->name, SHEET_FILE_NAME_LIMIT);
    if (n < 0)
    {
        Error("Spreadsheet Read Error: Invalid Column Name length.");
        return false;
    }
    // The restriction makes no column, so its name may be empty or too long without a message.
    if (type != COLUMN_RESTRICTION)
    {
        if (n > SHEET_FILE_NAME_LIMIT && read.outermost)
            Show_Sheet_Message("Spreadsheet Read Warning: Column Name too long - it will be truncated.",
                               MESSAGE_ERROR);
        // The name cannot stay empty, as the column is created and looked up by it. The default is
        // built from the number the new column would have, so the third column of a sheet with two
        // gets the default for 3.
        if (n == 0)
        {
            if (read.outermost)
                Error("Spreadsheet Read Error: Column Name empty - using a default name.");
            char name[SHEET_FILE_NAME_LIMIT + 1];
            Default_Column_Name(name, static_cast<long>(sheet->column_count + 1));
            heading->name = name;
        }
    }
    (void)number;
    if (read.version >= 3)
    {
        if (Read_Text(source, &heading->description, SHEET_FILE_DESCRIPTION_LIMIT) < 0)
        {
            Error("Spreadsheet Read Error: Invalid Extra Description length.");
            return false;
        }
        // A single space counts as no description.
        if (heading->description == " ")
            heading->description.clear();
    }
    if (read.version >= 1)
    {
        // The display format is present from version 1 on. A value outside 0 to 5 ends the read,
        // while 0 is accepted as "not set" and becomes the general format.
        if (!source.Int32(&heading->format) || heading->format < 0 || heading->format > 5)
        {
            Error("Spreadsheet Read Error: Invalid Column display format.");
            return false;
        }
        if (heading->format == 0)
            heading->format = FORMAT_GENERAL;
        // The column's type overrules the format in the file: texts are shown as text, a factor
        // may keep the text format, and a numeric column loses it.
        if (Is_Text_Type(type))
            heading->format = FORMAT_TEXT;
        else if (type != COLUMN_FACTOR && heading->format == FORMAT_TEXT)
            heading->format = FORMAT_GENERAL;
        const bool got = source.Int32(&heading->width);
        // 91 is the writer's own widest; only a width beyond it is a fault of the file.
        if (!got || heading->width > TEXT_SLOT + 1)
        {
            char text[80];
            std::snprintf(text, sizeof text, "Spreadsheet Read Warning: Invalid Column display width: %li",
                          static_cast<long>(heading->width));
            Warning(text);
            if (!got)
                return false;
        }
        // A width out of range is brought within 2 to 90 instead of failing the read: 120 becomes
        // 90 and 1 becomes 2. 0 is left alone because it asks for a computed width.
        if (heading->width != 0)
            heading->width = std::clamp(heading->width, 2, TEXT_SLOT);
    }
    if (read.version >= 2)
    {
        if (!source.Int32(&heading->justification) || heading->justification < 0 ||
            heading->justification > 3)
        {
            Error("Spreadsheet Read Error: Invalid Column Justification.");
            return false;
        }
    }
    if (read.version >= 3)
    {
        if (!source.Int32(&heading->date_word) || !source.Int32(&heading->attributes))
            return false;
        int32_t length = 0;
        if (!source.Int32(&length))
            return false;
        // A negative length is taken as no calculation, and the read goes on with the next field.
        if (length < 0)
            length = 0;
        // The length is held to the text limit and to the bytes left before memory is set aside
        // for it.
        if (length > Get_Spreadsheet_Limits().max_text_length)
        {
            Error("Error in QSH File: Column calculation length too large.");
            return false;
        }
        if (static_cast<std::uint64_t>(length) > source.Remaining())
            return false;
        heading->calculation.assign(static_cast<std::size_t>(length), '\0');
        if (length > 0 && !source.Bytes(heading->calculation.data(), static_cast<std::size_t>(length)))
            return false;
    }
    return true;
}

// Copies the heading into the new column and unpacks the combined words. The date, attribute and
// calculation parts run from version 3 on, since older headings do not have these fields.
void Apply_Heading(Sheet_File_Read& read, Sheet* sheet, Column* column, const Heading& heading)
{
    column->format = heading.format;
    column->width = heading.width;
    column->justification = heading.justification;
    std::snprintf(column->description, sizeof column->description, "%s", heading.description.c_str());
    if (read.version >= 3)
    {
        // The word is base * 64 + code: 70 gives code 6 and base 1, while 6 gives code 6 and base
        // 0.
        int32_t code = heading.date_word % 64;
        int32_t base = heading.date_word / 64;
        // A negative word or a code above 40 falls back to code 1. The base survives when just the
        // code is bad: 109 is code 45 with base 1, and becomes code 1 with base 1.
        if (heading.date_word < 0 || code > 40)
        {
            if (read.outermost)
                Warning("Unknown Date format in column.");
            code = 1;
            base = heading.date_word < 0 ? 0 : base;
        }
        // A date column without a code of its own takes both format and base from the user's
        // options, so the two stay a matching pair.
        if (column->format == FORMAT_DATE && code == 0)
        {
            code = Get_Spreadsheet_Options()->date_format;
            base = Get_Spreadsheet_Options()->gregorian_dates;
        }
        column->date_format = code;
        column->date_base = static_cast<int16_t>(base ? 1 : 0);
        // For example 2563 is 10 * 256 + 3: protected, locked in updates, and 10 characters. The
        // count is clamped because the field holds 16 bits, and a negative word gives 0.
        column->is_protected = static_cast<int16_t>(heading.attributes & 1);
        column->locked_in_update = static_cast<int16_t>((heading.attributes >> 1) & 1);
        column->characters = static_cast<int16_t>(std::clamp(heading.attributes / 256, 0, 32767));
        // The sheet's flag is switched on here and not cleared, since an earlier column may have
        // set it.
        if (column->is_protected)
            sheet->has_protected_columns = 1;
        std::string calculation = heading.calculation;
        // The mode byte has to come off before the text is stored, or it would become part of the
        // calculation. A calculation holding nothing but this byte leaves a mode and no text.
        if (!calculation.empty() && (calculation.back() == 1 || calculation.back() == 2))
        {
            column->calculation_mode = calculation.back();
            calculation.pop_back();
            sheet->calc_tracking = 1;
        }
        if (!calculation.empty())
        {
            auto* text = static_cast<char*>(Sheet_Alloc(calculation.size() + 1, column));
            // When no memory is given the column simply has no calculation; the rest of the record
            // can still be read.
            if (text)
            {
                std::memcpy(text, calculation.c_str(), calculation.size() + 1);
                column->calculation = text;
            }
        }
    }
    // Placed after the version 3 part so that it overrides whatever base the file or the options
    // gave, and it also holds for files older than version 3.
    if (read.engine)
        column->date_base = 1;
}

// A count outside -1 to 20 brings a warning and is clamped, so 25 becomes 20; the read fails just
// when the word itself cannot be read.
bool Read_Decimals(Book_Source& source, Column* column)
{
    int32_t decimals = 0;
    const bool got = source.Int32(&decimals);
    if (!got || decimals < -1 || decimals > 20)
    {
        char text[80];
        std::snprintf(text, sizeof text, "Spreadsheet Read Warning: Invalid number of decimal places: %li",
                      static_cast<long>(decimals));
        Warning(text);
        if (!got)
            return false;
    }
    column->decimals = std::clamp(decimals, -1, 20);
    return true;
}

// The factor part before the row values; false after the message of a fault.
bool Read_Factor_Lists(Sheet_File_Read& read, Sheet* sheet, Column* column)
{
    // The order in the file is: three counts, the display kind (from version 2), the decimals if
    // there are level values, the label width if there are labels, the values, then the labels.
    // Skip_Record_Rest depends on the same order.
    Book_Source& source = read.source;
    int32_t levels = 0;
    int32_t value_count = 0;
    int32_t label_count = 0;
    if (!source.Int32(&levels) || levels < 0)
    {
        Error("Spreadsheet Read Error: Number of Factor levels should positive.");
        return false;
    }
    if (!source.Int32(&value_count))
        return false;
    // A list is either absent (0) or has one entry for each level. After the message a positive
    // count is replaced by the number of levels, while a negative one ends the read.
    if (value_count != 0 && value_count != levels)
    {
        Error("Spreadsheet Read Error: factor level mismatch.");
        if (value_count <= 0)
            return false;
        value_count = levels;
    }
    if (!source.Int32(&label_count))
        return false;
    if (label_count != 0 && label_count != levels)
    {
        Error("Spreadsheet Read Error: factor label mismatch.");
        if (label_count <= 0)
            return false;
        label_count = levels;
    }
    // Each level value takes 8 bytes and each label at least 4: a count beyond the bytes left
    // cannot be real.
    const std::uint64_t left = source.Remaining();
    if (static_cast<std::uint64_t>(value_count) > left / 8 ||
        static_cast<std::uint64_t>(label_count) > left / 4)
        return false;
    int32_t kind = 0;
    if (read.version >= 2)
    {
        if (!source.Int32(&kind))
            return false;
        if (kind < 0 || kind > 2)
        {
            Show_Sheet_Message("Spreadsheet Read Warning: Factor Format invalid.", MESSAGE_ERROR);
            kind = 0;
        }
        // The kind must not point to a list the factor lacks, so it steps down from labels to
        // values to ordinals. With kind labels, no labels and 4 values, the values are shown; with
        // neither list, the ordinals.
        if (kind == LEVELS_LABELS && label_count == 0)
            kind = value_count > 0 ? LEVELS_VALUES : LEVELS_ORDINALS;
        if (kind == LEVELS_VALUES && value_count == 0)
            kind = LEVELS_ORDINALS;
    }
    else
        kind = label_count > 0 ? LEVELS_LABELS : value_count > 0 ? LEVELS_VALUES : LEVELS_ORDINALS;
    // The decimals word belongs to the level values and is absent from the file without them, so
    // reading it regardless would take the next field's bytes.
    if (value_count > 0 && !Read_Decimals(source, column))
        return false;
    int32_t label_width = 0;
    if (label_count > 0)
    {
        if (!source.Int32(&label_width) || label_width < 0)
        {
            Error("Spreadsheet Read Error: Factor labels length invalid.");
            return false;
        }
        // The flag lives in the read and not in the column, so a sheet with many such factors
        // brings one warning.
        if (label_width > LABEL_LIMIT && !read.label_cut_shown && read.outermost)
        {
            read.label_cut_shown = true;
            char text[100];
            std::snprintf(text, sizeof text,
                          "Spreadsheet Read Warning: Factor labels will be truncated at a length of %i",
                          LABEL_LIMIT);
            Warning(text);
        }
        if (label_width == 0 && !read.label_unset_shown)
        {
            read.label_unset_shown = true;
            Warning("Spreadsheet Read Warning: Factor labels maximum length is unset.");
        }
    }
    std::vector<double> values(static_cast<std::size_t>(value_count));
    for (double& value : values)
    {
        if (!source.Double(&value))
            return false;
        // The file may mark missing values differently from the sheet, so they are changed to the
        // sheet's own value on the way in.
        if (Is_Missing_Value(value, read.file_missing))
            value = sheet->missing_value;
    }
    std::vector<std::string> labels(static_cast<std::size_t>(label_count));
    // Starts from the declared width, capped at 60, and grows if a kept label is longer: declared
    // 10 with a label of 14 bytes gives 14. Declared 80 starts at 60, the most that is kept.
    int32_t longest = std::min(label_width, LABEL_LIMIT);
    for (std::string& label : labels)
    {
        const int32_t n = Read_Text(source, &label, LABEL_LIMIT);
        if (n == -2)
        {
            Error("Spreadsheet Read Error: Negative factor label length.");
            return false;
        }
        if (n < 0)
            return false;
        // This compares the length in the file, not the length kept, so a label cut to 60 is still
        // measured in full.
        if (read.version >= 3 && n > label_width && !read.label_long_shown)
        {
            read.label_long_shown = true;
            Show_Sheet_Message("Spreadsheet Read Warning: Factor Label longer than given maximum length.",
                               MESSAGE_ERROR);
        }
        longest = std::max(longest, static_cast<int32_t>(label.size()));
    }
    // Level values 1, 2, ..., n say nothing the level numbers do not.
    bool plain = !values.empty();
    for (std::size_t i = 0; i < values.size() && plain; ++i)
        plain = values[i] == static_cast<double>(i + 1);
    // Values 1, 2, 3 are dropped, while 1, 2, 4 are kept. A factor that was to show its values
    // then shows ordinals, which look the same and need no list.
    if (plain)
    {
        values.clear();
        if (kind == LEVELS_VALUES)
            kind = LEVELS_ORDINALS;
    }
    column->nlevels = levels;
    column->nlevel_values = 0;
    column->nlabels = 0;
    // The lists go in with the level count already set and the list counts cleared; a null pointer
    // stands for a list the factor does not have.
    if (!Install_Lists(column, values.empty() ? nullptr : &values, labels.empty() ? nullptr : &labels))
        return false;
    column->level_display = kind;
    column->max_label_length = longest;
    // In a table with margins the lists still include the last level, which Read_Column_Record
    // removes later, so repeats are not looked for at this stage.
    if (!(sheet->sheet_type == SHEET_TABLE && sheet->has_margins))
    {
        if (!values.empty())
            Check_Repeated_Levels(column, 0);
        if (!labels.empty())
            Check_Repeated_Labels(column, 0, 0);
    }
    return true;
}

// In such a table each body column stands for one level of the factor that runs across the
// columns, which is why it needs a level value of its own.
bool Is_Multi_Way_Body(const Sheet* sheet, int32_t type)
{
    return type == COLUMN_TABLE_BODY && sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 &&
           !sheet->tables_in_columns;
}

} // namespace

int Read_Restriction_Column(Sheet_File_Read& read, Sheet* sheet, int32_t count)
{
    Book_Source& source = read.source;
    if (!source.Holds(count, 4))
        return 0;
    // The sheet keeps its own restriction, or has one waiting to be applied after the read: the
    // values are read past, so that the records after them stay in step.
    const bool apply = !sheet->keep_restriction && !sheet->restriction_pending;
    // The request to keep the restriction is used up by this one column; `apply` was worked out
    // above, so clearing it here does not affect this read.
    sheet->keep_restriction = 0;
    int32_t restricted = 0;
    // With a null record the loop still reads and checks the values but stores none.
    Row_Record* record = apply ? sheet->first_row : nullptr;
    for (int32_t row = 0; row < count; ++row)
    {
        int32_t value = 0;
        if (!source.Int32(&value))
            return 0;
        if (value != 0 && value != 1)
        {
            Error("Spreadsheet Read Error: Invalid restriction value.");
            return 0;
        }
        // Values beyond the sheet's rows are read and dropped, which keeps the source at the start
        // of the next record.
        if (record && row < sheet->row_count)
        {
            record->restricted = static_cast<int16_t>(value);
            record = record->next;
        }
    }
    if (!apply)
        return 1;
    // The count runs over the whole sheet and not over the values read: with 5 rows and 3 values,
    // rows 4 and 5 keep their earlier flags and must be included.
    for (const Row_Record* each = sheet->first_row; each; each = each->next)
        restricted += each->restricted ? 1 : 0;
    sheet->restricted_count = restricted;
    if (restricted > 0)
    {
        sheet->restriction_active = 1;
        if (sheet->sheet_type == SHEET_VECTOR)
            sheet->restriction_changed = 1;
    }
    else
        sheet->restriction_active = 0;
    return 1;
}

namespace
{

// The cells the file's values go to in turn: every cell, or in a subset update the cells of the
// unrestricted rows; null once there are none left.
class Value_Target
{
public:
    // Cells and rows are walked side by side, so in a subset update the column needs one cell for
    // each row of the sheet; Read_Column_Record creates it with that length.
    Value_Target(const Sheet_File_Read& read, Column* column)
        : m_node(column->value_first), m_row(column->sheet->first_row), m_subset(read.subset)
    {
        Skip_Restricted();
    }
    Cell_Node* Get() const { return m_node; }
    void Next()
    {
        if (!m_node)
            return;
        m_node = m_node->next;
        if (m_subset)
        {
            m_row = m_row ? m_row->next : nullptr;
            Skip_Restricted();
        }
    }

private:
    void Skip_Restricted()
    {
        if (!m_subset)
            return;
        // Cell and row move together past restricted rows: with rows free, restricted, free, the
        // first value goes to cell 1 and the second to cell 3.
        while (m_node && m_row && m_row->restricted)
        {
            m_node = m_node->next;
            m_row = m_row->next;
        }
        // Running out of rows also ends the cells, so Get gives null even if the column has more
        // of them.
        if (!m_row)
            m_node = nullptr;
    }

    Cell_Node* m_node;
    Row_Record* m_row;
    bool m_subset;
};

} // namespace

int Read_Column_Values(Sheet_File_Read& read, Column* column, int32_t column_type, int32_t count)
{
    // `column_type` may differ from the type in the record, as a text column with a large declared
    // length is read as long text. For a factor, the level count must already be set, because the
    // values are checked against it.
    Book_Source& source = read.source;
    Sheet* sheet = column->sheet;
    if (Is_Text_Type(column_type))
    {
        // Each text takes at least its length word.
        if (!source.Holds(count, 4))
            return 0;
        const bool long_text = column_type == COLUMN_LONG_TEXT;
        const int32_t limit = long_text ? Get_Spreadsheet_Limits().max_text_length : TEXT_SLOT;
        int32_t longest = 0;
        std::string text;
        Value_Target target(read, column);
        for (int32_t row = 0; row < count; ++row)
        {
            Cell_Node* node = target.Get();
            const int32_t n = Read_Text(source, &text, limit);
            if (n == -2)
            {
                Error("Spreadsheet Read Error: Negative text length.");
                return 0;
            }
            if (n < 0)
                return 0;
            // The declared maximum is a check and not a limit: a longer text is still kept, up to
            // `limit`, and the warning appears once in a read.
            if (n > column->max_text_length && !read.text_long_shown)
            {
                read.text_long_shown = true;
                char message[200];
                if (long_text)
                    std::snprintf(message, sizeof message,
                                  "Spreadsheet Read Warning: Text length mismatch in %s.", column->name);
                else
                    std::snprintf(
                        message, sizeof message,
                        "Spreadsheet Read Warning: Text length in %s is greater than specified maximum (%li)",
                        column->name, static_cast<long>(column->max_text_length));
                Show_Sheet_Message(message, MESSAGE_ERROR);
            }
            if (n > limit && !read.text_cut_shown)
            {
                read.text_cut_shown = true;
                char message[200];
                std::snprintf(message, sizeof message,
                              "Spreadsheet Read Warning: Text in %s has been truncated to %li characters.",
                              column->name, static_cast<long>(limit));
                Warning(message);
            }
            const auto kept = static_cast<int32_t>(text.size());
            longest = std::max(longest, kept);
            // With no cell left the text has been consumed and counts towards the longest, but is
            // not stored.
            if (!node)
                continue;
            // An empty text in an ordinary text column needs no storage. If the cell already has
            // some, it is still written, so that the old text does not remain.
            if (long_text || kept > 0 || node->value.text)
            {
                // Long texts get room for at least 90 characters even when shorter; ordinary texts
                // reuse the cell's storage where there is some.
                char* storage =
                    long_text
                        ? Allocate_Cell_Text(column, node->value.text, std::max(kept, TEXT_SLOT))
                        : (node->value.text ? node->value.text : Allocate_Cell_Text(column, nullptr, kept));
                if (!storage)
                    return 0;
                // One byte more than the text is copied, to take the terminating zero along.
                std::memcpy(storage, text.c_str(), static_cast<std::size_t>(kept) + 1);
                node->value.text = storage;
            }
            target.Next();
        }
        // With 40 declared and 25 the longest found, a long text column keeps 40 and an ordinary
        // one takes 25.
        column->max_text_length = long_text ? std::max(column->max_text_length, longest) : longest;
        // For text columns the level count field holds the maximum text length as well, so the two
        // must be changed together.
        column->nlevels = column->max_text_length;
        return 1;
    }
    if (!source.Holds(count, 8))
        return 0;
    const bool factor = column_type == COLUMN_FACTOR;
    bool reported = false;
    Value_Target target(read, column);
    int64_t skip = 0;
    // A symmetric-matrix column stored whole: the values above the diagonal are passed over.
    if (column_type == COLUMN_SYMMETRIC && count == read.rows)
        skip = std::max<int64_t>(0, int64_t{column->position} - sheet->label_column_count);
    if (!source.Skip(static_cast<std::uint64_t>(8 * skip)))
        return 0;
    // Starting at `skip` keeps the row number in the message below in step with the file's full
    // column.
    for (int64_t row = skip; row < count; ++row)
    {
        double value = 0;
        if (!source.Double(&value))
            return 0;
        if (Is_Missing_Value(value, read.file_missing))
            value = sheet->missing_value;
        else if (factor)
        {
            // With 3 levels, 2 is kept, 0 and negatives become missing without a message, and 2.5
            // or 4 becomes missing with one message for the column. A NaN fails the first two
            // comparisons, but differs from its rounded self and so ends up missing too.
            if (value > 2147483647.0)
            {
                Error("Spreadsheet Read Error: Factor level out of bounds.");
                value = sheet->missing_value;
            }
            else if (value <= 0)
                value = sheet->missing_value;
            else if (value != std::nearbyint(value) || value > column->nlevels)
            {
                if (!reported)
                {
                    reported = true;
                    char message[200];
                    std::snprintf(message, sizeof message,
                                  "Spreadsheet Read Error: Factor level out of bounds in %s at row %li.",
                                  column->name, static_cast<long>(row + 1));
                    Error(message);
                }
                value = sheet->missing_value;
            }
        }
        // Values left over after the last cell are read and dropped.
        if (Cell_Node* node = target.Get())
        {
            node->value.number = value;
            target.Next();
        }
    }
    if (factor)
        column->reference_level = 0;
    return 1;
}

namespace
{

// A record after its type and length.
int Skip_Record_Rest(Book_Source& source, int version, int32_t type, int32_t length, int32_t table_kind,
                     int32_t table_ways, bool tables_in_columns, Skipped_Column* seen)
{
    // Has to pass over exactly the bytes Read_Column_Record would use for the same version, type
    // and table kind; one word too many or too few misplaces the records after it.
    if (length < 0)
        return 0;
    if (Read_Text(source, seen ? &seen->name : nullptr, SHEET_FILE_NAME_LIMIT) < 0)
        return 0;
    if (version >= 3 && Read_Text(source, nullptr, 0) < 0)
        return 0;
    // Version 3 has five words here: format, width, justification, date word and attributes, 20
    // bytes in all. Version 2 stops after the justification and version 1 after the width.
    const int heading_words = version >= 3 ? 5 : version == 2 ? 3 : version == 1 ? 2 : 0;
    if (!source.Skip(static_cast<std::uint64_t>(4 * heading_words)))
        return 0;
    if (version >= 3 && Read_Text(source, nullptr, 0) < 0)
        return 0;
    const auto values = static_cast<std::uint64_t>(length);
    const bool details = seen && seen->factor_details;
    switch (type)
    {
    case COLUMN_FACTOR:
    {
        int32_t levels = 0;
        int32_t value_count = 0;
        int32_t label_count = 0;
        if (!source.Int32(&levels) || !source.Int32(&value_count) || !source.Int32(&label_count) ||
            levels < 0 || value_count < 0 || label_count < 0)
            return 0;
        // Both counts are checked against the bytes left before the loops, which may add an entry
        // to the lists of `seen` at each step.
        if (!source.Holds(value_count, 8) || !source.Holds(label_count, 4))
            return 0;
        // The level count is given whenever `seen` is; the values and labels themselves are stored
        // just when details were asked for.
        if (seen)
            seen->level_count = levels;
        // The display kind, present from version 2; the next two words are the decimals, there if
        // the factor has values, and the label width, there if it has labels.
        if (version >= 2 && !source.Skip(4))
            return 0;
        if (value_count > 0 && !source.Skip(4))
            return 0;
        if (label_count > 0 && !source.Skip(4))
            return 0;
        for (int32_t i = 0; i < value_count; ++i)
        {
            double value = 0;
            if (!source.Double(&value))
                return 0;
            if (details)
                seen->level_values.push_back(value);
        }
        for (int32_t i = 0; i < label_count; ++i)
        {
            std::string label;
            if (Read_Text(source, details ? &label : nullptr, LABEL_LIMIT) < 0)
                return 0;
            if (details)
                seen->labels.push_back(label);
        }
        return source.Skip(8 * values) ? 1 : 0;
    }
    case COLUMN_TEXT:
    case COLUMN_LONG_TEXT:
    case COLUMN_UNIT_TEXT:
        // Passes the maximum length word. As each text takes at least 4 bytes for its length, a
        // row count above a quarter of the bytes left cannot be met.
        if (!source.Skip(4) || values > source.Remaining() / 4)
            return 0;
        for (int32_t i = 0; i < length; ++i)
            if (Read_Text(source, nullptr, 0) < 0)
                return 0;
        return 1;
    // Restriction values are 4-byte words with no decimals word before them, unlike the numeric
    // columns.
    case COLUMN_RESTRICTION:
        return source.Skip(4 * values) ? 1 : 0;
    default:
        // A body column of a multi-way table of kind 3 has its 8-byte level value ahead of the
        // decimals word, which the next step passes together with the row values.
        if (type == COLUMN_TABLE_BODY && table_ways > 1 && !tables_in_columns && table_kind == 3 &&
            !source.Skip(8))
            return 0;
        return source.Skip(4 + 8 * values) ? 1 : 0;
    }
}

} // namespace

int Skip_Column_Record(Book_Source& source, int version, int32_t table_kind, int32_t table_ways,
                       bool tables_in_columns, Skipped_Column* seen)
{
    int32_t type = 0;
    int32_t length = 0;
    if (!source.Int32(&type) || !source.Int32(&length))
        return 0;
    // Stored before the rest is walked, so the caller has type and length even when the record
    // turns out to be cut short.
    if (seen)
    {
        seen->type = type;
        seen->length = length;
    }
    return Skip_Record_Rest(source, version, type, length, table_kind, table_ways, tables_in_columns, seen);
}

int Read_Column_Record(Sheet_File_Read& read, Sheet* sheet, int32_t number)
{
    Book_Source& source = read.source;
    int32_t type = 0;
    int32_t length = 0;
    if (!source.Int32(&type))
        return 0;
    if (!Is_Allowed_Type(type))
    {
        Error("Spreadsheet Read Error: Invalid Column type.");
        return 0;
    }
    if (!source.Int32(&length) || length < 0)
        return 0;
    // Checked before anything is created, so a record that does not fit the sheet's type leaves no
    // column behind.
    if (const char* fault = Record_Fault(sheet, number, read.records, type, length, read.rows))
    {
        Error(fault);
        return 0;
    }
    const Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    // Beyond the limit the record is passed over and counts as read, so the rest of the file,
    // including a restriction at its end, can still be loaded. The restriction is exempt because
    // it adds no column.
    if (type != COLUMN_RESTRICTION && sheet->column_count >= limits.max_columns)
    {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
            "increased in the Spreadsheet options.",
            static_cast<long>(limits.max_columns));
        Warning(text);
        return Skip_Record_Rest(source, read.version, type, length, sheet->table_kind, sheet->table_ways,
                                sheet->tables_in_columns != 0, nullptr);
    }
    Heading heading;
    if (!Read_Heading(read, sheet, type, number, &heading))
        return 0;
    if (type == COLUMN_RESTRICTION)
    {
        read.restriction_seen = true;
        // The engine asked for its change of the restriction to be undoable.
        if (read.update && (read.flags & Sheet_Flag_Mask(SHEET_BIT_RESTRICTION_UNDO)))
            Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
        return Read_Restriction_Column(read, sheet, length);
    }

    std::string name = heading.name;
    int32_t column_type = type;
    int32_t max_text = 0;
    if (Is_Text_Type(type))
    {
        if (!source.Int32(&max_text) || max_text < 0)
        {
            Error("Spreadsheet Read Error: Maximum Text length should positive.");
            return 0;
        }
        // Only the column to be created changes to long text; `type` stays as it was, because it
        // decides the layout of the bytes still to be read. A declared length of 90 stays ordinary
        // text and 91 becomes long.
        if (max_text > TEXT_SLOT && type == COLUMN_TEXT)
            column_type = COLUMN_LONG_TEXT;
        if (max_text > limits.max_text_length)
        {
            // Setting the flag here also silences the truncation warning Read_Column_Values would
            // give for single texts.
            if (!read.text_cut_shown && read.outermost)
            {
                read.text_cut_shown = true;
                char text[120];
                std::snprintf(text, sizeof text,
                              "Spreadsheet Read Warning: Text will be truncated at a length of %i",
                              static_cast<int>(limits.max_text_length));
                Warning(text);
            }
            max_text = limits.max_text_length;
        }
    }
    char buffer[SHEET_FILE_NAME_LIMIT + 1];
    std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
    if (sheet->sheet_type == SHEET_VECTOR && type == COLUMN_UNIT_TEXT && name == "_UnitLabels_")
        Make_Name_Unique(sheet, nullptr, buffer, nullptr);
    if (sheet->sheet_type == SHEET_TABLE && type == COLUMN_FACTOR && name == "_tabfac1[1]")
    {
        std::snprintf(buffer, sizeof buffer, "%s", "_Table_Fac_1");
        Make_Name_Unique(sheet, nullptr, buffer, nullptr);
    }
    // A matrix whose column names are not all numbers needs them as texts. A name such as "12.5"
    // is used up completely by strtod and changes nothing, while "Dose", "3a" or an empty name
    // sets kind 2.
    if (type == COLUMN_MATRIX && sheet->table_kind < 2)
    {
        char* end = nullptr;
        std::strtod(buffer, &end);
        if (!buffer[0] || (end && *end))
            sheet->table_kind = 2;
    }
    if (type == COLUMN_MARGIN)
        std::snprintf(sheet->margin_name, sizeof sheet->margin_name, "%s", buffer);

    double level_value = sheet->missing_value;
    // This value comes before the decimals, so it is read now and held until the column exists.
    if (Is_Multi_Way_Body(sheet, type) && sheet->table_kind == 3)
    {
        if (!source.Double(&level_value))
            return 0;
        if (Is_Missing_Value(level_value, read.file_missing))
            level_value = sheet->missing_value;
    }

    Column* old_column = nullptr;
    // The old column is looked up before the new one is created, so the search cannot meet the new
    // column under the same name.
    if (read.update)
    {
        int16_t name_changed = 0;
        old_column = Find_Column_To_Update(sheet, buffer, number + sheet->label_column_count, &name_changed,
                                           read.outermost ? 1 : 0);
    }
    if (!source.Holds(length, Is_Text_Type(type) ? 4 : 8))
        return 0;
    // A subset update fills the unrestricted rows of a column of the sheet's length.
    const int32_t cells = read.subset ? sheet->row_count : length;
    // A column of length 0 is still created with one cell, and the value count is then set back to
    // 0.
    Column* column = Create_Column_With_Values(sheet, column_type, buffer, std::max(cells, 1));
    if (!column)
        return 0;
    column->value_count = cells;
    Apply_Heading(read, sheet, column, heading);
    // Set after Apply_Heading, which copies the heading's format: a file without a format field
    // leaves the general one there, and a text column must not keep it.
    if (Is_Text_Type(type))
    {
        column->max_text_length = max_text;
        column->format = FORMAT_TEXT;
    }
    if (type == COLUMN_FACTOR)
    {
        if (!Read_Factor_Lists(read, sheet, column))
            return 0;
    }
    else if (!Is_Text_Type(type))
    {
        if (!Read_Decimals(source, column))
            return 0;
    }
    if (Is_Multi_Way_Body(sheet, type))
    {
        // Kind 3 uses the value read from the file. Kind 1 takes it from the name, so "2.5" gives
        // 2.5 and a name that is not fully a number gives missing. Otherwise it is the ordinal:
        // position 3 with one label column gives 3.
        if (sheet->table_kind == 3)
            column->level_value = level_value;
        else if (sheet->table_kind == 1)
        {
            char* end = nullptr;
            const double value = std::strtod(column->name, &end);
            column->level_value = end && !*end && end != column->name ? value : sheet->missing_value;
        }
        else
            column->level_value = column->position - sheet->label_column_count + 1;
        // With level texts (kinds 2 and 3) the name is the column's level label.
        sheet->use_column_labels = sheet->table_kind == 2 || sheet->table_kind == 3 ? 1 : 0;
        if (sheet->use_column_labels)
            std::snprintf(column->column_label, sizeof column->column_label, "%s", column->name);
    }
    // A diagonal matrix takes its structure name from its data column, not from a label column
    // before it.
    if (sheet->sheet_type == SHEET_DIAGONAL_MATRIX && type == COLUMN_DIAGONAL)
        std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", column->name);
    if (!Read_Column_Values(read, column, column_type, length))
        return 0;
    // The last level of a classifying factor is removed in a table with margins: 4 levels become
    // 3, and both lists are cut to match. This waits until the values are in, because they are
    // checked against the full count and may refer to that last level.
    if (type == COLUMN_FACTOR && sheet->sheet_type == SHEET_TABLE && sheet->has_margins &&
        column->nlevels > 0)
    {
        // A single level would leave none after the removal, so the factor is left as it is and
        // the message is shown.
        if (column->nlevels == 1)
            Error("Internal Spreadsheet Error: Invalid Table classifying factor levels.");
        else
        {
            std::vector<double> values = Read_Level_Values(column);
            std::vector<std::string> labels = Read_Labels(column);
            const int32_t levels = column->nlevels - 1;
            if (!values.empty())
                values.resize(static_cast<std::size_t>(levels));
            if (!labels.empty())
                labels.resize(static_cast<std::size_t>(levels));
            column->nlevels = levels;
            column->nlevel_values = 0;
            column->nlabels = 0;
            Install_Lists(column, values.empty() ? nullptr : &values, labels.empty() ? nullptr : &labels);
        }
    }
    // A width of 0 asks for the width the values and the name need (a view-only column measured
    // its values as it passed them).
    if (column->width == 0 && !sheet->view_only)
        Default_Column_width(column);
    // Set before the update step, so it names the column just read whatever Update_Loaded_Column
    // returns.
    read.last_read = column;
    // The old column is null outside an update. Whatever this call returns is reduced to 1 or 0,
    // the same result the failures above give.
    return Update_Loaded_Column(column, old_column, read.add ? 1 : 0, read.update ? 1 : 0,
                                read.outermost ? 1 : 0, &read.replaced_columns)
               ? 1
               : 0;
}
