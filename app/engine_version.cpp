/*
 * Supplies the engine server's version and names that carry it. The first request reads the
 * executable at the path set until then; later requests, including those for names, use the kept
 * pair.
 */
#include "app/engine_version.h"

#include "core/format_string.h"
#include "core/path_helpers.h"
#include "platform/version_file.h"

#include <optional>

namespace
{

std::string g_serverPath;

struct CachedVersion
{
    long major = 0;
    long minor = 0;
};

const CachedVersion& ServerVersion()
{
    // The initialiser runs once, so a failure is kept as well: a file that appears later is not
    // noticed before the program restarts.
    static const CachedVersion version = []
    {
        CachedVersion result;
        std::string error;
        // An empty path selects the server beside the program.
        const std::optional<platform::ExecutableVersion> read = platform::ReadExecutableVersion(
            g_serverPath.empty() ? GetExecutableFolder() + "QUARNSERVER" : g_serverPath, error);
        if (read)
        {
            result.major = read->major;
            result.minor = read->minor;
        }
        return result;
    }();
    return version;
}

} // namespace

void SetEngineServerPath(const std::string& path)
{
    g_serverPath = path;
}

void GetEngineServerVersion(long* major, long* minor)
{
    if (major != nullptr)
        *major = ServerVersion().major;
    if (minor != nullptr)
        *minor = ServerVersion().minor;
}

std::string MakeVersionedName(const std::string& base)
{
    long major = 0;
    long minor = 0;
    GetEngineServerVersion(&major, &minor);
    return FormatString("%s %ld.%ld", base.c_str(), major, minor);
}
