#pragma once

// The steps of a run that other parts of the run side bring: the engine procedures and message
// scripts a run queues, the analysis caption, the outlier and missing-value scripts, the
// quality-assurance scripts and echoes, the result workbooks and combined results, the R report
// steps, the missing-trait check after an R import, and the runs of the GxE and QTL pipelines.
// The run commands (run_commands.h) and the node completion (node_completion.h) call them
// through the installed IRunSteps, so that tests see the calls and their order.
//
// Until the parts that build them install their own, the silent steps answer: builders give the
// empty script (which the run does not queue), the caption and the report pages succeed without
// doing anything, and the GxE and QTL runs run nothing.

#include <cstdint>
#include <string>

class CCovariates;
class CEnvironment;
class CProject;

class IRunSteps
{
public:
    virtual ~IRunSteps() = default;

    // Engine procedures that a single-environment run defines at its start.
    virtual std::string QxBlueSummaryStatisticsProcedure() = 0;
    virtual std::string VFWaldDisplayProcedure() = 0;
    virtual std::string QxPMessageProcedure() = 0;
    // The call of 'QXPMESSAGE' with the code and the id.
    virtual std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) = 0;
    // The script that makes the engine send "@<code> = '<text>'" back.
    virtual std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) = 0;

    // The caption of a trait's analysis; false ends the run.
    virtual bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment,
                                      bool gxe, const CCovariates& covariates) = 0;

    // The units the user selected on the quality-assurance page: their export into the TVX
    // outlier file, and the script that sets their values missing.
    virtual std::string
    BuildOutlierUnitsExportScript(const std::string& outlierFile, const std::string& environmentFactor,
                                  const CEnvironment& environment, const std::string& trait,
                                  const std::string& plotNumberFactor, const std::string& units) = 0;
    virtual std::string BuildMissingValueListScript(CProject& project, const std::string& trait, int number,
                                                    const std::string& units) = 0;

    // Quality-assurance scripts and echoes under the engine.
    virtual void SendOutlierDetectionScript(const std::string& trait, int number,
                                            const CEnvironment& environment) = 0;
    virtual void SendResidualOutlierScript(const std::string& trait, int number,
                                           const CEnvironment& environment) = 0;
    virtual void RequestQAEcho(CProject& project, const std::string& label, int environmentCount,
                               const std::string& code) = 0;

    // Result workbooks and combined results under the engine.
    // forCombination: the combination of the run's environments follows and reads the copy.
    virtual void SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool forCombination) = 0;
    virtual void CombineEnvironmentResults() = 0;
    virtual void SendCombinedFieldTrialReport() = 0;
    virtual void SendTVXOutlierFileScript() = 0;

    // Reports and combined results under R; the summaries queue R jobs that the run then runs.
    virtual void SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment,
                                         bool severalTraits) = 0;
    virtual void SendCombinedResultsR(CProject& project) = 0;
    virtual void ShowFieldTrialReportPage(CProject& project, const std::string& environmentLabel) = 0;
    virtual void ShowCombinedFieldTrialResults(CProject& project, int mode) = 0;

    // After a single-environment data import under R: drops the traits without any value.
    virtual void CheckMissingTraits(CProject& project) = 0;

    // The runs of the other pipeline kinds; their guards throw CQXException with their texts.
    virtual bool RunGxEPipeline() = 0;
    virtual void RunGxEStage(int stage, bool moduleOnly) = 0;
    virtual void RunQtlPipeline() = 0;
    virtual void RunQtlStage(int stage, bool moduleOnly) = 0;
};

class CSilentRunSteps : public IRunSteps
{
public:
    std::string QxBlueSummaryStatisticsProcedure() override { return {}; }
    std::string VFWaldDisplayProcedure() override { return {}; }
    std::string QxPMessageProcedure() override { return {}; }
    std::string BuildQxPMessageCallScript(const std::string&, const std::string&) override { return {}; }
    std::string BuildSendCodeMessageScript(const std::string&, const std::string&) override { return {}; }
    bool WriteAnalysisCaption(const std::string&, int, const CEnvironment&, bool, const CCovariates&) override
    {
        return true;
    }
    std::string BuildOutlierUnitsExportScript(const std::string&, const std::string&, const CEnvironment&,
                                              const std::string&, const std::string&,
                                              const std::string&) override
    {
        return {};
    }
    std::string BuildMissingValueListScript(CProject&, const std::string&, int, const std::string&) override
    {
        return {};
    }
    void SendOutlierDetectionScript(const std::string&, int, const CEnvironment&) override {}
    void SendResidualOutlierScript(const std::string&, int, const CEnvironment&) override {}
    void RequestQAEcho(CProject&, const std::string&, int, const std::string&) override {}
    void SendBlueSummaryWorkbookScript(const CEnvironment&, bool) override {}
    void CombineEnvironmentResults() override {}
    void SendCombinedFieldTrialReport() override {}
    void SendTVXOutlierFileScript() override {}
    void SendEnvironmentSummaryR(CProject&, const CEnvironment&, bool) override {}
    void SendCombinedResultsR(CProject&) override {}
    void ShowFieldTrialReportPage(CProject&, const std::string&) override {}
    void ShowCombinedFieldTrialResults(CProject&, int) override {}
    void CheckMissingTraits(CProject&) override {}
    bool RunGxEPipeline() override { return false; }
    void RunGxEStage(int, bool) override {}
    void RunQtlPipeline() override {}
    void RunQtlStage(int, bool) override {}
};

// Installs the steps (not owned; null restores the silent ones).
void SetRunSteps(IRunSteps* steps);
IRunSteps& GetRunSteps();
