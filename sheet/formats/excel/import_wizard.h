#pragma once

// The Excel import wizard as the readers see it: the record a reader hands to the pages (the
// worksheet page, the cell-range page with its preview, the column page), the call that shows
// one page, and what the pages compute. The pages themselves are dialogs of the shell, which
// the program installs at start-up (app/import_dialogs.h); without them no page can be shown
// and Show_Import_Dialog says so. The computing parts live here so that they are tested without
// a window.

#include <cstdint>
#include <string>
#include <vector>

class Excel_Cell_Store;
struct Excel_Import_Selection;

// The button that closed a page.
enum Import_Dialog_Result : int32_t
{
    IMPORT_NEXT = 0,
    IMPORT_BACK = 1,
    IMPORT_FINISH = 2,
    IMPORT_CANCEL = 3, // closing the page too
};

// The pages by kind.
enum Import_Dialog_Kind : int
{
    IMPORT_WORKSHEET_PAGE = 1,
    IMPORT_CELLS_PAGE = 2,
    IMPORT_COLUMNS_PAGE = 3,
};

struct Excel_Import_Wizard
{
    Excel_Import_Selection* selection = nullptr;
    int32_t result = IMPORT_CANCEL;
    // The reader's grid, set before the cell-range and column pages.
    const Excel_Cell_Store* cells = nullptr;
    int32_t grid_first_column = 0;
    int32_t grid_first_row = 0;
    int32_t grid_column_count = 0;
    int32_t grid_row_count = 0;
    // The bounds of the cells the worksheet holds; every range of the pages stays inside them.
    int32_t data_first_column = 0;
    int32_t data_first_row = 0;
    int32_t data_last_column = 0;
    int32_t data_last_row = 0;
    char path[256] = {};
};

// The shell's pages: shows page `kind` modally over the main window; false when the page
// cannot be made. The page leaves its button in wizard.result.
using Import_Dialog_Shower = bool (*)(Excel_Import_Wizard& wizard, int kind);
void Set_Import_Dialog_Shower(Import_Dialog_Shower shower);

// 1 when the page was shown (its outcome in wizard.result), 0 when it cannot be made (no pages
// installed, or the shell could not make it); any other kind shows nothing and gives 1.
int Show_Import_Dialog(Excel_Import_Wizard& wizard, int kind);

// Fills the wizard's grid fields from the store (its data bounds included).
void Set_Wizard_Grid(Excel_Import_Wizard& wizard, const Excel_Cell_Store& store);

// ---- what the pages compute ----

// The lines of the worksheet list: "S: <name>" for each worksheet, then "R: <name>" for each
// named range.
std::vector<std::string> Worksheet_Page_Lines(const Excel_Import_Selection& selection);

// A cell range: first column, first row, last column, last row (zero-based, inclusive).
struct Import_Range
{
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = 0;
    int32_t last_row = 0;
    bool operator==(const Import_Range&) const = default;
};

// The data bounds of the wizard record.
Import_Range Wizard_Data_Bounds(const Excel_Import_Wizard& wizard);

// Clamps the range into the data bounds. With `last_row_from_below`, the last row is only kept
// from falling below the first data row (it may lie beyond the last data row).
Import_Range Clamp_Import_Range(const Excel_Import_Wizard& wizard, Import_Range range,
                                bool last_row_from_below);

// Reads the range text of the cell-range page (as Parse_Range_Text does, quietly, a named range
// of the same worksheet accepted) and clamps it into the data bounds, the last row from below.
// false when the text names no range of this worksheet.
bool Parse_Wizard_Range(const Excel_Import_Wizard& wizard, const std::string& text, Import_Range* range);

// The preview of a range: at most 20 rows of at most 50 slots of 8 characters and '|', each row
// ending with "\r\n"; "..." ends a row when the range is wider than 51 columns, and the last row
// is repeated once when the range holds more than 21 rows. A number is written "%8.4g" (exponent
// forms shortened to 8 characters), a text cut or padded to 8, an empty cell as 8 blanks.
std::string Cell_Preview_Text(const Excel_Import_Wizard& wizard, const Import_Range& range);

// The heading of a column of the column page: from the cell of the range's first row, a number
// as "_%.12g", a text as its first 32 characters, an empty cell as the column's letters.
std::string Column_Heading(const Excel_Import_Wizard& wizard, int32_t row, int32_t column);

// Builds the selection's column choice for the range of the selection (clamped into the data
// bounds): one entry per column with its heading; every entry included unless `keep_includes`
// and an earlier choice of the same width is there. false without cells or memory.
bool Build_Column_Choice(Excel_Import_Wizard& wizard, bool keep_includes);

// The two lists of the column page: positions in the include and the exclude list to the
// column choice's entries.
struct Column_Lists
{
    std::vector<int32_t> included;
    std::vector<int32_t> excluded;
};
Column_Lists Fill_Column_Lists(const Excel_Import_Selection& selection);

// Frees the selection's column choice (the read that follows then takes every column).
void Free_Column_Choice(Excel_Import_Selection& selection);
