/*
 * Copies one file onto the end of another through a single heap block and reports the bytes added.
 * Append_File opens both files and leaves the transfer to Copy_Into. A result of 0 or more counts
 * as success until the target has been closed, and the source is removed after that.
 */
#include "sheet/model/notes/append_file.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cerrno>
#include <cstdio>

namespace
{

constexpr std::size_t COPY_BLOCK = 4096;

int64_t Copy_Into(std::FILE* to, std::FILE* from)
{
    auto* buffer = static_cast<char*>(Sheet_Alloc(COPY_BLOCK, nullptr));
    if (!buffer)
        return -1;
    int64_t total = 0;
    bool failed = false;
    for (std::size_t got; !failed && (got = std::fread(buffer, 1, COPY_BLOCK, from)) > 0;)
    {
        if (std::fwrite(buffer, 1, got, to) != got)
            failed = true;
        else
            total += static_cast<int64_t>(got);
    }
    platform::MemFree(buffer);
    // A read error ends the loop just as the end of the file does, so it has to be asked for; it
    // gives no message.
    if (!failed && std::ferror(from))
        return -1;
    // Flushing brings out a failure to write bytes that stdio still held back.
    if (failed || std::fflush(to) != 0)
    {
        Show_Sheet_Message(
            "File write error while packing session file.\nOut of disk space in TEMP directory?",
            MESSAGE_ERROR);
        return -1;
    }
    return total;
}

} // namespace

int64_t Append_File(const char* target, const char* source, int remove_source)
{
    const int saved_errno = errno;
    int64_t result = -1;
    if (target && *target && source && *source)
    {
        std::FILE* from = std::fopen(source, "rb");
        // The target is opened after the source, so a missing source does not leave an empty
        // target behind.
        std::FILE* to = from ? std::fopen(target, "a+b") : nullptr;
        if (from && to)
            result = Copy_Into(to, from);
        // Closing can fail as well; testing the result first avoids a second message.
        if (to && std::fclose(to) != 0 && result >= 0)
        {
            Show_Sheet_Message(
                "File write error while packing session file.\nOut of disk space in TEMP directory?",
                MESSAGE_ERROR);
            result = -1;
        }
        if (from)
            std::fclose(from);
        if (from && remove_source && result >= 0)
            std::remove(source);
    }
    errno = saved_errno;
    return result;
}
