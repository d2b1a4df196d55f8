/*
 * Keeps the one table of reader entry points that the program fills in, and works out what kind of
 * file lies on disk. Detection goes to the installed entry when there is one; otherwise the start
 * of the file, its name and its size are put through the shared classification rules.
 */
#include "sheet/files/open/sheet_readers.h"

#include "sheet/files/file_kind_rules.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{

Sheet_Readers g_readers;

} // namespace

Sheet_Readers& Get_Sheet_Readers()
{
    return g_readers;
}

void Set_Sheet_Readers(const Sheet_Readers& readers)
{
    // The whole table is replaced, so an entry left null in `readers` also clears one installed
    // earlier.
    g_readers = readers;
}

int32_t Detect_Sheet_File_Kind(const char* folder, const char* name)
{
    if (g_readers.detect_file_kind)
        return g_readers.detect_file_kind(folder, name);
    if (!name || !name[0])
        return FILE_UNKNOWN;
    std::string path = folder && folder[0] ? std::string(folder) : std::string();
    // Folder "data" and name "a.csv" give "data/a.csv"; an empty folder leaves the name as it is.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return FILE_UNKNOWN;
    unsigned char bytes[FILE_KIND_PREFIX_SIZE] = {};
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
    // Reading no bytes is a failure only with a stream error; an empty file goes on to the rules.
    const bool failed = count == 0 && std::ferror(file);
    std::fclose(file);
    if (failed)
        return FILE_UNKNOWN;
    struct stat status;
    // Whole 512-byte blocks, so 1300 bytes count as 2.
    const long blocks = ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size / 512) : 0;
    const int32_t kind = Classify_File_Prefix(bytes, count, name, blocks, FILE_KIND_DETECTION);
    return kind >= 0 ? kind : FILE_TEXT;
}

int16_t Reader_Missing(int32_t kind)
{
    const char* name = File_Kind_Name(kind);
    char text[200];
    std::snprintf(text, sizeof text, "Opening %s (file type %li) is not available yet.",
                  name ? name : "this kind of file", static_cast<long>(kind));
    Show_Sheet_Message(text, MESSAGE_ERROR);
    return 0;
}
