#pragma once

// The spreadsheet's common entry for the menu commands of its windows. An item code (3 to 267)
// passes the guards (focus, unknown codes, the Sheet of the window, a Book read from its
// temporary uncompressed copy, view-only pages, open DDE links, a pending cell edit), the few
// commands that the dispatcher carries out itself run, and afterwards the Sheet is brought back
// into a consistent state: a Sheet left without rows or columns (or a table without its body) is
// deleted without asking, otherwise the tabs and the focus cell are refreshed. The editing
// commands (undo, redo, the clipboard, clearing cells, deleting rows and columns:
// edit_commands.h) act after the same guards; every other code has no action of its own here,
// only the guards and that clean-up.

#include "sheet/model/records/sheet_types.h"

#include <cstdint>

// Item codes the dispatcher names.
enum Sheet_Menu_Item : int32_t
{
    ITEM_OPEN_FILE = 3,
    ITEM_UNKNOWN = 18,
    ITEM_CLOSE_SHEET = 32, // "Close Sheet"
    ITEM_PASTE = 34,       // "Paste from Clipboard"
    ITEM_CUT = 36,         // "Cut to Clipboard"
    ITEM_DELETE_ROW = 37,  // "Delete Row"
    ITEM_INSERT_ROW_BEFORE = 39,
    ITEM_INSERT_ROW_AFTER = 40,
    ITEM_READ_INTO_SHEET = 59,
    ITEM_EDIT_UNDO = 85, // "Edit Undo"
    ITEM_DEFAULT_WIDTH = 106,
    ITEM_DEFAULT_WIDTH_ALL = 107,
    ITEM_CLEAR_BUSY = 111,
    ITEM_CONVERT_TO_VARIATE = 120,   // "Convert to Variate"
    ITEM_CONVERT_TO_FACTOR = 121,    // "Convert to Factor"
    ITEM_DELETE_TABLE_MARGINS = 152, // "Delete Table Margins"
    ITEM_SHOW_LEVEL_VALUES = 159,
    ITEM_SHOW_LEVEL_MODE_3 = 160,
    ITEM_SHOW_LABELS = 161,
    ITEM_FIT_DECIMALS = 162,
    ITEM_FIT_DECIMALS_AND_WIDTH = 163,
    ITEM_CLEAR_PENDING_LEVEL = 168,
    ITEM_REMOVE_UNUSED_LEVELS = 169, // "Remove Unused Factor levels"
    ITEM_SHOW_RESTRICTED = 203,
    ITEM_PROMOTE_FIRST_ROW = 206,
    ITEM_LAST = 267,
};

// Carries out a menu command of a spreadsheet window (see above). A null window does nothing;
// codes above 17 other than 19 are ignored while the focus is not on a spreadsheet window; code
// 18 and codes above 267 show "Internal Spreadsheet Error: Unknown item code in Menu." (error);
// codes below 19 other than 3 do nothing. A fault inside a command shows "An error has
// occurred.\nPlease save your work and exit." (error).
void Sheet_Menu_Command(Toolkit_Window window, int32_t code);

// The last clipboard command (34, 35, 36) records the text selection inside the cell being edited
// (0 and 0 when no cell edit was open): Get_Cell_Edit_Selection of cells/cell_edit_selection.h.
