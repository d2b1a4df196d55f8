#pragma once

// The watch on the engine server the program is connected to. The server is lost when its
// connection closes, when its process ends, or, while a run waits for the engine, when it has
// sent nothing for the reply time limit (the program setting "EngineReplyTimeout" of the key
// "Options", in seconds; kDefaultEngineReplyTimeoutSeconds when unset); a server that does not
// answer is stopped. A lost server's script files that it never read are removed, and the run
// that waited for it ends (engine/engine_run.h); outside a run the user is told, and the pipeline
// stage goes back to its start, since the results of earlier modules lived in the lost server.
// The shell polls CheckEngineServer with a timer; posting a script checks first, so that a
// script never goes to a fresh server as if nothing had happened.

#include <chrono>
#include <cstdint>
#include <string>

inline constexpr std::int32_t kDefaultEngineReplyTimeoutSeconds = 300;
// How often the shell looks at the server.
inline constexpr std::chrono::milliseconds kEngineServerWatchInterval{250};

inline constexpr const char* kEngineServerLostText =
    "The engine server stopped.\nA new engine server is started for the next script. The results of "
    "earlier modules were held by the stopped server, so the pipeline must be run again from its first "
    "module.";

// True when it found the server lost now (and acted on it), false otherwise. A server the program
// greeted that has not connected back within the connect time limit (engine/engine_server.h
// EngineConnectTimeout) is lost too: it is stopped, and the user is told so by
// EngineServerNotConnectedText (in place of the texts of a stopped server, also when a run waits).
bool CheckEngineServer();

// "The engine server did not connect to the program within <n> seconds, ...".
std::string EngineServerNotConnectedText(std::chrono::seconds waited);

// Something came from the server, or a script went to it: the reply time starts again.
void NoteEngineServerActivity();

// While the program handles a message of the server (which may wait for the user, as an engine
// message box does), the server is waiting for the program and the reply time does not run.
class CEngineServerMessageScope
{
public:
    CEngineServerMessageScope();
    ~CEngineServerMessageScope();
    CEngineServerMessageScope(const CEngineServerMessageScope&) = delete;
    CEngineServerMessageScope& operator=(const CEngineServerMessageScope&) = delete;
};

// A script file was posted to the server; it is removed if the server is lost before reading it.
void NoteScriptPosted(const std::string& path);
// How many scripts were posted to any server so far.
std::uint64_t GetEngineServerPostCount();

// The program ends the server on purpose (message 1027): the watch stops, and that server is
// not watched again.
void StopWatchingEngineServer();
// The program drops its server connection (engine/engine_windows.h ForgetEngineServer): the watch
// forgets the server, and the next connection is watched afresh.
void ForgetWatchedEngineServer();

// The clock the reply time is measured by: the steady clock, or the one a test sets so that it
// decides when time passes; nullptr puts the steady clock back.
using EngineServerWatchClock = std::chrono::steady_clock::time_point (*)();
void SetEngineServerWatchClock(EngineServerWatchClock clock);

// The reply time limit in force: the setting, or the default when it is not set or not positive.
std::chrono::seconds EngineReplyTimeout();
