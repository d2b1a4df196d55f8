/*
 * Turns the QTL pipeline's settings into engine work: the trait steps build a node and run it
 * through the engine, and the data operations build a script and dispatch it. The two are tied by
 * what earlier calls leave behind. The scan stores the save name that the Flapjack append reads
 * back from the pipeline, and the environments' trait values gather in one CSV file beside the
 * data store, from which the combination makes its trait file. The combination therefore comes
 * after the last environment's exports, and the combined Flapjack export after the combination,
 * whose files it names.
 */
#include "runs/qtl_steps.h"

#include "core/environments.h"
#include "core/mega_environments.h"
#include "core/text_conversion.h"
#include "core/traits.h"
#include "engine/engine_requests.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/file_command_scripts.h"
#include "nodes/marker_data_scripts.h"
#include "nodes/marker_import_scripts.h"
#include "nodes/report_page_scripts.h"
#include "nodes/script_values.h"
#include "nodes/workbook_append_scripts.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/marker_import.h"
#include "runs/node_runs.h"
#include "runs/result_folders.h"

#include <exception>
#include <functional>
#include <vector>

namespace
{

constexpr const char* kCombinedLabel = kCombinedFolderName;
constexpr const char* kTraitsAllName = "Fjtraitsall.csv";
// The prediction, QTL and report names serve both an environment's folder and the combined one, so
// the folder alone tells the two files apart.
constexpr const char* kPredictionsName = "QTLPredictions.csv";
constexpr const char* kQtlFileName = "FJQTLfile.txt";
constexpr const char* kCombinedQtlWorkName = "FJQTLfile.tab";
constexpr const char* kCombinedTraitsName = "FJTraitsfile.txt";
constexpr const char* kReportName = "Report.htm";

// Covers a null project as well as one without a QTL pipeline, so callers that get a pipeline back
// may dereference the project without a test of their own.
CSEQTLPipeline* QtlOf(CProject* project)
{
    return project != nullptr ? project->GetSEQTLPipeline() : nullptr;
}

// Builds and queues with echo; false, queueing nothing, when the builder refuses its inputs.
bool QueueBuilt(const std::function<std::string()>& build)
{
    // Declared outside the try block so that the catch covers the builder alone; an exception from
    // the dispatch is not turned into a refusal. The builder is called before this function
    // returns, which lets callers capture their locals by reference.
    std::string script;
    try
    {
        script = build();
    }
    catch (const std::exception&)
    {
        return false;
    }
    // The false is the quiet flag, so the script is echoed.
    return DispatchScript(script, false, kNoNodeType);
}

// The node lives on the calling step's stack, so the pointer handed to the engine is good only
// until that step returns.
bool RunStepNode(CProject* project, CPipelineNode& node, const std::string& trait, int number,
                 const CEnvironment& environment)
{
    return GetStatsEngine()->RunNode(project, &node, trait.c_str(), number, environment);
}

// A path for a script: forward slashes, in single quotes with inner quotes doubled.
std::string Quoted(const std::string& path)
{
    return EngineListItem(ToForwardSlashes(path));
}

// Walks the whole linked list and takes inactive traits too, unlike the exports that use the
// active list.
std::vector<std::string> AllTraitNames(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        names.push_back(trait->GetName());
    return names;
}

// The result folders of the active environments, in list order.
std::vector<std::string> ActiveEnvironmentFolders(const CProject& project, const CSEQTLPipeline& qtl)
{
    std::vector<std::string> folders;
    for (const CEnvironment& environment : qtl.environments.GetAll())
    {
        if (!environment.IsActive())
            continue;
        const std::string folder = ResultPath(&project, environment.GetLabel());
        // A label that names no folder has no results to combine.
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

} // namespace

std::string TraitsAllCsvPath(const CProject* project)
{
    if (project == nullptr)
        return std::string();
    // Slashes are turned forward before the search below, which looks for '/' alone and would miss
    // a backslash.
    const std::string store = ToForwardSlashes(project->GetDataStoreFile());
    if (store.empty())
        return std::string();
    // The file takes the place of the data store's name ("Datastore.qsv") in its folder; a store of
    // another name is never taken for the file, which a run deletes.
    const std::size_t slash = store.find_last_of('/');
    // The slash is kept: "C:/work/Datastore.qsv" has its last one at 7, so the first 8 characters,
    // "C:/work/", are followed by the file name. A store path without a folder gives the bare file
    // name.
    return (slash == std::string::npos ? std::string() : store.substr(0, slash + 1)) + kTraitsAllName;
}

bool RunMarkerQualityControlStep(CProject* project, const std::string& trait, int number)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    CQualityControlMarkerNode node(PopulationCode(qtl->population), qtl->population.GetGenerations(),
                                   qtl->genotypes.GetName());
    return RunStepNode(project, node, trait, number, CEnvironment("", "", true));
}

bool RunTraitQualityControlStep(CProject* project, const std::string& trait, int number)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    CQualityControlTraitNode node(1, qtl->genotypes.GetName(), "", false, CMegaEnvironments());
    return RunStepNode(project, node, trait, number, CEnvironment("", "", true));
}

bool RunQtlScanStep(CProject* project, const std::string& trait, int number, const CEnvironment& environment)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    // Kept in the pipeline and not just in the node, because AppendFlapjackQtlResults asks the
    // pipeline for this name when it looks up the saved analyses.
    qtl->SetQTLSaveName(CSEQTLPipeline::kQTLSaveName);
    CQTLScanNode node(PopulationCode(qtl->population), qtl->population.GetGenerations(),
                      qtl->genotypes.GetName(), true);
    return RunStepNode(project, node, trait, number, environment);
}

bool RunQtlReportStep(CProject* project, const std::string& trait, int number, bool perTrait,
                      const CEnvironment& environment)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr || qtl->traits.IsEmpty())
        return false;
    // The node gets the number of active traits, while the guard above looks at the whole list.
    CQTLReportNode node(qtl->traits.CountActive(), perTrait);
    return RunStepNode(project, node, trait, number, environment);
}

bool SortTraitsToMarkerScores(CProject* project)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr || qtl->genotypes.GetName().empty() || qtl->traits.IsEmpty())
        return false;
    return QueueBuilt(
        [&]
        {
            return BuildMarkerScoresSortScript("m_scores", qtl->genotypes.GetName(), "m_id",
                                               AllTraitNames(qtl->traits));
        });
}

bool ExportFlapjackTraitFile(CProject* project, const std::string& path)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    return QueueBuilt(
        [&]
        {
            return BuildFlapjackExportScript(ToForwardSlashes(path), qtl->genotypes.GetName(),
                                             qtl->traits.FormatActiveList(true, false), "");
        });
}

bool ExportEnvironmentTraitValues(CProject* project, const CEnvironment& environment)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    // With the environments X (inactive), A and B, A is the first active one: its export starts
    // the file anew and B's is appended. A must therefore be exported before B, or its export
    // would discard B's rows. A negative index leaves isFirst false, which appends.
    const std::int32_t first = qtl->environments.GetFirstActiveIndex();
    const bool isFirst =
        first >= 0 && qtl->environments.GetEnvironment(first, false).GetLabel() == environment.GetLabel();
    return QueueBuilt(
        [&]
        {
            return BuildExportCsvScript(TraitsAllCsvPath(project), qtl->genotypes.GetName(),
                                        environment.GetName(), qtl->traits, !isFirst);
        });
}

bool AppendFlapjackQtlResults(CProject* project, const std::string& path, int index,
                              const CEnvironment& environment)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    const std::string name =
        environment.GetName() == kSingleEnvironmentName ? std::string() : environment.GetName();
    return QueueBuilt(
        [&]
        { return BuildFlapjackQtlAppendScript(ToForwardSlashes(path), qtl->GetQTLSaveName(), index, name); });
}

void StoreMarkerStructures(const std::string& dataStorePath, CProject& project)
{
    if (dataStorePath.empty() || project.GetSEQTLPipeline() == nullptr)
        return;
    const std::vector<std::string> names(std::begin(kMarkerStructureNames), std::end(kMarkerStructureNames));
    DispatchScriptNow(BuildStoreScript(ToForwardSlashes(dataStorePath), names, ""), false, kNoNodeType);
}

bool RetrieveDataStore(const std::string& dataStorePath, CProject* project, bool queued)
{
    if (dataStorePath.empty() || QtlOf(project) == nullptr)
        return false;
    // The empty list of names asks for all structures in the store.
    const std::string script = BuildRetrieveScript(ToForwardSlashes(dataStorePath), {}, "");
    // A queued retrieval waits behind the scripts already in the queue; the other is sent without
    // waiting for them.
    return queued ? DispatchScript(script, false, kNoNodeType)
                  : DispatchScriptNow(script, false, kNoNodeType);
}

bool CombineQtlResults(CProject* project)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    const std::string combined = CombinedResultPath(project);
    // The engine writes the combined files into the folder; it does not make it.
    if (combined.empty() || !CreateFolderPath(combined))
        return false;

    std::vector<std::string> predictions;
    std::vector<std::string> qtlFiles;
    // Both lists follow the order of the environments, and the first folder in it is the one whose
    // files start the combined ones.
    for (const std::string& folder : ActiveEnvironmentFolders(*project, *qtl))
    {
        predictions.push_back(Quoted(MakeScriptPath(folder, kPredictionsName, "")));
        qtlFiles.push_back(Quoted(MakeScriptPath(folder, kQtlFileName, "")));
    }
    const std::string combinedPredictions = Quoted(MakeScriptPath(combined, kPredictionsName, ""));
    const std::string combinedWork = Quoted(MakeScriptPath(combined, kCombinedQtlWorkName, ""));
    const std::string combinedQtl = Quoted(MakeScriptPath(combined, kQtlFileName, ""));

    // The parts are gathered into one script and dispatched together, so a refusal by a later
    // builder leaves none of the earlier parts in the queue.
    std::string script;
    try
    {
        script += QxAppendFileProcedure();
        // For three folders the overwrite flag is true, false, false: results left by an earlier
        // run are replaced, then the other two are added.
        for (std::size_t i = 0; i < predictions.size(); ++i)
            script += BuildAppendFileScript(predictions[i], combinedPredictions, i == 0, "", "", false);
        for (std::size_t i = 0; i < qtlFiles.size(); ++i)
            script += BuildAppendFileScript(qtlFiles[i], combinedWork, i == 0, "", "", false);
        // Has to follow the last append, since the work file loses its name here.
        script += BuildRenameFileScript(combinedWork, combinedQtl);
        // These paths go in unquoted, unlike those of the append and rename scripts.
        script += BuildFlapjackTraitFileScript(TraitsAllCsvPath(project),
                                               MakeScriptPath(combined, kCombinedTraitsName, ""));
    }
    catch (const std::exception&)
    {
        return false;
    }
    return DispatchScript(script, false, kNoNodeType);
}

bool RunCombinedFlapjackExport(CProject* project)
{
    if (QtlOf(project) == nullptr)
        return false;
    // Queued ahead of the export so that the engine has the stored structures back when it gets
    // there. The answer is not looked at, so a refused retrieval does not stop the export.
    RetrieveDataStore(project->GetDataStoreFile(), project, true);
    const std::string combined = CombinedResultPath(project);
    return RunFlapjackExport(project, kCombinedLabel, MakeScriptPath(combined, kQtlFileName, ""),
                             MakeScriptPath(combined, kCombinedTraitsName, ""),
                             CEnvironment(kCombinedLabel, "", true), true);
}

bool WriteCombinedQtlReport(CProject* project)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
        return false;
    // The page paths are passed on unquoted and in the order of the environments.
    std::vector<std::string> pages;
    for (const std::string& folder : ActiveEnvironmentFolders(*project, *qtl))
        pages.push_back(MakeScriptPath(folder, kReportName, ""));
    const std::string combined = CombinedResultPath(project);
    if (combined.empty() || !CreateFolderPath(combined))
        return false;
    const std::string page = MakeScriptPath(combined, kReportName, "");
    if (!QueueBuilt(
            [&] { return BuildSummaryPageScript(page, pages, project->GetTimeStamp(), project->GetName()); }))
        return false;
    // Asked for after the page's script is queued, and not at all when that failed, so that no
    // display is requested for a page that was never queued.
    RequestReportDisplay(page, false);
    return true;
}
