/*
 * Puts script text on disk in stages (create, write, sync, close) and hands back only the file's
 * number, so a caller gets a number only after every stage succeeded.
 */
#include "engine/server_temp_files.h"

#include "engine/engine_shell.h"
#include "platform/descriptor_writes.h"
#include "platform/server_temp_names.h"

#include <unistd.h>

std::optional<std::uint32_t> WriteServerTempFile(std::string_view text, std::string_view prefix)
{
    const std::optional<platform::UniqueTempFile> file = platform::CreateUniqueTempFile(prefix, "TMP");
    if (!file)
    {
        GetEngineShell().ShowMessage("Cannot open server tempfile.", 2);
        return std::nullopt;
    }
    const bool written = platform::WriteAll(file->fd, text) && ::fsync(file->fd) == 0;
    // Kept apart from the write result so that the descriptor is closed even after a failed write
    // or sync.
    const bool closed = ::close(file->fd) == 0;
    if (!written || !closed)
    {
        ::unlink(file->path.c_str());
        GetEngineShell().ShowMessage("Cannot write to server tempfile.", 2);
        return std::nullopt;
    }
    return file->number;
}
