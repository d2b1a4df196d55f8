/*
 * Finds the engine server and the other windows as endpoints whose class names carry the server's
 * version, and keeps the one connection over which messages are posted to the server. A single
 * link record holds the folder, the cached version, the connection and its path. The folder
 * decides where the version is read, the version goes into the class names, and those names lead
 * to the endpoint. Looking for the server also connects to it, and connects again after a loss, so
 * callers need no connect step of their own. Changing the folder drops the version and the
 * connection that came from the old one.
 */
#include "engine/engine_windows.h"

#include "core/format_string.h"
#include "engine/engine_server.h"
#include "engine/server_watch.h"
#include "platform/endpoint_client.h"
#include "platform/server_temp_names.h"
#include "platform/special_folders.h"
#include "platform/version_file.h"

#include <optional>
#include <vector>

namespace
{

struct ServerVersion
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
};

struct WindowNames
{
    std::string_view base;
    std::string_view title;
};

// Indexed by EEngineWindow - 1.
constexpr WindowNames kWindowNames[] = {
    {"Quarnel Client", "Mirelta"},
    {"Quarnel Server", "Quarnel Server"},
    {"Quarnel Graphics Viewer", "Quarnel Graphics Viewer"},
    {"Quarnel Graphics Editor", "Quarnel Graphics Editor"},
};

const WindowNames* NamesOf(int which)
{
    // The range check must come before the table is indexed: kinds 1 to 4 map to entries 0 to 3,
    // and other numbers give null.
    if (which < eEngineClientWindow || which > eGraphicsEditorWindow)
        return nullptr;
    return &kWindowNames[which - 1];
}

struct ServerLink
{
    std::string folder;
    // Empty until the first query. A failed read is stored as 0.0 and not tried again until the
    // link is forgotten.
    std::optional<ServerVersion> version;
    platform::EndpointClient connection;
    std::string path;
};

ServerLink& Link()
{
    // Local to the function, so that it is built on first use, even when another file's static
    // initialiser asks for the version.
    static ServerLink link;
    return link;
}

std::string FindEndpointOf(const std::string& className, const std::string& title)
{
    if (std::optional<std::string> path = platform::FindEndpoint(className, title))
        return *path;
    const std::vector<std::string> ofClass = platform::FindEndpointsOfClass(className);
    return ofClass.empty() ? std::string() : ofClass.front();
}

std::string FindServerWindow()
{
    ServerLink& link = Link();
    // A live connection settles the answer without a new search, so the program stays with its
    // server even when another endpoint of that class appears.
    if (link.connection.StillConnected())
        return link.path;
    link.path.clear();
    const std::string path =
        FindEndpointOf(EngineWindowClass(eEngineServerWindow), EngineWindowTitle(eEngineServerWindow));
    // The path is stored only after a successful connect, so an endpoint that exists but refuses
    // the connection counts as no server.
    if (path.empty() || !link.connection.Connect(path))
        return std::string();
    link.path = path;
    return path;
}

// The temporary-file prefix carries the server's version (platform/server_temp_names.h). Set
// while the program starts, so every program and test that has the engine names its files with
// the version of the server it talks to.
const bool g_versionSourceSet = (platform::SetServerVersionSource(&GetEngineServerVersion), true);

} // namespace

void SetEngineServerFolder(const std::string& folder)
{
    ForgetEngineServer();
    Link().folder = folder;
}

std::string GetEngineServerFolder()
{
    const std::string& folder = Link().folder;
    return folder.empty() ? platform::ExecutableFolder() : folder;
}

std::string GetEngineServerPath()
{
    return GetEngineServerFolder() + "/" + std::string(kEngineServerName);
}

void GetEngineServerVersion(std::int32_t* major, std::int32_t* minor)
{
    ServerLink& link = Link();
    if (!link.version)
    {
        std::string error; // a server without a version file gives 0.0, as one without version data
        const std::optional<platform::ExecutableVersion> read =
            platform::ReadExecutableVersion(GetEngineServerPath(), error);
        link.version = read ? ServerVersion{read->major, read->minor} : ServerVersion{};
    }
    if (major != nullptr)
        *major = link.version->major;
    if (minor != nullptr)
        *minor = link.version->minor;
}

std::string MakeVersionedName(std::string_view base)
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    GetEngineServerVersion(&major, &minor);
    // With version 3.2, "Quarnel Client" becomes "Quarnel Client 3.2".
    return FormatString("%s %ld.%ld", std::string(base).c_str(), static_cast<long>(major),
                        static_cast<long>(minor));
}

std::string EngineWindowClass(int which)
{
    const WindowNames* names = NamesOf(which);
    return names != nullptr ? MakeVersionedName(names->base) : std::string();
}

std::string EngineWindowTitle(int which)
{
    const WindowNames* names = NamesOf(which);
    return names != nullptr ? std::string(names->title) : std::string();
}

std::string FindEngineWindow(int which)
{
    if (NamesOf(which) == nullptr)
        return std::string();
    if (which == eEngineServerWindow)
        return FindServerWindow();
    // The other windows are searched for anew on each call, as no connection to them is kept.
    return FindEndpointOf(EngineWindowClass(which), EngineWindowTitle(which));
}

bool PostToEngineServer(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)
{
    if (FindServerWindow().empty())
        return false;
    // The watch ends before the message goes out, whether or not posting then succeeds.
    if (message == eProgramEnds)
        StopWatchingEngineServer();
    return Link().connection.Post(message, wParam, lParam);
}

pid_t EngineServerProcessId()
{
    // The lookup runs first because it may replace a lost connection, and the process id must be
    // that of the new one.
    return FindServerWindow().empty() ? 0 : Link().connection.PeerProcessId();
}

pid_t ConnectedEngineServerId()
{
    const ServerLink& link = Link();
    return link.connection.IsConnected() ? link.connection.PeerProcessId() : 0;
}

bool IsEngineServerConnectionOpen()
{
    return Link().connection.StillConnected();
}

bool IsEngineServerPeer(const platform::EndpointPeer& peer)
{
    // Ids of 0 and below are turned away here because 0 is also the answer for "no server" below,
    // and the two would compare equal.
    if (peer.processId <= 0 || !platform::IsSameUser(peer))
        return false;
    return peer.processId == EngineServerProcessId();
}

void ForgetEngineServer()
{
    ServerLink& link = Link();
    link.connection.Close();
    link.path.clear();
    // The next query reads the version file again, which a changed folder depends on.
    link.version.reset();
    ForgetWatchedEngineServer();
    // A server the program no longer holds is not waited for either.
    ForgetEngineServerGreeting();
}
