#pragma once

// One worksheet of an XLS save: which columns and rows of a page are written, the XF index of
// each column, and the worksheet's records (BOF to EOF) appended to the output stream.

#include "sheet/formats/compound/xls_storage.h"
#include "sheet/formats/excel/biff8_notes.h"

#include <cstdint>
#include <string>
#include <vector>

struct Column;
struct Sheet;

// What one page writes: its columns in order and the rows its row mask keeps.
struct Xls_Page_Plan
{
    Sheet* sheet = nullptr;
    std::vector<Column*> columns;
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    int32_t kept_rows = 0;

    Xls_Page_Plan() = default;
    Xls_Page_Plan(const Xls_Page_Plan&) = delete;
    Xls_Page_Plan& operator=(const Xls_Page_Plan&) = delete;
    ~Xls_Page_Plan();
};

// The columns and rows of `sheet` to write: with `selected` those of its selection (a symmetric
// matrix always whole), else, with the option "AutoIgnoreEmpty", without its empty rows and
// columns. 0 when the sheet is not live.
int Plan_Xls_Page(Sheet* sheet, int selected, Xls_Page_Plan* plan);

// The XF index of a column's cells: 21 scientific, 22 to 24 the date formats, 25 + k for the k-th
// distinct number of fixed decimals (added to `decimals` when new, at most 258), 0 otherwise.
int32_t Xls_Column_Xf(const Column* column, std::vector<int>* decimals);

// The heading of a column: its name with its type markers.
void Xls_Column_Heading(const Column* column, char* out, std::size_t size);

// The factor part of a heading's note ("!T(labels)", a line feed, "!(levels)"), or the plain
// description; empty when the column gets no note.
std::string Xls_Column_Note(Column* column, bool description_row, int32_t sheet_columns);

// Whether the page's worksheet has a row of column descriptions below its headings (the option
// "Save Extra in Excel" and a column with a description).
bool Xls_Description_Row(const Xls_Page_Plan& plan);

// The notes of the page's heading cells, in column order: what the compound forms keep of
// each column's factor and description.
std::vector<Xls_Cell_Note> Xls_Page_Notes(const Xls_Page_Plan& plan);

struct Xls_Worksheet_Settings
{
    int not_active = 0;               // another worksheet is the active one
    int known_formats = 1;            // the workbook's XF table is ours (0: an existing file's; fixed
                                      // decimals then use XF 0)
    int known_dates = 1;              // the XF indices 21 to 24 exist in the workbook
    uint32_t* bof_position = nullptr; // receives where the worksheet's BOF starts
    Biff8_Drawing drawing;            // Excel 97: the worksheet's drawing in the workbook's drawing
                                      // group, which holds its notes; id 0 when the group lists none
};

// Appends the worksheet of the plan to the stream, BOF to EOF. 1 when all was written; 0 after
// the first failure (the failing writer's message, or the writer's own).
int Write_Xls_Worksheet(Xls_Storage& storage, Xls_Page_Plan& plan, std::vector<int>& decimals,
                        const Xls_Worksheet_Settings& settings);
