#pragma once

// The records of one worksheet of an Excel 2-97 workbook stream into an Excel_Cell_Store, with
// the comments of its cells (NOTE, and in Excel 97 the OBJ and TXO records that carry them).
// The grid is sized from the DIMENSION record (at most 65,536 rows by 256 columns, 16,384 rows
// before Excel 97) and grows only by whole rows.

#include "sheet/formats/excel/excel_cell_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Xls_Record_Reader;
struct Xls_Workbook;

enum Xls_Sheet_Result : int
{
    XLS_SHEET_READ = 0,    // to its EOF or the end of the stream
    XLS_SHEET_STOPPED = 1, // stopped by an error after its message; cells read so far kept
    XLS_SHEET_BLANK = 2,   // the DIMENSION record says the worksheet holds nothing (no message yet)
    XLS_SHEET_REFUSED = 3, // no BOF where the worksheet should start (after its message)
};

struct Xls_Sheet_Cells
{
    std::unique_ptr<Excel_Cell_Store> store; // null when no grid was made
    std::vector<Excel_Comment> comments;
    std::vector<std::unique_ptr<std::string>> comment_texts; // what the comments point to
};

// Reads the worksheet whose BOF is the next record of the stream.
Xls_Sheet_Result Read_Xls_Worksheet(Xls_Record_Reader& reader, const Xls_Workbook& workbook,
                                    Xls_Sheet_Cells& cells);
