/*
 * Runs the separate steps of a field trial analysis: it readies one environment's data in the
 * engine, runs quality control, analysis, export and report nodes on it, and writes the caption
 * above the results. The node steps take what they need from the project's pipeline, build a
 * short-lived node and pass it to one helper, which runs it and completes the failure text. Data
 * preparation and the script form of the caption bypass the nodes and send statements directly.
 * Two steps also change lasting state: preparation can name a plot factor in the design, and the
 * report can clear its sort trait.
 */
#include "runs/module_steps.h"

#include "core/covariates.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/engine_run.h"
#include "engine/node_type_names.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/analysis_caption_scripts.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_run_calls.h"
#include "runs/node_run_support.h"
#include "runs/node_type_codes.h"
#include "runs/result_folders.h"
#include "runs/run_shell.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// Runs the module's node. A refusal of its script builder ("Invalid data") is noted again with
// the module, the environment and the trait it was run for, so that the message the run shows
// says where to look.
bool RunModuleNode(CProject* project, CPipelineNode& node, const std::string& trait, int number,
                   const CEnvironment& environment, std::int32_t nodeType)
{
    if (GetStatsEngine()->RunNode(project, &node, trait.c_str(), number, environment))
        return true;
    // An empty text means that no refusal was noted; the step then fails without a message from
    // here.
    const std::string failure = TakeNodeRunFailure();
    if (!failure.empty())
    {
        std::string place;
        if (!environment.GetLabel().empty())
            place += " environment '" + environment.GetLabel() + "'";
        // The comma is added only after an environment: 'E1' and 'Yield' give "cannot run for
        // environment 'E1', trait 'Yield': ...", while a trait alone gives "cannot run for trait
        // 'Yield': ...".
        if (!trait.empty())
            place += std::string(place.empty() ? "" : ",") + " trait '" + trait + "'";
        node_runs::NoteNodeRunFailure(("The " + GetNodeTypeName(nodeType) + " module cannot run" +
                                       (place.empty() ? std::string() : " for" + place) + ": " + failure)
                                          .c_str());
    }
    return false;
}

// 0, or, when at least two environments are active, 1 + the environment's position in the whole
// list.
std::int32_t EnvironmentNumber(const CEnvironments& environments, const CEnvironment& environment)
{
    // With one active environment the number stays 0, even if the list holds further inactive
    // ones.
    if (environments.CountActive() < 2)
        return 0;
    return 1 + environments.FindEnvironment(environment.GetLabel(), false);
}

void RemoveIfPresent(const std::string& path)
{
    if (path.empty())
        return;
    // The overload with an error code does not throw when the file system refuses, and a file that
    // is not there is no error, so a first run passes here too.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The plot-number factor a run makes for a design without plot numbers.
constexpr const char* kMadePlotNumberName = "PlotNumber";

bool Queue(const std::string& script)
{
    return GetNodeRunCalls().DispatchScript(script, kNoNodeType);
}

} // namespace

bool RunQualityControlTraitNode(CProject* project, const std::string& trait, int number,
                                const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    CQualityControlTraitNode node(1, project->GetSEAPipeline()->genotypes.GetName(), "", false,
                                  CMegaEnvironments());
    return RunModuleNode(project, node, trait, number, environment, kQualityControlNodeType);
}

bool RunFieldTrialAnalysisNode(CProject* project, const std::string& trait, int number,
                               const CEnvironment& environment)
{
    CPhenotypicFieldTrialAnalysisNode node;
    return RunModuleNode(project, node, trait, number, environment, kFieldTrialAnalysisNodeType);
}

bool RunExportFieldTrialResultsNode(CProject* project, const std::string& trait, int number,
                                    const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    const CSEAPipeline& sea = *project->GetSEAPipeline();
    const std::string resultTable = ResultFilePath(project, "csv", false, environment);
    const std::int32_t n = EnvironmentNumber(sea.environments, environment);
    const CTVXInformation tvx = project->GetTVXInformation();
    const bool session = project->IsTVXSession();
    const std::string tvxOutput = tvx.GetResultFilePath(0, n);
    const std::string summary = session ? tvx.GetResultFilePath(1, n) : SummaryTraitsPath(project, n);
    // Old results are cleared only for number 1, so that the later traits of the same run do not
    // delete what the files hold by then. Number 1 must therefore run before the others.
    if (number == 1)
    {
        RemoveIfPresent(summary);
        if (session)
            RemoveIfPresent(tvxOutput);
    }
    // Without report settings the node's own default level is used, so the export does not depend
    // on a report having been set up.
    const FieldTrialReportOptions* report = FindAnalysisSettings<FieldTrialReportOptions>(8);
    CExportFieldTrialResultsNode node(
        resultTable, sea.genotypes, environment.GetName(), tvxOutput, summary, environment.GetName(),
        sea.environments.GetEnvironmentFactor(), tvx.GetExcludedTraits(),
        report != nullptr ? report->LSDSignificance : CExportFieldTrialResultsNode::kDefaultLsdLevel);
    return RunModuleNode(project, node, trait, number, environment, kExportResultsNodeType);
}

bool RunFieldTrialReportNode(CProject* project, const std::string& trait, int number,
                             const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    const CSEAPipeline& sea = *project->GetSEAPipeline();
    // Must come before the node is run, so that the report is not asked to sort by a trait that is
    // missing from the active ones collected below.
    CheckReportSortTrait(sea.traits);
    std::vector<std::string> activeTraits;
    for (const CTrait* item = sea.traits.GetFirst(); item != nullptr; item = item->GetNext())
    {
        if (item->IsActive())
            activeTraits.push_back(item->GetName());
    }
    CFieldTrialReportNode node(activeTraits, static_cast<std::int32_t>(activeTraits.size()),
                               ResultFilePath(project, "xlsx", false, environment));
    return RunModuleNode(project, node, trait, number, environment, kReportNodeType);
}

// The file the means for QTL analysis go to: the one the user chose in the export dialog, or the
// environment's own result file. With two or more active environments the chosen name gets the
// environment's folder name before its extension (the label by the rule of the result folders,
// CEnvironments::GetFolderName: trial included, one name per label), so that one environment
// does not overwrite another's.
std::string ExportMeansPath(const CProject* project, const CEnvironment& environment)
{
    // The pipeline is used unchecked; the caller must have made sure that project and pipeline
    // exist.
    const CSEAPipeline& sea = *project->GetSEAPipeline();
    const std::string& chosen = sea.GetExportFileName();
    if (chosen.empty())
        return ResultFilePath(project, "csv", true, environment);
    if (sea.environments.CountActive() < 2)
        return ToForwardSlashes(chosen);
    const std::string name = sea.environments.GetFolderName(environment.GetLabel());
    const std::string extension = GetExtension(chosen);
    // For the environment folder name "E1", "out/means.csv" becomes "out/means_E1.csv"; a name
    // without extension, "out/means", becomes "out/means_E1" with no trailing dot.
    return RemoveExtension(chosen) + "_" + name + (extension.empty() ? "" : "." + extension);
}

bool RunExportForQTLNode(CProject* project, const std::string& trait, int number,
                         const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    CExportForQTLAnalysisNode node(ExportMeansPath(project, environment),
                                   project->GetSEAPipeline()->genotypes, environment.GetName());
    return RunModuleNode(project, node, trait, number, environment, kExportForQtlNodeType);
}

// Sends the statements in a fixed order: retrieve the columns, make a missing plot number, number
// the units, cut down to the environment, label the genotypes. Each one works on what the earlier
// ones left in the engine. False is returned only when project or pipeline is missing.
bool PrepareEnvironmentData(CProject* project, const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    CSEAPipeline& sea = *project->GetSEAPipeline();
    const std::string dataStore = project->GetDataStoreFile();
    // Collected before the made plot factor gets its name in the design; otherwise the retrieve
    // would ask the data store for a column that is not stored yet.
    std::vector<std::string> names = sea.GetUsedColumnNames();
    Queue(BuildRetrieveScript(dataStore, names, ""));
    if (sea.design.GetPlotNo().empty())
    {
        // The design keeps the factor for the next runs, which retrieve it from the data store;
        // a run that does not complete may not have stored it, so it is given back then, and the
        // next run makes it again.
        sea.design.SetPlotNo(kMadePlotNumberName);
        AddEngineRunTakeBack(
            [project]
            {
                // This runs later, when the project may no longer be the current one, so the
                // pointer is compared before it is followed. The name is compared as well, so that
                // a plot number chosen in the meantime is kept.
                CSEAPipeline* pipeline = GetCurrentProject() == project ? project->GetSEAPipeline() : nullptr;
                if (pipeline != nullptr && pipeline->design.GetPlotNo() == kMadePlotNumberName)
                    pipeline->design.SetPlotNo("");
            });
        const CEnvironment byFactor(sea.environments.GetEnvironmentFactor(), "", true);
        // Making and storing the factor go out as one script, in this order, so that the store
        // statement finds it.
        Queue(BuildEnvironmentCountsScript(sea.genotypes, byFactor) +
              BuildStoreScript(dataStore, {kMadePlotNumberName}, ""));
        // The list was made before the factor existed; without this the subset below would leave
        // it out.
        names.push_back(kMadePlotNumberName);
    }
    // Numbers the units while the data are still whole, so each keeps its place in the full data
    // after the subset: of 8 units, an environment holding the last four keeps 5 to 8.
    Queue("CALCULATE _nunits = NVALUES(" + sea.genotypes.GetName() + ")\n" +
          "VARIATE _unitnumber; VALUES = !(1...#_nunits)\n");
    // Without an environment factor there is nothing to select by, and all units stay.
    if (!sea.environments.GetEnvironmentFactor().empty())
    {
        names.push_back("_unitnumber");
        Queue(BuildSubsetScript(names, sea.environments.GetEnvironmentFactor(),
                                sea.environments.GetTrialFactor(), environment.GetName(),
                                environment.GetTrial()));
    }
    if (!sea.genotypes.GetEntry().empty())
        Queue(BuildGenotypeLabelsScript(sea.genotypes.GetName(), sea.genotypes.GetEntry()));
    return true;
}

// Keeps the rule that the report sorts only by an active trait. The name must match exactly, case
// included; an empty name means no sorting trait and is left alone.
void CheckReportSortTrait(const CTraits& traits)
{
    FieldTrialReportOptions* report = FindAnalysisSettings<FieldTrialReportOptions>(8);
    if (report == nullptr)
        return;
    const std::string& sortTrait = report->SortTrait.Get();
    if (sortTrait.empty())
        return;
    for (const CTrait* item = traits.GetFirst(); item != nullptr; item = item->GetNext())
    {
        if (item->IsActive() && item->GetName() == sortTrait)
            return;
    }
    // Reached only when no active trait matched. The settings themselves are changed, so later
    // reports start without a sort trait as well.
    report->SortTrait.Clear();
}

bool HasFieldLayout(const CProject* project)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr)
        return false;
    const CDesign& design = project->GetSEAPipeline()->design;
    if (design.GetType() == CDesign::eRowColumn || design.GetType() == CDesign::eResolvableRowColumn)
        return true;
    // Other designs need both positions; a design with rows but no columns has no layout.
    return !design.GetColPos().empty() && !design.GetRowPos().empty();
}

// The caption takes one of two ways: as a script for the engine, or, with the R engine, as plain
// text put straight into the output. The trait is required for both; number and gxe matter only to
// the script.
bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool gxe,
                          const CCovariates& covariates)
{
    if (trait.empty())
        return false;
    if (!IsREngine())
    {
        try
        {
            return Queue(BuildAnalysisCaptionScript(trait, number, environment, covariates, gxe));
        }
        catch (const CHLCException&)
        {
            // Covariates or names that the builder refuses cost only the caption: the caller gets
            // false instead of an exception.
            return false;
        }
    }
    std::string text = "Analysis for pipeline";
    if (!environment.GetLabel().empty())
        text += "\nEnvironment: " + environment.GetLabel();
    text += "\nTrait: " + trait;
    // The analysed trait is left out of the covariates listed, since it can be among the active
    // ones.
    if (!covariates.IsEmpty())
        text += "\nCovariates: " + covariates.FormatActiveExcept(trait);
    text += "\n\n";
    GetRunShell().AppendToOutput(text);
    return true;
}
