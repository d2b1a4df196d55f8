#pragma once

// The editing commands of a spreadsheet window: undo and redo, the clipboard (paste, cut and
// copy of the selected cells), clearing cells, and deleting rows and columns (the current one,
// the selected ones, the blank ones, the restricted or unrestricted rows) and cutting and
// pasting a whole column. Each acts through the model's own operation and records its undo, so
// that one Undo takes back one command. The dispatcher runs them after its guards.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>
#include <string>

// Item codes of the editing commands.
enum Edit_Command : int32_t
{
    EDIT_PASTE = 34,                    // "Paste from Clipboard"
    EDIT_COPY = 35,                     // the selected cells to the clipboard
    EDIT_CUT = 36,                      // "Cut to Clipboard"
    EDIT_DELETE_ROW = 37,               // "Delete Row"
    EDIT_DELETE_SELECTED_ROWS = 38,     // "Delete Selected Rows"
    EDIT_DELETE_COLUMN = 42,            // "Delete Column"
    EDIT_DELETE_SELECTED_COLUMNS = 43,  // "Delete Selected Column"
    EDIT_DELETE_BLANK_ROWS = 47,        // "Delete Blank Rows"
    EDIT_DELETE_BLANK_COLUMNS = 48,     // "Delete Blank Columns"
    EDIT_DELETE_RESTRICTED_ROWS = 50,   // "Delete Restricted Rows"
    EDIT_DELETE_UNRESTRICTED_ROWS = 51, // "Delete Unrestricted Rows"
    EDIT_UNDO = 85,                     // "Edit Undo"
    EDIT_REDO = 86,                     // "Edit Redo"
    EDIT_CUT_COLUMN = 89,               // "Cut Column"
    EDIT_PASTE_COLUMN = 90,             // "Paste Column"
    EDIT_CLEAR_SELECTED_CELLS = 242,    // "Clear Selected Cells"
};

// True for the codes above.
bool Is_Edit_Command(int32_t code);

// Carries out an editing command on the sheet. The cells a cell command acts on are those of
// the selection: the cell range, the selected columns (every row), the selected rows (every data
// column), or the cell set; without a selection the focus cell. A command that cannot act (an
// empty undo ring, a protected sheet, nothing to paste) gives the error beep.
void Run_Edit_Command(Sheet* sheet, int32_t code);

// The selected cells as text: one line a row, the cells of a row separated by tabs, as the
// grid shows them. A cell set gives one line per cell.
std::string Selected_Cells_Text(Sheet* sheet);
