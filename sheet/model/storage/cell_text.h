#pragma once

// The read-only cell accessors that the grid, the files and the engine transfer share: the
// display text of a cell, its number, the label of a factor level and the value range of a
// column. Numbers are written without regard to the process locale.

#include "sheet/model/records/sheet_record.h"

#include <string>
#include <vector>

// Cell texts are cut to this many characters; a longer long-text cell shows one fewer followed
// by LONG_TEXT_MARK.
constexpr int CELL_TEXT_CHARACTERS = 90;
constexpr const char* LONG_TEXT_MARK = "\xC2\xBD"; // U+00BD in UTF-8

// The display text of the cell at a column position (0 = row-label column) and row. Numbers in
// the column's display format and decimals ("*" when missing), factor cells as their level's
// text, texts of at most 90 characters. A date column without a date format takes the options'
// default base and format first. Rows of a lower-triangle column above its diagonal are empty.
// 1 with the text; 0 and an empty text for a bad sheet or column, a sheet without rows or a
// row the column does not hold.
int Get_Cell_Text(Sheet* sheet, int32_t position, int32_t row, std::string* out);

// The number of a cell: a factor showing level values gives its level's value, every other
// numeric column its stored value. The missing value (the sheet's) for text columns, rows out
// of range and a bad column.
double Get_Cell_Number(Column* column, int32_t row);

// The text of level n of a factor with L levels: the margin name for level L + 1 ("Margin" for
// a column without sheet; 0 when the sheet has no margins), the margin name for levels of 0 or
// less in a table sheet; otherwise by what the levels show: the number, the level value in the
// column's format, or the label (60 characters). "*" (or an empty label) for levels of 0 or
// less. 1 with the text; 0 for a level beyond the levels, values or labels.
int Get_Level_Label(Column* column, int32_t level, std::string* out);

// The labels of a factor that shows its labels, as Get_Level_Label gives them for levels 1 to
// the smaller of its levels and labels, at their level (entry 0 empty), read in one walk of the
// label list: a writer of many rows then finds a cell's label by its level instead of walking
// the list again for every cell. Empty for any other column.
std::vector<std::string> Level_Label_Texts(const Column* column);

// The smallest and largest value above the missing value: of the level values of a factor that
// has them, 1 and the number of levels of one that has none, the cells of any other numeric
// column. 1 when there is such a value; 0 for text columns and columns without one.
int Get_Column_Range(Column* column, double* smallest, double* largest);
