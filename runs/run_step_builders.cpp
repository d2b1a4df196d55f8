/*
 * Connects the run-step interface to the free functions that build or send engine scripts. The
 * message and procedure builders return their text to the run, while the Send steps and the
 * combination act at once.
 */
#include "runs/run_step_builders.h"

#include "engine/script_dispatch.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/program_message_scripts.h"
#include "pipeline/current_project.h"
#include "runs/result_workbooks.h"

std::string CRunStepBuilders::QxBlueSummaryStatisticsProcedure()
{
    return ::QxBlueSummaryStatisticsProcedure();
}

std::string CRunStepBuilders::VFWaldDisplayProcedure()
{
    return ::VFWaldDisplayProcedure();
}

std::string CRunStepBuilders::QxPMessageProcedure()
{
    return ::QxPMessageProcedure();
}

std::string CRunStepBuilders::BuildQxPMessageCallScript(const std::string& code, const std::string& id)
{
    return ::BuildQxPMessageCallScript(code, id);
}

std::string CRunStepBuilders::BuildSendCodeMessageScript(const std::string& code, const std::string& text)
{
    return ::BuildSendCodeMessageScript(code, text);
}

void CRunStepBuilders::SendBlueSummaryWorkbookScript(const CEnvironment& environment)
{
    ::SendBlueSummaryWorkbookScript(environment);
}

// Here the free function only returns the script, so this step dispatches it itself, and an empty
// script queues nothing.
void CRunStepBuilders::CombineEnvironmentResults()
{
    const std::string script = ::CombineEnvironmentResults(GetCurrentProject());
    if (!script.empty())
        DispatchScript(script, false, kNoNodeType);
}

void CRunStepBuilders::SendCombinedFieldTrialReport()
{
    ::SendCombinedFieldTrialReport();
}

void CRunStepBuilders::SendTVXOutlierFileScript()
{
    ::SendTVXOutlierFileScript(GetCurrentProject());
}

// SetRunSteps keeps only the pointer, so the object is static and outlives this call; a local one
// would leave the pointer dangling.
void InstallRunSteps()
{
    static CRunStepBuilders steps;
    SetRunSteps(&steps);
}
