#pragma once

// Starting the engine server on demand and handing scripts to it. The server is a separate
// program in the engine server folder (engine/engine_windows.h); the program starts it the first
// time a script must be posted and no server endpoint is found, and hands each script over as a
// temporary file announced by message 1025.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

// Messages of the exchange on the program's side.
enum EEngineServerMessage : std::uint32_t
{
    eScriptWaiting = 1025,    // to the server: wParam the number of the script file
    eOutputFileTaken = 1026,  // to the server: the oldest announced output file was taken
    eProgramEnds = 1027,      // to the server: the server quits
    eClientHello = 1029,      // to the server after it was started: wParam 65537, lParam 1
    eClientWindow = 1030,     // to the server after 1029: wParam the program's process id
    eServerReady = 1125,      // to the program: the server is ready
    eServerOutputFile = 1126, // to the program: wParam the number of an output file
};

inline constexpr std::int64_t kClientHelloWParam = 65537;
inline constexpr std::int64_t kClientHelloLParam = 1;

// How long StartEngineServer waits for the server endpoint: 100 tries, 100 ms apart.
inline constexpr int kServerWindowTries = 100;
inline constexpr int kServerWindowPollMs = 100;

// Starts the executable of that base name in the engine server folder, detached from the
// program, and, when the title is "Quarnel Server", waits for the server endpoint (about 10 s at
// most). True when it runs and, for the server, its endpoint was found. Otherwise shows an error
// box: "Unable to locate executable file." (no such file), "Unable to locate executable path."
// (no such folder) or "Failure initialising process:\n" and the title; a server that did not
// appear in time is not stopped.
bool StartEngineServer(std::string_view baseName, std::string_view title);
// StartEngineServer of "QUARNSERVER" and "Quarnel Server".
bool StartQuarnelServer();
// The process id of the last server process StartEngineServer started; 0 before any.
pid_t GetStartedEngineServerId();

// 0 at once when the server endpoint exists. Otherwise shows the busy cursor and starts the
// server; when it started, removes the keywords the engine added, increments the fault counter,
// greets it (GreetEngineServer), has the shell send the working folder and notes that the
// program started the server; returns 1 then, 0 when the start failed.
int RequestEngineServer();
inline int EnsureEngineServer()
{
    return RequestEngineServer();
}

// Posts 1029 (65537, 1) and 1030 (the program's process id, 0) to the server, which then connects
// to the program's main endpoint and says it is ready (1125). From now on the program waits for
// that, EngineConnectTimeout() at most (the server watch, engine/server_watch.h, acts on a server
// that did not connect in time). False when the server could not be reached.
bool GreetEngineServer();

// Whether the program started the server and the server has not said it is ready yet.
bool IsEngineStartRequested();
// Message 1125: the server is ready, connected to the program.
void OnEngineServerReady();

// Whether the program greeted a server that has not said it is ready yet, and whether it has
// waited longer than EngineConnectTimeout() for it.
bool IsAwaitingEngineServer();
bool IsEngineServerConnectOverdue();
// The program no longer waits for the server it greeted (it was lost or stopped).
void ForgetEngineServerGreeting();

// How long a greeted server may take to connect back: the program setting "EngineConnectTimeout"
// of the key "Options" in seconds, kDefaultEngineConnectTimeoutSeconds when it is not set or not
// positive.
inline constexpr std::int32_t kDefaultEngineConnectTimeoutSeconds = 30;
std::chrono::seconds EngineConnectTimeout();

// Finds the server, starting it when there is none (the script is dropped when that fails), writes
// the text to a new script file (prefix MakeTempPrefix('Q', "C")) and, after a pause of 1 ms,
// posts 1025 with the file's number. A file that could not be written is not announced.
void PostScriptToServer(std::string_view text);
