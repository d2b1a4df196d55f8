/*
 * Renames a column and carries the new name to whatever refers to it: calculations, pointer
 * members, row and level labels, and the other pages of a single-structure book. Rename_Column
 * first settles the final spelling in a local buffer, with checks and a question that can stop the
 * rename. It then updates the references while the column still has its old name, stores the new
 * one, and finally adjusts the headings and table kind that depend on it.
 */
#include "sheet/model/names/column_rename.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Tells whether each column stands for a structure of its own, in which case its name must be a
// legal structure name and its suffix is checked. A table qualifies when it has one way or keeps
// its tables in columns.
bool Has_Named_Column_Structures(const Sheet* sheet)
{
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
    case SHEET_DIAGONAL_MATRIX:
    case SHEET_SCALARS:
        return true;
    case SHEET_TABLE:
        return sheet->table_ways == 1 || sheet->tables_in_columns;
    default:
        return false;
    }
}

// Expects a pointer to the opening bracket itself: ['a'] is a text suffix, [1] a numeric one.
bool Is_Text_Suffix(const char* open_bracket)
{
    return open_bracket[1] == '\'';
}

// A pointer's members carry either numeric or text suffixes, never both.
bool Suffix_Kind_Conflicts(const Column* column, const char* name)
{
    const char* open = std::strchr(name, '[');
    if (!open)
        return false;
    // The length includes the bracket, so P[1] is compared on "P[" and matches P['a'] but neither
    // PQ[1] nor a plain P. The bracket of the other name then stands at base_length - 1.
    const std::size_t base_length = static_cast<std::size_t>(open - name) + 1;
    for (const Column* other = column->sheet->first_column; other; other = other->next)
    {
        if (other == column || std::strncmp(other->name, name, base_length) != 0)
            continue;
        const bool new_text = Is_Text_Suffix(open);
        if (Is_Text_Suffix(other->name + base_length - 1) == new_text)
            continue;
        const std::string pointer(name, base_length - 1);
        std::string suffix(open + 1);
        // The closing bracket is removed so that the message shows the bare suffix.
        if (!suffix.empty() && suffix.back() == ']')
            suffix.pop_back();
        const char* text =
            new_text
                ? "Pointer %s has numeric suffixes and so the text suffix %s is illegal.\nUse the Spread | "
                  "Column | Rename to change all the names together,\nif you want text suffixes for this "
                  "pointer."
                : "Pointer %s has text suffixes and so the numeric suffix %s is illegal.\nUse the Spread | "
                  "Column | Rename to change all the names together,\nif you want numerical suffixes for "
                  "this pointer.";
        char message[300];
        std::snprintf(message, sizeof message, text, pointer.c_str(), suffix.c_str());
        Show_Sheet_Message(message, MESSAGE_WARNING);
        return true;
    }
    return false;
}

// The comparison is exact, so names that differ in case or suffix do not count as the same.
bool Pointer_Has_Name(const Sheet* sheet, const char* name)
{
    for (int32_t i = 0; sheet->pointers && i < sheet->pointer_count; ++i)
        if (std::strcmp(sheet->pointers[i].name, name) == 0)
            return true;
    return false;
}

void Rename_Pointer_Members(Sheet* sheet, const char* old_name, const char* new_name)
{
    for (int32_t i = 0; sheet->pointers && i < sheet->pointer_count; ++i)
    {
        Sheet_Pointer& pointer = sheet->pointers[i];
        if (pointer.kind != POINTER_MEMBERS || !pointer.members)
            continue;
        for (int32_t m = 0; m < pointer.member_count; ++m)
        {
            // Members lie back to back in slots of POINTER_MEMBER_SIZE characters, so member m
            // starts at m times that size and a new name must be cut to fit its slot.
            char* member = pointer.members + static_cast<std::size_t>(m) * POINTER_MEMBER_SIZE;
            if (std::strcmp(member, old_name) == 0)
                Copy_Bounded_String(member, POINTER_MEMBER_SIZE, new_name);
        }
    }
}

constexpr int MAX_REPLACEMENTS = 999;

// The characters that end a name inside a calculation.
bool Is_Name_Delimiter(char c)
{
    // The null character is excluded explicitly because strchr would find the string's own
    // terminator. The opening parenthesis is left out on purpose of the test: it may come before a
    // name but does not end one, so a name followed by it is kept as a function call.
    return c != '\0' && std::strchr("+-*/ )!#&.,;:$=<>'\"?~`@^\n", c) != nullptr;
}

// The text with the old name replaced where it stands as a whole word: after the start, an
// opening parenthesis or a delimiter, and before the end or a delimiter; at most `limit` times.
std::string Replace_Whole_Words(const char* text, const char* old_name, const char* new_name, int limit)
{
    std::string result;
    const std::size_t length = std::strlen(old_name);
    int replaced = 0;
    const char* at = text;
    while (*at)
    {
        const bool starts = at == text || at[-1] == '(' || Is_Name_Delimiter(at[-1]);
        if (length > 0 && replaced < limit && starts && std::strncmp(at, old_name, length) == 0 &&
            (at[length] == '\0' || Is_Name_Delimiter(at[length])))
        {
            result += new_name;
            at += length;
            ++replaced;
            continue;
        }
        result += *at++;
    }
    return result;
}

// The column must already have a calculation, since the text is compared with it directly. Equal
// text returns early and avoids a reallocation.
void Set_Calculation_Text(Column* column, const std::string& text)
{
    if (text == column->calculation)
        return;
    auto* grown = static_cast<char*>(platform::MemRealloc(column->calculation, text.size() + 1));
    if (!grown)
        return; // the memory message is shown; the calculation keeps the old name
    std::memcpy(grown, text.c_str(), text.size() + 1);
    column->calculation = grown;
}

// The calculations that name the column follow it to its new name.
void Rename_In_Calculations(Column* column, const char* old_name, const char* new_name)
{
    Sheet* sheet = column->sheet;
    // In mode 1 the column's own calculation has the first occurrence of the old name replaced,
    // found by plain search and not by whole words. This happens even when tracking is off. The
    // test for an empty old name matters because an empty string is found at position 0.
    if (column->calculation && column->calculation_mode == 1)
    {
        std::string text = column->calculation;
        if (const std::size_t found = text.find(old_name); found != std::string::npos && old_name[0])
        {
            text.replace(found, std::strlen(old_name), new_name);
            Set_Calculation_Text(column, text);
        }
    }
    if (!sheet->calc_tracking)
        return;
    // With tracking on, every column of the sheet that has a calculation is searched, the renamed
    // one included.
    for (Column* other = sheet->first_column; other; other = other->next)
        if (other->calculation)
            Set_Calculation_Text(
                other, Replace_Whole_Words(other->calculation, old_name, new_name, MAX_REPLACEMENTS));
}

// The column factor's new name, on every page of a tabbed table.
void Give_Column_Factor_Name(Sheet* sheet, const char* name)
{
    // The sheet itself is always updated; the pages follow only when its book is live and holds a
    // single structure.
    Copy_Bounded_String(sheet->row_factor_name, sizeof sheet->row_factor_name, name);
    Book* book = sheet->book;
    if (!Is_Live_Book(book) || !book->single_structure)
        return;
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            Copy_Bounded_String(book->pages[i]->row_factor_name, sizeof book->pages[i]->row_factor_name,
                                name);
}

// A symmetric matrix labelled by a unit column: the row that matches the column takes the new
// name as its label. A numeric label takes the number the name starts with, and the name is cut
// after that number; a name that starts with no number leaves the label as it was.
void Rename_Matching_Row(Column* column, char* name)
{
    Sheet* sheet = column->sheet;
    Column* labels = Get_Column_Pointer(sheet, 1);
    if (!labels || (labels->column_type != COLUMN_UNIT_TEXT && labels->column_type != COLUMN_UNIT_NUMBER))
        return;
    // The column at position label_column_count matches row 0. With a label_column_count of 2, the
    // column at position 4 belongs to row 2.
    const int32_t row = column->position - sheet->label_column_count;
    Cell_Node* cell = row >= 0 ? Get_Row_Pointer(labels, row) : nullptr;
    if (!cell)
        return;
    if (labels->column_type == COLUMN_UNIT_NUMBER)
    {
        char* end = nullptr;
        const double number = std::strtod(name, &end);
        if (end == name)
            return;
        // The name is cut in the caller's buffer, so the rest of the rename uses the shortened
        // form: "12abc" gives the label 12 and the column name "12".
        cell->value.number = number;
        *end = '\0';
    }
    else
    {
        // The label holds at most TEXT_CELL_LENGTH characters, while the column name itself is not
        // shortened here.
        const auto length = static_cast<int32_t>(std::min<std::size_t>(std::strlen(name), TEXT_CELL_LENGTH));
        char* text = Allocate_Cell_Text(labels, cell->value.text, length);
        if (!text)
            return;
        std::memcpy(text, name, static_cast<std::size_t>(length));
        text[length] = '\0';
        cell->value.text = text;
    }
    Mark_Row_Modified(labels, row);
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
}

// The whole text must be a number: "3.5" passes, "3x" and an empty text do not. The number is
// written even on failure, so callers have to look at the result first.
bool Reads_As_Number(const char* text, double* number)
{
    char* end = nullptr;
    *number = std::strtod(text, &end);
    return end != text && *end == '\0';
}

double Number_Or_Missing(const Sheet* sheet, const char* text)
{
    double number = 0;
    return Reads_As_Number(text, &number) ? number : sheet->missing_value;
}

// A body column of a table whose column factor has levels: its new name is the level it stands
// for, as a label or a value by the kind of the table's headings.
void Rename_Body_Level(Column* column)
{
    Sheet* sheet = column->sheet;
    // Counts the body columns from 1: with a label_column_count of 2, the column at position 4 is
    // number 3. It also serves as the fallback when a date cannot be read.
    const int32_t number = column->position - sheet->label_column_count + 1;
    double value = 0;
    switch (sheet->table_kind)
    {
    case 2:
        Copy_Bounded_String(column->column_label, sizeof column->column_label, column->name);
        break;
    case 0:
        // A numeric name needs nothing further. Any other name switches the whole table to label
        // headings, so every body column must receive a label at once, and not just the renamed
        // one.
        if (Reads_As_Number(column->name, &value))
            break;
        sheet->table_kind = 2;
        for (Column* body = sheet->first_column; body; body = body->next)
        {
            if (body->column_type != COLUMN_TABLE_BODY)
                continue;
            // A body column without a name takes its number as name, so that its label is not left
            // empty.
            if (!body->name[0])
                std::snprintf(body->name, sizeof body->name, "%ld",
                              static_cast<long>(body->position - sheet->label_column_count + 1));
            Copy_Bounded_String(body->column_label, sizeof body->column_label, body->name);
        }
        if (sheet->row_factor_name[0])
        {
            // The column factor also gets a new name derived from its old one, and it is passed on
            // to the pages. If no copy name can be made, the old one stays.
            char renamed[NAME_BUFFER_SIZE] = {};
            if (Make_Copy_Name(sheet->row_factor_name, renamed, 1, 0, sheet))
                Give_Column_Factor_Name(sheet, renamed);
        }
        break;
    case 1:
        if (sheet->row_factor_kind == FORMAT_DATE)
        {
            // The sign of the format code is passed to Read_Date as a separate flag and the code
            // itself as a positive number: -5 is passed as 1 and 5.
            const int32_t code = sheet->row_factor_number;
            double date = 0;
            // Written as "not greater than" so that a date that is not a number is also replaced
            // by the column number, along with a missing or unreadable one.
            if (!Read_Date(column->name, &date, code < 0 ? 1 : 0, code < 0 ? -code : code,
                           sheet->missing_value, 0) ||
                !(date > sheet->missing_value))
                date = number;
            column->level_value = date;
        }
        else
            column->level_value = Number_Or_Missing(sheet, column->name);
        break;
    case 3:
        if (sheet->use_column_labels)
            Copy_Bounded_String(column->column_label, sizeof column->column_label, column->name);
        else
            column->level_value = Number_Or_Missing(sheet, column->name);
        break;
    default:
        break;
    }
}

} // namespace

void Rename_Column(Column* column, const char* new_name, int check_suffixes)
{
    if (!column || !new_name)
    {
        Show_Internal_Error("Null pointer in Rename_Column.");
        return;
    }
    Sheet* sheet = column->sheet;
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Null sheet in Rename_Column.");
        return;
    }
    // Protection of either the sheet or the column stops the rename silently, except while the
    // sheet is receiving data over DDE.
    if ((sheet->is_protected || column->is_protected) && !sheet->dde_receiving)
        return;

    // The helpers below cut and correct the name in place, so they work on a bounded copy and the
    // caller's text stays untouched.
    char name[NAME_BUFFER_SIZE];
    Copy_Bounded_String(name, sizeof name, new_name);
    // Comes first because a numeric row label may shorten the name, and the later steps must see
    // the shortened form.
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && sheet->table_kind != 0 &&
        column->column_type == COLUMN_SYMMETRIC)
        Rename_Matching_Row(column, name);
    const bool named_structures = Has_Named_Column_Structures(sheet);
    if (named_structures && check_suffixes && Suffix_Kind_Conflicts(column, name))
        return;
    const bool unit_column =
        column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER;
    // The name is made legal before it is compared with the pointers and with the current name, so
    // both comparisons use the spelling that will be stored.
    if (unit_column || column->column_type == COLUMN_FACTOR || named_structures)
    {
        Make_Legal_Name(name);
        Append_Dropped_Suffix(column->description);
    }
    // Any answer other than yes, including closing the question, leaves the column's name as it
    // was.
    if (sheet->sheet_type == SHEET_VECTOR && Pointer_Has_Name(sheet, name))
    {
        char question[300];
        std::snprintf(
            question, sizeof question,
            "A pointer called %.32s already exists in the spreadsheet.\n This will cause this column's data "
            "to be overwritten in the server.\n Are you sure you want to use this name?",
            name);
        if (Ask_Sheet_Question(question, QUESTION_YES_NO, 2) != ANSWER_YES)
            return;
    }
    // A scalar column lends its name to the structure, so the sheet title is refreshed too. This
    // comes before the test for an unchanged name and therefore also runs when the column name
    // stays the same.
    if (column->column_type == COLUMN_SCALAR)
    {
        Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name);
        Make_Legal_Name(sheet->structure_name);
        Update_Sheet_Title(sheet);
    }
    // A margin column goes on even with an unchanged name, so that the sheet's margin_name is
    // brought into line with it.
    if (std::strcmp(column->name, name) == 0 && column->column_type != COLUMN_MARGIN)
        return;

    // The old name is read straight from column->name, so the calculations and pointer members
    // must be updated before the copy below overwrites it.
    Rename_In_Calculations(column, column->name, name);
    if (sheet->sheet_type == SHEET_VECTOR)
        Rename_Pointer_Members(sheet, column->name, name);
    Copy_Bounded_String(column->name, sizeof column->name, name);
    if (column->column_type == COLUMN_MARGIN)
        Copy_Bounded_String(sheet->margin_name, sizeof sheet->margin_name, name);
    Get_Spreadsheet_Shell().Show_Column_Heading(column);
    Set_Column_Changed(column, 1);

    // A matrix keeps plain numeric headings only while each name equals the column's number. With
    // a label_column_count of 2, renaming the column at position 4 to "3" changes nothing, while
    // "7" or "Height" switches table_kind to 2.
    if ((sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX) &&
        sheet->table_kind != 2)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%ld",
                      static_cast<long>(column->position - sheet->label_column_count + 1));
        if (std::strcmp(number, name) != 0)
            sheet->table_kind = 2;
    }
    // Comes after the new name is stored, because Rename_Body_Level takes the level from
    // column->name.
    if (column->column_type == COLUMN_TABLE_BODY && sheet->sheet_type == SHEET_TABLE &&
        sheet->table_ways > 1 && !sheet->tables_in_columns)
        Rename_Body_Level(column);
    Copy_Name_To_Pages(column);
}

// Pages are matched by column position, not by old name, and a page without a column there is
// skipped. Only the name and the displayed heading are carried over. The result is 1 on every
// path, also when there was nothing to copy.
int Copy_Name_To_Pages(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 1;
    Book* book = column->sheet->book;
    if (!Is_Live_Book(book) || !book->single_structure)
        return 1;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page) || page == column->sheet)
            continue;
        Column* same = Get_Column_Pointer(page, column->position);
        if (!same)
            continue;
        Copy_Bounded_String(same->name, sizeof same->name, column->name);
        Get_Spreadsheet_Shell().Show_Column_Heading(same);
    }
    return 1;
}
