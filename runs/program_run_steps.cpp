/*
 * Gives the program's run steps as methods of one class, each passing its call on to a free
 * function of the same name. Most hand their arguments over unchanged, while a few adapt the call
 * by taking the design and genotypes from the project's pipeline, supplying the current project or
 * queueing a script that the free function only returns. The methods touch no members of the
 * class, so whatever state a step relies on comes from its arguments, the current project or the
 * function it calls.
 */
#include "runs/program_run_steps.h"

#include "engine/script_dispatch.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/outlier_scripts.h"
#include "nodes/program_message_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/gxe_run.h"
#include "runs/missing_trait_check.h"
#include "runs/module_steps.h"
#include "runs/qa_collection.h"
#include "runs/qtl_run.h"
#include "runs/r_reports.h"
#include "runs/result_workbooks.h"

// The leading :: is essential here and in the methods below: inside the class the bare name finds
// the method itself, which would then call itself without end.
std::string CProgramRunSteps::QxBlueSummaryStatisticsProcedure()
{
    return ::QxBlueSummaryStatisticsProcedure();
}

std::string CProgramRunSteps::VFWaldDisplayProcedure()
{
    return ::VFWaldDisplayProcedure();
}

std::string CProgramRunSteps::QxPMessageProcedure()
{
    return ::QxPMessageProcedure();
}

std::string CProgramRunSteps::BuildQxPMessageCallScript(const std::string& code, const std::string& id)
{
    return ::BuildQxPMessageCallScript(code, id);
}

std::string CProgramRunSteps::BuildSendCodeMessageScript(const std::string& code, const std::string& text)
{
    return ::BuildSendCodeMessageScript(code, text);
}

bool CProgramRunSteps::WriteAnalysisCaption(const std::string& trait, int number,
                                            const CEnvironment& environment, bool gxe,
                                            const CCovariates& covariates)
{
    return ::WriteAnalysisCaption(trait, number, environment, gxe, covariates);
}

// Only returns the script text; sending it is left to the caller, unlike the Send methods below,
// which return nothing.
std::string CProgramRunSteps::BuildOutlierUnitsExportScript(
    const std::string& outlierFile, const std::string& environmentFactor, const CEnvironment& environment,
    const std::string& trait, const std::string& plotNumberFactor, const std::string& units)
{
    return ::BuildOutlierUnitsExportScript(outlierFile, environmentFactor, environment, trait,
                                           plotNumberFactor, units);
}

std::string CProgramRunSteps::BuildMissingValueListScript(CProject& project, const std::string& trait,
                                                          int number, const std::string& units)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    // The design and genotypes come from the single-environment pipeline, so a project without one
    // yields an empty script, which callers must be ready for.
    if (sea == nullptr)
        return {};
    return ::BuildMissingValueListScript(trait, number, units, sea->design, sea->genotypes);
}

void CProgramRunSteps::SendOutlierDetectionScript(const std::string& trait, int number,
                                                  const CEnvironment& environment)
{
    ::SendOutlierDetectionScript(trait, number, environment);
}

void CProgramRunSteps::SendResidualOutlierScript(const std::string& trait, int number,
                                                 const CEnvironment& environment)
{
    ::SendResidualOutlierScript(trait, number, environment);
}

// The free function takes a pointer; since it is made from a reference here, it is never null.
void CProgramRunSteps::RequestQAEcho(CProject& project, const std::string& label, int environmentCount,
                                     const std::string& code)
{
    ::RequestQAEcho(&project, label, environmentCount, code);
}

void CProgramRunSteps::SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool forCombination)
{
    ::SendBlueSummaryWorkbookScript(environment, forCombination);
}

void CProgramRunSteps::CombineEnvironmentResults()
{
    // The free function returns the script instead of sending it, and an empty text means there is
    // nothing to send. A non-empty one goes out with kNoNodeType, as it belongs to no single
    // node's results.
    const std::string script = ::CombineEnvironmentResults(GetCurrentProject());
    if (!script.empty())
        DispatchScript(script, false, kNoNodeType);
}

void CProgramRunSteps::SendCombinedFieldTrialReport()
{
    ::SendCombinedFieldTrialReport();
}

// The project is looked up at the moment of the call, so the step works on whichever project is
// current then.
void CProgramRunSteps::SendTVXOutlierFileScript()
{
    ::SendTVXOutlierFileScript(GetCurrentProject());
}

void CProgramRunSteps::SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment,
                                               bool severalTraits)
{
    ::SendEnvironmentSummaryR(project, environment, severalTraits);
}

void CProgramRunSteps::SendCombinedResultsR(CProject& project)
{
    ::SendCombinedResultsR(project);
}

void CProgramRunSteps::ShowFieldTrialReportPage(CProject& project, const std::string& environmentLabel)
{
    ::ShowFieldTrialReportPage(project, environmentLabel);
}

void CProgramRunSteps::ShowCombinedFieldTrialResults(CProject& project, int environmentPosition)
{
    ::ShowCombinedFieldTrialResults(project, environmentPosition);
}

void CProgramRunSteps::CheckMissingTraits(CProject& project)
{
    ::CheckMissingTraits(&project);
}

// The result is passed back to the caller, whereas the QTL pipeline step below reports none.
bool CProgramRunSteps::RunGxEPipeline()
{
    return ::RunGxEPipeline();
}

// The stage number is not checked here; an out-of-range value reaches the free function as it is.
void CProgramRunSteps::RunGxEStage(int stage, bool moduleOnly)
{
    ::RunGxEStage(stage, moduleOnly);
}

void CProgramRunSteps::RunQtlPipeline()
{
    ::RunQtlPipeline();
}

void CProgramRunSteps::RunQtlStage(int stage, bool moduleOnly)
{
    ::RunQtlStage(stage, moduleOnly);
}
