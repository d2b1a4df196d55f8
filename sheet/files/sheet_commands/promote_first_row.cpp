/*
 * Turns the cells of the first row into column names or descriptions, deletes the row and converts
 * the columns. Promote_First_Row works in two passes: the first applies each text and keeps a
 * Promoted record of what it asks for, the second gives each record to Convert_Promoted once the
 * row is gone. Conversion has to wait for the deletion, because the heading text would otherwise
 * count among the column's values.
 */
#include "sheet/files/sheet_commands/promote_first_row.h"

#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/undo/undo_ring.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_PROMOTE_FIRST_ROW = 51;
// Outside the range of the digit entries, which run from 1 to 10, so one field can hold both kinds
// of request.
constexpr int32_t EXPONENT_ENTRY = 99;
constexpr int32_t TIME_DATE_FORMAT = 36;

enum Date_Kind : int32_t
{
    NO_DATE = 0,
    DATE = 1,
    TIME = 2,
};

// What a promoted name asks of its column.
struct Promoted
{
    // Held while the row is deleted; Convert_Promoted checks that the column is still live before
    // using it.
    Column* column;
    std::string original;       // the first cell's text
    std::string text;           // the new name, or the description
    int32_t type = 0;           // requested column type, 0 none
    // Adding 1 keeps 0 free for "no request": ":0" is stored as 1 and ":2" as 3.
    int32_t decimals_entry = 0; // digit + 1, or 99 for exponent format
    int32_t date_kind = NO_DATE;
};

// Recording needs both a ring and a size above 0.
bool Undo_On(const Sheet* sheet)
{
    return sheet->undo_size > 0 && sheet->undo_ring;
}

// The first cell as the user sees it; a labelled factor by its label.
std::string First_Text(Sheet* sheet, Column* column)
{
    std::string text;
    if (column->column_type == COLUMN_FACTOR && column->nlabels > 0 && column->value_first)
    {
        // The column is switched to showing labels for this one call and then put back, so the
        // label is found whatever the user has chosen to display.
        const int32_t shown = column->level_display;
        column->level_display = LEVELS_LABELS;
        Get_Level_Label(column, static_cast<int32_t>(column->value_first->value.number), &text);
        column->level_display = shown;
        // A "*" label becomes empty text, which makes the caller leave the column alone.
        if (text == "*")
            text.clear();
        return text;
    }
    Get_Cell_Text(sheet, column->position, 0, &text);
    return text;
}

// Reads the type markers of a promoted name into the request and strips them.
void Read_Markers(char* name, Promoted* promoted)
{
    // The order gives the priority: factor, then variate, then text. Each strip call stands before
    // its test of the type, so a second marker is still removed when an earlier one has already
    // decided.
    if (Strip_Factor_Marker(name))
        promoted->type = COLUMN_FACTOR;
    if (Strip_Variate_Marker(name) && !promoted->type)
        promoted->type = COLUMN_VARIATE;
    if (Strip_Text_Marker(name) && !promoted->type)
        promoted->type = COLUMN_TEXT;
    // Only the character after the first colon is looked at, so "Yield:2" gives entry 3. This must
    // come before the last strip, which works on the same buffer.
    if (const char* colon = std::strchr(name, ':'))
    {
        const char after = colon[1];
        if (after >= '0' && after <= '9')
            promoted->decimals_entry = after - '0' + 1;
        else if (after == 'e' || after == 'E')
            promoted->decimals_entry = EXPONENT_ENTRY;
        else if (after == 'd' || after == 'D')
            promoted->date_kind = DATE;
        else if (after == 't' || after == 'T')
            promoted->date_kind = TIME;
    }
    Strip_Type_Markers(name);
}

// Removes the factor level the promoted text stood for, unless a cell still holds it.
void Delete_Promoted_Level(Column* column, const Promoted& promoted)
{
    // The name as given to the column is tried first, and the cell's own text only when that finds
    // no level.
    if (Delete_Level_By_Text(column, promoted.text.c_str()))
        return;
    // A name made legal no longer reads as the level's label.
    if (promoted.original != promoted.text)
        Delete_Level_By_Text(column, promoted.original.c_str());
}

// Runs after the row's deletion: first the type is settled, then a number format is applied to
// whatever type resulted.
void Convert_Promoted(const Promoted& promoted)
{
    Column* column = promoted.column;
    if (!Is_Live_Column(column))
        return;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!promoted.type)
    {
        // With no type asked for, a factor stays a factor and only loses the heading's level. A
        // unit text column stays text even when its texts are all numbers.
        if (column->column_type == COLUMN_FACTOR)
            Delete_Promoted_Level(column, promoted);
        else if (Is_Text_Column_Type(column->column_type) && column->column_type != COLUMN_UNIT_TEXT &&
                 Texts_Are_Numbers(column, 0))
            Text_to_Variate(column, 0, 0);
    }
    else if (promoted.type != column->column_type)
        Change_Column_Type(column, column->column_type, promoted.type, options->ignore_text_case,
                           options->ignore_blanks, options->sort_levels, -1);
    else if (promoted.type == COLUMN_FACTOR)
    {
        // The column is already the factor that was asked for, and its level was read with the
        // marker still on: a cell "Block!" named the column "Block" but left a level "Block!". The
        // cell's original text is tried only when it differs from that.
        const std::string marked = promoted.text + "!";
        if (!Delete_Level_By_Text(column, marked.c_str()) && marked != promoted.original)
            Delete_Level_By_Text(column, promoted.original.c_str());
    }
    // Tested on the type after conversion, as number formats are not applied to text.
    if (Is_Text_Column_Type(column->column_type))
        return;
    if (promoted.date_kind == DATE)
    {
        column->format = FORMAT_DATE;
        column->date_format = options->date_format;
    }
    else if (promoted.date_kind == TIME)
    {
        column->format = FORMAT_DATE;
        column->date_format = TIME_DATE_FORMAT;
    }
    else if (promoted.decimals_entry >= 1 && promoted.decimals_entry <= 15)
    {
        column->format = FORMAT_FIXED;
        // Undoes the 1 added in Read_Markers: entry 3 gives 2 decimals.
        column->decimals = promoted.decimals_entry - 1;
    }
    else if (promoted.decimals_entry == EXPONENT_ENTRY)
    {
        column->format = FORMAT_EXPONENT;
        column->decimals = -1;
    }
}

} // namespace

int Texts_Are_Numbers(Column* column, int32_t first_row)
{
    // A dead column answers 1 as well, so a caller about to convert must check for that itself, as
    // Convert_Promoted does.
    if (!Is_Live_Column(column) || !Is_Text_Column_Type(column->column_type))
        return 1;
    int32_t row = 0;
    // The row number is counted along the list, and value_count ends the walk even if more nodes
    // follow.
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        if (row < first_row)
            continue;
        const char* text = node->value.text;
        // Missing texts do not count against the column; one that holds nothing else gives 1.
        if (!text || !text[0] || std::strcmp(text, "*") == 0)
            continue;
        // A decimal number and nothing else: no hexadecimal forms, infinities or not-a-numbers.
        if (std::strpbrk(text, "xXpP"))
            return 0;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would reject a good number.
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be used up: "3.5kg" stops at the k and "12 " at the blank, and both
        // are refused. "1e999" fails by ERANGE, and "inf" or "nan" by isfinite.
        if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value))
            return 0;
    }
    return 1;
}

int Promote_First_Row(Sheet* sheet, int16_t as_names)
{
    // At least two rows are needed, because one is deleted.
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || sheet->row_count <= 1 ||
        sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->sheet_type == SHEET_TABLE)
        return 0;
    bool selected_only = false;
    if (sheet->selection_mode == SELECT_COLUMNS)
    {
        bool any = false;
        // Column mode with no column flagged counts as no selection, and the question is not
        // asked.
        for (const Column* column = sheet->first_column->next; column && !any; column = column->next)
            any = column->selected != 0;
        if (any)
        {
            // Asked before the undo group is opened, so Cancel leaves no open group behind.
            const int answer = Ask_Sheet_Question("Do you only want to promote just selected columns?\nNote: "
                                                  "The First row will be deleted in all columns",
                                                  QUESTION_YES_NO_CANCEL, 2);
            if (answer == ANSWER_CANCEL)
                return 0;
            selected_only = answer == ANSWER_YES;
        }
    }
    // Decided once, so that the group's opening and closing records go together.
    const bool undo = Undo_On(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);

    std::vector<Promoted> promoted;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (selected_only && !column->selected)
            continue;
        const std::string text = First_Text(sheet, column);
        if (text.empty() || (!Is_Text_Column_Type(column->column_type) && text[0] == '*'))
            continue;
        // Recorded before the name or description changes, so that undo holds the old one.
        if (undo)
            Record_Undo(sheet, UNDO_ATTRIBUTES, column);
        Promoted entry{column, text, text};
        if (as_names)
        {
            char name[NAME_BUFFER_SIZE];
            Copy_Bounded_String(name, sizeof name, text.c_str());
            Read_Markers(name, &entry);
            Rename_Column(column, name, 0);
            // Read back from the column, since this is the name it really got. It is a copy, so
            // renaming by Make_Column_Names_Unique later does not reach it, and the level is still
            // looked for under the promoted text.
            entry.text = column->name;
        }
        else
        {
            Copy_Bounded_String(column->description, sizeof column->description, text.c_str());
            entry.text = column->description;
        }
        promoted.push_back(entry);
    }
    if (as_names)
    {
        // Done once all names are in place, so that promoted names are compared with each other
        // and with those of columns left alone.
        Make_Column_Names_Unique(sheet);
        Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    }
    // Must come before the conversions: a heading such as "Yield" would fail Texts_Are_Numbers,
    // and a factor level still held by a cell is not deleted.
    Delete_Row(sheet, 0, 1, 1, 1, 1);
    for (const Promoted& entry : promoted)
        Convert_Promoted(entry);

    // Widths follow the conversions, which may have changed types and formats.
    Default_Column_Width_All(sheet);
    if (Is_Live_Book(sheet->book))
        sheet->book->current_page = sheet->page_index;
    Get_Sheet_Grid().Scroll_To_Top(sheet);
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    if (!as_names && sheet->heading_lines)
        Get_Spreadsheet_Shell().Set_Heading_Lines(sheet, sheet->heading_lines);
    // Closed after the conversions, so that one undo step takes back names, deletion and
    // conversions together.
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_PROMOTE_FIRST_ROW));
    return 1;
}
