#pragma once

// The run steps that are built (runs/run_steps.h): the engine procedures and message scripts a
// single-environment run queues, and the result workbooks and combined results. The steps not
// listed here keep the silent answers of CSilentRunSteps until their parts are built.

#include "runs/run_steps.h"

class CRunStepBuilders : public CSilentRunSteps
{
public:
    std::string QxBlueSummaryStatisticsProcedure() override;
    std::string VFWaldDisplayProcedure() override;
    std::string QxPMessageProcedure() override;
    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override;
    std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) override;

    void SendBlueSummaryWorkbookScript(const CEnvironment& environment) override;
    // Queues the combination of the current project's environments with echo.
    void CombineEnvironmentResults() override;
    void SendCombinedFieldTrialReport() override;
    void SendTVXOutlierFileScript() override;
};

// Makes these the installed run steps (SetRunSteps). The shell calls it once at start-up;
// calling it again changes nothing.
void InstallRunSteps();
