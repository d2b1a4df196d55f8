#pragma once

// The state of one read of a single-sheet file (sheet_file_format.h), shared by the file reader
// and its column record reader. Internal to the readers.

#include "sheet/files/book/book_source.h"

#include <cstdint>
#include <string>

struct Column;
struct Sheet;

struct Sheet_File_Read
{
    explicit Sheet_File_Read(Book_Source& bytes) : source(bytes) {}

    Book_Source& source; // carries the byte order of the file
    std::string path;
    int version = 0; // 0 to 3
    bool add = false;
    bool update = false;
    bool engine = false;   // the header's engine flag
    bool outermost = true; // not nested in another read: the warnings marked so are shown
    bool from_server = false;
    double file_missing = -1e307;
    int32_t flags = 0;            // the version-3 flags word
    int32_t rows = 0;             // the header's row count
    int32_t records = 0;          // the header's count of column records, the restriction column included
    int32_t existing_columns = 0; // columns the sheet had before an add
    int32_t replaced_columns = 0; // old columns an update replaced
    bool restriction_seen = false;
    // An update that writes the file's values only into the sheet's unrestricted rows.
    bool subset = false;
    // The column the last record made (null for a record that made none).
    Column* last_read = nullptr;
    // Warnings shown once per read.
    bool text_cut_shown = false;
    bool text_long_shown = false;
    bool label_cut_shown = false;
    bool label_unset_shown = false;
    bool label_long_shown = false;
};
