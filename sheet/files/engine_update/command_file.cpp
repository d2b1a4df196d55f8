/*
 * Writes a command file through a scratch file, so the path changes only after a complete write.
 * Open must succeed before Target is used, and Finish ends the work; the destructor calls
 * Finish(false), which discards anything not yet committed.
 */
#include "sheet/files/engine_update/command_file.h"

#include "sheet/files/saved_files.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cerrno>
#include <cstring>

namespace
{

void Report_File_Error(const char* what, const std::string& path, int error)
{
    char text[600];
    std::snprintf(text, sizeof text, "%s %.300s: %s", what, path.c_str(), std::strerror(error));
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

} // namespace

bool Command_File_Output::Open()
{
    if (m_path.empty())
    {
        // An empty path has made no system call fail, so errno may be 0 and EACCES then supplies
        // the reason.
        Report_File_Error("Cannot write the command file", m_path, errno ? errno : EACCES);
        return false;
    }
    if (!platform::CheckFileWritable(m_path, Sheet_Error_Box()))
        return false;
    if (platform::MakeSaveTempName(m_scratch, m_path))
        m_file = std::fopen(m_scratch.c_str(), "w");
    if (!m_file)
    {
        // errno is kept first, since std::remove may overwrite it.
        const int error = errno;
        if (!m_scratch.empty())
            std::remove(m_scratch.c_str());
        m_scratch.clear();
        Report_File_Error("Cannot write the command file", m_path, error);
        return false;
    }
    return true;
}

bool Command_File_Output::Finish(bool ok)
{
    // A second call, such as the destructor's after an explicit Finish, stops here.
    if (!m_file)
        return false;
    // The stream's error state has to be read before fclose ends the stream.
    ok = std::ferror(m_file) == 0 && ok;
    const bool closed = std::fclose(m_file) == 0;
    const int error = errno;
    m_file = nullptr;
    if (ok && !closed)
        Report_File_Error("Error writing the command file", m_path, error);
    // A failure of the writing has been reported; one of the commit is reported here.
    const bool written = ok && closed;
    ok = platform::FinishSafeSave(m_scratch, m_path, written, written, Sheet_Error_Box()) == 1;
    m_scratch.clear();
    return ok;
}
