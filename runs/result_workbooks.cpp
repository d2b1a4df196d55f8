/*
 * Assembles the engine scripts that merge the environments' results into combined tables, a
 * workbook and a report page, and those for the outlier file and the graphs. The code here chooses
 * paths, removes old summaries and creates the combined folder at once, while the result files are
 * handled by the engine when it runs the scripts. Order matters across the functions:
 * SendBlueSummaryWorkbookScript leaves a workbook copy in an environment's folder,
 * CombineEnvironmentResults appends and deletes the copies and writes the summary, and
 * SendCombinedFieldTrialReport uses that summary for its page.
 */
#include "runs/result_workbooks.h"

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/text_conversion.h"
#include "core/traits.h"
#include "engine/engine_requests.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/field_trial_summary_page_script.h"
#include "nodes/file_command_scripts.h"
#include "nodes/program_message_scripts.h"
#include "nodes/script_values.h"
#include "nodes/workbook_append_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/module_steps.h"
#include "runs/queued_scripts.h"
#include "runs/result_folders.h"
#include "runs/run_shell.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// The page name used under the engine language; the R reports use another name and extension, so
// the two constants cannot be exchanged.
constexpr const char* kReportPage = "FieldTrial_report.htm";
// The echo code by which the engine names an environment without results to combine.
constexpr const char* kEnvironmentLeftOutCode = "qxlo";

// A path for a script: in single quotes with inner quotes doubled; empty stays empty.
std::string Quoted(const std::string& path)
{
    return path.empty() ? std::string() : EngineListItem(ToForwardSlashes(path));
}

std::string QuotedIn(const std::string& folder, const char* fileName)
{
    return Quoted(MakeScriptPath(folder, fileName, ""));
}

// Folds three tests into one pointer: a null project, a project of another kind and a missing
// pipeline all give null. Once a caller has a pipeline, its project is known to exist.
const CSEAPipeline* SingleEnvironmentPipeline(const CProject* project)
{
    return project != nullptr && project->GetKind() == CProject::eSEA ? project->GetSEAPipeline() : nullptr;
}

bool HasEntryFactor(const CSEAPipeline& sea)
{
    return !sea.genotypes.GetEntry().empty();
}

// The program's own deletions ignore failures.
void DeleteFile(const std::string& path)
{
    // Expects a plain path. A path already put through Quoted would carry its quotes into the file
    // name and match nothing.
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(ToForwardSlashes(path), ignored);
}

// The per-environment source files of the combination, in list order.
struct CombinationSources
{
    // Runs in step with the lists below it except tvxOutputs and summaries: index i means the same
    // environment in each. Those two are filled before the folder test and can hold more entries.
    std::vector<std::string> labels; // of the environments whose folders hold the files below
    std::vector<std::string> tvxOutputs;
    std::vector<std::string> summaries;
    std::vector<std::string> qtlMeans;
    std::vector<std::string> means;
    std::vector<std::string> blupWorkbooks;
    std::vector<std::string> rawSummaries;
    std::vector<std::string> geneticSummaries;
};

CombinationSources CollectSources(const CProject& project, const CSEAPipeline& sea, bool withTvxOutputs)
{
    CombinationSources sources;
    const CTVXInformation tvx = project.GetTVXInformation();
    const bool session = project.IsTVXSession();
    std::int32_t n = 0;
    for (const CEnvironment& environment : sea.environments.GetAll())
    {
        // Counted before the active test, so the number is the position in the whole list: with
        // the second of three environments inactive, the files are numbered 1 and 3. Counting
        // starts at 1 because 0 names the combined file.
        ++n;
        if (!environment.IsActive())
            continue;
        if (withTvxOutputs)
            sources.tvxOutputs.push_back(Quoted(tvx.GetResultFilePath(0, n)));
        const std::string summary = session ? tvx.GetResultFilePath(1, n) : SummaryTraitsPath(&project, n);
        if (!summary.empty())
            sources.summaries.push_back(Quoted(summary));
        // An environment whose label names no folder has no result files to combine.
        const std::string folder = ResultPath(&project, environment.GetLabel());
        if (folder.empty())
            continue;
        sources.labels.push_back(environment.GetLabel());
        // Where the export wrote them: a file chosen for the means lies outside the folder.
        sources.qtlMeans.push_back(Quoted(ToForwardSlashes(ExportMeansPath(&project, environment))));
        sources.means.push_back(
            Quoted(MakeScriptPath(folder, ResultFileName(&project, "csv", false, environment), "")));
        sources.blupWorkbooks.push_back(QuotedIn(folder, "BLUPsToCombine.xlsx"));
        sources.rawSummaries.push_back(QuotedIn(folder, "SummaryRaw.csv"));
        sources.geneticSummaries.push_back(QuotedIn(folder, "SummaryGenetic.csv"));
    }
    return sources;
}

} // namespace

void SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool forCombination)
{
    CProject* project = GetCurrentProject();
    const CSEAPipeline* sea = SingleEnvironmentPipeline(project);
    if (sea == nullptr)
        return;
    // Queued ahead of the workbook script so that the procedures are defined by the time it runs.
    QueueEchoed(QxAppendFileProcedure());
    QueueEchoed(QxMxlsxFileProcedure());
    const std::string folder = ResultPath(project, environment.GetLabel());
    // Without a folder every path is empty and the builder refuses them.
    const auto inFolder = [&](const std::string& fileName)
    { return folder.empty() ? std::string() : Quoted(MakeScriptPath(folder, fileName, "")); };
    const std::string copy = inFolder("BLUPsToCombine.xlsx");
    QueueEchoed(BuildBlueSummaryWorkbookScript(
        inFolder(ResultFileName(project, "xlsx", false, environment)), copy,
        inFolder(ResultFileName(project, "csv", false, environment)), HasEntryFactor(*sea)));
    // Only the combination reads the copy; without one it would stay as a leftover.
    if (!forCombination)
        QueueEchoed(BuildDeleteFileScript(copy));
}

// Returns the script without queuing it; the caller has to send it after the environments' own
// scripts, whose files it reads. Deleting the old summaries and creating the combined folder
// happen during the call, not when the script runs.
std::string CombineEnvironmentResults(CProject* project)
{
    const CSEAPipeline* sea = SingleEnvironmentPipeline(project);
    if (sea == nullptr)
        return std::string();
    std::string script = QxAppendFileProcedure();

    const CTVXInformation tvx = project->GetTVXInformation();
    const bool session = project->IsTVXSession();
    const std::string tvxOutput = session ? tvx.GetResultFilePath(0, 0) : std::string();
    const std::string summary = session ? tvx.GetResultFilePath(1, 0) : SummaryTraitsPath(project, 0);
    // Written afresh by the script.
    DeleteFile(summary);
    // Outside a TVX session this path is empty and nothing is deleted. Both paths stay unquoted up
    // to here and are quoted only where they enter the script.
    DeleteFile(tvxOutput);

    const CombinationSources sources = CollectSources(*project, *sea, !tvxOutput.empty());
    // Only the engine knows, when it gets here, which environments wrote their results: it says
    // which did not, and the append procedure skips their missing files.
    for (std::size_t i = 0; i < sources.labels.size(); ++i)
        script += BuildMissingSourceNoticeScript({sources.means[i], sources.qtlMeans[i]},
                                                 BuildEngineEcho(kEnvironmentLeftOutCode, sources.labels[i]));
    // Without a TVX output the first source list and its target are both empty, so only the trait
    // summaries are left to combine in this step.
    script += BuildCombineFilesScript(sources.tvxOutputs, Quoted(tvxOutput), sources.summaries,
                                      Quoted(summary), true);

    // Without a base folder the combined files would be named in the engine's current folder.
    const std::string combined = CombinedResultPath(project);
    if (combined.empty())
        ThrowInvalidInput(kInvalidData);
    // A folder that cannot be made leaves the engine's writes to fail; the script goes on.
    CreateFolderPath(combined);
    // This workbook gets its sheets in three steps: 'BLUPs' from the environments' copies, 'BLUEs'
    // from an intermediate table, and 'Summary BLUPs' from the combined genetic summary.
    const std::string workbook = QuotedIn(combined, "Results_trait_means.xlsx");
    const std::string blues = QuotedIn(combined, "Results_blues.csv");
    const std::string genetic = QuotedIn(combined, "SummaryGenetic.csv");

    script += BuildCombineFilesScript(sources.qtlMeans,
                                      QuotedIn(combined, "Results_trait_means_for_qtl_analysis.csv"),
                                      sources.means, QuotedIn(combined, "Results_trait_means.csv"), false);
    // Marks the start of a new target and follows the position in the list: three copies are
    // appended with true, false, false.
    bool first = true;
    for (const std::string& blupWorkbook : sources.blupWorkbooks)
    {
        script += BuildAppendFileScript(blupWorkbook, workbook, first, "'BLUPs'", "", false);
        // Deleted only after its append, since the copy exists for this step alone.
        script += BuildDeleteFileScript(blupWorkbook);
        first = false;
    }
    // Set again because the second loop fills another target, the intermediate table, and its
    // first source has to be marked as well.
    first = true;
    for (const std::string& table : sources.means)
    {
        script += BuildAppendFileScript(table, blues, first, "", "'_Means_BLUEs'", HasEntryFactor(*sea));
        first = false;
    }
    // Has to come before the last sheet is added, because this step writes the combined genetic
    // summary that the sheet is made from.
    script += BuildCombineFilesScript(sources.rawSummaries, QuotedIn(combined, "SummaryRaw.csv"),
                                      sources.geneticSummaries, genetic, false);
    script += BuildAddSheetScript(blues, workbook, "'BLUEs'");
    // The intermediate table can go once it is a sheet of the workbook; deleting it earlier would
    // leave the sheet without its source.
    script += BuildDeleteFileScript(blues);
    script += BuildAddSheetScript(genetic, workbook, "'Summary BLUPs'");
    return script;
}

// Expects the label as the user knows it, which is also what CombineEnvironmentResults puts into
// its echo, not the folder name made from it.
void ReportEnvironmentLeftOut(const std::string& environmentLabel)
{
    GetRunShell().AppendToOutput("Environment " + environmentLabel +
                                 " produced no results and is left out of the combined results.\n");
}

void SendCombinedFieldTrialReport()
{
    CProject* project = GetCurrentProject();
    const CSEAPipeline* sea = SingleEnvironmentPipeline(project);
    if (sea == nullptr)
        return;
    std::vector<std::string> pages;
    for (const CEnvironment& environment : sea->environments.GetAll())
    {
        // Each active environment contributes a page path, whether or not the page has been
        // written; the file is not tested here.
        if (environment.IsActive())
            pages.push_back(MakeScriptPath(ResultPath(project, environment.GetLabel()), kReportPage, ""));
    }
    const std::string page = MakeScriptPath(CombinedResultPath(project), kReportPage, "");
    // The same choice of path as in CombineEnvironmentResults, which is what ties the two
    // together: a change to one must be made in the other, or the page would read a file that the
    // combination does not write.
    const std::string summary = project->IsTVXSession() ? project->GetTVXInformation().GetResultFilePath(1, 0)
                                                        : SummaryTraitsPath(project, 0);
    QueueEchoed(
        BuildFieldTrialReportPageScript(summary, page, pages, project->GetTimeStamp(), project->GetName()));
    // Asked for after the page's script is queued, since the page does not exist before that
    // script has run.
    RequestReportDisplay(page, false);
}

void SendTVXOutlierFileScript(CProject* project)
{
    const CSEAPipeline* sea = SingleEnvironmentPipeline(project);
    if (sea == nullptr || !project->IsTVXSession())
        return;
    std::vector<std::string> traits;
    for (const CTrait* trait = sea->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        // Inactive traits are skipped; active traits Yield and Height reach the script as
        // "Yield,Height".
        if (trait->IsActive())
            traits.push_back(trait->GetName());
    }
    // Procedure, data retrieval and outlier step form one script, in this order, because the last
    // step needs the procedure defined and the used columns loaded.
    std::string script = QxOutlierFileProcedure();
    script += BuildRetrieveScript(project->GetDataStoreFile(), sea->GetUsedColumnNames(), "");
    script += BuildOutlierFileScript(project->GetTVXInformation().GetResultFilePath(2, 0),
                                     sea->environments.GetEnvironmentFactor(), sea->design.GetPlotNo(),
                                     JoinNonEmpty(traits, ","));
    QueueEchoed(script);
}

void SendFieldTrialGraphs(CProject* project, std::int32_t traitCount)
{
    if (project == nullptr)
        return;
    const std::string folder = GetEngineShell().GetResultsFolder(project);
    // Never a name in the engine's current folder.
    if (folder.empty())
        return;
    // Three traits give the biplot and ResidualPlot1.png to ResidualPlot3.png, two give only their
    // residual plots, and zero or a negative count requests nothing.
    if (traitCount > 2)
        RequestEngineEcho("qxg", MakeScriptPath(folder, "Traits_blups_biplot.png", ""));
    for (std::int32_t i = 1; i <= traitCount; ++i)
        RequestEngineEcho(
            "qxg", MakeScriptPath(folder, FormatString("ResidualPlot%ld.png", static_cast<long>(i)), ""));
}
