/*
 * Answers the grid's events for a sheet: it supplies rows and cell texts, vets typed characters,
 * stores finished edits and follows the focus. Grid_Cell_Event passes the event record to one
 * handler by type; the record carries the request and the answer, and a handler says no by setting
 * its refuse flag. The handlers share state in the sheet: Cell_Character sets edit_in_progress,
 * without which Cell_Edited stores nothing, and Focus_Move_Completed sets the column mark that
 * Cell_Focus left out while it was deferred. Events name sheet rows, whereas redraws and row marks
 * take places on screen, so Place_Of converts between them.
 */
#include "sheet/window/grid_cell_events.h"

#include "sheet/files/book/book_view_only.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/model/books/unique_book_names.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_selection.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/grid.h"
#include "toolkit/window.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

constexpr int32_t CELL_TEXT_ROOM = TEXT_CELL_LENGTH + 1;
// The grid's in-cell editor holds 90 characters; a long text with more is edited in its store.
constexpr int EDITOR_TEXT_HOLD = 88;
constexpr int32_t PASSED_KEY = 312;

// One cell for the whole program, not one per sheet; a later double click overwrites it.
Double_Click_Cell g_double_click = {nullptr, 0, 0, 0};

bool May_Not_Change(Sheet* sheet)
{
    return Check_Read_Only(sheet, 0) != 0;
}

void Beep(int code)
{
    Get_Spreadsheet_Shell().Play_Message_Beep(code);
}

// Menu items of the sheet's window (built by the spreadsheet menus; nothing while there are none).
void Enable_Item(Sheet* sheet, int32_t item, bool on)
{
    auto* window = static_cast<toolkit::Window*>(sheet->window);
    if (toolkit::IsValidWindow(window))
        window->EnableMenuItem(item, on);
}

// The place of a sheet row among the rows on screen, for redraws and focus; -1 when off screen.
int32_t Place_Of(Sheet* sheet, int32_t row)
{
    const int32_t place = Get_Row_Info(sheet, row);
    return place >= 0 && place < sheet->grid_row_count ? place : -1;
}

void Redraw_Sheet_Cell(Sheet* sheet, int32_t row, int32_t position)
{
    if (const int32_t place = Place_Of(sheet, row); place >= 0)
        Redraw_Cell(sheet, place, position);
}

// ---- record requests ----------------------------------------------------------------------

void Answer_Record(Sheet* sheet, Q5S_Event_Record& event, int32_t row)
{
    Grid_Row_Request request{};
    request.type = event.type;
    request.attributes = event.attributes;
    // The attributes go in with the request and come back as the callback left them. Row numbers
    // are not checked by the callers, so stepping past either end is refused only through has_row.
    Grid_Row_Callback(sheet, &request, row);
    if (!request.has_row)
    {
        event.refused = 1;
        return;
    }
    event.record = request.row;
    event.record_height = request.height;
    event.attributes = request.attributes;
    event.colour = request.has_colour ? request.colour : 0;
}

void Record_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    const int32_t first = sheet->first_displayed_row;
    const int32_t last = sheet->last_displayed_row;
    switch (event.type)
    {
    case Q5S_FIRST_RECORD:
    {
        // The percentage picks a row between the first and last displayed ones: with rows 10 to
        // 210 and 25 percent, the span is 50 and the answer starts at row 60. The product is taken
        // in 64 bits so that a large span cannot overflow.
        const int64_t span = static_cast<int64_t>(last - first) * std::clamp(event.percent, 0, 100) / 100;
        Answer_Record(sheet, event, first + static_cast<int32_t>(span));
        if (!event.refused)
            sheet->top_row = event.record;
        return;
    }
    case Q5S_LAST_RECORD:
        Answer_Record(sheet, event, last);
        return;
    case Q5S_NEXT_RECORD:
        Answer_Record(sheet, event, event.row + 1);
        return;
    case Q5S_PREVIOUS_RECORD:
        Answer_Record(sheet, event, event.row - 1);
        return;
    case Q5S_RECORD_PERCENT:
        // With a single displayed row there is no distance to measure, and the division below
        // would be by zero. Otherwise this reverses the calculation for the first record: row 60
        // of 10 to 210 gives 25.
        if (last - first < 1)
        {
            event.refused = 1;
            return;
        }
        event.percent = static_cast<int32_t>(static_cast<int64_t>(event.row - first) * 100 / (last - first));
        return;
    default:
        return;
    }
}

// ---- cell requests ------------------------------------------------------------------------

void Cell_Request(Sheet* sheet, Q5S_Event_Record& event)
{
    // The room counts a terminating character, so a size of 10 leaves 9 for the text. A size of 0
    // or less means the full cell length.
    const int32_t room = event.text_size > 0 ? event.text_size : CELL_TEXT_ROOM;
    const int32_t row = event.row;
    const int32_t position = event.column;
    // Cleared before the checks, so that an early return shows an empty cell and not what the
    // record held before.
    event.text.clear();
    event.attributes = 0;
    // This is only a starting colour for position 0; a text colour found by Cell_Display_Colours
    // further down replaces it.
    if (position == 0 && sheet->restriction_active && sheet->restricted_count > 0 && sheet->view_options)
        event.colour = sheet->view_options->restricted_row_colour;
    // Rows run from 0 to row_count - 1, but positions run from 0 to column_count inclusive,
    // because position 0 stands before the counted columns.
    if (row < 0 || row >= sheet->row_count || position < 0 || position > sheet->column_count)
        return;
    // A symmetric sheet shows only the lower triangle and its diagonal. With the first data column
    // at 2, position 3 is blank in row 0 (0 < 1) and filled from row 1 on.
    if (Is_Symmetric(sheet) && row < position - First_Data_Column(sheet))
        return;
    Column* column = Get_Column_Pointer(sheet, position);
    if (!column || column->hidden)
        return;
    std::string text;
    if (sheet->view_only)
        Get_Unloaded_Cell_Text(column, row, &text);
    else if (!Get_Cell_Text(sheet, position, row, &text))
        return;
    if (static_cast<int32_t>(text.size()) > room - 1)
        text.resize(static_cast<size_t>(std::max(room - 1, 0)));
    // Elements 1 and 2 hold the first and last row and column of the range, both included; a
    // negative first value means that there is no range.
    if (sheet->selection_mode == SELECT_CELL_RANGE && sheet->range_rows[1] >= 0 &&
        sheet->range_columns[1] >= 0 && row >= sheet->range_rows[1] && row <= sheet->range_rows[2] &&
        position >= sheet->range_columns[1] && position <= sheet->range_columns[2])
        event.attributes |= toolkit::kGridSelected;
    if (column->justification == 3)
        event.attributes |= toolkit::kGridRightJustified;
    const Cell_Colours colours = Cell_Display_Colours(sheet, position, row, text.c_str());
    // A text colour of 0 means none of its own, so the colour already in the event stays.
    if (colours.text)
        event.colour = static_cast<uint32_t>(colours.text) & 0xFFFFFFu;
    event.background = static_cast<uint32_t>(colours.background) & 0xFFFFFFu;
    // The asterisk is added after the colours have been worked out from the plain text, and only
    // if it fits, so a full cell goes without it.
    if (!Is_Text_Column_Type(column->column_type) && Is_Temp_Missing(sheet, row, position) &&
        static_cast<int32_t>(text.size()) < room - 1)
        text += '*';
    event.text = text;
}

// ---- typing -------------------------------------------------------------------------------

bool Is_Navigation_Code(int32_t c)
{
    return (c >= toolkit::kGridKeyUp && c <= toolkit::kGridKeyLastRow) ||
           (c >= toolkit::kGridKeyWordLeft && c <= toolkit::kGridKeyBackTab) || c == toolkit::kGridKeyTab ||
           c == toolkit::kGridKeyEnter;
}

enum Long_Text_Edit
{
    LONG_TEXT_NOT_HERE, // the text fits the editor: typed as into any cell
    LONG_TEXT_DONE,     // handled in the stored text: the grid does not type it again
    LONG_TEXT_PASSED,   // a key for the grid (navigation, Tab, Enter)
};

// A long text with more than the editor holds is edited in its stored text.
Long_Text_Edit Edit_Long_Text(Sheet* sheet, Column* column, int32_t row, Q5S_Event_Record& event)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    // The test is on the text in the editor: 88 characters are still typed through the grid, 89
    // are edited in the store.
    if (!list || !list->IsEditing() || list->EditTextLength() <= EDITOR_TEXT_HOLD)
        return LONG_TEXT_NOT_HERE;
    const int32_t c = event.character;
    if (Is_Navigation_Code(c))
        return LONG_TEXT_PASSED;
    // The change is made to the stored text, not to the editor's, because the editor may hold only
    // the beginning and storing that would cut off the rest.
    const Cell_Node* node = Get_Row_Pointer(column, row);
    std::string text = node && node->value.text ? node->value.text : "";
    const size_t limit = static_cast<size_t>(Get_Spreadsheet_Limits().max_text_length);
    if (text.size() > limit)
        text.resize(limit);
    int start = 0;
    int end = 0;
    list->EditSelection(&start, &end);
    // Offsets beyond the stored text are pulled back to its end, since erase and replace throw on
    // a start position past it.
    size_t s = std::min(static_cast<size_t>(std::max(start, 0)), text.size());
    size_t e = std::min(static_cast<size_t>(std::max(end, start)), text.size());
    if (c == toolkit::kGridKeyBackspace || c == toolkit::kGridKeyDelete)
    {
        // With everything in the editor selected, the key would empty the cell, including text
        // that the editor does not show, so the user is asked first. Either answer counts as
        // handled, which keeps the grid from deleting anything itself.
        if (start == 0 && end >= list->EditTextLength())
        {
            char question[NAME_LENGTH + 80];
            std::snprintf(question, sizeof question, "Delete cell in column %s, row %li?", column->name,
                          static_cast<long>(row) + 1);
            Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
            const Book* book = sheet->book;
            if (shell.AskQuestion(question, QUESTION_YES_NO, 0, book ? book->native_window : nullptr) ==
                ANSWER_YES)
            {
                Enter_Cell_Text(column, row, "", 0);
                Redraw_Sheet_Cell(sheet, row, column->position);
                list->SetEditText("");
                End_Processing(sheet);
            }
            return LONG_TEXT_DONE;
        }
        // Without a selection, Backspace takes the character before the caret and moves the caret
        // back, while Delete takes the one after it. At the start or end of the text nothing is
        // removed.
        if (s == e)
        {
            if (c == toolkit::kGridKeyBackspace && s > 0)
                text.erase(--s, 1);
            else if (c == toolkit::kGridKeyDelete && s < text.size())
                text.erase(s, 1);
        }
        else
            text.erase(s, e - s);
    }
    else if (c >= 32 && c <= 254)
    {
        // Selected characters are about to be replaced, so they do not count towards the limit.
        // With a limit of 1000 and a full text, typing over 3 selected characters passes (997),
        // while typing with none selected only beeps.
        if (text.size() - (e - s) >= limit)
        {
            Beep(ERROR_BEEP);
            return LONG_TEXT_DONE;
        }
        text.replace(s, e - s, 1, static_cast<char>(c));
        ++s;
    }
    else
        return LONG_TEXT_PASSED;
    Enter_Cell_Text(column, row, text.c_str(), 0);
    // The redraw puts the cell's text into the editor (the start of the text, as the cell
    // shows it); the caret goes back after it.
    Redraw_Sheet_Cell(sheet, row, column->position);
    std::string shown;
    Get_Cell_Text(sheet, column->position, row, &shown);
    list->SetEditText(shown);
    list->SetEditCaret(static_cast<int>(s));
    End_Processing(sheet);
    return LONG_TEXT_DONE;
}

// Judges a key before the grid acts on it: returning without the refuse flag lets the grid type
// it. The protection checks come before the long-text branch because that branch writes to the
// cell at once.
void Cell_Character(Sheet* sheet, Q5S_Event_Record& event)
{
    if (May_Not_Change(sheet))
    {
        event.refused = 1;
        return;
    }
    int32_t c = event.character;
    if (c == PASSED_KEY)
        return;
    const int32_t row = event.row;
    if (!Get_Row_Record(sheet, row))
    {
        event.refused = 1;
        return;
    }
    Column* column = Get_Column_Pointer(sheet, event.column);
    if (!column || column->hidden)
        return;
    if (sheet->is_protected || column->is_protected)
    {
        event.refused = 1;
        return;
    }
    if (sheet->sheet_type == SHEET_TABLE && column->column_type == COLUMN_FACTOR)
    {
        event.refused = 1;
        return;
    }
    // Once a formula has been started, its further characters go through without the comma change
    // or the check against the column.
    if (sheet->formula_entry)
        return;
    if (column->column_type == COLUMN_LONG_TEXT)
    {
        const Long_Text_Edit handled = Edit_Long_Text(sheet, column, row, event);
        if (handled == LONG_TEXT_DONE)
        {
            event.refused = 1;
            return;
        }
        if (handled == LONG_TEXT_PASSED)
            return;
    }
    const bool text_column = Is_Text_Column_Type(column->column_type);
    // Only an equals sign that begins the entry in a non-text column starts a formula; during an
    // edit it is an ordinary character.
    if (!text_column && c == '=' && !sheet->edit_in_progress)
    {
        sheet->formula_entry = 1;
        sheet->edit_in_progress = 1;
        sheet->range_started = 0;
        return;
    }
    if (c != toolkit::kGridKeyBackspace && c != toolkit::kGridKeyDelete)
    {
        // Other codes, such as navigation keys, pass without marking an edit, so merely moving
        // through cells does not cause a store.
        if (c < 32 || c > 254)
            return;
        // The event is changed as well as the local copy, so that both the check below and the
        // grid see the decimal point.
        if (!text_column && c == ',')
            event.character = c = '.';
        if (!Is_Entry_Char_Allowed(column, c, event.control))
        {
            event.refused = 1;
            Beep(ERROR_BEEP);
            return;
        }
    }
    sheet->edit_in_progress = 1;
    sheet->range_started = 0;
}

void Double_Click(Sheet* sheet, Q5S_Event_Record& event)
{
    if (May_Not_Change(sheet))
    {
        event.refused = 1;
        return;
    }
    Clear_Current_Marks(sheet);
    if (!Get_Row_Record(sheet, event.row))
        return;
    Column* column = Get_Column_Pointer(sheet, event.column);
    if (!column || column->is_protected || sheet->is_protected)
        return;
    // A double click on a row label, or one stopped by the checks above, leaves an earlier pending
    // cell in place.
    if (column->column_type != COLUMN_ROW_LABEL)
        g_double_click = {column, event.row, event.row, event.column};
}

// ---- finished edits and focus moves -------------------------------------------------------

void Cell_Edited(Sheet* sheet, Q5S_Event_Record& event)
{
    // The name checks are left out while the sheet is busy, for instance during Close_Request.
    // They can put questions to the user, so the sheet is tested again before it is used further.
    if (!sheet->busy)
    {
        Book* book = sheet->book;
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        if (book && book->names_checked &&
            (!book->keep_duplicate_names || options->always_warn_on_duplicates))
            Make_Unique_Book_Names(book, 1, 1);
        if (Is_Live_Sheet(sheet) && sheet->name_check_pending)
            Check_Repeat_Names_in_Sheet(sheet, 0);
        if (!Is_Live_Sheet(sheet))
            return;
    }
    sheet->marked_column = sheet->focus_column;
    Clear_Current_Marks(sheet);
    // Leaving a cell in which nothing was typed ends here, after the column mark has been brought
    // up to date; the stored value is not written again.
    if (!sheet->edit_in_progress)
        return;
    Column* column = Get_Column_Pointer(sheet, event.column);
    if (!column || !Get_Row_Record(sheet, event.row))
        return;
    std::string text = event.text;
    if (text.size() > static_cast<size_t>(TEXT_CELL_LENGTH + 1))
        text.resize(TEXT_CELL_LENGTH + 1);
    if (Enter_Cell_Text(column, event.row, text.c_str(), 0))
    {
        Redraw_Sheet_Cell(sheet, event.row, event.column);
        sheet->edit_in_progress = 0;
        sheet->formula_entry = 0;
        End_Processing(sheet);
        return;
    }
    // The user corrects the entry: the editor stays on the cell with its text selected.
    event.refused = 1;
    // Formula entry ends on failure too, but edit_in_progress stays set, so the next finished edit
    // tries to store the corrected text.
    sheet->formula_entry = 0;
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->SelectAllEditText();
}

void Cell_Focus(Sheet* sheet, Q5S_Event_Record& event)
{
    const int32_t handle = event.row;
    int32_t position = std::min(event.column, sheet->column_count);
    bool refused = false;
    // A hidden column cannot take the focus: the next visible position is noted as the focus
    // column, the grid's own move is refused and Show_Focus_Cell is called at the end for the cell
    // noted here.
    if (const Column* column = Get_Column_Pointer(sheet, position); column && column->hidden)
    {
        Next_Visible_Column(sheet, &position, 0);
        sheet->focus_column = position;
        refused = true;
    }
    Sheet_Grid& grid = Get_Sheet_Grid();
    const bool other_cell = handle != sheet->focus_row || position != sheet->focus_column;
    // The old row is unmarked by its place on screen, so this must run before focus_position is
    // overwritten below.
    if (!refused && handle != sheet->focus_row)
        grid.Mark_Current_Row(sheet, sheet->focus_position, false);
    // A range still being dragged or selected is spared, because extending it moves the focus from
    // cell to cell and would otherwise clear it.
    if (!refused && other_cell && Get_Spreadsheet_Options()->clear_selection_on_move &&
        sheet->selection_mode != SELECT_NONE &&
        !(sheet->selection_mode == SELECT_CELL_RANGE && (sheet->range_by_drag || sheet->range_selecting)))
        Clear_Selection(sheet);
    if (!refused)
        sheet->range_by_drag = 0;
    // A cell above the diagonal is swapped for its mirror image. With the first data column at 2,
    // row 1 and position 5 (1 < 3) become row 3 and position 3.
    if (!refused && Is_Symmetric(sheet) && handle < position - First_Data_Column(sheet))
    {
        sheet->focus_row = position - First_Data_Column(sheet);
        sheet->focus_column = handle + First_Data_Column(sheet);
        refused = true;
    }
    if (!refused)
    {
        if (!sheet->column_mark_deferred)
        {
            grid.Mark_Current_Column(sheet, sheet->focus_column, false);
            sheet->marked_column = position <= sheet->column_count ? position : 0;
            grid.Mark_Current_Column(sheet, position, true);
        }
        const int32_t place = Place_Of(sheet, handle);
        if (place >= 0)
            grid.Mark_Current_Row(sheet, place, true);
        // Called before the focus fields change, while the sheet still holds the cell being left.
        Push_Position_History(sheet);
        // The limits hold for an empty sheet too, which gets row 0 and column 1; position 0 cannot
        // become the focus column here.
        sheet->focus_row = std::clamp(handle, 0, std::max(sheet->row_count - 1, 0));
        sheet->focus_column = std::clamp(position, 1, std::max(sheet->column_count, 1));
        if (place >= 0)
            sheet->focus_position = place;
        sheet->top_row = Get_Row_Handle(sheet, 0);
        Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
    }
    if (sheet->has_cell_notes && sheet->book)
        Find_Cell_Note(sheet->book->window, sheet->page_index, sheet->focus_row, sheet->focus_column);
    if (refused)
    {
        event.refused = 1;
        Show_Focus_Cell(sheet);
    }
}

void Row_Focus(Sheet* sheet, const Q5S_Event_Record& event)
{
    if (sheet->sheet_type != SHEET_TABLE || sheet->table_ways > 2)
        return;
    // The margin is the last row: with 5 rows and margins, the item is disabled on row 4.
    const bool margin_row = sheet->has_margins && event.row == sheet->row_count - 1;
    Enable_Item(sheet, TABLE_ROW_ITEM, !margin_row);
}

void Column_Focus(Sheet* sheet, const Q5S_Event_Record& event)
{
    if (sheet->sheet_type != SHEET_VECTOR && sheet->sheet_type != SHEET_TABLE)
        return;
    const Column* column = Find_Column_By_Property(sheet, event.object_id);
    if (!column || sheet->sheet_type != SHEET_TABLE)
        return;
    Enable_Item(sheet, TABLE_DATA_COLUMN_ITEM, column->position >= First_Data_Column(sheet));
    // Positions count one further than rows, so the margin column is at column_count itself, not
    // one below it.
    Enable_Item(sheet, TABLE_COLUMN_ITEM, !(sheet->has_margins && column->position == sheet->column_count));
}

void Row_Height(Sheet* sheet, Q5S_Event_Record& event)
{
    Row_Record* record = Get_Row_Record(sheet, event.row);
    if (!record || event.height < sheet->minimum_row_height)
    {
        event.refused = 1;
        return;
    }
    record->height = event.height;
}

void Column_Heading(Sheet* sheet, Q5S_Event_Record& event)
{
    if (May_Not_Change(sheet))
    {
        event.refused = 1;
        return;
    }
    const Column* column = Find_Column_By_Property(sheet, event.object_id);
    // The object id decides which column was pressed; the event's own column number serves only
    // when no column has that id.
    const int32_t position = column ? column->position : event.column;
    Get_Sheet_Grid().Mark_Current_Column(sheet, sheet->focus_column, false);
    sheet->focus_column = std::clamp(position, 0, sheet->column_count);
    sheet->column_command_pending = 1;
    // Moves the focus row down where needed to keep the cell in the lower triangle: row 0 with
    // position 5 and first data column 2 becomes row 3.
    if (Is_Symmetric(sheet))
        sheet->focus_row = std::max(sheet->focus_row, sheet->focus_column - First_Data_Column(sheet));
    End_Processing(sheet);
}

void Focus_Move_Completed(Sheet* sheet)
{
    Sheet_Grid& grid = Get_Sheet_Grid();
    // Takes the mark off a column that the focus has since left; the range test skips a marked
    // column that no longer exists.
    if (sheet->marked_column != sheet->focus_column && sheet->marked_column > 0 &&
        sheet->marked_column <= sheet->column_count)
        grid.Mark_Current_Column(sheet, sheet->marked_column, false);
    if (sheet->column_mark_deferred)
    {
        grid.Mark_Current_Column(sheet, sheet->focus_column, true);
        sheet->marked_column = sheet->focus_column;
        sheet->column_mark_deferred = 0;
    }
}

} // namespace

int32_t Sheet_Row_Of_List_Row(Sheet* sheet, int32_t list_row)
{
    if (!Is_Live_Sheet(sheet) || list_row < 0)
        return -1;
    if (!Hides_Restricted(sheet))
        return list_row < sheet->row_count ? list_row : -1;
    // For a row on screen, the grid's first shown row gives its place directly, which saves
    // walking the list of rows.
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
    {
        const int32_t place = list_row - list->FirstShownRow();
        if (place >= 0 && place < sheet->grid_row_count)
            return Get_Row_Handle(sheet, place);
    }
    // Off screen, the unrestricted rows are counted from the top. If rows 1 and 2 of 5 are
    // restricted, list row 1 is sheet row 3.
    int32_t shown = 0;
    int32_t row = 0;
    for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        if (!record->restricted && shown++ == list_row)
            return row;
    return -1;
}

const Double_Click_Cell& Pending_Double_Click_Cell()
{
    return g_double_click;
}

// The pending cell holds a plain Column pointer, so it has to be dropped before that column is
// destroyed.
void Free_Pending_Double_Click_Cell()
{
    g_double_click = {nullptr, 0, 0, 0};
}

void Grid_Cell_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    if (!Is_Live_Sheet(sheet))
    {
        event.refused = 1;
        return;
    }
    switch (event.type)
    {
    case Q5S_FIRST_RECORD:
    case Q5S_LAST_RECORD:
    case Q5S_NEXT_RECORD:
    case Q5S_RECORD_PERCENT:
    case Q5S_PREVIOUS_RECORD:
        Record_Event(sheet, event);
        return;
    case Q5S_CELL_REQUEST:
        Cell_Request(sheet, event);
        return;
    case Q5S_CELL_CHARACTER:
        Cell_Character(sheet, event);
        return;
    case Q5S_CELL_DOUBLE_CLICK:
        Double_Click(sheet, event);
        return;
    case Q5S_CELL_EDITED:
        Cell_Edited(sheet, event);
        return;
    case Q5S_CELL_FOCUS:
        Cell_Focus(sheet, event);
        return;
    case Q5S_ROW_FOCUS:
        Row_Focus(sheet, event);
        return;
    case Q5S_COLUMN_FOCUS:
        Column_Focus(sheet, event);
        return;
    case Q5S_ROW_HEIGHT:
        Row_Height(sheet, event);
        return;
    case Q5S_COLUMN_HEADING:
        Column_Heading(sheet, event);
        return;
    case Q5S_RESTORE_COLUMN_MARK:
        Focus_Move_Completed(sheet);
        return;
    default:
        // An event type without a handler is refused, as is an event for a sheet that is no longer
        // live.
        event.refused = 1;
        return;
    }
}
