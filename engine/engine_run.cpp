#include "engine/engine_run.h"

#include "core/format_string.h"
#include "engine/engine_requests.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "engine/server_watch.h"
#include "engine/stats_engine.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kMessageError = 2;

struct EngineRun
{
    bool active = false;
    bool commandRunning = false;
    bool commandAborted = false;
    std::int32_t stageToRunAgain = 0;
    std::int32_t faults = 0;
    std::size_t pendingBefore = 0;
    std::uint64_t postsBefore = 0;
    std::vector<std::function<void()>> takeBacks;
};

EngineRun g_run;

void EndRun()
{
    g_run = EngineRun();
    GetEngineShell().SetStatusText("Ready");
}

// The run did not complete: what only its completion would have made good is undone.
void GiveBack(const std::vector<std::function<void()>>& takeBacks)
{
    for (auto giveBack = takeBacks.rbegin(); giveBack != takeBacks.rend(); ++giveBack)
        (*giveBack)();
}

} // namespace

void SetStageToRunAgain(std::int32_t stage)
{
    CEngineShell& shell = GetEngineShell();
    shell.SetPipelineStage(stage);
    if (stage == 0)
        shell.ClearModuleFlags();
}

std::string EngineFaultRunText(std::int32_t faults)
{
    return FormatString(
        "The run did not complete: the engine reported %ld fault%s.\nThe engine's messages are in the "
        "Output window.\nThe pipeline must be run again.",
        static_cast<long>(faults), faults == 1 ? "" : "s");
}

void BeginEngineRun(std::int32_t stageToRunAgain)
{
    if (!IsQuarnelEngine())
        return;
    g_run = EngineRun();
    g_run.active = true;
    g_run.commandRunning = true;
    g_run.stageToRunAgain = stageToRunAgain;
    g_run.pendingBefore = GetPendingScript().size();
    g_run.postsBefore = GetEngineServerPostCount();
}

void FinishEngineRunCommand()
{
    if (!g_run.commandRunning)
        return;
    g_run.commandRunning = false;
    if (g_run.commandAborted)
    {
        TruncatePendingScript(g_run.pendingBefore);
        const std::vector<std::function<void()>> takeBacks = std::move(g_run.takeBacks);
        g_run = EngineRun();
        GiveBack(takeBacks);
        return;
    }
    if (GetPendingScript().size() <= g_run.pendingBefore && GetEngineServerPostCount() == g_run.postsBefore)
    {
        const std::vector<std::function<void()>> takeBacks = std::move(g_run.takeBacks);
        EndRun();
        GiveBack(takeBacks);
        return;
    }
    SendStatusRequest(kRunEndCode, "1");
}

bool IsEngineRunActive()
{
    return g_run.active;
}

bool IsEngineRunWaitingForEngine()
{
    return g_run.active && !g_run.commandRunning;
}

bool IsEngineRunCommandAborted()
{
    return g_run.commandAborted;
}

void AddEngineRunTakeBack(std::function<void()> giveBack)
{
    if ((g_run.active || g_run.commandAborted) && giveBack)
        g_run.takeBacks.push_back(std::move(giveBack));
}

void CountEngineRunFault()
{
    if (g_run.active)
        ++g_run.faults;
}

bool MayReportPipelineComplete()
{
    return !g_run.active || g_run.faults == 0;
}

void OnEngineRunEnd()
{
    if (!g_run.active)
        return;
    const EngineRun run = g_run;
    EndRun();
    if (run.faults == 0)
        return;
    GiveBack(run.takeBacks);
    SetStageToRunAgain(run.stageToRunAgain);
    GetEngineShell().ShowMessage(EngineFaultRunText(run.faults), kMessageError);
}

bool AbortEngineRun(const char* text)
{
    if (!g_run.active)
        return false;
    const EngineRun run = g_run;
    TruncatePendingScript(run.pendingBefore);
    EndRun();
    GiveBack(run.takeBacks);
    if (run.commandRunning)
    {
        // The command goes on queuing until it returns; FinishEngineRunCommand takes that back,
        // with what it still changes.
        g_run.commandRunning = true;
        g_run.commandAborted = true;
        g_run.pendingBefore = run.pendingBefore;
    }
    SetStageToRunAgain(run.stageToRunAgain);
    GetEngineShell().ShowMessage(text, kMessageError);
    return true;
}
