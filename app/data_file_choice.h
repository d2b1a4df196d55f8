#pragma once

// DataFileChoice: what the Add Data path hands to the two data-selection dialogs ("Select Field
// Trial Data For Analysis" and "Select Phenotypic Data For Analysis"). The chosen data file has
// been converted, when it is not a book or single-sheet file already, into a temporary book in
// the private per-user temporary folder; the dialogs read `fileToRead` and never the chosen file
// itself. The Add Data path deletes the temporary book when the dialog returns, whatever it
// answered, so a dialog keeps no path to it.

#include "sheet/files/book_sheet_list.h"

#include <cstdint>
#include <string>

class CProject;
namespace toolkit
{
class Window;
}

// What the chosen file was, and so how `fileToRead` was made from it.
enum DataFileKindCode : std::int32_t
{
    kDataFileQuantitative = 2, // a MapQTL quantitative data file (file kind 88): temporary book
    kDataFileCsv = 3,          // a CSV file (file kind 38): temporary book, delimiter ","
    kDataFileBook = 4,         // a book or single-sheet file (file kinds 72 and 9): the file itself
    kDataFileTabText = 8,      // a tab-delimited text file (file kind 41): temporary book, delimiter TAB
    kDataFileExcel = 9,        // an Excel 2-97 or 2007 workbook (file kinds 12 and 73): temporary book
};

struct DataFileChoice
{
    // The book or single-sheet file the dialog reads: the chosen file (kDataFileBook) or the
    // temporary book it was converted to.
    std::string fileToRead;
    // The path the user picked.
    std::string chosenFile;
    // DataFileKindCode.
    std::int32_t fileKindCode = kDataFileBook;
    // False on entry; the dialog sets it when it has imported data into the project.
    bool changed = false;
    // Field-trial path only: the sheet list (pages, columns with their kinds, each listed column
    // marked chosen) of `fileToRead` when GuessDesignFromColumns made the guess the project's
    // configuration; null otherwise. Owned by the record.
    BookSheetListPtr columnGuess;
};

// Converts the chosen file again into `choice.fileToRead` (book file, kind 72), with the named
// columns (exact names, `count` of them) made factors: a quantitative file through
// ConvertQuantitativeFileWithFactors, a CSV file through ConvertDataFileWithFactors with "," as
// the delimiter, a tab-delimited file with the TAB. Nonzero when the book was written, 0 when
// not (the converters report why). A book (the chosen file itself) and an Excel workbook are
// not converted again: 0, nothing written.
int16_t ReloadDataFileWithFactors(const DataFileChoice& choice, const char* const* names, int32_t count);

// The hand-over to the data-selection dialogs: the one place where the Add Data path calls them.
// Without an installed one the program's own dialogs open; tests install a recorder.
class CDataSelectionDialogs
{
public:
    virtual ~CDataSelectionDialogs() = default;
    // Dialog "Select Field Trial Data For Analysis", modal on the main window, for a
    // single-environment project.
    virtual void RunFieldTrialDataDialog(DataFileChoice& choice, CProject& project) = 0;
    // Dialog "Select Phenotypic Data For Analysis", modal on `parent` (null: the main window),
    // for a GxE or QTL project.
    virtual void RunPhenotypicDataDialog(DataFileChoice& choice, CProject& project,
                                         toolkit::Window* parent) = 0;
};

// Installs other dialogs (not owned; null restores the program's own).
void SetDataSelectionDialogs(CDataSelectionDialogs* dialogs);
CDataSelectionDialogs& GetDataSelectionDialogs();
