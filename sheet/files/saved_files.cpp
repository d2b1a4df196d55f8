/*
 * Carries a save from a writer's output to the finished target file. The writer fills a scratch
 * file through a sink, and only a complete one is committed, directly or after packing. Since
 * callers report failures from errno, it is kept aside around each cleanup step.
 */
#include "sheet/files/saved_files.h"

#include "sheet/files/book/book_sink.h"
#include "sheet/files/compressed_files.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cerrno>
#include <cstdio>

const platform::SaveErrorBox& Sheet_Error_Box()
{
    static const platform::SaveErrorBox box = [](const std::string& text)
    { Show_Sheet_Message(text.c_str(), MESSAGE_ERROR); };
    return box;
}

int Commit_Compressed_Scratch_File(const std::string& scratch, const std::string& target, bool reportNotSaved,
                                   const platform::SaveErrorBox& box)
{
    std::string packed;
    // Compression is tried only once a second scratch name has been made.
    const bool compressed =
        platform::MakeSaveTempName(packed, target) && Compress_File(scratch.c_str(), packed.c_str());
    const int error = errno;
    if (!compressed)
    {
        if (!packed.empty())
            std::remove(packed.c_str());
        // The removal above may change errno, and the failed commit should see the compression's
        // error.
        errno = error;
        return platform::CommitTempSave(scratch, target, false, reportNotSaved, box);
    }
    // From here the packed file alone holds the data.
    std::remove(scratch.c_str());
    return platform::CommitTempSave(packed, target, true, reportNotSaved, box);
}

int Save_Through_Scratch_File(const std::string& target, bool compress,
                              const std::function<bool(Book_Sink&)>& write)
{
    std::string scratch;
    if (!platform::MakeSaveTempName(scratch, target))
        return 0;
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file)
    {
        const int error = errno;
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    // A compressed save's scratch file is read once more and removed: only the packed one is
    // flushed to the disk.
    File_Book_Sink sink(file, !compress);
    // Cleared so that an old error is not taken for the writer's.
    errno = 0;
    // A failed writer skips the flush, but the file is still closed below.
    bool written = write(sink) && sink.Flush();
    int error = errno;
    if (std::fclose(file) != 0)
    {
        written = false;
        // An earlier error wins over that of the close, which often only follows from it.
        error = error != 0 ? error : errno;
    }
    if (!written)
    {
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    return compress ? Commit_Compressed_Scratch_File(scratch, target, false, nullptr)
                    : platform::CommitTempSave(scratch, target, true, false, nullptr);
}
