#include "engine/server_watch.h"

#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "engine/engine_run.h"
#include "engine/engine_server.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "pipeline/current_project.h"
#include "platform/server_temp_names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

constexpr int kMessageWarning = 1;
constexpr int kMessageError = 2;

struct ServerWatch
{
    pid_t watched = 0;
    pid_t endedOnPurpose = 0; // the server the program told to quit is not watched
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    std::vector<std::string> postedScripts;
    std::uint64_t posts = 0;
    int messagesInHand = 0;
};

EngineServerWatchClock g_clock = nullptr;

std::chrono::steady_clock::time_point Now()
{
    return g_clock != nullptr ? g_clock() : std::chrono::steady_clock::now();
}

ServerWatch& Watch()
{
    static ServerWatch watch;
    return watch;
}

// Whether the process still runs: it exists and is not a zombie that nobody collected yet.
bool ProcessRuns(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno != ESRCH;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

bool FileStillThere(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// The output files the lost server wrote and the program never took: nothing reads them now, so
// they go at once rather than at the program's exit. They are the prefix of the server's output
// files and a number in hexadecimal, as MakeTempFileName names them.
void RemoveLostServerOutputFiles()
{
    const std::string prefix = platform::MakeTempPrefix('Q', "S");
    const std::string folder = GetTempFolder();
    if (folder.empty())
        return;
    std::vector<std::uint32_t> numbers;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view kExtension = ".TMP";
        if (name.size() <= prefix.size() + kExtension.size() || !name.starts_with(prefix) ||
            !name.ends_with(kExtension))
            continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
        if (digits.size() > 8 || digits.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        numbers.push_back(static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
    }
    for (const std::uint32_t number : numbers)
    {
        std::string path;
        if (platform::MakeTempFileName(number, path, prefix))
            std::filesystem::remove(path, ignored);
    }
}

// `lostText` is what the user is told outside a run (a box of that kind), `runText` what ends a
// run (an error box).
void OnEngineServerLost(const char* lostText, int lostKind, const char* runText)
{
    ServerWatch& watch = Watch();
    watch.watched = 0;
    for (const std::string& path : watch.postedScripts)
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    watch.postedScripts.clear();
    RemoveLostServerOutputFiles();
    ForgetEngineServer();
    ForgetEngineServerGreeting();
    // A marker import's echo cannot come from a lost server; the box below or the run's says why.
    GetEngineShell().CloseLoadingNotice();
    if (AbortEngineRun(runText) || GetCurrentProject() == nullptr)
        return;
    SetStageToRunAgain(0);
    GetEngineShell().ShowMessage(lostText, lostKind);
}

// The server the program greeted did not connect back in time: what it runs can never reach the
// program, so it is stopped and the program starts afresh with the next script.
bool StopServerThatNeverConnected()
{
    if (!IsEngineServerConnectOverdue())
        return false;
    const pid_t server = ConnectedEngineServerId() != 0 ? ConnectedEngineServerId() : Watch().watched;
    if (server > 0 && ProcessRuns(server))
        ::kill(server, SIGKILL);
    const std::string text = EngineServerNotConnectedText(EngineConnectTimeout());
    OnEngineServerLost(text.c_str(), kMessageError, text.c_str());
    // Even without a project the user asked for something the engine never got.
    if (GetCurrentProject() == nullptr)
        GetEngineShell().ShowMessage(text, kMessageError);
    return true;
}

} // namespace

std::chrono::seconds EngineReplyTimeout()
{
    std::int32_t seconds = kDefaultEngineReplyTimeoutSeconds;
    if (ReadRegistryInt("Options", "EngineReplyTimeout", kDefaultEngineReplyTimeoutSeconds, seconds) !=
            kRegistryOk ||
        seconds <= 0)
        seconds = kDefaultEngineReplyTimeoutSeconds;
    return std::chrono::seconds(seconds);
}

std::string EngineServerNotConnectedText(std::chrono::seconds waited)
{
    return "The engine server did not connect to the program within " + std::to_string(waited.count()) +
           " seconds, so nothing it runs can reach the program.\nIt was stopped; the next script starts "
           "a new engine server. Run the pipeline again.";
}

bool CheckEngineServer()
{
    if (StopServerThatNeverConnected())
        return true;
    ServerWatch& watch = Watch();
    const pid_t connected = ConnectedEngineServerId();
    if (watch.watched == 0)
    {
        watch.watched = connected == watch.endedOnPurpose ? 0 : connected;
        if (connected != 0)
            NoteEngineServerActivity();
        return false;
    }
    bool lost = connected != watch.watched || !IsEngineServerConnectionOpen() || !ProcessRuns(watch.watched);
    if (!lost && IsEngineRunWaitingForEngine() && watch.messagesInHand == 0 &&
        Now() - watch.lastActivity > EngineReplyTimeout())
    {
        // A server that holds the run without a word is as good as gone; it is stopped so that
        // it cannot answer a fresh server's work later.
        ::kill(watch.watched, SIGKILL);
        lost = true;
    }
    if (lost)
        OnEngineServerLost(kEngineServerLostText, kMessageWarning, kEngineServerLostDuringRunText);
    return lost;
}

void NoteEngineServerActivity()
{
    Watch().lastActivity = Now();
}

void SetEngineServerWatchClock(EngineServerWatchClock clock)
{
    g_clock = clock;
}

CEngineServerMessageScope::CEngineServerMessageScope()
{
    ++Watch().messagesInHand;
    NoteEngineServerActivity();
}

CEngineServerMessageScope::~CEngineServerMessageScope()
{
    --Watch().messagesInHand;
    NoteEngineServerActivity();
}

void NoteScriptPosted(const std::string& path)
{
    ServerWatch& watch = Watch();
    // The server removes each file once it has read it; only those it has not read are kept.
    std::erase_if(watch.postedScripts, [](const std::string& posted) { return !FileStillThere(posted); });
    watch.postedScripts.push_back(path);
    ++watch.posts;
    if (watch.watched == 0)
    {
        const pid_t connected = ConnectedEngineServerId();
        watch.watched = connected == watch.endedOnPurpose ? 0 : connected;
    }
    NoteEngineServerActivity();
}

std::uint64_t GetEngineServerPostCount()
{
    return Watch().posts;
}

void StopWatchingEngineServer()
{
    ServerWatch& watch = Watch();
    const pid_t connected = ConnectedEngineServerId();
    watch.endedOnPurpose = connected != 0 ? connected : watch.watched;
    watch.watched = 0;
    watch.postedScripts.clear();
}

void ForgetWatchedEngineServer()
{
    ServerWatch& watch = Watch();
    watch.watched = 0;
    watch.postedScripts.clear();
}
