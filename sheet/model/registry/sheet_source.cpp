/*
 * Keeps where a sheet's data came from and what its page is called: folder, file name, description
 * lines and page name. A path is split here into folder and file name and joined again when asked
 * for, while a sheet without a real file gets a default name with a running number, drawn when
 * first needed. A page name derived from a path is then made unique within the Book. Paths and
 * names too long for their fields are cut between UTF-8 characters.
 */
#include "sheet/model/registry/sheet_source.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

constexpr int FIELD_CHARACTERS = PATH_SIZE - 1; // file_name and folder: 256 characters

struct Default_Source
{
    const char* name;
    int kind; // Page_Name_Kind
};

const Default_Source DEFAULT_SOURCES[] = {
    {"Loaded Data", PAGE_LOADED_DATA},
    {"New Data", PAGE_NEW_DATA},
    {"ODBC Data", PAGE_ODBC_DATA},
    {"DDE Link", PAGE_DDE_LINK},
};

// The Page_Name_Kind of a file name that begins with a default source name (an empty name is
// "New Data"), 0 for a real file name.
int Default_Source_Kind(const char* file_name)
{
    if (!file_name[0])
        return PAGE_NEW_DATA;
    for (const Default_Source& source : DEFAULT_SOURCES)
        if (std::strncmp(file_name, source.name, std::strlen(source.name)) == 0)
            return source.kind;
    return 0;
}

// "Loaded Data;12": a default source name, ';' and digits only.
bool Is_Numbered_Default_Name(const char* text)
{
    for (const Default_Source& source : DEFAULT_SOURCES)
    {
        const std::size_t length = std::strlen(source.name);
        if (std::strncmp(text, source.name, length) != 0 || text[length] != ';')
            continue;
        const char* digit = text + length + 1;
        if (!*digit)
            return false;
        for (; *digit; ++digit)
            if (*digit < '0' || *digit > '9')
                return false;
        return true;
    }
    return false;
}

const char* Last_Separator(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

// Copies at most `characters` bytes without splitting a UTF-8 character.
void Copy_Characters(char* to, const char* from, std::size_t characters)
{
    std::size_t length = std::strlen(from);
    if (length > characters)
    {
        length = characters;
        // from[length] is the first byte left out; while it is a continuation byte, the cut would
        // fall inside a character. "é" (0xC3 0xA9) with room for one byte gives an empty text. The
        // target needs characters + 1 bytes.
        while (length > 0 && (static_cast<unsigned char>(from[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(to, from, length);
    to[length] = '\0';
}

std::string Current_Folder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Edits the text in place: drops the C0 control characters except the newline, DEL, and the C1
// control characters in their UTF-8 form (0xC2 0x80 to 0xC2 0x9F). Returns the new length.
std::size_t Drop_Control_Characters(char* text)
{
    std::size_t out = 0;
    for (std::size_t in = 0; text[in]; ++in)
    {
        const unsigned char byte = static_cast<unsigned char>(text[in]);
        // Carriage returns go while newlines stay, so "a\r\nb" becomes "a\nb"; tabs are dropped as
        // well.
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
            continue;
        if (byte == 0xC2)
        {
            const unsigned char next = static_cast<unsigned char>(text[in + 1]);
            if (next >= 0x80 && next <= 0x9F)
            {
                ++in;
                continue;
            }
        }
        text[out++] = text[in];
    }
    text[out] = '\0';
    return out;
}

// Compares byte for byte, so "Data" and "data" are different names. A closed page leaves a null
// slot, which is skipped.
bool Page_Name_Taken(const Book* book, const Sheet* sheet, const char* name)
{
    if (!Is_Live_Book(book))
        return false;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        const Sheet* page = book->pages[i];
        if (page && page != sheet && std::strcmp(page->page_name, name) == 0)
            return true;
    }
    return false;
}

// "Sheet" followed by one or two digits and nothing else.
bool Is_Numbered_Sheet_Name(const char* name)
{
    if (std::strncmp(name, "Sheet", 5) != 0)
        return false;
    const char* digits = name + 5;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    return is_digit(digits[0]) && (!digits[1] || (is_digit(digits[1]) && !digits[2]));
}

} // namespace

void Set_Sheet_Folder(Sheet* sheet, int working)
{
    if (!sheet)
        return;
    if (working)
    {
        char folder[PATH_SIZE] = {};
        // A refusal or an empty answer from the shell falls through to the current folder of the
        // process; if that cannot be read either, the sheet's folder becomes empty.
        if (Get_Spreadsheet_Shell().Get_Working_Folder(folder, PATH_SIZE) && folder[0])
        {
            Copy_Characters(sheet->folder, folder, FIELD_CHARACTERS);
            return;
        }
    }
    Copy_Characters(sheet->folder, Current_Folder().c_str(), FIELD_CHARACTERS);
}

void Set_Sheet_File_Path(Sheet* sheet, const char* path)
{
    if (!sheet || !path)
        return;
    if (const char* separator = Last_Separator(path))
    {
        Copy_Characters(sheet->file_name, separator + 1, FIELD_CHARACTERS);
        const std::string folder(path, separator);
        Copy_Characters(sheet->folder, folder.c_str(), FIELD_CHARACTERS - 1);
    }
    else
    {
        Copy_Characters(sheet->file_name, path, FIELD_CHARACTERS);
        Set_Sheet_Folder(sheet, 0);
    }
    // The number is taken off because Get_Sheet_File_Name adds the sheet's own: "Loaded Data;12"
    // left whole would come back with a second number behind it.
    if (Is_Numbered_Default_Name(sheet->file_name))
        *std::strchr(sheet->file_name, ';') = '\0';
    Book* book = sheet->book;
    // In a Book of several pages the title does not follow the path of one page. It takes the path
    // as given, unsplit and with any number still on it.
    if (Is_Live_Book(book) && book->page_count == 1 && std::strcmp(book->title, path) != 0)
        Copy_Characters(book->title, path, FIELD_CHARACTERS);
    Update_Sheet_Title(sheet);
}

void Get_Sheet_File_Name(Sheet* sheet, char* buffer, int size)
{
    if (!buffer || size < 0)
        return;
    std::string name;
    if (!sheet)
        name = "Unknown Spreadsheet";
    else if (const int kind = Default_Source_Kind(sheet->file_name))
    {
        // 0 means that no number was drawn yet. The number is kept in the sheet, so later calls
        // give the same name and do not use up the counter.
        if (sheet->loaded_number == 0)
            sheet->loaded_number = Next_Page_Number(kind);
        name = sheet->file_name + (";" + std::to_string(sheet->loaded_number));
    }
    else
    {
        name = sheet->folder;
        // The folder's own style picks the missing separator: "C:\data" gets a backslash, while a
        // folder with a slash, or with neither kind, gets a slash.
        if (!name.empty() && name.back() != '/' && name.back() != '\\')
            name += name.find('/') != std::string::npos || name.find('\\') == std::string::npos ? '/' : '\\';
        name += sheet->file_name;
    }
    // size counts the bytes before the NUL, so the buffer must hold size + 1.
    Copy_Characters(buffer, name.c_str(), static_cast<std::size_t>(size));
}

void Append_Sheet_Description(Sheet* sheet, char* text)
{
    if (!Is_Live_Sheet(sheet) || !text || !text[0])
        return;
    // The caller's text is edited in place: control characters go, and further down each newline
    // becomes a NUL.
    const std::size_t length = Drop_Control_Characters(text);
    if (length == 0)
        return;
    int32_t new_lines = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '\n')
        {
            text[i] = '\0';
            ++new_lines;
        }
    // The lines with their NULs: a text ending in a newline already ends in a NUL.
    const bool ends_in_newline = text[length - 1] == '\0';
    if (!ends_in_newline)
        ++new_lines;
    // The block holds the lines one after another, each with its NUL. "ab\ncd" has length 5 and
    // adds 6 bytes and 2 lines; "ab\n" has length 3 and adds 3 bytes and 1 line, since its newline
    // became the NUL.
    const std::size_t added = ends_in_newline ? length : length + 1;

    const std::size_t used =
        sheet->description_lines ? static_cast<std::size_t>(sheet->description_length) : 0;
    char* block = sheet->description_lines
                      ? static_cast<char*>(platform::MemRealloc(sheet->description_lines, used + added + 10))
                      : static_cast<char*>(platform::MemZalloc(added + 10, sheet));
    if (!block)
        return; // the old lines stay as they were
    std::memcpy(block + used, text, added);
    block[used + added - 1] = '\0';
    // One more NUL closes the block. It is not counted in description_length, so the next append
    // writes over it.
    block[used + added] = '\0';
    sheet->description_lines = block;
    sheet->description_length = static_cast<int32_t>(used + added);
    sheet->description_line_count += new_lines;
    sheet->description_cleared = 0;
}

void Clear_Sheet_Description(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    platform::MemFree(sheet->description_lines);
    sheet->description_lines = nullptr;
    sheet->description_line_count = 0;
    sheet->description_length = 0;
    sheet->description_cleared = 1;
}

void Set_Sheet_Name_From_Path(Sheet* sheet, const char* path)
{
    if (!Is_Live_Sheet(sheet) || !path)
        return;
    const char* separator = Last_Separator(path);
    std::string name = separator ? separator + 1 : path;
    // Cuts at the first dot: "run.v2.csv" becomes "run". A name that begins with a dot is kept
    // whole, as the cut would leave nothing of it.
    if (!name.empty() && name[0] != '.')
        name = name.substr(0, name.find('.'));
    Copy_Characters(sheet->page_name, name.c_str(), PATH_PAGE_NAME_LENGTH);
    Make_Unique_Sheet_Name(sheet->book, sheet);
}

void Make_Unique_Sheet_Name(Book* book, Sheet* sheet)
{
    if (!Is_Live_Book(book) || !Is_Live_Sheet(sheet))
        return;
    std::string stem;
    long number = 1;
    if (!sheet->page_name[0])
    {
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "Sheet%li",
                      static_cast<long>(book->page_count));
        stem = "Sheet";
    }
    else if (Is_Numbered_Sheet_Name(sheet->page_name))
    {
        stem = "Sheet";
        // Numbering starts from the page's place: a taken "Sheet1" on the page with page_index 4
        // tries "Sheet5" next.
        number = static_cast<long>(sheet->page_index) + 1;
    }
    else
    {
        // The stem keeps 30 bytes at most, whole UTF-8 characters, as page names from paths
        // keep 32.
        std::size_t cut = std::min<std::size_t>(std::strlen(sheet->page_name), 30);
        while (cut > 0 && (static_cast<unsigned char>(sheet->page_name[cut]) & 0xC0) == 0x80)
            --cut;
        stem.assign(sheet->page_name, cut);
    }
    // Any other taken name serves as its own stem, so "Data" tries "Data1", then "Data2", and a
    // taken "Data1" tries "Data11". The loop gives up after max_pages new names, and the last of
    // them is not tested again.
    const int32_t attempts = Get_Spreadsheet_Limits().max_pages;
    for (int32_t attempt = 0; attempt < attempts && Page_Name_Taken(book, sheet, sheet->page_name); ++attempt)
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s%li", stem.c_str(), number++);
    Update_Sheet_Title(sheet);
}

int Is_Unique_Page_Name(Book* book, Sheet* sheet)
{
    if (!Is_Live_Book(book) || !Is_Live_Sheet(sheet) || !sheet->page_name[0])
        return 0;
    // A lone "<" or ">" would read as a tab-strip arrow.
    if ((sheet->page_name[0] == '<' || sheet->page_name[0] == '>') && !sheet->page_name[1])
    {
        // The added space is written into the sheet's page name, so this test can change the name
        // it tests.
        sheet->page_name[1] = ' ';
        sheet->page_name[2] = '\0';
    }
    return Page_Name_Taken(book, sheet, sheet->page_name) ? 0 : 1;
}
