#pragma once

// The run steps that this library has built, over the silent ones for the rest: what
// GetRunSteps answers until a program or a test installs other steps. Each override calls the
// step's own operation, so the run commands reach them through IRunSteps as the tests see them.

#include "runs/run_steps.h"

class CRunSideSteps : public CSilentRunSteps
{
public:
    // The reports and combined results under R (runs/r_reports.h).
    void SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment, bool severalTraits) override;
    void SendCombinedResultsR(CProject& project) override;
    void ShowFieldTrialReportPage(CProject& project, const std::string& environmentName) override;
    void ShowCombinedFieldTrialResults(CProject& project, int environmentPosition) override;
};
