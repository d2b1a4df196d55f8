#include "engine/engine_run.h"

#include "core/format_string.h"
#include "engine/engine_requests.h"
#include "engine/engine_shell.h"
#include "engine/node_type_names.h"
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

// The result files of one node, checked when the engine has run the node's scripts.
struct NodeResultCheck
{
    std::string node;
    std::vector<std::string> files;
};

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
    std::vector<NodeResultCheck> checks;
    bool resultsMissing = false;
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

void QueueNodeResultCheck(std::string node, std::vector<std::string> files)
{
    if (!g_run.active || !g_run.commandRunning || files.empty())
        return;
    g_run.checks.push_back(NodeResultCheck{std::move(node), std::move(files)});
    DispatchScript(BuildStatusRequest(kNodeResultsCode, std::to_string(g_run.checks.size())), true,
                   kNoNodeType);
}

void OnNodeResultsReached(std::int32_t check)
{
    // After a fault the engine carries out nothing more of the run and its own message says so.
    if (!g_run.active || g_run.resultsMissing || g_run.faults > 0 || check < 1 ||
        static_cast<std::size_t>(check) > g_run.checks.size())
        return;
    const NodeResultCheck& reached = g_run.checks[static_cast<std::size_t>(check) - 1];
    const std::string text = MissingNodeResultsText(reached.node, reached.files);
    if (text.empty())
        return;
    // The engine goes on with the scripts already sent; the run's folders are given back at its
    // end, once nothing more is written into them.
    g_run.resultsMissing = true;
    SetStageToRunAgain(g_run.stageToRunAgain);
    GetEngineShell().ShowMessage(text, kMessageError);
}

bool HasEngineRunMissingResults()
{
    return g_run.active && g_run.resultsMissing;
}

bool MayReportPipelineComplete()
{
    return !g_run.active || (g_run.faults == 0 && !g_run.resultsMissing);
}

void OnEngineRunEnd()
{
    if (!g_run.active)
        return;
    const EngineRun run = g_run;
    EndRun();
    if (run.faults == 0 && !run.resultsMissing)
        return;
    GiveBack(run.takeBacks);
    SetStageToRunAgain(run.stageToRunAgain);
    if (!run.resultsMissing)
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
    // A run that lacked a node's results has said so; the server's loss adds nothing to that.
    if (!run.resultsMissing)
        GetEngineShell().ShowMessage(text, kMessageError);
    return true;
}
