#pragma once

// The run steps of the running program: each entry of IRunSteps calls the builder or the run-side
// routine that does its work. Entries whose work is not built yet keep the silent answer of
// CSilentRunSteps. app/ installs one at start-up (SetRunSteps).

#include "runs/run_steps.h"

class CProgramRunSteps : public CSilentRunSteps
{
public:
    std::string QxBlueSummaryStatisticsProcedure() override;
    std::string VFWaldDisplayProcedure() override;
    std::string QxPMessageProcedure() override;
    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override;
    std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) override;

    bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool gxe,
                              const CCovariates& covariates) override;

    std::string BuildOutlierUnitsExportScript(const std::string& outlierFile,
                                              const std::string& environmentFactor,
                                              const CEnvironment& environment, const std::string& trait,
                                              const std::string& plotNumberFactor,
                                              const std::string& units) override;
    std::string BuildMissingValueListScript(CProject& project, const std::string& trait, int number,
                                            const std::string& units) override;

    void SendOutlierDetectionScript(const std::string& trait, int number,
                                    const CEnvironment& environment) override;
    void SendResidualOutlierScript(const std::string& trait, int number,
                                   const CEnvironment& environment) override;
    void RequestQAEcho(CProject& project, const std::string& label, int environmentCount,
                       const std::string& code) override;

    void SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool forCombination) override;
    // Queues the combination of the current project's environments with echo.
    void CombineEnvironmentResults() override;
    void SendCombinedFieldTrialReport() override;
    void SendTVXOutlierFileScript() override;

    // The reports and combined results under R (r_reports.h).
    void SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment,
                                 bool severalTraits) override;
    void SendCombinedResultsR(CProject& project) override;
    void ShowFieldTrialReportPage(CProject& project, const std::string& environmentLabel) override;
    void ShowCombinedFieldTrialResults(CProject& project, int environmentPosition) override;

    void CheckMissingTraits(CProject& project) override;

    bool RunGxEPipeline() override;
    void RunGxEStage(int stage, bool moduleOnly) override;
    // The QTL runs (qtl_run.h).
    void RunQtlPipeline() override;
    void RunQtlStage(int stage, bool moduleOnly) override;
};
