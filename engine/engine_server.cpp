/*
 * Finds or starts the engine server, greets it and hands it scripts as numbered temporary files.
 * PostScriptToServer drives this: it looks for the server, has RequestEngineServer start one if
 * needed, then writes the file and posts its number. A successful greeting starts a clock that
 * runs until the server reports ready or is forgotten, and the overdue test reads that clock.
 */
#include "engine/engine_server.h"

#include "core/file_helpers.h"
#include "core/registry_settings.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/fault_counter.h"
#include "engine/keyword_lists.h"
#include "engine/server_temp_files.h"
#include "engine/server_watch.h"
#include "platform/process.h"
#include "platform/server_temp_names.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <unistd.h>

namespace
{

bool g_startRequested = false;
pid_t g_startedServerId = 0;
// When the program greeted the server it waits for; empty while it waits for none.
std::optional<std::chrono::steady_clock::time_point> g_greetedAt;

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool WaitForServerWindow()
{
    for (int attempt = 0; attempt < kServerWindowTries; ++attempt)
    {
        if (!FindEngineWindow(eEngineServerWindow).empty())
            return true;
        Pause(kServerWindowPollMs);
    }
    return false;
}

std::string StartFailureText(const platform::Process& process, std::string_view title)
{
    // ENOENT is the same for a missing file and a missing folder, so the folder is looked up to
    // tell them apart. A process that started but whose endpoint never appeared gets the general
    // text below.
    if (process.GetState() == platform::Process::State::StartFailed && process.StartErrorNumber() == ENOENT)
    {
        return DirectoryExists(GetEngineServerFolder()) ? "Unable to locate executable file."
                                                        : "Unable to locate executable path.";
    }
    return "Failure initialising process:\n" + std::string(title);
}

} // namespace

bool StartEngineServer(std::string_view baseName, std::string_view title)
{
    platform::ProcessOptions options;
    options.program = GetEngineServerFolder() + "/" + std::string(baseName);
    options.detached = true;
    platform::Process process;
    bool started = process.Start(options);
    if (started)
    {
        // Kept before the wait, so the id is known even when the endpoint does not appear in time.
        g_startedServerId = process.Id();
        Pause(100);
        if (title == kEngineServerTitle)
            started = WaitForServerWindow();
    }
    if (!started)
        GetEngineShell().ShowMessage(StartFailureText(process, title), 2);
    return started;
}

bool StartQuarnelServer()
{
    return StartEngineServer(kEngineServerName, kEngineServerTitle);
}

pid_t GetStartedEngineServerId()
{
    return g_startedServerId;
}

// The result 0 covers both a server already there and a failed start, so a caller that needs the
// server must look for it again.
int RequestEngineServer()
{
    if (!FindEngineWindow(eEngineServerWindow).empty())
        return 0;
    GetEngineShell().ShowBusyCursor();
    if (!StartQuarnelServer())
        return 0;
    ClearEngineKeywords();
    IncrementFaultId();
    GreetEngineServer();
    GetEngineShell().SendWorkingDirectory();
    g_startRequested = true;
    return 1;
}

bool GreetEngineServer()
{
    // The second message is posted only if the first one went out, and the clock starts only after
    // both. A failed greeting leaves an earlier time untouched.
    const bool greeted = PostToEngineServer(eClientHello, kClientHelloWParam, kClientHelloLParam) &&
                         PostToEngineServer(eClientWindow, ::getpid(), 0);
    if (greeted)
        g_greetedAt = std::chrono::steady_clock::now();
    return greeted;
}

bool IsEngineStartRequested()
{
    return g_startRequested;
}

void OnEngineServerReady()
{
    g_startRequested = false;
    g_greetedAt.reset();
}

bool IsAwaitingEngineServer()
{
    return g_greetedAt.has_value();
}

bool IsEngineServerConnectOverdue()
{
    // The steady clock keeps changes of the system time out of the wait. With a limit of 30 s, a
    // wait of exactly 30 s is not yet overdue.
    return g_greetedAt && std::chrono::steady_clock::now() - *g_greetedAt > EngineConnectTimeout();
}

void ForgetEngineServerGreeting()
{
    g_startRequested = false;
    g_greetedAt.reset();
}

std::chrono::seconds EngineConnectTimeout()
{
    std::int32_t seconds = kDefaultEngineConnectTimeoutSeconds;
    if (ReadRegistryInt("Options", "EngineConnectTimeout", kDefaultEngineConnectTimeoutSeconds, seconds) !=
            kRegistryOk ||
        seconds <= 0)
        seconds = kDefaultEngineConnectTimeoutSeconds;
    return std::chrono::seconds(seconds);
}

void PostScriptToServer(std::string_view text)
{
    // A lost server is noticed before a fresh one is started for the script; a run whose server
    // was lost sends nothing more.
    CheckEngineServer();
    if (IsEngineRunCommandAborted())
        return;
    if (FindEngineWindow(eEngineServerWindow).empty())
    {
        if (RequestEngineServer() == 0 || FindEngineWindow(eEngineServerWindow).empty())
            return;
    }
    // The same prefix must serve the writing and the naming below, or the noted path would not be
    // that of the written file.
    const std::string prefix = platform::MakeTempPrefix('Q', "C");
    const std::optional<std::uint32_t> number = WriteServerTempFile(text, prefix);
    if (!number)
        return;
    std::string path;
    platform::MakeTempFileName(*number, path, prefix);
    // Noted before the post, so the path is on record before the server can act on the number.
    NoteScriptPosted(path);
    Pause(1);
    PostToEngineServer(eScriptWaiting, *number, 0);
}
