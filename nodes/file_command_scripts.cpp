/*
 * Builds one-line engine commands that delete, copy or rename a file. Each builder refuses empty
 * paths, then puts the paths into a fixed template exactly as given, so quoting is the caller's
 * duty.
 */
#include "nodes/file_command_scripts.h"

#include "engine/template_defines.h"
#include "nodes/script_builder.h"

#include <string_view>

namespace
{
// Each template ends with a newline, so a further command can be appended directly to the result.
constexpr std::string_view kDeleteFileTemplate = "FDELETE NAME=<Filename>\n";
constexpr std::string_view kCopyFileTemplate = "FCOPY OLD=<Filename>; NEW=<ToFilename>; OVERWRITE=yes\n";
constexpr std::string_view kRenameFileTemplate = "FRENAME <Filename>; NEW=<ToFilename>\n";
} // namespace

std::string BuildDeleteFileScript(const std::string& quotedPath)
{
    RequireInputs({Value("file to delete", quotedPath)});
    return ProcessNodeTemplate("BuildDeleteFileScript", MakeDefine("Filename", quotedPath),
                               kDeleteFileTemplate);
}

std::string BuildCopyFileScript(const std::string& quotedSource, const std::string& quotedTarget)
{
    // Both paths are checked before any define is made, so a half-filled command is never
    // returned.
    RequireInputs({Value("file to copy", quotedSource), Value("copy's file", quotedTarget)});
    std::string defines;
    defines += MakeDefine("Filename", quotedSource);
    defines += MakeDefine("ToFilename", quotedTarget);
    return ProcessNodeTemplate("BuildCopyFileScript", defines, kCopyFileTemplate);
}

std::string BuildRenameFileScript(const std::string& quotedPath, const std::string& quotedNewPath)
{
    // The old path fills Filename and the new one ToFilename; swapping them would reverse the
    // renaming.
    RequireInputs({Value("file to rename", quotedPath), Value("new file name", quotedNewPath)});
    std::string defines;
    defines += MakeDefine("Filename", quotedPath);
    defines += MakeDefine("ToFilename", quotedNewPath);
    return ProcessNodeTemplate("BuildRenameFileScript", defines, kRenameFileTemplate);
}
