/*
 * Takes the events of a book's grid and window and passes each to the code that handles it, after
 * checking that the book and its current page can still be used. Q5S_Event finds the book through
 * the grid's data pointer, and Q5S_Book_Event checks it, picks the page and dispatches by event
 * type, with window events split again by window type. Focus, size and timer events share one
 * cycle: the current row and column marks are taken off, a short timer runs, and its tick puts
 * them back. Many calls can close a sheet, so it is tested again before further use.
 */
#include "sheet/window/sheet_events.h"

#include "sheet/commands/sheet_menu_command.h"
#include "sheet/files/engine_update/update_on_leave.h"
#include "sheet/model/books/unique_book_names.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_tabs.h"
#include "sheet/window/book_window.h"
#include "sheet/window/close_request.h"
#include "sheet/window/grid_cell_events.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/window_sheet_grid.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdio>

namespace
{

constexpr int MARK_TIMER_MS = 100;
// The difference of two Date_Now values is taken in days and turned into milliseconds with this:
// 0.000005 of a day is 432 ms.
constexpr double MS_PER_DAY = 86400000.0;
constexpr int32_t RENAME_PAGE_COMMAND = 232;
constexpr int32_t COLUMN_COMMAND = 96;
constexpr long UPDATE_ENGINE_ITEM = 2369;

Toolkit_Window g_previous_focus = nullptr;
Toolkit_Window g_return_focus = nullptr;
// While this is nonzero, Focus_Lost leaves the row and column marks on; the same call then resets
// it together with the sheet's busy flag.
int16_t g_right_button_active = 0;
int32_t g_last_page_button = 0;
double g_last_page_button_time = 0;
// Never null: Set_Sheet_Command_Entry puts the default back when it is given null, so callers use
// it without a test.
Sheet_Command_Entry g_command = &Sheet_Menu_Command;

// Stored handles can outlive their windows. A handle the toolkit no longer knows becomes null
// here, so callers test the result instead of using a stale pointer.
toolkit::Window* Window_Of(Toolkit_Window window)
{
    auto* toolkit_window = static_cast<toolkit::Window*>(window);
    return toolkit::IsValidWindow(toolkit_window) ? toolkit_window : nullptr;
}

// Whether the grid lets the focus leave the cell being edited.
bool Get_Spreadsheet_Grid_Leaves_Edit(Sheet* sheet)
{
    return Get_Sheet_Grid().Leave_Cell_Edit(sheet);
}

// Gives null for a book that is not live, has no page array or has an index out of range; with
// page_count 3, only 0 to 2 pass. Callers have to expect null.
Sheet* Current_Page(Book* book)
{
    if (!Is_Live_Book(book) || !book->pages || book->current_page < 0 ||
        book->current_page >= book->page_count)
        return nullptr;
    return book->pages[book->current_page];
}

// These types get past the null checks in Q5S_Book_Event, so their handlers must cope with a null
// sheet themselves.
bool Goes_On_Without_Sheet(int32_t type)
{
    return type == Q5S_CORNER_DRAW || type == Q5S_RESTORE_COLUMN_MARK || type == Q5S_WINDOW_BEFORE ||
           type == Q5S_WINDOW_AFTER;
}

// What the handler answers while a Book or its page is closing: nothing may act on a half-freed
// Sheet, so every event is refused or returned, and only the interface's destruction goes on.
bool Answer_Closing(Q5S_Event_Record& event)
{
    // True means the event is fully answered and the caller stops; false, given for the
    // interface's destruction alone, lets the caller go on to close the book.
    switch (event.type)
    {
    case Q5S_INTERFACE_CREATED:
    case 17:
    case Q5S_RECORD_PERCENT:
    case Q5S_CELL_REQUEST:
    case 34:
    case 35:
    case Q5S_CORNER_DRAW:
    case Q5S_RESTORE_COLUMN_MARK:
    case Q5S_WINDOW_AFTER:
        return true;
    case Q5S_INTERFACE_DESTROYED:
        return false;
    case Q5S_WINDOW_BEFORE:
        // Destruction of the window is the one window event here that is not refused.
        if (event.window_type != Q5S_WINDOW_DESTROY)
            event.refused = 1;
        return true;
    default:
        event.refused = 1;
        return true;
    }
}

// Id 0 is ruled out first, as it would otherwise match a book whose button ids are still 0.
bool Is_Navigation_Button(const Book* book, int32_t id)
{
    return id != 0 && (id == book->first_button_id || id == book->previous_button_id ||
                       id == book->next_button_id || id == book->last_button_id);
}

void Interface_Created(toolkit::GridInterface* grid)
{
    // A missing current book is reported but does not end the call, whereas a missing current
    // sheet or sheet window does.
    if (!Get_Current_Book())
        Show_Internal_Error("Internal Spreadsheet Error: Null Book pointer in Q5S Event handler.");
    Sheet* current = Get_Current_Sheet();
    if (!current)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet pointer in Q5S Event handler.");
        return;
    }
    if (!current->window)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet parent Window in Q5S Event handler.");
        return;
    }
    Book* book = grid ? static_cast<Book*>(grid->Data()) : nullptr;
    // The book is attached to the grid here because Q5S_Event reads it back from the grid's data
    // for the events that follow.
    if (!book && grid)
    {
        book = Get_Current_Book();
        grid->SetData(book);
    }
    Sheet* sheet = Current_Page(book);
    // The book may have no usable current page yet, in which case the current sheet stands in; it
    // was checked for null above.
    Create_Sheet_Tooltips(sheet ? sheet : current);
}

void Button_Pressed(Book* book, Sheet* sheet, const Q5S_Event_Record& event)
{
    if (event.object_kind == Q5S_OBJECT_CELL)
    {
        // The busy flag is held while the message is shown and its earlier value is put back only
        // if the sheet is still live afterwards.
        const int16_t busy = sheet->busy;
        sheet->busy = 1;
        char text[200];
        // The precision keeps long cell text within the buffer: 22 fixed characters, at most 150
        // from the cell and the closing null make 173 of 200.
        std::snprintf(text, sizeof text, "Got cell button, >%.150s< ??", event.text.c_str());
        Show_Sheet_Message(text, MESSAGE_INFORMATION);
        if (Is_Live_Sheet(sheet))
            sheet->busy = busy;
        return;
    }
    if (event.object_id == sheet->list_id)
    {
        Toggle_Restricted_Display(sheet, 0);
        if (Is_Live_Sheet(sheet) && sheet->show_restricted)
            Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
        return;
    }
    const double now = Date_Now(1);
    // Worked out before the tab is selected, because the book may be gone after that call and its
    // button ids could not be read.
    const bool navigation = Is_Navigation_Button(book, event.object_id);
    Select_Book_Tab(book, event.object_id);
    if (!Is_Live_Book(book))
        return;
    // A second press of the same page button within the system's double-click time asks to rename
    // the page. With an interval of 400 ms, a gap of 0.000004 day (about 346 ms) counts.
    // Navigation buttons are left out, so paging quickly does not start a rename.
    const bool again = event.object_id == g_last_page_button && !navigation &&
                       (now - g_last_page_button_time) * MS_PER_DAY <= QApplication::doubleClickInterval();
    g_last_page_button = event.object_id;
    g_last_page_button_time = now;
    if (again)
        g_command(book->window, RENAME_PAGE_COMMAND);
}

// Compares the displayed place of the focus row, not its row number, with the rows in view. With
// first row 10 and 20 rows shown, places 10 to 29 pass; a negative first row is read as 0.
bool Focus_In_Shown_Rows(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return false;
    const int first = std::max(list->FirstShownRow(), 0);
    const int place = Displayed_Place_Of_Row(sheet, sheet->focus_row);
    return place >= first && place < first + list->ShownRowCount();
}

void Focus_Gained(Book* book, Sheet* sheet)
{
    if (!sheet || sheet->closing)
        return;
    // A sheet with an open dialog does not take the focus itself but passes it to the dialog. A
    // handle that is no longer a sheet dialog is dropped, and the sheet goes on as usual.
    if (sheet->aux_dialog)
    {
        if (Is_Sheet_Dialog(sheet->aux_dialog))
        {
            Set_Focus_Record(sheet->aux_dialog, FOCUS_NONE);
            if (toolkit::Window* dialog = Window_Of(sheet->aux_dialog))
                dialog->TakeFocus();
            return;
        }
        sheet->aux_dialog = nullptr;
    }
    // Copied before Set_Focus_Record below overwrites the record, since both tests that follow
    // need the window that held the focus before.
    const Focus_Record focus = Get_Focus_Record();
    // The window remembered is the one the focus came from. If there was none, or it was this
    // sheet or a task window, the output window is taken. A focus event while the sheet already
    // holds the record keeps the earlier choice.
    if (focus.window != sheet->window || !g_previous_focus)
        g_previous_focus = focus.window && focus.window != sheet->window && focus.kind != FOCUS_TASK_WINDOW
                               ? focus.window
                               : Get_Sheet_Window_Shell().Output_Window();
    // This part runs when the record moves to the sheet from elsewhere, not on repeated focus
    // events, so the modified state is noted and the names are checked once per visit.
    if (focus.window != sheet->window)
    {
        Set_Focus_Record(sheet->window, FOCUS_SPREADSHEET);
        Set_Current_Book(book);
        sheet->changed_at_focus = sheet->modified;
        Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 1);
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        if (options->auto_update_enabled)
        {
            if (book->names_checked && (!book->keep_duplicate_names || options->always_warn_on_duplicates))
                Make_Unique_Book_Names(book, 1, 1);
            // Making the book's names unique can end the sheet's life, so it is tested again
            // before its own fields are read.
            if (Is_Live_Sheet(sheet) && sheet->name_check_pending)
                Check_Repeat_Names_in_Sheet(sheet, 0);
        }
    }
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(book))
        return;
    Set_Current_Sheet(sheet);
    Set_Current_Book(book);
    // Marks are redrawn only when no refresh is due and the focus row is in view; showing the
    // focus cell is skipped otherwise.
    if (!sheet->refresh_due && Focus_In_Shown_Rows(sheet))
    {
        Clear_Current_Marks(sheet);
        Show_Focus_Cell(sheet);
    }
    Set_Multi_Column_Mode(sheet);
}

// An id of 0 means that no timer runs. The id is cleared even when the window is gone, so a later
// tick cannot be matched to it.
void Kill_Mark_Timer(Sheet* sheet)
{
    if (!sheet->mark_timer)
        return;
    if (toolkit::Window* window = Window_Of(sheet->window))
        window->StopTimer(sheet->mark_timer);
    sheet->mark_timer = 0;
}

void Focus_Lost(Sheet* sheet)
{
    if (!sheet)
        return;
    if (!sheet->refresh_due && !g_right_button_active)
    {
        Get_Sheet_Grid().Mark_Current_Column(sheet, sheet->focus_column, false);
        Get_Sheet_Grid().Mark_Current_Row(sheet, sheet->focus_position, false);
    }
    Kill_Mark_Timer(sheet);
    // A busy sheet keeps the focus record and is not sent to the engine update.
    // Restore_Focus_Marks and Menu_Command rely on this when their own work moves the focus.
    if (!sheet->busy)
    {
        // Another window may already have claimed the record, and its claim must not be
        // overwritten.
        if (Get_Focus_Record().window == sheet->window)
            Set_Focus_Record(Get_Spreadsheet_Frame(), FOCUS_TASK_WINDOW);
        Update_Sheet_On_Leave(sheet, 1, 0);
    }
    // The update on leaving may have ended the sheet, hence the live test before its busy flag is
    // cleared.
    if (g_right_button_active && Is_Live_Sheet(sheet))
    {
        g_right_button_active = 0;
        sheet->busy = 0;
    }
}

void Sized(Sheet* sheet)
{
    auto* window = dynamic_cast<toolkit::DocumentWindow*>(Window_Of(sheet->window));
    const QMdiSubWindow* frame = window ? window->SubWindow() : nullptr;
    const bool minimised = frame && frame->isMinimized();
    const bool maximised = frame && frame->isMaximized();
    // One undo record covers a run of size events: the first sets widths_recorded and later ones
    // skip this. Window_After clears the flag once layout_changed is set. Minimised and maximised
    // windows record nothing.
    if (!minimised && !maximised && !sheet->widths_recorded && !sheet->layout_changed)
    {
        Record_Undo(sheet, -24, nullptr);
        sheet->widths_recorded = 1;
    }
    if (!minimised)
        Update_Sheet_Tooltips(sheet);
    Start_Focus_Mark_Timer(sheet, 0);
}

// The end of the events that changed the sheet: the item that updates the engine is offered.
} // namespace

// Window_Before calls this without checking for a null page and leaves that to Is_Live_Sheet. For
// an unmodified sheet the menu item stays as it is; it is not disabled here.
void End_Processing(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->modified)
        return;
    if (toolkit::Window* window = Window_Of(sheet->window))
        window->EnableMenuItem(UPDATE_ENGINE_ITEM, true);
}

namespace
{

void Menu_Command(Sheet* sheet, Q5S_Event_Record& event)
{
    if (Is_Busy_Menu_Tag(event.menu_tag))
        sheet->busy = 1;
    // Saved after the line above may have set the flag, so for a busy tag the saved value is 1,
    // not the value before the command.
    const int16_t busy = sheet->busy;
    Get_Sheet_Window_Shell().Dispatch_Menu_Command(Window_Of(sheet->window), event.menu_tag, event.shift != 0,
                                                   event.control != 0);
    // The command may have closed and freed the sheet: it is found by its address only.
    if (!Is_Listed_Sheet(sheet) || !Is_Valid_Sheet(sheet))
    {
        Free_Pending_Double_Click_Cell();
        event.refused = 1;
        return;
    }
    // Tags 2047 and 2049 stay busy after the dispatch, since both lie in a busy range and saved 1.
    // Every other tag ends at 0, even one such as 2011 that was busy while it ran.
    sheet->busy = event.menu_tag == 2047 || event.menu_tag == 2049 ? busy : 0;
    End_Processing(sheet);
}

void Timer(Sheet* sheet, const Q5S_Event_Record& event)
{
    // The timer is stopped at its first tick, so it acts as a single shot; Restore_Focus_Marks
    // starts a new one if it has to wait longer.
    if (toolkit::Window* window = Window_Of(sheet->window))
        window->StopTimer(event.timer_id);
    // The refresh a DDE update asked for has come.
    sheet->dde_refresh_pending = 0;
    // The second test keeps a timer id of 0 from matching a sheet that has no mark timer.
    if (sheet->mark_timer == event.timer_id && sheet->mark_timer)
    {
        Restore_Focus_Marks(sheet);
        Close_Empty_Books();
    }
}

void Window_Before(Book* book, Sheet* sheet, Q5S_Event_Record& event)
{
    switch (event.window_type)
    {
    case Q5S_WINDOW_FOCUS:
        if (event.focus_gained)
            Focus_Gained(book, sheet);
        else
            Focus_Lost(sheet);
        // Reached after both gaining and losing the focus, and by then the sheet may be null or
        // closed.
        End_Processing(sheet);
        break;
    case Q5S_WINDOW_SIZE:
        if (sheet)
            Sized(sheet);
        break;
    case Q5S_WINDOW_MOUSE_DOWN:
    case Q5S_WINDOW_MOUSE_UP:
    case Q5S_WINDOW_MOUSE_MOVE:
    case Q5S_WINDOW_CHARACTER:
        if (sheet)
            Grid_Interaction_Event(sheet, event);
        break;
    case Q5S_WINDOW_MENU:
        if (sheet)
            Menu_Command(sheet, event);
        break;
    case Q5S_WINDOW_CONTROL:
        // Asking also has the grid try to leave the cell edit; the marks are restarted only when
        // it agrees.
        if (sheet && Get_Spreadsheet_Grid_Leaves_Edit(sheet))
            Start_Focus_Mark_Timer(sheet, 0);
        break;
    case Q5S_WINDOW_TIMER:
        if (sheet)
            Timer(sheet, event);
        break;
    default:
        break;
    }
}

void Window_After(Sheet* sheet, const Q5S_Event_Record& event)
{
    if (sheet->layout_changed)
    {
        sheet->layout_changed = 0;
        sheet->widths_recorded = 0;
        Update_Sheet_Tooltips(sheet);
    }
    if (sheet->column_command_pending)
    {
        // Cleared before the command is given, so that an event arriving while the command runs
        // does not give it a second time.
        sheet->column_command_pending = 0;
        g_command(sheet->window, COLUMN_COMMAND);
        if (!Is_Listed_Sheet(sheet) || !Is_Live_Sheet(sheet))
            return;
    }
    if (event.window_type == Q5S_WINDOW_SIZE)
        Update_Sheet_Tooltips(sheet);
    if (event.window_type == Q5S_WINDOW_MOUSE_DOWN || event.window_type == Q5S_WINDOW_MOUSE_UP ||
        event.window_type == Q5S_WINDOW_MOUSE_MOVE)
    {
        // The handler needs a record it can change, and this event is read-only, so whatever it
        // sets, such as a refusal, stays in the copy.
        Q5S_Event_Record mouse = event;
        Grid_Interaction_Event(sheet, mouse);
    }
}

} // namespace

// Menu_Command sets the sheet busy before it dispatches one of these tags. Both ends of a range
// count: 2011, 2012 and 2013 match, 2014 does not.
bool Is_Busy_Menu_Tag(long tag)
{
    static constexpr long single[] = {1009, 1010, 1013, 1014, 1016, 2007, 2023, 2024,
                                      2044, 2045, 2051, 2054, 2063, 2064, 2066, 13001};
    static constexpr long ranges[][2] = {{2011, 2013}, {2026, 2028}, {2031, 2034},
                                         {2047, 2049}, {2070, 2073}, {2080, 2082}};
    for (long one : single)
        if (tag == one)
            return true;
    for (const auto& range : ranges)
        if (tag >= range[0] && tag <= range[1])
            return true;
    return false;
}

// Routes by event type to the mouse, move, key or cell handler. Types without a case go to the
// cell handler, so a new type forwarded from Q5S_Book_Event ends there unless it is added here.
void Grid_Interaction_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    switch (event.type)
    {
    case Q5S_SELECTION:
        Grid_Mouse_Event(sheet, event);
        return;
    case Q5S_COLUMN_DELETE:
    case Q5S_COLUMN_MOVED:
    case Q5S_COLUMN_WIDTH:
    case Q5S_ROW_MOVED:
    case Q5S_PAGE_TAB_DRAGGED:
    case Q5S_COLUMN_DRAGGED_OUT:
        Grid_Move_Event(sheet, event);
        return;
    case Q5S_WINDOW_BEFORE:
    case Q5S_WINDOW_AFTER:
        if (event.window_type == Q5S_WINDOW_CHARACTER)
            Grid_Key_Event(sheet, event);
        else
            Grid_Mouse_Event(sheet, event);
        return;
    default:
        Grid_Cell_Event(sheet, event);
        return;
    }
}

void Q5S_Event(toolkit::GridInterface* grid, Q5S_Event_Record& event)
{
    // Handled apart because the grid may not carry its book yet; the general path would report a
    // null book.
    if (event.type == Q5S_INTERFACE_CREATED)
    {
        Interface_Created(grid);
        return;
    }
    Q5S_Book_Event(grid ? static_cast<Book*>(grid->Data()) : nullptr, event);
}

void Q5S_Book_Event(Book* book, Q5S_Event_Record& event)
{
    // The order matters: the book is known to be live before its closing flag or its pages are
    // read.
    if (book && (!Is_Live_Book(book) || book->closing || (Current_Page(book) && Current_Page(book)->closing)))
    {
        Free_Pending_Double_Click_Cell();
        if (Answer_Closing(event))
            return;
        // The destruction event is let through for a closing book too, so that the book is still
        // closed when its interface goes.
        if (event.type == Q5S_INTERFACE_DESTROYED)
            Close_Book(book, 1);
        return;
    }
    Sheet* sheet = nullptr;
    if (book)
    {
        sheet = Current_Page(book);
        if (!sheet && !Goes_On_Without_Sheet(event.type))
        {
            Show_Internal_Error("Internal Spreadsheet Error: In Q5S_Event Handler - NULL sheet.");
            return;
        }
        // A page without a grid list is an error only once the book has a window; before that the
        // event goes on.
        if (sheet && !Sheet_Grid_List(sheet) && book->window)
        {
            Show_Internal_Error("Internal Spreadsheet Error: In Q5S_Event Handler - NULL sheet.");
            return;
        }
        // Without both ends of the columns the structure is rebuilt first, so the handlers below
        // find it in place.
        if (sheet && (!sheet->first_column || !sheet->last_column))
            Rebuild_Sheet_Structure(sheet);
    }
    else if (!Goes_On_Without_Sheet(event.type))
    {
        Show_Internal_Error("Internal Spreadsheet Error: In Q5S_Event Handler - NULL book.");
        return;
    }

    switch (event.type)
    {
    case Q5S_BUTTON_PRESSED:
        Button_Pressed(book, sheet, event);
        break;
    case Q5S_INTERFACE_DESTROYED:
        Free_Pending_Double_Click_Cell();
        Close_Book(book, 1);
        break;
    case Q5S_CLOSE_REQUEST:
        Close_Request(sheet, event);
        break;
    case Q5S_CORNER_DRAW:
        if (book && sheet)
            Draw_Corner_Buttons(sheet);
        break;
    case Q5S_WINDOW_BEFORE:
        Window_Before(book, sheet, event);
        break;
    case Q5S_WINDOW_AFTER:
        if (sheet)
            Window_After(sheet, event);
        break;
    case Q5S_CELL_CHARACTER:
    case Q5S_CELL_DOUBLE_CLICK:
    case Q5S_FIRST_RECORD:
    case Q5S_LAST_RECORD:
    case Q5S_NEXT_RECORD:
    case Q5S_RECORD_PERCENT:
    case Q5S_PREVIOUS_RECORD:
    case Q5S_CELL_REQUEST:
    case Q5S_CELL_EDITED:
    case Q5S_CELL_FOCUS:
    case Q5S_ROW_FOCUS:
    case Q5S_COLUMN_FOCUS:
    case Q5S_ROW_HEIGHT:
    case Q5S_SELECTION:
    case Q5S_COLUMN_DELETE:
    case Q5S_COLUMN_MOVED:
    case Q5S_COLUMN_WIDTH:
    case Q5S_ROW_MOVED:
    case Q5S_COLUMN_HEADING:
    case Q5S_PAGE_TAB_DRAGGED:
    case Q5S_COLUMN_DRAGGED_OUT:
    case Q5S_RESTORE_COLUMN_MARK:
        if (sheet)
            Grid_Interaction_Event(sheet, event);
        break;
    default:
        break;
    }
}

Toolkit_Window Get_Return_Focus_Window()
{
    // A window that has gone is forgotten here, so the caller gets either null or a window the
    // toolkit still knows.
    if (g_return_focus && !Window_Of(g_return_focus))
        g_return_focus = nullptr;
    return g_return_focus;
}

void Set_Previous_Focus_Window(Toolkit_Window window)
{
    g_previous_focus = window;
}

Toolkit_Window Get_Previous_Focus_Window()
{
    return g_previous_focus;
}

int16_t Get_Right_Button_Active()
{
    return g_right_button_active;
}

void Set_Right_Button_Active(int16_t active)
{
    g_right_button_active = active;
}

// Takes the marks off at once and has the timer put them back. Each call restarts the wait, so
// during a run of size events the marks return about 100 ms after the last one. A nonzero force
// skips the test that the sheet holds the focus.
void Start_Focus_Mark_Timer(Sheet* sheet, int16_t force)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Comes before the focus test, so a sheet without the focus is left with no timer, and no
    // sheet has two running.
    Kill_Mark_Timer(sheet);
    if (!force && Get_Focus_Record().window != sheet->window)
        return;
    toolkit::Window* window = Window_Of(sheet->window);
    if (!window)
        return;
    Get_Sheet_Grid().Mark_Current_Column(sheet, sheet->focus_column, false);
    Get_Sheet_Grid().Mark_Current_Row(sheet, sheet->focus_position, false);
    sheet->mark_timer = static_cast<int32_t>(window->StartTimer(MARK_TIMER_MS));
}

void Restore_Focus_Marks(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    sheet->mark_timer = 0;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    // An open cell editor is left as it is, focus, text and selection, and the marks wait for
    // the next tick: taken from the editor, the focus would hand over what has been typed so
    // far, and a user who moves on and types within the timer's 100 ms would find the entry cut
    // short.
    if (list && list->IsEditing())
    {
        // The new id is stored so that Timer recognises the next tick and calls this again.
        if (toolkit::Window* window = Window_Of(sheet->window))
            sheet->mark_timer = static_cast<int32_t>(window->StartTimer(MARK_TIMER_MS));
        return;
    }
    const int16_t busy = sheet->busy;
    // Taking the focus below can raise focus events; with the flag set, Focus_Lost neither gives
    // the record away nor starts the engine update.
    sheet->busy = 1;
    // Read before the record is set to this sheet, because the test at the end needs the earlier
    // holder.
    const Toolkit_Window before = Get_Focus_Record().window;
    if (toolkit::Window* window = Window_Of(sheet->window))
        window->TakeFocus();
    // The list takes the focus after the window, so that the focus ends in the cells.
    if (list)
        list->TakeFocus();
    Set_Focus_Record(sheet->window, FOCUS_SPREADSHEET);
    Get_Sheet_Grid().Mark_Current_Column(sheet, sheet->focus_column, true);
    // The column mark goes back in any case, the row mark only when the focus row is in view.
    if (Focus_In_Shown_Rows(sheet))
        Get_Sheet_Grid().Mark_Current_Row(sheet, sheet->focus_position, true);
    // The focus cell is shown again only if the focus came from another window or a refresh was
    // asked for; a plain resize puts back just the marks.
    if (before != sheet->window || sheet->refresh_focus)
    {
        Show_Focus_Cell(sheet);
        sheet->refresh_focus = 0;
    }
    sheet->busy = busy;
}

void Set_Sheet_Command_Entry(Sheet_Command_Entry entry)
{
    g_command = entry ? entry : &Sheet_Menu_Command;
}

// A command for a sheet that is no longer live is dropped without a message.
void Give_Sheet_Command(Sheet* sheet, int32_t code)
{
    if (Is_Live_Sheet(sheet))
        g_command(sheet->window, code);
}
