/*
 * Queues the outlier scripts of a single-environment project, then collects the files they write
 * and turns them into a report page. The send functions name a file in the environment's result
 * folder; UpdateQAReport looks for the same names in the folder it is given, and the echo request
 * carries label and folder in between. The pipeline's report path is the shared state: it is set
 * before a page is written, and ShowQAReport copies it as the path of the page on show.
 */
#include "runs/qa_collection.h"

#include "core/environments.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/engine_requests.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/outlier_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/result_folders.h"
#include "runs/run_shell.h"

#include <vector>

namespace
{

constexpr const char* kQAPageName = "QAReport.html";
// Shares its stem with the page: UpdateQAReport finds this file by changing the page's extension,
// so the two names must change together.
constexpr const char* kQuartileFileName = "QAReport.csv";
constexpr const char* kResidualFileName = "QAReportResidual.csv";
constexpr const char* kQualityAssuranceTab = "Quality Assurance";

// Kept apart from the pipeline's path, which already changes when a page is about to be written.
// Empty until a page is first shown.
std::string g_shownQAReportPath;

// Gives null for a null project, another kind or a missing pipeline, so callers need a single
// test.
CSEAPipeline* SEAPipelineOf(CProject* project)
{
    if (project == nullptr || project->GetKind() != CProject::eSEA)
        return nullptr;
    return project->GetSEAPipeline();
}

// The outlier file of the environment's result folder, or empty when the folder cannot be made:
// then no script is sent, rather than one that writes to the root folder.
std::string OutlierFilePath(CProject* project, const CEnvironment& environment, const char* fileName)
{
    const std::string folder = TraitResultFolder(project, environment);
    if (folder.empty())
        return std::string();
    return ToForwardSlashes(folder) + "/" + fileName;
}

// Deleting after the read makes sure that outliers are taken in once: a second update without a
// new script run finds no file and adds nothing.
void ReadAndDelete(CSEAPipeline& pipeline, const std::string& file, const std::string& label, bool residual)
{
    if (!FileExists(file))
        return;
    pipeline.ReadOutlierFile(file, label, residual);
    RemoveFile(file);
}

// The box plots of the quality control, in the order of the active traits, that exist in the
// folder: "<trait>_boxplot001.png" under the engine, "<trait>_boxplot<k>.png" under R, with k
// counting the active traits from 1.
std::vector<std::string> BoxPlotNames(const CSEAPipeline& pipeline, const std::string& folder)
{
    std::vector<std::string> names;
    const bool underR = IsREngine();
    // Counts active traits, not files found, so the number stays tied to the trait. With A active,
    // B inactive and C active, R's plot for C is C_boxplot2.png, even when A's is missing.
    long k = 0;
    for (const CTrait* trait = pipeline.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (!trait->IsActive())
            continue;
        ++k;
        const std::string name = underR ? FormatString("%s_%s%ld.png", trait->GetName().c_str(), "boxplot", k)
                                        : FormatString("%s_%s001.png", trait->GetName().c_str(), "boxplot");
        if (FileExists(CombinePath(folder, name)))
            names.push_back(name);
    }
    return names;
}

} // namespace

void SendOutlierDetectionScript(const std::string& trait, std::int32_t /*traitNumber*/,
                                const CEnvironment& environment)
{
    CProject* project = GetCurrentProject();
    const CSEAPipeline* pipeline = SEAPipelineOf(project);
    // Tested before the folder is asked for, so that a project of another kind gets no result
    // folder made for it.
    if (pipeline == nullptr)
        return;
    const std::string file = OutlierFilePath(project, environment, kQuartileFileName);
    if (file.empty())
        return;
    DispatchScript(BuildOutlierDetectionScript(trait, pipeline->genotypes, pipeline->design, file), false,
                   kNoNodeType);
}

void SendResidualOutlierScript(const std::string& trait, std::int32_t traitNumber,
                               const CEnvironment& environment)
{
    CProject* project = GetCurrentProject();
    const CSEAPipeline* pipeline = SEAPipelineOf(project);
    if (pipeline == nullptr)
        return;
    // A file name of its own lets both outlier files lie in the same folder until they are
    // collected.
    const std::string file = OutlierFilePath(project, environment, kResidualFileName);
    if (file.empty())
        return;
    DispatchScript(
        BuildResidualOutlierScript(trait, pipeline->genotypes, pipeline->design, file, traitNumber), false,
        kNoNodeType);
}

void RequestQAEcho(CProject* project, const std::string& label, std::int32_t environmentCount,
                   const std::string& code)
{
    if (project == nullptr)
        return;
    // Outside a TVX session, label E1 with a count of 1 gives the folder without label, and with a
    // count of 2 the folder of E1. The request carries the label itself in both cases.
    const bool byEnvironment = project->IsTVXSession() || environmentCount > 1;
    const std::string folder = ResultPath(project, byEnvironment ? label : std::string());
    RequestEngineEchoWithFolder(code, label, ToForwardSlashes(folder));
}

void UpdateQAReport(CProject* project, const std::string& folder, const std::string& label, bool readQuartile,
                    bool readResidual)
{
    CSEAPipeline* pipeline = SEAPipelineOf(project);
    if (pipeline == nullptr)
        return;
    // Set first, because the quartile file's name below is derived from this path and ShowQAReport
    // reads it at the end.
    pipeline->SetQAReportPath(CombinePath(folder, kQAPageName));
    if (readQuartile)
    {
        // Outliers the user has marked survive into this run; the others are found afresh.
        pipeline->RemoveUnselectedOutliers(label);
        // The removal has to come before this read; the other order would drop the unselected
        // outliers just read.
        ReadAndDelete(*pipeline, ChangeExtension(pipeline->GetQAReportPath(), "csv"), label, false);
    }
    // No removal here: it would also take the quartile outliers read just above for the same
    // label.
    if (readResidual)
        ReadAndDelete(*pipeline, CombinePath(folder, kResidualFileName), label, true);
    // Two listed environments with one active count as one, and the page gets no link back.
    const bool severalEnvironments = pipeline->environments.CountActive() > 1;
    // A failed write leaves the page on show as it was, though the pipeline's report path has
    // already changed.
    if (pipeline->WriteQAReport(label, project->GetTimeStamp(), BoxPlotNames(*pipeline, folder),
                                severalEnvironments))
        ShowQAReport();
}

void WriteCombinedQAReport(CProject* project, const std::string& folder)
{
    CSEAPipeline* pipeline = SEAPipelineOf(project);
    if (pipeline == nullptr)
        return;
    pipeline->SetQAReportPath(CombinePath(folder, kQAPageName));
    // The combined folder's time-stamp folder may not exist yet: nothing else is written there.
    CreateFolderPath(folder);
    if (WriteTextFile(pipeline->BuildCombinedQAReport(project->GetTimeStamp()), pipeline->GetQAReportPath()))
        ShowQAReport();
}

// Takes the path from the current project's pipeline, so callers must have set it there first.
void ShowQAReport()
{
    const CSEAPipeline* pipeline = SEAPipelineOf(GetCurrentProject());
    if (pipeline == nullptr)
        return;
    // Stored before the tab opens, so that a window asking for the path while it is being shown
    // gets the new page.
    g_shownQAReportPath = pipeline->GetQAReportPath();
    GetEngineShell().ShowDocumentTab(kQualityAssuranceTab);
    GetRunShell().LoadQualityAssurancePage(g_shownQAReportPath);
}

// Returns a reference to the shared string: its text changes when the next page is shown, so copy
// it to keep a value.
const std::string& GetShownQAReportPath()
{
    return g_shownQAReportPath;
}
