/*
 * Decides a file's kind by reading its first bytes and handing them, with the name and the size in
 * blocks, to the shared classification rules. What the rules don't recognise falls back to text,
 * with a warning when the file is empty or its first bytes look binary. DetectFileKindByPath only
 * splits the path and passes the parts on.
 */
#include "app/file_kind_detection.h"

#include "app/folder_paths.h"
#include "app/message_boxes.h"
#include "sheet/files/file_kind_rules.h"
#include "sheet/files/file_type_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace
{

// Whole UTF-8 characters of at most `bytes` bytes of the name, as "%.80s" would cut it.
std::string ShownName(std::string_view name, std::size_t bytes)
{
    // Steps back while the first byte left out is a UTF-8 continuation byte, so a character across
    // the limit is dropped whole. With a limit of 80 and a two-byte character at positions 79 and
    // 80, the length falls to 79.
    std::size_t length = std::min(name.size(), bytes);
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    return std::string(name.substr(0, length));
}

} // namespace

int32_t DetectFileKind(const char* folder, const char* name)
{
    if (!name || !name[0])
        return FILE_UNKNOWN;
    std::string path;
    if (!folder || !folder[0] || !MakeFilePath(folder, name, path))
        path = name;

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return FILE_UNKNOWN;
    unsigned char bytes[FILE_KIND_PREFIX_SIZE] = {};
    const std::size_t count = std::fread(bytes, 1, FILE_KIND_PREFIX_SIZE, file);
    // The error state has to be read before fclose. Opening a folder for reading can succeed and
    // fail only at the read, which would otherwise pass for an empty file.
    const bool failed = count == 0 && std::ferror(file); // a folder, a device that refuses
    std::fclose(file);
    if (failed)
        return FILE_UNKNOWN;
    struct stat status;
    // Whole blocks of 512 bytes, rounded down: a file of 1300 bytes counts 2.
    const long blocks = ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size / 512) : 0;

    const std::string_view shownName(name);
    if (count == 0)
    {
        ShowMessage(ShownName(shownName, 80) + " is empty, but will be opened as a text file by default.",
                    kMessageWarning);
        return FILE_TEXT;
    }
    if (const int32_t kind = Classify_File_Prefix(bytes, count, shownName, blocks, FILE_KIND_DETECTION);
        kind >= 0)
        return kind;
    // Bytes compare unsigned: the bytes of UTF-8 characters beyond ASCII are text.
    bool text = true;
    // At most the first eight bytes are judged. Tab (9) and line feed (10) pass, while a NUL byte
    // makes the file look binary.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 8); ++i)
        if (bytes[i] < 7)
            text = false;
    if (!text)
        ShowMessage(ShownName(shownName, 80) +
                        " does not contain standard text,\nbut will be opened as text by default.",
                    kMessageWarning);
    return FILE_TEXT;
}

int32_t DetectFileKindByPath(const char* path)
{
    if (!path || !path[0])
        return FILE_UNKNOWN;
    std::string folder;
    std::string name;
    SplitFilePath(path, folder, name);
    return DetectFileKind(folder.c_str(), name.c_str());
}
