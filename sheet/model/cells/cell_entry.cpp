/*
 * Turns typed or imported text into the stored value of a cell and keeps undo, saved state and
 * factor levels in step with it. Enter_Cell_Text checks the target, builds an Entry and hands it
 * to the level, number or text path by column type. Those paths store through the Entry, which
 * records undo before the first write and notes whether anything changed. An accepted change is
 * then marked on column and Sheet; outside bulk entry, anything else is rolled back to the undo
 * position saved at the start. Commit_Cell_Edit sends the open editor's text the same way, and the
 * remaining functions answer or pass on requests about the grid.
 */
#include "sheet/model/cells/cell_entry.h"

#include "sheet/model/cells/cell_formula.h"
#include "sheet/model/cells/column_date_base.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/dates_numbers/date_options.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/sorting/text_compare.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_CELL_ENTRY = 3;
constexpr uintptr_t GROUP_LEVEL_ENTRY = 38;

// Applies to all Sheets and stays set until Set_Auto_Add_Levels clears it. While it is on, a text
// that matches no level of a factor can become a new level.
int16_t g_auto_add_levels = 0;

// Date formats whose texts need not carry a whole date (weekdays, years, months of a year): a
// text that does not read keeps the value the cell holds.
bool Is_Partial_Date_Format(int32_t format)
{
    return format >= 28 && format <= 32;
}

// The time formats tried for a column that shows times of day.
constexpr int OTHER_TIME_FORMATS[] = {36, 37, 38, 39};

// A date text that the column's own format does not read, tried strictly in the other formats
// in the engine's base. True with the engine day number when one reads it.
bool Read_Other_Date_Format(const Column* column, const char* text, double missing, double* value)
{
    const bool times = column->date_format > 35 && column->date_format != 40;
    const int* formats = times ? OTHER_TIME_FORMATS : OTHER_DATE_FORMATS;
    const std::size_t count = times ? std::size(OTHER_TIME_FORMATS) : std::size(OTHER_DATE_FORMATS);
    // A result at or below the missing value counts as unread, so the next format is tried.
    for (std::size_t i = 0; i < count; ++i)
        if (Read_Date(text, value, 1, formats[i], missing, 1) && *value > missing)
            return true;
    return false;
}

bool Is_Numeric_Type(int32_t type)
{
    // The middle test is a range over the type codes, so it depends on their numeric order.
    return type == COLUMN_SCALAR || (type >= COLUMN_VARIATE && type <= COLUMN_TABLE_BODY) ||
           type == COLUMN_MARGIN || type == COLUMN_UNIT_NUMBER;
}

bool Is_Text_Type(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

// The length of at most `limit` bytes of text, not ending inside a UTF-8 character.
std::size_t Cut_Length(const char* text, std::size_t limit)
{
    std::size_t length = std::strlen(text);
    if (length <= limit)
        return length;
    // Steps back while the first byte cut off is a continuation byte. With a limit of 4, "abc"
    // followed by a two-byte letter is cut to 3, dropping the letter whole.
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// The whole text read as a number (a leading '$' skipped, blanks around it allowed): 1 read,
// with `rest` at what follows the number; 0 without a number.
int Read_Number(const char* text, double* value, const char** rest)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (*p == '$')
        ++p;
    // The flag is not consulted, because the clamp below already holds the result within
    // TEXT_NUMBER_LIMIT on both sides.
    bool out_of_range = false;
    const std::size_t used = Parse_Double(p, value, &out_of_range);
    if (used == 0 || std::isnan(*value))
        return 0;
    *value = std::clamp(*value, -TEXT_NUMBER_LIMIT, TEXT_NUMBER_LIMIT);
    // The caller judges the remainder: "12 kg" succeeds here with 12 and leaves " kg" unread.
    p += used;
    *rest = p;
    return 1;
}

// An empty remainder passes as well, which is the usual case of a plain number.
bool Only_Blanks(const char* p, bool star_too)
{
    for (; *p; ++p)
        if (*p != ' ' && !(star_too && *p == '*'))
            return false;
    return true;
}

// One entry in progress.
struct Entry
{
    Column* column;
    Sheet* sheet;
    // For a symmetric matrix column this is the row within the column's own data, not the row of
    // the Sheet.
    int32_t row;
    // Must be looked up again after a change of column type, which may replace the cells.
    Cell_Node* node;
    bool bulk;            // the caller's flag
    bool bulk_conversion; // imported data converted in bulk: no undo at all
    // Set with the first undo record of the cell, so that further stores in the same entry add no
    // second one.
    bool recorded = false;
    // Decides at the end of Enter_Cell_Text whether the entry is marked as a change or rolled
    // back.
    bool changed = false;

    void Record_Cell()
    {
        if (!recorded && !bulk_conversion)
            Record_Undo(sheet, row, column);
        recorded = true;
    }
    void Open_Group()
    {
        // With the caller's bulk flag the cells are still recorded one by one, only without a
        // group around each of them.
        if (!bulk && !bulk_conversion)
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    }
    void Close_Group(uintptr_t code)
    {
        if (!bulk && !bulk_conversion)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(code));
    }
    void Store_Number(double value)
    {
        if (node->value.number == value)
            return;
        // The record has to come before the write, while the cell still holds its old value.
        Record_Cell();
        node->value.number = value;
        changed = true;
    }
};

// A stored value too large for the column's fixed format turns the column to general.
void Check_Fixed_Overflow(Entry& entry, double value)
{
    Column* column = entry.column;
    if (column->format != FORMAT_FIXED || value <= entry.sheet->missing_value)
        return;
    const double size = std::fabs(value);
    // The limit shrinks with the decimals: 1e40 without any, 1e38 with two. Values below it keep
    // the fixed format.
    if (size < 1e40 && !(column->decimals > 0 && size >= 1e40 / std::pow(10.0, column->decimals)))
        return;
    column->format = FORMAT_GENERAL;
    if (!entry.bulk)
        Show_Sheet_Message(
            "Entering a large number has forced the column format to be changed from Fixed to General.",
            MESSAGE_WARNING);
    Get_Spreadsheet_Shell().Show_Column_Heading(column);
}

int Store_Text(Entry& entry, const char* text);

// An empty numeric column takes the kind of its first entry: a text that reads as a date asks
// for the date format, any other asks (or, without a number at all, does not ask) for text.
// 1 accepted, 0 refused.
int First_Entry_Of_Empty_Column(Entry& entry, const char* text, bool has_number, int32_t saved_undo)
{
    Column* column = entry.column;
    char question[600];
    // Without a number in the text, both questions are skipped and the column is converted to text
    // directly.
    if (has_number)
    {
        static const int32_t time_formats[] = {33, 34, 35, 36, 37};
        static const int32_t date_formats[] = {1,  2,  3,  4,  7,  8,  9,  10, 11, 12, 13,
                                               14, 15, 16, 19, 20, 23, 24, 25, 26, 27, 30};
        std::vector<int32_t> tried;
        // A colon points to a time, so the time formats are tried ahead of the date formats, not
        // instead of them.
        if (std::strchr(text, ':'))
            tried.assign(std::begin(time_formats), std::end(time_formats));
        tried.insert(tried.end(), std::begin(date_formats), std::end(date_formats));
        for (const int32_t format : tried)
        {
            double value = 0;
            if (!Read_Date(text, &value, column->date_base, format, entry.sheet->missing_value, 1))
                continue;
            std::snprintf(question, sizeof question,
                          "The item '%s' looks like a date format.\nDo you want column %s in date format?",
                          text, column->name);
            // Declining the date format ends the search, and the question about text format
            // follows.
            if (Ask_Sheet_Question(question, QUESTION_YES_NO, 0) != ANSWER_YES)
                break;
            if (!entry.bulk && !entry.bulk_conversion)
            {
                // Drops what this entry has recorded so far and clears the mark, so that the
                // format change and the cell are recorded afresh inside one group.
                Roll_Back_Undo(entry.sheet, saved_undo);
                entry.recorded = false;
            }
            entry.Open_Group();
            if (!entry.bulk_conversion)
                Record_Undo(entry.sheet, UNDO_ATTRIBUTES, column);
            column->format = FORMAT_DATE;
            column->date_format = format;
            Set_Column_Text_Size(column);
            Set_Column_Changed(column, 1);
            entry.Store_Number(value);
            // The format has changed even when the number equals the stored one, so the entry must
            // count as a change.
            entry.changed = true;
            entry.Close_Group(GROUP_CELL_ENTRY);
            return 1;
        }
        std::snprintf(question, sizeof question,
                      "You entered the non-numerical item: '%s'\nDo you want column %s in text format?\n",
                      text, column->name);
        // Declining text as well leaves the cell alone but still returns 1. Since nothing changed,
        // Enter_Cell_Text then rolls back.
        if (Ask_Sheet_Question(question, QUESTION_YES_NO, 0) != ANSWER_YES)
            return 1;
    }
    entry.Open_Group();
    const int converted = Change_Column_Type(column, COLUMN_VARIATE, COLUMN_TEXT, 0, 0, 0, -1.0) &&
                          column->column_type == COLUMN_TEXT;
    int result = 0;
    if (converted)
    {
        // The node found before the conversion may no longer be the cell's, so it is looked up
        // again before the text is stored.
        entry.node = Get_Row_Pointer(column, entry.row);
        result = entry.node ? Store_Text(entry, text) : 0;
        entry.changed = true; // the column changed kind
    }
    // Reached after a failed conversion too, so the group opened above never stays open.
    entry.Close_Group(GROUP_CELL_ENTRY);
    return result;
}

void Report_Comma_Number(const Entry& entry, const char* text, double value)
{
    char line[400];
    // Has to be asked before Note_Comma_Read, so that only the first such number brings the
    // heading line with it.
    const bool first = !Has_Read_Comma();
    std::snprintf(line, sizeof line, "%sColumn %s, row %li: '%.200s' read as %.12g\n",
                  first ? "\nErrors in reading numerical values:\n" : "", entry.column->name,
                  static_cast<long>(entry.row) + 1, text, value);
    Note_Comma_Read();
    Append_Output_Window_Text(line, true);
}

int Enter_Number(Entry& entry, const char* text, int32_t saved_undo)
{
    Column* column = entry.column;
    Sheet* sheet = entry.sheet;
    const double missing = sheet->missing_value;
    // Any text that starts with a star means missing here, even "*5". Clearing a cell that is
    // already missing stores nothing and so counts as no change.
    if (!text[0] || text[0] == '*')
    {
        if (entry.node->value.number > missing)
            entry.Store_Number(missing);
        return 1;
    }
    if (column->format == FORMAT_DATE)
    {
        double value = missing;
        if (!Read_Date(text, &value, column->date_base, column->date_format, missing, 0))
        {
            double engine_day = missing;
            // A partial date format accepts the unreadable text when the cell holds a value, which
            // then stays; an empty cell refuses it.
            if (!Read_Other_Date_Format(column, text, missing, &engine_day))
                return Is_Partial_Date_Format(column->date_format) && entry.node->value.number > missing ? 1
                                                                                                         : 0;
            // Another format read it: the date is stored in the column's own base.
            value = engine_day;
            // The other formats were read as engine days. A column with base 0 needs them
            // converted first, while any other base takes them as read.
            if (column->date_base == 0)
            {
                Engine_Date_To_Excel(&value, missing);
                if (value < 1)
                {
                    // Before 1900: only the engine's day count holds it.
                    entry.Open_Group();
                    // The base is switched before the store because engine_day is already a count
                    // in the new base.
                    Set_Column_Date_Base(column, 1);
                    entry.changed = true;
                    entry.Store_Number(engine_day);
                    entry.Close_Group(GROUP_CELL_ENTRY);
                    return 1;
                }
            }
            entry.Store_Number(value);
            return 1;
        }
        if (value < 0 && value > missing && column->date_base == 0)
        {
            // Before 1900: only the engine's day count holds it.
            entry.Open_Group();
            Set_Column_Date_Base(column, 1);
            // Converts the negative day to the engine's count: -10 becomes -9 and then 109503,
            // which is stored under the new base.
            if (value < 60)
                value += 1;
            value += 109512;
            // Set by hand because the column's base has changed, whatever the store finds.
            entry.changed = true;
            entry.Store_Number(value);
            entry.Close_Group(GROUP_CELL_ENTRY);
            return 1;
        }
        entry.Store_Number(value);
        return 1;
    }
    double value = 0;
    const char* rest = nullptr;
    const bool has_number = Read_Number(text, &value, &rest) != 0;
    // A column counts as fresh until its first stored change, when Mark_Changed clears empty_mark.
    const bool fresh = column->column_type == COLUMN_VARIATE && column->empty_mark;
    if (has_number && *rest == ',' && Is_Decimal_Comma())
    {
        // The comma is the decimal separator in this mode: the number is read on past it, up to
        // anything else that stops it, and the Output window lists the cell with the value taken.
        std::string pointed(text);
        // The first pass over "3,14" stopped at the comma with 3; with a point in its place the
        // second pass gives 3.14. For "1,234,567" it stops at the second comma and the result is
        // 1.234.
        pointed[static_cast<std::size_t>(rest - text)] = '.';
        const char* pointed_rest = nullptr;
        double with_decimals = 0;
        if (Read_Number(pointed.c_str(), &with_decimals, &pointed_rest))
            value = with_decimals;
        Report_Comma_Number(entry, text, value);
        entry.Store_Number(value);
        Check_Fixed_Overflow(entry, value);
        return 1;
    }
    // Stars after the number, as in "12 *", are let through only while the column is fresh.
    if (has_number && (Only_Blanks(rest, false) || (fresh && Only_Blanks(rest, true))))
    {
        entry.Store_Number(value);
        Check_Fixed_Overflow(entry, value);
        return 1;
    }
    // Without a number, the text must start with a visible ASCII character to set the kind of the
    // column. One that starts with a blank is refused.
    if (fresh && (has_number || (text[0] >= '!' && text[0] <= '~')))
        return First_Entry_Of_Empty_Column(entry, text, has_number, saved_undo);
    return 0;
}

// The level of a factor whose levels have values, for the number in text; 0 refused, -1
// accepted without change.
int32_t Level_By_Value(Entry& entry, const char* text)
{
    Column* column = entry.column;
    Sheet* sheet = entry.sheet;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int32_t levels = column->nlevels;
    const bool margins = sheet->sheet_type == SHEET_TABLE && sheet->has_margins;
    const bool may_add = g_auto_add_levels ||
                         (options->allow_new_factor_levels && sheet->edit_in_progress && !sheet->verifying) ||
                         entry.bulk_conversion;
    double number = 0;
    bool read = false;
    if (column->format == FORMAT_DATE)
    {
        read = Read_Date(text, &number, column->date_base, column->date_format, sheet->missing_value, 0) != 0;
        // -1 keeps the level the cell has; a cell without a level refuses the text.
        if (!read)
            return Is_Partial_Date_Format(column->date_format) && entry.node->value.number >= 1 ? -1 : 0;
    }
    else
    {
        const char* rest = nullptr;
        read = Read_Number(text, &number, &rest) && Only_Blanks(rest, false);
    }
    if (!read)
    {
        if (!g_auto_add_levels)
            return 0;
        // The existing levels get labels first, so that the new text can join them as one more
        // label.
        if (!(column->labels && column->nlabels > 0))
            Make_Default_Labels(column);
        return Add_Factor_Level(column, text, 0);
    }
    const std::vector<double> values = Read_Level_Values(column);
    int32_t nearest = 0;
    double distance = HUGE_VAL;
    for (int32_t i = 0; i < levels && i < static_cast<int32_t>(values.size()); ++i)
    {
        // Only a strictly smaller distance replaces the nearest level, so the first of two equally
        // near ones wins: 15 between 10 and 20 picks 10 when that comes first.
        const double d = std::fabs(values[static_cast<std::size_t>(i)] - number);
        if (d < distance)
        {
            distance = d;
            nearest = i + 1;
        }
    }
    // In a table with margins, a number more than 0.5 away from every level stands for the margin,
    // which is the level after the last. This is settled before any level could be added.
    if (margins && distance > 0.5)
        return levels + 1;
    if (nearest > 0 && distance == 0)
        return nearest;
    if (may_add)
    {
        // Guards against rounding noise: 1000.0005 against a level of 1000 differs by 5e-7 of its
        // size and is the same level, while 1000.5 is a new one. Zero is handled first to avoid
        // dividing by it.
        const bool distinct = number == 0 || distance >= 1 || distance / std::fabs(number) > 1e-6;
        if (distinct && g_auto_add_levels)
            return Add_Factor_Level(column, text, 1);
        return nearest;
    }
    const double tolerance = options->factor_level_match_tolerance;
    // A negative tolerance accepts the nearest level at any distance. Without level values there
    // is no nearest one and the text is refused.
    if (nearest == 0 || (tolerance >= 0 && distance > tolerance))
        return 0;
    return nearest;
}

// Leading characters that two texts share, case ignored (UTF-8 characters).
std::size_t Shared_Run(const char* a, const char* b)
{
    std::size_t run = 0;
    while (a[run] && b[run] && Compare_Folded_Text(a + run, b + run, 1) == 0)
        ++run;
    return run;
}

// The level of a factor with labels for the text; 0 refused.
int32_t Level_By_Label(Entry& entry, const char* text)
{
    Column* column = entry.column;
    Sheet* sheet = entry.sheet;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const std::vector<std::string> labels = Read_Labels(column);
    // The smaller of the two counts bounds every index into the labels below.
    const auto count =
        static_cast<int32_t>(std::min<std::size_t>(labels.size(), static_cast<std::size_t>(column->nlabels)));
    const std::size_t length = std::strlen(text);
    auto label = [&](int32_t i) { return labels[static_cast<std::size_t>(i)].c_str(); };

    // An exact match is sought over all labels first, so labels that differ only in case stay
    // apart.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(label(i), text) == 0)
            return i + 1;
    for (int32_t i = 0; i < count; ++i)
        if (Compare_Folded_Text(label(i), text) == 0)
            return i + 1;

    // Labels that begin with the text: with case first, then without.
    auto starting = [&](bool ignore_case)
    {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < count; ++i)
            if (ignore_case ? Compare_Folded_Text(label(i), text, length) == 0
                            : std::strncmp(label(i), text, length) == 0)
                found.push_back(i + 1);
        return found;
    };
    std::vector<int32_t> found = starting(false);
    // A label that begins with the text in the same case is used instead of adding a level: "Con"
    // picks "Control" even while levels are added automatically.
    if (found.empty())
    {
        const bool may_add =
            g_auto_add_levels ||
            (options->allow_new_factor_levels && sheet->edit_in_progress && !sheet->verifying) ||
            entry.bulk_conversion;
        if (may_add)
        {
            // A margin cell stays a margin cell when the text fits no label.
            if (sheet->sheet_type == SHEET_TABLE && sheet->has_margins &&
                entry.node->value.number > column->nlevels)
                return column->nlevels + 1;
            // Comes before the search without case, so with automatic levels "con" becomes a new
            // level next to "Control".
            if (g_auto_add_levels)
                return Add_Factor_Level(column, text, 0);
        }
        found = starting(true);
    }
    int32_t level = 0;
    if (!found.empty())
        level = options->use_first_label_match ? found.front() : found.back();
    // Covers no match and several. With labels "Nitrogen" and "Nitrate", the text "Nitrox" shares
    // 5 and 4 characters and picks "Nitrogen". For "Nit" both share 3, so the choice made by the
    // option above stands.
    if (found.size() != 1)
    {
        // The label sharing the longest leading run with the text, when only one does.
        std::size_t longest = 0;
        int32_t best = 0;
        bool unique = false;
        for (int32_t i = 0; i < count; ++i)
        {
            const std::size_t run = Shared_Run(label(i), text);
            if (run > longest)
            {
                longest = run;
                best = i + 1;
                unique = true;
            }
            else if (run == longest && run > 0)
                unique = false;
        }
        if (unique)
            level = best;
    }
    return level;
}

int Enter_Level(Entry& entry, const char* text)
{
    Column* column = entry.column;
    Sheet* sheet = entry.sheet;
    const int32_t levels = column->nlevels;
    const bool margins = sheet->sheet_type == SHEET_TABLE && sheet->has_margins;
    int32_t level = 0;
    // Only an empty text or a lone star means missing here; "*x" goes on and may match a label.
    if (!text[0] || (text[0] == '*' && !text[1]))
    {
        if (entry.node->value.number >= 1)
            entry.Store_Number(sheet->missing_value);
        return 1;
    }
    // The margin name is tested before the labels, so a level with the same label cannot be
    // reached by typing it.
    if (margins && sheet->margin_name[0] && std::strcmp(text, sheet->margin_name) == 0)
        level = levels + 1;
    else if (column->level_display == LEVELS_LABELS && column->labels && column->nlabels > 0)
        level = Level_By_Label(entry, text);
    else if (column->level_display == LEVELS_VALUES && column->levels && column->nlevel_values > 0)
        level = Level_By_Value(entry, text);
    else
    {
        double number = 0;
        const char* rest = nullptr;
        const bool read = Read_Number(text, &number, &rest) && Only_Blanks(rest, false);
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        // Fractions round to the nearest level: with 3 levels 2.6 gives 3, but 3.4 is above the
        // range and falls through to the cases below.
        if (read && number >= 1 && number <= levels)
            level = static_cast<int32_t>(std::floor(number + 0.5));
        else if (!read && g_auto_add_levels)
        {
            if (!(column->labels && column->nlabels > 0))
                Make_Default_Labels(column);
            level = Add_Factor_Level(column, text, 0);
        }
        else if (margins)
            level = levels + 1;
        else if (read && number > levels && options->allow_new_factor_levels && sheet->edit_in_progress &&
                 !sheet->verifying)
            level = -1;
    }
    // Accepted with the cell left as it is, for instance for an ordinal above the last level while
    // new levels are allowed.
    if (level < 0)
        return 1;
    if (level == 0)
        return 0;
    entry.Store_Number(level);
    return 1;
}

int Store_Text(Entry& entry, const char* text)
{
    Column* column = entry.column;
    const char* old = entry.node->value.text ? entry.node->value.text : "";
    if (std::strcmp(old, text) == 0)
        return 1;
    // The length is in bytes. A text too long for the column first turns the whole column into
    // long text; if that fails, the entry is refused.
    if (column->column_type == COLUMN_TEXT && std::strlen(text) > static_cast<std::size_t>(TEXT_CELL_LENGTH))
    {
        if (!Change_Column_Type(column, COLUMN_TEXT, COLUMN_LONG_TEXT, 0, 0, 0, -1.0) ||
            column->column_type != COLUMN_LONG_TEXT)
            return 0;
        entry.changed = true;
        entry.node = Get_Row_Pointer(column, entry.row);
        if (!entry.node)
            return 0;
        old = entry.node->value.text ? entry.node->value.text : "";
    }
    // For long text the user's maximum is held between 90 and 10000 bytes.
    const std::size_t limit =
        column->column_type == COLUMN_LONG_TEXT
            ? static_cast<std::size_t>(std::clamp(Get_Spreadsheet_Options()->maximum_text_length, 90, 10000))
            : static_cast<std::size_t>(TEXT_CELL_LENGTH);
    const std::size_t length = Cut_Length(text, limit);
    const std::size_t old_length = std::strlen(old);
    // Compared again after cutting, because a longer text may shrink to exactly what the cell
    // already holds.
    if (old_length == length && std::strncmp(old, text, length) == 0)
        return 1;
    // The text may point into the cell itself: keep a copy before the storage changes.
    const std::string kept(text, length);
    // Undo is recorded while the old text is still in place, ahead of the call that is given its
    // storage.
    entry.Record_Cell();
    char* storage = Allocate_Cell_Text(column, entry.node->value.text, static_cast<int32_t>(length));
    // The cell still has its old pointer at this point, so the failure is reported as a refusal.
    if (!storage)
        return 0;
    std::memcpy(storage, kept.data(), length);
    storage[length] = '\0';
    entry.node->value.text = storage;
    entry.changed = true;

    // The longest text of the column.
    const auto new_length = static_cast<int32_t>(length);
    // In text columns nlevels holds the length of the longest text. A rescan is needed only when
    // the longest one gets shorter: if 12 gives way to 5 and the others reach 9, nlevels becomes
    // 9. The scan ends early once another text as long as the old one turns up.
    if (static_cast<int32_t>(old_length) >= column->nlevels && new_length < static_cast<int32_t>(old_length))
    {
        int32_t longest = 0;
        for (const Cell_Node* node = column->value_first; node; node = node->next)
        {
            const auto size = static_cast<int32_t>(node->value.text ? std::strlen(node->value.text) : 0);
            longest = std::max(longest, size);
            if (longest >= static_cast<int32_t>(old_length))
                break;
        }
        column->nlevels = longest;
    }
    column->nlevels = std::max(column->nlevels, new_length);
    return 1;
}

bool Is_Matrix_Kind(int32_t sheet_type)
{
    return sheet_type == SHEET_MATRIX || sheet_type == SHEET_SYMMETRIC_MATRIX ||
           sheet_type == SHEET_DIAGONAL_MATRIX;
}

// A matrix's label column goes to the engine as a structure of its own name: once it is
// changed it must not share that name with another open matrix or table.
void Keep_Label_Name_Apart(Column* column)
{
    Sheet* sheet = column->sheet;
    // Only columns with a negative type code are checked, and only on matrix pages.
    if (column->column_type >= 0 || column->list_present || !Is_Matrix_Kind(sheet->sheet_type))
        return;
    // Open Sheets are numbered from 1 until the lookup gives null. The first clash ends the
    // search, whether or not a new name was found.
    for (int n = 1; Sheet* other = Get_Open_Sheet(n); ++n)
    {
        if (other == sheet || !Is_Live_Sheet(other) ||
            (!Is_Matrix_Kind(other->sheet_type) && other->sheet_type != SHEET_TABLE) ||
            strcasecmp(other->structure_name, column->name) != 0)
            continue;
        char name[NAME_LENGTH + 1];
        // The new name is worked out in a copy, so the column keeps its name unless a unique one
        // is found.
        Copy_Bounded_String(name, sizeof name, column->name);
        if (Make_Name_Unique(sheet, column, name, nullptr))
            Rename_Column(column, name, 1);
        return;
    }
}

// The marks of a stored change.
void Mark_Changed(Entry& entry)
{
    Column* column = entry.column;
    Sheet* sheet = entry.sheet;
    // From here on the column is no longer fresh, so later entries do not ask about its kind.
    column->empty_mark = 0;
    Set_Sheet_Saved(sheet, 0, 0);
    // A column already marked as changed throughout needs no further mark; with automatic
    // updating, the Sheet is only noted as due for one.
    if (!column->whole_changed)
    {
        Keep_Label_Name_Apart(column);
        // On a vector page only the row is marked, on other pages the whole column.
        if (sheet->sheet_type == SHEET_VECTOR)
            Mark_Row_Modified(column, entry.row);
        else
            Set_Column_Changed(column, 1);
    }
    else if (sheet->auto_update && !entry.bulk_conversion)
        sheet->update_due = 1;
    if (!sheet->modified)
        Set_Sheet_Modified(sheet, 1);
}

// The cells of the entry's row in the columns that take their colours from this factor.
void Redraw_Coloured_Cells(Entry& entry)
{
    const int32_t place = Get_Row_Info(entry.sheet, entry.row);
    // A negative place means the row has none in the grid, so there is nothing to redraw.
    if (place < 0)
        return;
    for (const Column* other = entry.sheet->first_column; other; other = other->next)
        if (other->colour_source == entry.column)
            Redraw_Cell(entry.sheet, place, other->position);
}

// A symmetric matrix names its columns by its row labels: a new label renames the column of
// that row.
void Rename_Labelled_Column(Entry& entry, const char* text)
{
    Sheet* sheet = entry.sheet;
    Column* labels = entry.column;
    if (sheet->sheet_type != SHEET_SYMMETRIC_MATRIX || labels->position != 1 ||
        (labels->column_type != COLUMN_UNIT_TEXT && labels->column_type != COLUMN_UNIT_NUMBER))
        return;
    // Data columns follow the label columns in row order: with 2 label columns, the label in row 0
    // names the column at position 2.
    Column* named = Get_Column_Pointer(sheet, sheet->label_column_count + entry.row);
    if (named && named->column_type == COLUMN_SYMMETRIC && text[0])
        Rename_Column(named, text, 1);
}

} // namespace

int16_t Enter_Cell_Text(Column* column, int32_t row, const char* text, int16_t bulk)
{
    if (!text || !Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (sheet->row_count < 1 || row < 0 || row >= sheet->row_count)
        return 0;
    // A protected cell takes the text without storing it and reports it as accepted.
    if (sheet->is_protected || column->is_protected)
        return 1;
    if (column->column_type == COLUMN_SYMMETRIC)
    {
        // A lower-triangle column holds the rows from its own data position down.
        const int32_t start = column->position - sheet->label_column_count;
        if (row < start)
            return 0;
        row -= start;
    }
    Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return 0;

    Entry entry{column, sheet, row, node, bulk != 0, sheet->bulk_conversion != 0};
    // Both states are taken before anything is recorded or changed, since the rollback at the end
    // returns to them.
    const int32_t saved_undo = sheet->undo_newest;
    const int16_t saved_state = sheet->saved;
    const int16_t in_dialog = sheet->in_dialog;
    // Held at 1 during the entry, which may ask questions, and restored before the final return. A
    // return added in between would leave it set.
    sheet->in_dialog = 1;
    sheet->sent = 0;

    const int32_t type = column->column_type;
    const bool factor = type == COLUMN_FACTOR;
    // The group is opened before the text is looked at, because finding the level may add one, and
    // both then belong to one undo step.
    if (factor)
        entry.Open_Group();
    int accepted = 0;
    double formula_value = 0.0;
    if (text[0] == '=' && column->format != FORMAT_TEXT && !Is_Text_Type(type) &&
        !Evaluate_Cell_Formula(text + 1, &formula_value))
        sheet->formula_error = 1;
    else if (factor)
        accepted = Enter_Level(entry, text);
    else if (Is_Numeric_Type(type))
        accepted = Enter_Number(entry, text, saved_undo);
    else if (Is_Text_Type(type))
        accepted = Store_Text(entry, text);
    if (factor)
        entry.Close_Group(GROUP_LEVEL_ENTRY);

    if (accepted && entry.changed)
    {
        Mark_Changed(entry);
        if (factor && column->level_colours)
            Redraw_Coloured_Cells(entry);
        Rename_Labelled_Column(entry, text);
    }
    else if (!entry.bulk)
    {
        // Also reached by accepted entries that changed nothing, which removes the empty group of
        // a factor. Bulk entries skip this and leave their records to the caller.
        Roll_Back_Undo(sheet, saved_undo);
        Set_Sheet_Saved(sheet, saved_state, 1);
    }
    sheet->in_dialog = in_dialog;
    return static_cast<int16_t>(accepted);
}

// Returns 0 only when the text is refused. With no grid, no focus row in view or no text from the
// editor there is nothing to commit, and that counts as success.
int Commit_Cell_Edit(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list || sheet->closing)
        return 1;
    const int32_t place = Get_Row_Info(sheet, sheet->focus_row);
    if (place < 0 || place >= sheet->grid_row_count)
        return 1;
    // The focus may lie outside the present columns, so it is brought into range before it is used
    // as a position.
    sheet->focus_column = std::clamp(sheet->focus_column, 0, sheet->column_count);
    char text[TEXT_CELL_LENGTH + 1] = {};
    if (!Get_Spreadsheet_Shell().Get_Cell_Edit_Text(sheet, place, sheet->focus_column, text, sizeof text))
        return 1;
    // Ends the text at the buffer's last byte, however much of it the shell has filled.
    text[TEXT_CELL_LENGTH] = '\0';
    Column* column = Get_Column_Pointer(sheet, sheet->focus_column);
    return column ? Enter_Cell_Text(column, sheet->focus_row, text, 0) : 1;
}

void Set_Auto_Add_Levels(int16_t on)
{
    g_auto_add_levels = on ? 1 : 0;
}

// Adds the right edge of the row labels, 25 extra pixels and the data column widths, then takes
// off the left edge of the first column found. Labels from 0 to 40 with data columns of 60 and 80
// give 40 + 25 + 140 = 205.
int32_t Get_Grid_Width(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The row labels end with the last label column; the data columns follow.
    const int32_t first_data = std::max(sheet->label_column_count, 1);
    int32_t total = 0;
    int32_t left = 0;
    int32_t pixels = 0;
    if (grid.Get_Column_Left(sheet, first_data - 1, &left) &&
        grid.Get_Column_Pixel_Width(sheet, first_data - 1, &pixels))
        total = left + pixels + 25;
    else
        total = 200;
    int32_t first_left = 0;
    bool first_found = grid.Get_Column_Left(sheet, 0, &first_left);
    for (int32_t position = first_data; position <= sheet->column_count; ++position)
    {
        if (!grid.Get_Column_Pixel_Width(sheet, position, &pixels))
            continue;
        total += pixels;
        // When position 0 has no left edge, the first data column that has one serves as the
        // origin; if none does, 0 is used.
        if (!first_found)
            first_found = grid.Get_Column_Left(sheet, position, &first_left);
    }
    return total - first_left;
}

void Clear_Pending_Link(Column* column)
{
    if (Is_Live_Column(column))
        column->refresh_mark = 0;
}

int Is_Entry_Char_Allowed(const Column* column, int character, int16_t blocked)
{
    if (blocked || !Is_Live_Column(column))
        return 0;
    // strchr also finds the terminating zero, so character 0 has to be ruled out first.
    auto in = [character](const char* set)
    { return character != 0 && std::strchr(set, character) != nullptr; };
    const int32_t type = column->column_type;
    if (type == COLUMN_FACTOR)
    {
        // Factors shown by label take any character. Those shown by value pass both tests and are
        // judged by the column's format, like numbers.
        if (column->level_display == LEVELS_LABELS)
            return 1;
        if (column->level_display == LEVELS_ORDINALS)
            return in("0123456789*");
    }
    else if (!Is_Numeric_Type(type))
        return 1;
    if (column->format != FORMAT_DATE)
        return in("0123456789.-+Ee*");
    const int32_t format = column->date_format;
    switch (format)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 27:
    case 28:
    case 29:
    case 30:
    case 32:
    case 33:
    case 34:
    case 40:
    case 42:
        return in("0123456789.-*/: ");
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 25:
    case 26:
        // Lets through everything from the star upwards, so digits, letters and the usual
        // separators pass but a blank does not.
        return character >= '*';
    case 35:
    {
        if (in("0123456789.-*/: AaMmPp"))
            return 1;
        // The letters allowed beyond the fixed set come from the month abbreviations now in force,
        // and case matters.
        const Date_Settings* dates = Get_Date_Settings();
        for (const auto& name : dates->month_abbreviations)
            if (in(name.c_str()))
                return 1;
        return 0;
    }
    case 36:
        return in("0123456789.*: ");
    case 37:
        return in("0123456789.*: aAmMpP");
    default:
        return in("0123456789*");
    }
}

void Mark_Current_Column(Sheet* sheet, int32_t position, int on)
{
    // Position column_count is still valid because positions start at 0 with a label column,
    // whereas row places end at row_count - 1.
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list || sheet->closing || position < 0 ||
        position > sheet->column_count)
        return;
    Get_Sheet_Grid().Mark_Current_Column(sheet, position, on != 0);
}

void Mark_Current_Row(Sheet* sheet, int32_t place, int on)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list || sheet->closing || place < 0 ||
        place >= sheet->row_count)
        return;
    Get_Sheet_Grid().Mark_Current_Row(sheet, place, on != 0);
}
