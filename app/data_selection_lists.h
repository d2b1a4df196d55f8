#pragma once

// What the two data-selection dialogs share beyond the list routines of
// app/add_data_lists.h and app/add_data.h: the record of the data file they list, the file's sheet list
// with its vector sheets offered in the sheet combo, the names of the listed pages and columns,
// the chosen items of a list, and the Delete key of a chosen-items list.

#include "app/data_file_choice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Book_Sheet_Column;
struct Book_Sheet_List;
struct Book_Sheet_Page;

namespace toolkit
{
class Dialog;
}

// What a data-selection dialog is opened on.
struct DataSelectionSource
{
    // The book or single-sheet file whose sheets are listed: the chosen file itself (code 4) or
    // the temporary book it was converted to.
    std::string fileToRead;
    // The file the user chose, which the import reads.
    std::string chosenFile;
    // A DataFileKindCode.
    std::int32_t fileKind = kDataFileBook;
    // Converts the chosen file again into fileToRead with the named columns made factors (the
    // phenotypic dialog asks it for CSV and quantitative files whose genotype, environment or
    // mega-environment column is not a factor); true when the book was written. Without one,
    // no file is converted again.
    std::function<bool(const std::vector<std::string>& factorNames)> reloadWithFactors;
};

// A name field of the sheet list, never read past its end.
std::string ColumnName(const Book_Sheet_Column& column);
std::string PageName(const Book_Sheet_Page& page);

// The texts of every item of the list, in order.
std::vector<std::string> ListItemTexts(const toolkit::Dialog& dialog, int listId);

// Clears the chosen flag of every column of the page.
void ClearColumnMarks(Book_Sheet_Page& page);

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

// The Delete key in the list removes its selected items.
void DeleteOnKey(toolkit::Dialog& dialog, int listId);
