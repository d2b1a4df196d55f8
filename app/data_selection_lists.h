#pragma once

// What the two data-selection dialogs share: the record of the data file they list, the file's
// sheet list with the vector sheets offered in the sheet combo, the routines that fill their
// lists and combos from a sheet, move names between lists, read a combo's choice and mark the
// columns to import, and the small layout pieces (separator lines, the Delete key of a list).
//
// Lists are QListWidgets with extended selection and combos QComboBoxes, found in the dialog by
// their ids.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CMegaEnvironments;
class QWidget;
struct Book_Sheet_Column;
struct Book_Sheet_List;
struct Book_Sheet_Page;

namespace toolkit
{
class Dialog;
}

// The data-file codes of the file the user chose, which say how it became the book listed.
inline constexpr std::int32_t kQuantitativeDataFile = 2; // a MapQTL quantitative file, converted
inline constexpr std::int32_t kCsvDataFile = 3;          // a CSV file, converted with ","
inline constexpr std::int32_t kBookDataFile = 4;         // a book or single-sheet file, read as it is
inline constexpr std::int32_t kTabTextDataFile = 8;      // a tab-delimited text file, converted
inline constexpr std::int32_t kExcelDataFile = 9;        // an Excel workbook, converted

// What a data-selection dialog is opened on.
struct DataSelectionSource
{
    // The book or single-sheet file whose sheets are listed: the chosen file itself (code 4) or
    // the temporary book it was converted to.
    std::string fileToRead;
    // The file the user chose, which the import reads.
    std::string chosenFile;
    // One of the data-file codes above.
    std::int32_t fileKind = kBookDataFile;
    // Converts the chosen file again into fileToRead with the named columns made factors (the
    // phenotypic dialog asks it for CSV and quantitative files whose genotype, environment or
    // mega-environment column is not a factor); true when the book was written. Without one,
    // no file is converted again.
    std::function<bool(const std::vector<std::string>& factorNames)> reloadWithFactors;
};

// Column kinds the lists offer.
bool IsFactorCapableColumn(std::int32_t kind); // factor, text, numeric, long text
bool IsNumericColumn(std::int32_t kind);

// A name field of the sheet list, never read past its end.
std::string ColumnName(const Book_Sheet_Column& column);
std::string PageName(const Book_Sheet_Page& page);

// Empties the combo; adds `noneText` first when it is not empty; then every column of the page
// that is numeric when `numericOnly`, else factor-capable, leaving out names that contain
// "_UnitErrors".
void FillFactorCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_Page& page, bool numericOnly,
                     std::string_view noneText);
// Empties the list; with `numericOnly` adds the numeric columns (leaving out "_UnitErrors"
// names when `skipUnitErrors`), otherwise the factor, text and numeric columns.
void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_Page& page, bool numericOnly,
                    bool skipUnitErrors);

// Appends every selected item of one list to the other unless the target holds that text
// already; false when nothing is selected.
bool CopySelectedListItems(toolkit::Dialog& dialog, int fromId, int toId);
// Removes the selected items of the list; the number removed.
int DeleteSelectedListItems(toolkit::Dialog& dialog, int listId);
// The texts of every item of the list, in order.
std::vector<std::string> ListItemTexts(const toolkit::Dialog& dialog, int listId);

// The combo's chosen text; empty when nothing, or the entry equal to `noneText`, is chosen.
std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, std::string_view noneText);
// Chooses the combo entry whose text is exactly `text` (an empty text matches none); with none
// such, the entry at `fallback` (-1: nothing chosen). True when the text was found.
bool ChooseComboEntry(toolkit::Dialog& dialog, int comboId, std::string_view text, int fallback);

// Sets the column's chosen flag when its name equals `name` (an empty name never matches).
bool MarkColumnByName(Book_Sheet_Column& column, std::string_view name);
// Clears the chosen flag of every column of the page.
void ClearColumnMarks(Book_Sheet_Page& page);
// Any kind is text or numeric.
bool HasNonFactorColumn(const std::vector<std::int32_t>& kinds);

// One inactive mega-environment per name, skipping names already there.
void AddMegaEnvironments(CMegaEnvironments& megaEnvironments, const std::vector<std::string>& names);

// Reads the sheet list of the file to read, with the factors' levels and labels; null when it
// cannot be read. Freed with FreeSheetList.
Book_Sheet_List* ReadSelectionSheets(const std::string& fileToRead);
void FreeSheetList(Book_Sheet_List*& list);
// Adds each vector sheet's name to the combo with its index in the list as item data; false
// when the list has no vector sheet.
bool FillSheetCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_List& list);
// The list index of the combo's chosen sheet; -1 when none is chosen.
int ChosenSheetIndex(const toolkit::Dialog& dialog, int comboId);

// The refusal of a file without a vector sheet.
inline constexpr const char kNoVectorSheetMessage[] =
    "The Quarnel spreadsheet (qsh) or book (qwb) file does not contain a valid sheet type.\nThe file must "
    "contain at least one vector sheet.";

// A static control made a sunken line 2 pixels high.
QWidget* MakeSeparatorLine();
// The Delete key in the list removes its selected items.
void DeleteOnKey(toolkit::Dialog& dialog, int listId);
