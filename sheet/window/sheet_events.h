#pragma once

// Q5S_Event: the one event handler of every Book window. The grid interface of the window hands
// it the grid's own events (interface made and destroyed, close request, button presses, cell,
// row, column and page-tab events) and the window's toolkit events, once before the grid acts
// on them (47) and once after (48), as Q5S_Event_Record values with the event codes below. The
// handler finds the Book (the interface's data) and its current page, refuses every event but
// the interface's destruction while the Book or page is closing, and acts on the events of the
// window's life: creation and destruction, page-tab presses, focus, size, scroll-bar, timer and
// menu-command events. The cell, record, mouse, move and key events of the grid interaction are
// routed to one place, Grid_Interaction_Event, which hands each group to its handler
// (grid_interaction.h).

#include "sheet/model/records/sheet_types.h"

#include <cstdint>
#include <string>

struct Book;
struct Sheet;

namespace toolkit
{
class GridInterface;
}

// Event codes of the grid layer.
enum Q5S_Event_Code : int32_t
{
    Q5S_INTERFACE_CREATED = 12,
    Q5S_BUTTON_PRESSED = 13,
    Q5S_CELL_CHARACTER = 14,
    Q5S_INTERFACE_DESTROYED = 15,
    Q5S_CLOSE_REQUEST = 16,
    Q5S_CELL_DOUBLE_CLICK = 18,
    Q5S_FIRST_RECORD = 19,
    Q5S_LAST_RECORD = 20,
    Q5S_NEXT_RECORD = 21,
    Q5S_RECORD_PERCENT = 22,
    Q5S_PREVIOUS_RECORD = 23,
    Q5S_CELL_REQUEST = 24,
    Q5S_CELL_EDITED = 26,
    Q5S_CELL_FOCUS = 27,
    Q5S_ROW_FOCUS = 29,
    Q5S_COLUMN_FOCUS = 31,
    Q5S_ROW_HEIGHT = 36,
    Q5S_SELECTION = 37,
    Q5S_CORNER_DRAW = 38,
    Q5S_COLUMN_DELETE = 39,
    Q5S_COLUMN_MOVED = 40,
    Q5S_COLUMN_WIDTH = 41,
    Q5S_ROW_MOVED = 42,
    Q5S_COLUMN_HEADING = 43,
    Q5S_PAGE_TAB_DRAGGED = 44,
    Q5S_COLUMN_DRAGGED_OUT = 45,
    Q5S_RESTORE_COLUMN_MARK = 46,
    Q5S_WINDOW_BEFORE = 47,
    Q5S_WINDOW_AFTER = 48,
};

// Kinds of the grid object an event names.
enum Q5S_Object_Kind : int32_t
{
    Q5S_OBJECT_BUTTON = 0,
    Q5S_OBJECT_CELL = 8,
    Q5S_OBJECT_COLUMN = 9,
    Q5S_OBJECT_INTERFACE = 10,
    Q5S_OBJECT_LIST = 11,
    Q5S_OBJECT_ROW = 12,
};

// Types of the toolkit event that events 47 and 48 carry.
enum Q5S_Window_Event : int32_t
{
    Q5S_WINDOW_DESTROY = 1,
    Q5S_WINDOW_FOCUS = 2,
    Q5S_WINDOW_SIZE = 3,
    Q5S_WINDOW_MOUSE_DOWN = 6,
    Q5S_WINDOW_MOUSE_UP = 7,
    Q5S_WINDOW_MOUSE_MOVE = 8,
    Q5S_WINDOW_CHARACTER = 11,
    Q5S_WINDOW_MENU = 14,
    Q5S_WINDOW_CONTROL = 16,
    Q5S_WINDOW_TIMER = 17,
};

struct Q5S_Event_Record
{
    int32_t type = 0;
    // Set by the handler to refuse what the event announces.
    int16_t refused = 0;
    int32_t object_kind = Q5S_OBJECT_INTERFACE;
    int32_t object_id = 0; // the control id of the object
    int32_t row = -1;
    int32_t column = -1;
    std::string text; // a cell's text (a button in a cell) or an edited text
    // Events 47 and 48: the toolkit event.
    int32_t window_type = 0;
    int16_t focus_gained = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int16_t shift = 0;
    int16_t control = 0;
    int32_t button = 0;
    int32_t character = 0;
    long menu_tag = 0;
    int32_t control_id = 0;
    int32_t control_kind = 0;
    long timer_id = 0;
    // Move events: the destination position of a moved column (40) or the drop row of a moved
    // row (42); a row dropped after the last row, before the first, or off the list (a delete
    // request); a dragged page tab's id and the id of the tab it was dropped on, or a drop code
    // (44). The drop point of 44 is in screen coordinates, that of 45 in the window's.
    int32_t destination = -1;
    int16_t after_last = 0;
    int16_t before_first = 0;
    int16_t delete_request = 0;
    int32_t source_tab = 0;
    int32_t destination_tab = 0;
    // Record events (19 to 23): the record returned, its height, attribute bits (0x1000
    // selected) and colour (0 none), and the percentage given (19) or returned (22).
    int32_t record = -1;
    int32_t record_height = 0;
    uint32_t attributes = 0;
    uint32_t colour = 0;
    int32_t percent = 0;
    // Cell requests (24): the room for the text in bytes (0: a cell's 91) and the background
    // colour; the text colour is `colour`, the attribute bits (0x1000 selected, 0x10000
    // right-justified) `attributes`.
    int32_t text_size = 0;
    uint32_t background = 0;
};

// The drop codes of a page-tab drag (44) that name no tab: dropped away from the tab strip, on
// the place that deletes the page, on the strip's left end and on its right end.
constexpr int32_t PAGE_DROP_AWAY = -3;
constexpr int32_t PAGE_DROP_DELETE = -2;
constexpr int32_t PAGE_DROP_LEFT_END = -1;
constexpr int32_t PAGE_DROP_RIGHT_END = 2147483647;
// The code a handler gives an event to have the grid discard the drag it announced.
constexpr int32_t Q5S_DISCARD_DRAG = 7;

// Handles one event of a Book window's grid interface (its data is the Book).
void Q5S_Event(toolkit::GridInterface* grid, Q5S_Event_Record& event);
// The same for the Book of an interface that is already gone (its destruction).
void Q5S_Book_Event(Book* book, Q5S_Event_Record& event);

// The events of the grid interaction (cell texts and records, cell edits and focus, selection by
// mouse, row, column and page moves, keys), each group to its handler.
void Grid_Interaction_Event(Sheet* sheet, Q5S_Event_Record& event);

// The window the focus went back to from a question; no operation records one, so none.
Toolkit_Window Get_Return_Focus_Window();

// The window that had the focus before a spreadsheet window took it: another spreadsheet window
// or a page's dialog, else the Output window. Closing a Book window gives the focus back to it.
void Set_Previous_Focus_Window(Toolkit_Window window);
Toolkit_Window Get_Previous_Focus_Window();

// Right_Button_Active: 1 while a right-button press on a grid is being handled (its menu).
int16_t Get_Right_Button_Active();
void Set_Right_Button_Active(int16_t active);

// Kills the sheet's pending mark timer; unless forced, nothing more when the sheet's window does
// not hold the focus record; otherwise clears the current-column and current-row marks and
// starts a 100 ms timer that restores them (Restore_Focus_Marks).
void Start_Focus_Mark_Timer(Sheet* sheet, int16_t force);
void Restore_Focus_Marks(Sheet* sheet);

// The command entry for the codes the handler gives to the spreadsheet's menu commands (232
// rename the page after a double press on its tab, 96 after a column heading was chosen);
// Sheet_Menu_Command unless replaced (null puts it back).
using Sheet_Command_Entry = void (*)(Toolkit_Window window, int32_t code);
void Set_Sheet_Command_Entry(Sheet_Command_Entry entry);
// Gives a command code to that entry for the sheet's window (the key handler's page and close
// commands).
void Give_Sheet_Command(Sheet* sheet, int32_t code);

// The end of an event that changed the sheet: while the sheet is changed for the engine, the
// window's "update the engine" menu item is enabled.
void End_Processing(Sheet* sheet);

// The menu tags whose command marks the sheet busy while it runs.
bool Is_Busy_Menu_Tag(long tag);
