/*
 * Tells sheets that still carry a default name from sheets with a real file, tests whether files
 * exist, and copies text into fixed buffers. Has_No_File_Name looks at the sheet's own name first
 * and turns to the Book's title only for a default source name. Nothing here changes a sheet or
 * keeps state between calls.
 */
#include "sheet/model/registry/sheet_file_names.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

const char* const DEFAULT_SOURCE_NAMES[] = {"Loaded Data", "New Data", "ODBC Data", "DDE Link"};

bool Is_New_Book_Name(const char* text)
{
    return std::strncmp(text, "Book;", 5) == 0 && text[5] >= '0' && text[5] <= '9';
}

// The name alone, or followed by the ";%li" of its running number.
bool Is_Default_Source_Name(const char* text)
{
    // The end of the name is tested too, so "New Data;3" is a default name but "New Data.csv" is a
    // real file; Is_Default_Page_Name accepts both.
    for (const char* name : DEFAULT_SOURCE_NAMES)
    {
        const std::size_t length = std::strlen(name);
        if (std::strncmp(text, name, length) == 0 && (text[length] == '\0' || text[length] == ';'))
            return true;
    }
    return false;
}

bool Has_Path_Separator(const char* text)
{
    return std::strchr(text, '/') || std::strchr(text, '\\');
}

} // namespace

int Has_No_File_Name(const Sheet* sheet)
{
    if (!sheet)
        return 1;
    const char* name = sheet->file_name;
    if (!name[0] || Is_New_Book_Name(name))
        return 1;
    if (!Is_Default_Source_Name(name))
        return 0;
    const Book* book = sheet->book;
    if (Is_Live_Book(book) && Has_Path_Separator(book->title) && !Is_New_Book_Name(book->title))
        return 0;
    return 1;
}

int Is_Default_Page_Name(const char* text)
{
    if (!text || !text[0])
        return 1;
    for (const char* name : DEFAULT_SOURCE_NAMES)
        if (std::strncmp(text, name, std::strlen(name)) == 0)
            return 1;
    return 0;
}

int File_Exists(const char* path)
{
    if (!path || !path[0])
        return 0;
    struct stat status;
    // stat also succeeds for a folder, so 1 does not prove that the path is a regular file.
    return ::stat(path, &status) == 0 ? 1 : 0;
}

int Folder_File_Exists(const Sheet* sheet)
{
    if (!sheet || !sheet->folder[0] || !sheet->file_name[0])
        return 0;
    std::string path = sheet->folder;
    const char last = path.back();
    if (last != '/' && last != '\\')
        path += '/';
    path += sheet->file_name;
    return File_Exists(path.c_str());
}

void Copy_Bounded_String(char* buffer, std::size_t size, const char* text)
{
    if (!buffer || size == 0)
        return;
    if (!text)
        text = "";
    // Counts bytes and leaves one for the NUL: size 4 turns "abcdef" into "abc".
    const std::size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}
