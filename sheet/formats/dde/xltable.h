#pragma once

// XlTable: the spreadsheet program's fast-table format, in which a hot-linked Excel range sends
// its changes. A block is a sequence of records (16-bit type, 16-bit data size, the data; little
// endian), the first a tdtTable record with the row and column counts; the cells follow row by
// row.

#include <cstdint>
#include <string_view>

struct Sheet;
struct DDE_Link;

enum XlTable_Record_Type : uint16_t
{
    XLTABLE_FLOAT = 1,
    XLTABLE_STRING = 2,
    XLTABLE_BOOL = 3,
    XLTABLE_ERROR = 4,
    XLTABLE_BLANK = 5,
    XLTABLE_INT = 6,
    XLTABLE_SKIP = 7,
    XLTABLE_TABLE = 16,
};

// Writes the cells of the block into the linked Sheet from its first row; with `name_rows` not 0
// the table's first row renames the columns. A first record that is not a table of 1 or more
// rows and 1 to 256 columns shows "Invalid XlTable! Cannot update DDE from Excel." and changes
// nothing (0). Columns beyond the Sheet's are read and dropped (with a warning), as are rows
// beyond its rows. A record of an unknown type, of size 0, or whose size does not fit its cells
// or the bytes there are shows "Invalid XlTable Entry! Cannot update DDE from Excel." and stops
// (0), the cells before it stored. Changed cells mark their rows modified. 1 when the block was
// applied.
int16_t Apply_XlTable(Sheet* sheet, DDE_Link* link, int16_t name_rows, std::string_view data);
