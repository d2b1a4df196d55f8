#include "sheet/commands/sheet_menu_command.h"

#include "sheet/commands/convert_columns.h"
#include "sheet/commands/edit_commands.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/files/sheet_commands/promote_first_row.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/cells/cell_edit_selection.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <exception>
#include <initializer_list>
#include <vector>

namespace
{

// Undo groups of the column commands run here.
constexpr uintptr_t GROUP_DISPLAY_MODES = 32;
constexpr uintptr_t GROUP_FIT_DECIMALS = 33;

struct Code_Range
{
    int32_t first;
    int32_t last;
};

bool In_Ranges(int32_t code, std::initializer_list<Code_Range> ranges)
{
    for (const Code_Range& range : ranges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

// Codes that a Book read from its temporary uncompressed copy lets through once the user agrees
// to load the data.
bool Needs_Loaded_Data(int32_t code)
{
    return In_Ranges(code, {{19, 20}, {231, 231}, {236, 237}, {244, 245}});
}

// Codes that a view-only Sheet may use without the read-only check.
bool Allowed_On_View_Only(int32_t code)
{
    return In_Ranges(code,
                     {{21, 24},   {28, 28},   {31, 33},   {35, 35},   {61, 61},   {76, 86},   {101, 101},
                      {111, 111}, {118, 118}, {123, 123}, {137, 142}, {149, 149}, {159, 164}, {170, 194},
                      {196, 198}, {212, 212}, {214, 214}, {218, 218}, {220, 220}, {222, 222}, {224, 224},
                      {227, 227}, {234, 235}, {239, 241}, {248, 250}, {252, 257}});
}

// Codes that a Sheet with an open DDE link refuses.
bool Refused_With_Open_Link(int32_t code)
{
    if (code < 22 || code > 257)
        return true;
    return In_Ranges(code, {{28, 30},   {37, 51},   {56, 60},   {89, 90},   {94, 95},   {99, 100},
                            {108, 108}, {112, 113}, {118, 119}, {128, 128}, {131, 135}, {143, 146},
                            {148, 148}, {152, 152}, {154, 157}, {165, 169}, {178, 178}, {194, 198},
                            {201, 203}, {206, 208}, {213, 213}, {217, 217}, {219, 219}, {221, 221},
                            {225, 226}, {231, 231}, {236, 236}, {238, 238}, {242, 247}, {251, 251}});
}

// Codes that do nothing at all, not even the clean-up.
bool Does_Nothing(int32_t code)
{
    return In_Ranges(code, {{167, 167}, {170, 191}, {197, 197}, {204, 204}, {249, 249}});
}

bool Has_Column_Of_Type(const Sheet* sheet, int32_t type)
{
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == type)
            return true;
    return false;
}

// A table whose margins are shown takes no rows between its levels.
bool Margins_Forbid_Rows(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_TABLE && sheet->has_margins;
}

void Insert_Row_At_Focus(Sheet* sheet, bool after)
{
    if (Check_Sheet_Protection(sheet) || Margins_Forbid_Rows(sheet))
        return;
    const int32_t row = sheet->focus_row + (after ? 1 : 0);
    if (Insert_Rows(sheet, row, 1, 1, 1, 1))
    {
        if (after)
            ++sheet->focus_row;
    }
    else
    {
        Get_Spreadsheet_Shell().Play_Message_Beep(5);
    }
    int32_t top = sheet->first_displayed_row;
    Go_To_Row(sheet, &top, 0);
    Show_Focus_Cell(sheet);
}

void Read_File_Into_Sheet(Sheet* sheet)
{
    if (Check_Read_Only(sheet, 0))
        return;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Open_Sheet_File(sheet, nullptr, 17, 0);
    if (Is_Listed_Sheet(sheet))
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(25));
}

// The columns a column command acts on: in column-selection mode every selected one, otherwise
// the current column.
std::vector<Column*> Command_Columns(Sheet* sheet)
{
    std::vector<Column*> columns;
    if (sheet->selection_mode == SELECT_COLUMNS)
    {
        for (Column* column = sheet->first_column; column; column = column->next)
            if (column->selected)
                columns.push_back(column);
    }
    else if (Column* current = Get_Column_Pointer(sheet, sheet->focus_column))
    {
        columns.push_back(current);
    }
    return columns;
}

void Set_Display_Modes(Sheet* sheet, int32_t mode)
{
    const std::vector<Column*> columns = Command_Columns(sheet);
    const bool group = columns.size() > 1 || sheet->selection_mode == SELECT_COLUMNS;
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (Column* column : columns)
        Set_Column_Display_Mode(column, mode);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DISPLAY_MODES));
}

// A numeric column to fit: not text or dates, and a factor only with level values.
bool Has_Numbers_To_Fit(const Column* column)
{
    if (column->format == FORMAT_TEXT || column->format == FORMAT_DATE || column->position == 0)
        return false;
    if (column->column_type == COLUMN_FACTOR)
        return column->nlevel_values > 0;
    return column->column_type != COLUMN_TEXT && column->column_type != COLUMN_UNIT_TEXT &&
           column->column_type != COLUMN_LONG_TEXT;
}

void Fit_Decimals(Sheet* sheet, bool fit_width)
{
    if (Check_Read_Only(sheet, 0))
        return;
    std::vector<Column*> columns = Command_Columns(sheet);
    std::erase_if(columns, [](const Column* column) { return !Has_Numbers_To_Fit(column); });
    const bool group = sheet->selection_mode == SELECT_COLUMNS;
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (Column* column : columns)
        Fit_Column_Decimals(column, fit_width ? 1 : 0);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_FIT_DECIMALS));
}

void Toggle_Restricted_Rows(Sheet* sheet)
{
    if (sheet->sheet_type != SHEET_VECTOR && sheet->sheet_type != SHEET_MATRIX)
        return;
    sheet->show_restricted = sheet->show_restricted ? 0 : 1;
    Set_Sheet_Changed(sheet, 1, 1);
    sheet->restriction_changed = 1;
    Get_Sheet_Grid().Redraw_Column(sheet, 0);
}

// The clean-up after a command. A Sheet without rows or columns, or a table without its body,
// cannot be shown: it goes without a question.
void Finish_Command(Sheet* sheet, bool focus_on_cell)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    if (sheet->row_count == 0 || sheet->column_count == 0 ||
        (sheet->sheet_type == SHEET_TABLE && !Has_Column_Of_Type(sheet, COLUMN_TABLE_BODY)))
    {
        Delete_Sheet(sheet, 0);
        return;
    }
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    Book* book = sheet->book;
    if (book->page_count > 1 && book->strip_id == 0)
        shell.Layout_Book_Tabs(book);
    shell.Focus_Window(sheet->window);
    const bool chain_lost = !sheet->first_column || !sheet->last_column || sheet->first_column->previous ||
                            sheet->last_column->next;
    if (chain_lost)
        Rebuild_Sheet_Structure(sheet);
    else if (focus_on_cell)
        Show_Focus_Cell(sheet);
}

// Carries out one command on a Sheet that passed the guards up to the busy mark. Returns false
// when the command ends without the clean-up.
bool Run_Command(Sheet* sheet, int32_t code, int16_t* busy_after)
{
    switch (code)
    {
    case 21:
    case 27:
        Set_Sheet_Changed(sheet, 1, 1);
        return true;
    case ITEM_CLOSE_SHEET:
        // The page stays open when the user keeps it (Cancel, or a save still due).
        return Close_Sheet_Page(sheet, 1) == 0;
    case ITEM_INSERT_ROW_BEFORE:
    case ITEM_INSERT_ROW_AFTER:
        Insert_Row_At_Focus(sheet, code == ITEM_INSERT_ROW_AFTER);
        return true;
    case ITEM_READ_INTO_SHEET:
        Read_File_Into_Sheet(sheet);
        return true;
    case ITEM_DEFAULT_WIDTH:
        if (Column* column = Get_Column_Pointer(sheet, sheet->focus_column))
            Default_Column_width(column);
        return true;
    case ITEM_DEFAULT_WIDTH_ALL:
        Default_Column_Width_All(sheet);
        return true;
    case ITEM_CONVERT_TO_VARIATE:
    case ITEM_CONVERT_TO_FACTOR:
        Convert_Columns(sheet, code == ITEM_CONVERT_TO_FACTOR);
        return true;
    case ITEM_CLEAR_BUSY:
        *busy_after = 0;
        return true;
    case ITEM_DELETE_TABLE_MARGINS:
        Delete_Table_Margins(sheet, 0);
        return true;
    case ITEM_REMOVE_UNUSED_LEVELS:
        if (!Check_Read_Only(sheet, 0))
            Check_Unused_Levels(sheet, 0, 1, nullptr);
        return true;
    case ITEM_SHOW_LEVEL_VALUES:
        Set_Display_Modes(sheet, LEVELS_VALUES);
        return true;
    case ITEM_SHOW_LEVEL_MODE_3:
        Set_Display_Modes(sheet, 3);
        return true;
    case ITEM_SHOW_LABELS:
        Set_Display_Modes(sheet, LEVELS_LABELS);
        return true;
    case ITEM_FIT_DECIMALS:
    case ITEM_FIT_DECIMALS_AND_WIDTH:
        Fit_Decimals(sheet, code == ITEM_FIT_DECIMALS_AND_WIDTH);
        return true;
    case ITEM_CLEAR_PENDING_LEVEL:
    {
        Column* current = Get_Column_Pointer(sheet, sheet->focus_column);
        if (!Is_Live_Column(current) || current->column_type != COLUMN_FACTOR)
            return true;
        Clear_Pending_Link(current);
        return false;
    }
    case ITEM_SHOW_RESTRICTED:
        Toggle_Restricted_Rows(sheet);
        return true;
    case ITEM_PROMOTE_FIRST_ROW:
        if (!Check_Read_Only(sheet, 0))
            Promote_First_Row(sheet, 1);
        return true;
    default:
        if (Is_Edit_Command(code))
            Run_Edit_Command(sheet, code);
        return true;
    }
}

void Dispatch(Toolkit_Window window, int32_t code)
{
    if (!window)
        return;
    if (code > 17 && code != 19 && Get_Focus_Record().kind != FOCUS_SPREADSHEET)
        return;
    if (code > ITEM_LAST || code == ITEM_UNKNOWN)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Unknown item code in Menu.");
        return;
    }

    Sheet* sheet = nullptr;
    if (code < 19)
    {
        if (code != ITEM_OPEN_FILE)
            return;
        Sheet* before = Get_Current_Sheet();
        Open_Sheet_File(nullptr, nullptr, 7, 0);
        sheet = Get_Current_Sheet();
        if (!Is_Listed_Sheet(sheet) || sheet == before)
            return;
        // The sheet read is shown in its window before the clean-up looks at it.
        Get_Spreadsheet_Shell().Activate_Sheet_Interface(sheet);
        if (!Is_Listed_Sheet(sheet))
            return;
        Finish_Command(sheet, false);
        return;
    }

    sheet = Get_Window_Sheet(window);
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    if (sheet->book->view_only && Needs_Loaded_Data(code))
    {
        if (Ask_Sheet_Question(
                "This Sheet is in Read Only mode and the column data is not in memory.\nDo you "
                "want to load the data to complete this action?",
                QUESTION_YES_NO, 1) != ANSWER_YES)
            return;
    }
    else if (sheet->view_only && !Allowed_On_View_Only(code) && Check_Read_Only(sheet, 0))
    {
        return;
    }
    if (!Is_Live_Sheet(sheet))
        return;

    const int16_t was_busy = sheet->busy;
    sheet->busy = 1;
    if (sheet->dde_linked && sheet->dde_active && Refused_With_Open_Link(code))
    {
        Show_Sheet_Message("A spreadsheet with an open DDE link cannot use this menu item.", MESSAGE_WARNING);
        sheet->busy = was_busy;
        return;
    }
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (code == ITEM_PASTE || code == 35 || code == ITEM_CUT)
    {
        int32_t start = 0;
        int32_t end = 0;
        if (!grid.Get_Cell_Edit_Selection(sheet, &start, &end))
            start = end = 0;
        Set_Cell_Edit_Selection(start, end);
    }
    if (!(code == ITEM_EDIT_UNDO && sheet->edit_in_progress) && !grid.Leave_Cell_Edit(sheet))
    {
        sheet->busy = was_busy;
        return;
    }
    const bool focus_on_cell = grid.Focus_On_Cell(sheet);
    if (Does_Nothing(code))
    {
        sheet->busy = was_busy;
        return;
    }

    int16_t busy_after = was_busy;
    const bool finish = Run_Command(sheet, code, &busy_after);
    // A command may have closed the Sheet, and a closed Sheet without a window is freed: it is
    // found by its address only.
    if (!Is_Listed_Sheet(sheet))
        return;
    // The command is over: the Sheet's own events count again.
    sheet->busy = busy_after;
    if (finish)
        Finish_Command(sheet, focus_on_cell);
}

} // namespace

void Sheet_Menu_Command(Toolkit_Window window, int32_t code)
{
    try
    {
        Dispatch(window, code);
    }
    catch (const std::exception&)
    {
        Show_Internal_Error("An error has occurred.\nPlease save your work and exit.");
    }
}
