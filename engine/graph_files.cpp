/*
 * Picks a free numbered picture file in the results folder and builds the engine script that draws
 * into it. Saving settles the path first, then puts the caller's statements between the lines that
 * open and close the graph device, and dispatches the whole as one script.
 */
#include "engine/graph_files.h"

#include "core/format_string.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/engine_requests.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace
{

// Any file system entry counts, readable or not: the engine must not be sent onto it.
bool PathExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link counts as taken even when its target is
    // missing.
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::int32_t MakeGraphFileName(CProject* project, std::string* path, std::string_view prefix,
                               std::string_view name, std::int32_t firstNumber)
{
    if (path == nullptr || project == nullptr || prefix.empty() || name.empty() || firstNumber <= 0)
        return -1;
    const std::string base =
        MakeScriptPath(GetEngineShell().GetResultsFolder(project),
                       FormatString("%s_%s", std::string(prefix).c_str(), std::string(name).c_str()), "");
    // Worked out in 64 bits so that the sum cannot overflow: a first number of 5 ends at 1004,
    // while 2147483600 stops at 2147483647.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t(firstNumber) + kGraphNumbersTried - 1,
                                                     std::numeric_limits<std::int32_t>::max());
    for (std::int64_t number = firstNumber; number <= last; ++number)
    {
        // The width is a minimum, so 7 gives "007.png" and 1000 gives "1000.png".
        const std::string candidate = base + FormatString("%03ld.png", static_cast<long>(number));
        if (!PathExists(candidate))
        {
            *path = candidate;
            return static_cast<std::int32_t>(number);
        }
    }
    return -1;
}

void SaveEngineGraph(CProject* project, std::string_view prefix, std::string_view statements,
                     std::string_view name, bool nameIsFile, bool announce)
{
    if (project == nullptr || prefix.empty() || statements.empty() || name.empty())
        return;
    std::string graphPath;
    if (nameIsFile)
        graphPath = MakeScriptPath(GetEngineShell().GetResultsFolder(project), name, "");
    else if (MakeGraphFileName(project, &graphPath, prefix, name, 1) == -1)
        return;

    std::string script = "SCALAR _sdevice\n";
    script += "SETDEVICE " + QuoteForEngine(graphPath) + "; NUMBER=_sdevice; ACTION=synch\n";
    // The closing line is appended directly behind the statements, so the last of them must end
    // its own line or the two would run together.
    script += statements;
    script += "CLOSE CHANNEL=_sdevice; FILETYPE=graph\n";
    DispatchScript(script, false, kNoNodeType);
    if (announce)
        RequestEngineEcho("qxg", graphPath);
}
