#pragma once

// The engine server's windows and the program's own main window as message endpoints: the
// engine server's version that every name carries, the versioned class names, finding a window,
// and the one connection to the engine server on which the program posts its messages.
//
// A window of the other platform is an endpoint here (platform/endpoint_client.h); a window handle
// is the endpoint's socket path. The engine server's messages to the program are accepted only
// from the process that listens at the server endpoint this module found or started.

#include "platform/endpoint_socket.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

// The windows the program looks for.
enum EEngineWindow : int
{
    eEngineClientWindow = 1, // the program's own main frame
    eEngineServerWindow = 2,
    eGraphicsViewerWindow = 3,
    eGraphicsEditorWindow = 4,
};

// The engine server executable's base name; it lies in the engine server folder.
inline constexpr std::string_view kEngineServerName = "QUARNSERVER";
inline constexpr std::string_view kEngineServerTitle = "Quarnel Server";

// The folder that holds the engine server; empty (the start) means the program's own folder.
// Setting it forgets the cached version and the server connection.
void SetEngineServerFolder(const std::string& folder);
// The folder in use, without a trailing separator.
std::string GetEngineServerFolder();
// The engine server executable: the folder, '/' and kEngineServerName.
std::string GetEngineServerPath();

// The engine server executable's major and minor version, read once from its version file and
// cached; 0.0 when the file is missing or unreadable. Either output may be null.
void GetEngineServerVersion(std::int32_t* major, std::int32_t* minor);

// "%s %ld.%ld" of the base and the engine server's major and minor version.
std::string MakeVersionedName(std::string_view base);

// The class name and the title of a window kind; empty for a kind outside 1 to 4.
std::string EngineWindowClass(int which);
std::string EngineWindowTitle(int which);

// The endpoint of that window kind: by class and title first, then by the class alone (the
// first in name order); empty when there is none or the kind is outside 1 to 4. For the server
// the program keeps a connection to the endpoint found, which stays in use while that server
// lives.
std::string FindEngineWindow(int which);

// Posts a message to the engine server window (found when not connected yet). False when there
// is no server or the message could not be posted.
bool PostToEngineServer(std::uint32_t message, std::int64_t wParam, std::int64_t lParam);

// The process that listens at the server endpoint the program is connected to; 0 when none.
pid_t EngineServerProcessId();
// The process of the server connection the program holds, without looking for a server; 0 when
// it holds none.
pid_t ConnectedEngineServerId();
// Whether the server connection the program holds is still open; when the server has closed it,
// the program's end is closed too (the next FindEngineWindow looks for a server again).
bool IsEngineServerConnectionOpen();

// Whether a peer of the program's endpoint is the engine server found or started: the process
// of the server connection (looked up when not connected yet) and our user.
bool IsEngineServerPeer(const platform::EndpointPeer& peer);

// Drops the server connection and the cached version, and no longer waits for a greeted server
// to connect back (the program's end, and tests).
void ForgetEngineServer();
