#include "runs/node_completion.h"

#include "core/design.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/traits.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "engine/graph_files.h"
#include "engine/node_type_names.h"
#include "engine/r_job_queue.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/module_steps.h"
#include "runs/node_run_support.h"
#include "runs/node_runs.h"
#include "runs/result_folders.h"
#include "runs/run_shell.h"
#include "runs/run_state.h"
#include "runs/run_steps.h"

#include <filesystem>
#include <system_error>

namespace
{

constexpr int kMessageError = 2;

constexpr int kDataImportNode = 0;
constexpr int kQualityControlNode = 2;
constexpr int kFieldTrialAnalysisNode = 3;
constexpr int kExportResultsNode = 4;
constexpr int kFinlayWilkinsonNode = 5;
constexpr int kAmmiNode = 6;
constexpr int kGgeBiplotNode = 7;
constexpr int kVarianceCovarianceNode = 8;
constexpr int kStabilityNode = 9;
constexpr int kReportNode = 10;
constexpr int kExportForQtlNode = 11;

// A node's run under the engine language: the node, which the nodes of the QTL pipeline, carrying
// no node-type code, are known by, and the arguments of its run.
struct EngineNodeRun
{
    const CPipelineNode& node;
    const NodeRunArguments& run;
};

const char* const kNoPellixText =
    "\nModelling genetic variance and covariance\n\nCannot perform variance-covariance "
    "modelling as unable to locate the pellix engine.\n\n";

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return !path.empty() && std::filesystem::exists(path, ignored);
}

// The graph page is drawn at once, before the next job runs.
void RefreshGraphs()
{
    GetEngineShell().ShowGraphsPage();
    GetRunShell().ProcessPendingEvents();
}

// The graphs whose option flag is set, in the order given; the page is drawn once when any was
// added.
template <std::size_t N>
void AddChosenGraphs(CProject& project, const std::string& trait,
                     const std::pair<OptionFlag, const char*> (&graphs)[N], const std::string& folder, int n)
{
    bool any = false;
    for (const auto& [flag, name] : graphs)
    {
        if (flag == 0)
            continue;
        AddRunGraph(project, trait, name, folder, n);
        any = true;
    }
    if (any)
        RefreshGraphs();
}

std::int32_t EnvironmentPosition()
{
    const std::int32_t position = RunEnvironmentIndex();
    return position < 0 ? 0 : position;
}

// The analysis names its files after the environment it was given, the label (an environment of
// a trial is "<name> - <trial>"). With one environment outside a session the files carry the
// list's first environment, whatever position the run state holds.
std::string AnalysedEnvironmentLabel(const CProject& project)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    if (sea == nullptr)
        return {};
    return UsesEnvironmentFolders(project)
               ? sea->environments.GetEnvironment(EnvironmentPosition(), true).GetLabel()
               : sea->environments.GetEnvironment(0, false).GetLabel();
}

std::string ActiveTraitName(const CTraits& traits)
{
    const CTrait* trait = traits.GetActive(RunTraitIndex());
    return trait != nullptr ? trait->GetName() : std::string();
}

long GraphNumber()
{
    return static_cast<long>(RunTraitIndex()) + 1;
}

// The graphs of the chosen flags, as AddRunGraph names them.
template <std::size_t N>
void AddChosenGraphPaths(std::vector<std::string>& paths, const std::string& trait,
                         const std::pair<OptionFlag, const char*> (&graphs)[N], const std::string& folder,
                         long n)
{
    for (const auto& [flag, name] : graphs)
        if (flag != 0)
            paths.push_back(folder + FormatString("/%s_%s%ld.png", trait.c_str(), name, n));
}

// The graphs of the chosen flags as the engine's node runs name them: the first free numbered
// file of the graph in the results folder, which is the one the node took when it queued its
// scripts, since the engine has written none of them yet.
template <std::size_t N>
void AddChosenEngineGraphs(std::vector<std::string>& paths, CProject& project,
                           const std::string& resultsFolder, const std::string& trait,
                           const std::pair<OptionFlag, const char*> (&graphs)[N])
{
    for (const auto& [flag, name] : graphs)
    {
        std::string path;
        if (flag != 0 && !resultsFolder.empty() && MakeGraphFileName(&project, &path, trait, name, 1) != -1)
            paths.push_back(ToForwardSlashes(path));
    }
}

// The name of a node of the QTL pipeline in the message of its missing results. These nodes carry
// no node-type code (their scripts go to the engine only), so they are named by their class, after
// their modules in the pipeline diagram and in the lower case of the code names; the report as the
// other report nodes' code names them.
std::string QtlNodeName(const CPipelineNode& node)
{
    if (dynamic_cast<const CQualityControlMarkerNode*>(&node) != nullptr)
        return "quality control marker data";
    if (dynamic_cast<const CQTLScanNode*>(&node) != nullptr)
        return "QTL detection";
    if (dynamic_cast<const CQTLReportNode*>(&node) != nullptr)
        return "generate report";
    if (dynamic_cast<const CExportQTLResultsNode*>(&node) != nullptr)
        return "export QTL analysis results";
    return {};
}

// The result files that the scripts of a node of the QTL pipeline name, as its run under the
// engine queued them (under R these nodes queue nothing). Graphs as the other nodes' graphs: the
// first free numbered file of the trait's graph in the results folder.
void AddQtlNodeResultFiles(std::vector<std::string>& paths, CProject& project,
                           const std::string& resultsFolder, const EngineNodeRun& engineRun)
{
    const NodeRunArguments& run = engineRun.run;
    if (const auto* markers = dynamic_cast<const CQualityControlMarkerNode*>(&engineRun.node))
    {
        // The genetic map and the marker scores are drawn, as chosen, for the run's first trait
        // only; the diagnostics go to the Output window.
        if (const QualityControlMarkerOptions* options = markers->GetSettings();
            options != nullptr && run.index == 1)
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->GeneticMap, "gmap"},
                                                                 {options->GenotypePlot, "gplot"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, run.trait, graphs);
        }
    }
    else if (const auto* scan = dynamic_cast<const CQTLScanNode*>(&engineRun.node))
    {
        // The simple scan always runs, so its profile plot is drawn whenever it is chosen. Not
        // required: the plots of the cofactor rounds (the scan stops at the first round without
        // candidates, so they exist only for the rounds it came to) and the QTL predictions
        // (exported only when QTLs were selected; the combination appends only those there).
        if (const QTLScanOptions* options = scan->GetSettings())
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->ProfilePlot, "scan"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, run.trait, graphs);
        }
    }
    else if (const auto* report = dynamic_cast<const CQTLReportNode*>(&engineRun.node))
    {
        // The page is opened and closed whatever the saved QTL models hold.
        const std::string folder =
            ResultPath(&project, node_runs::QtlEnvironment(run.environment).GetLabel());
        if (!folder.empty())
            paths.push_back(ToForwardSlashes(MakeScriptPath(
                folder, report->IsPerTraitReport() ? run.trait + "_Report.htm" : "Report.htm", "")));
    }
    else if (const auto* flapjack = dynamic_cast<const CExportQTLResultsNode*>(&engineRun.node))
    {
        // Asked for, the export makes the Flapjack project in each of its branches (with the QTL
        // file, without it, or from the saved model), beside the QTL file it is made from, else in
        // the environment's folder; the marker files it works with it deletes again.
        if (!flapjack->GetExportOptions().exportFlapjack)
            return;
        const std::string& qtlFile = flapjack->GetQTLFile();
        const std::size_t separator = qtlFile.find_last_of("/\\");
        const std::string folder =
            separator != std::string::npos
                ? qtlFile.substr(0, separator)
                : ResultPath(&project, node_runs::QtlEnvironment(run.environment).GetLabel());
        if (!folder.empty())
            paths.push_back(ToForwardSlashes(MakeScriptPath(folder, run.trait + ".flapjack", "")));
    }
}

// The result files that the engine-language scripts of the node name for the trait (its number in
// the run) and the environment, as its run under the engine queued them.
std::vector<std::string> NamedEngineResultFiles(CProject& project, int nodeType,
                                                const EngineNodeRun& engineRun)
{
    const std::string& trait = engineRun.run.trait;
    const std::int32_t number = engineRun.run.index;
    const CEnvironment& environment = engineRun.run.environment;
    std::vector<std::string> paths;
    const bool acrossEnvironments = project.GetKind() == CProject::eGxE;
    // The graphs go into the run's results folder, which the node's run made when it named them;
    // without it the node's run has said that it cannot be made, and its graphs name no file.
    std::error_code error;
    const bool haveResultsFolder = std::filesystem::is_directory(
        MakeScriptPath(project.GetOutputFolder(), project.GetTimeStamp(), ""), error);
    const std::string resultsFolder = haveResultsFolder ? GetEngineShell().GetResultsFolder(&project) : "";
    switch (nodeType)
    {
    case kQualityControlNode:
        if (const auto* options = FindAnalysisSettings<QualityControlTraitOptions>(0))
        {
            // The box plot is drawn whether or not it is shown.
            const std::pair<OptionFlag, const char*> graphs[] = {
                {static_cast<OptionFlag>(acrossEnvironments && options->CorrelationPlot), "correlations"},
                {static_cast<OptionFlag>(acrossEnvironments && options->ScatterMatrix), "scatter_matrix"},
                {1, "boxplot"},
                {options->Histogram, "trellis_histogram"},
                {static_cast<OptionFlag>(!acrossEnvironments && options->NormalPlot), "normalplot"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, trait, graphs);
        }
        break;
    case kFieldTrialAnalysisNode:
        if (const CSEAPipeline* sea = project.GetSEAPipeline(); sea != nullptr && !resultsFolder.empty())
        {
            paths.push_back(ToForwardSlashes(MakeScriptPath(
                resultsFolder, FormatString("ResidualPlot%ld.png", static_cast<long>(number)), "")));
            const CDesign& design = sea->design;
            if (design.GetType() == CDesign::eRowColumn ||
                (!design.GetRowPos().empty() && !design.GetColPos().empty()))
                paths.push_back(ToForwardSlashes(MakeScriptPath(
                    resultsFolder, FormatString("FieldLayoutPlot%ld.png", static_cast<long>(number)), "")));
        }
        break;
    case kExportResultsNode:
    case kExportForQtlNode:
        // The export scripts write their tables only when the trait has values in the environment;
        // the combination then names the environment it left out. So their tables may be absent
        // without a fault, and none is required here.
        break;
    case kFinlayWilkinsonNode:
        if (const auto* options = FindAnalysisSettings<FinlayWilkinsonOptions>(4))
        {
            const std::pair<OptionFlag, const char*> graphs[] = {
                {options->FittedLines, "fwline"},
                {options->TrellisFittedLines, "fwtrellis"},
                {options->SensitivityPlot, "fwsensitivities"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, trait, graphs);
        }
        break;
    case kAmmiNode:
        if (const std::string folder = ResultPath(&project, ""); !folder.empty())
            paths.push_back(ToForwardSlashes(MakeScriptPath(folder, "AmmiFittedValues.csv", "")));
        if (const auto* options = FindAnalysisSettings<AMMIOptions>(5))
        {
            // The second biplot exists only when the fit has at least two roots, so it may be absent.
            const std::pair<OptionFlag, const char*> graphs[] = {{options->MeanPlot, "ammi1biplot"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, trait, graphs);
        }
        break;
    case kGgeBiplotNode:
        if (const auto* options = FindAnalysisSettings<BiplotOptions>(6))
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->ScatterOrigin, "vectorggebiplot"},
                                                                 {options->ScatterPlot, "megaggebiplot"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, trait, graphs);
        }
        break;
    case kStabilityNode:
        if (const auto* options = FindAnalysisSettings<StabilityCoeffOptions>(3))
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->PlotStability, "stability"}};
            AddChosenEngineGraphs(paths, project, resultsFolder, trait, graphs);
        }
        break;
    case kReportNode:
        if (project.GetKind() == CProject::eGxE)
        {
            if (const std::string folder = ResultPath(&project, ""); !folder.empty())
                paths.push_back(ToForwardSlashes(MakeScriptPath(folder, "GxE_report.htm", "")));
        }
        else if (const std::string folder = ResultPath(&project, environment.GetLabel()); !folder.empty())
            paths.push_back(ToForwardSlashes(MakeScriptPath(folder, "FieldTrial_report.htm", "")));
        break;
    case kNoNodeType:
        AddQtlNodeResultFiles(paths, project, resultsFolder, engineRun);
        break;
    default:
        // The data import and the mega-environments fill the engine's workspace; the
        // variance-covariance models are the engine's output in the Output window.
        break;
    }
    return paths;
}

// The result files that a job of that node type names in its script and that the completion
// then shows or lists, for the trait and environment being run. Under R the run state says which
// (the R jobs run after their trait's steps); under the engine language the node's run gives them,
// as it has just queued its scripts.
std::vector<std::string> NamedResultFiles(CProject& project, int nodeType, const EngineNodeRun* engineRun)
{
    if (engineRun != nullptr)
        return NamedEngineResultFiles(project, nodeType, *engineRun);
    std::vector<std::string> paths;
    const long n = GraphNumber();
    // The data import saves the project's data store, which every later job of the project loads;
    // without it they would fail on a file that was never written. (The mega-environments are
    // saved into the same store.)
    if (nodeType == kDataImportNode)
        return {ToForwardSlashes(project.GetDataStoreFile())};
    if (project.GetKind() == CProject::eSEA && project.GetSEAPipeline() != nullptr)
    {
        const CSEAPipeline& sea = *project.GetSEAPipeline();
        const std::string folder = GetEnvironmentResultFolder(&project, EnvironmentPosition());
        const std::string trait = ActiveTraitName(sea.traits);
        const CEnvironment environment = sea.environments.GetEnvironment(EnvironmentPosition(), true);
        if (nodeType == kQualityControlNode)
        {
            paths.push_back(MakeResultTextPath(folder, "/summary_statistics_", trait));
            if (const auto* options = FindAnalysisSettings<QualityControlTraitOptions>(0))
            {
                const std::pair<OptionFlag, const char*> graphs[] = {{options->Boxplot, "boxplot"},
                                                                     {options->Histogram, "histogram"},
                                                                     {options->NormalPlot, "normalplot"}};
                AddChosenGraphPaths(paths, trait, graphs, folder, n);
            }
        }
        else if (nodeType == kFieldTrialAnalysisNode)
        {
            const std::string name = trait + "_" + AnalysedEnvironmentLabel(project);
            paths.push_back(MakeResultTextPath(folder, "/summary_model_random_", name));
            paths.push_back(MakeResultTextPath(folder, "/summary_model_fixed_", name));
            paths.push_back(folder + FormatString("/ResidualPlot%ld.png", n));
        }
        else if (nodeType == kExportResultsNode && !folder.empty())
            paths.push_back(folder + "/" + ResultFileName(&project, "csv", false, environment));
        else if (nodeType == kExportForQtlNode && !folder.empty())
            paths.push_back(sea.GetExportFileName().empty()
                                ? folder + "/" + ResultFileName(&project, "csv", true, environment)
                                : ToForwardSlashes(ExportMeansPath(&project, environment)));
        // The report job of a trait writes no page of its own: the environment's summary after its
        // last trait writes the report page, which the run then shows.
    }
    else if (project.GetKind() == CProject::eGxE && project.GetGxEPipeline() != nullptr)
    {
        const std::string folder = GetEnvironmentResultFolder(&project, 0);
        const std::string trait = ActiveTraitName(project.GetGxEPipeline()->traits);
        // The later GxE jobs are shown "if present" by the completion and not required here: which
        // texts and graphs they write follows options their scripts pass on, the
        // variance-covariance models need the pellix engine (without it the Output window says so),
        // and the report job writes its page elsewhere.
        if (nodeType == kQualityControlNode)
            paths.push_back(MakeResultTextPath(folder, "/GE_summary_statistics_", trait));
    }
    return paths;
}

// Refuses a job that ended with 0 but left out results its script names: one message naming the
// node and every missing file, before the completion moves the pipeline on.
void RequireNamedResults(CProject& project, int nodeType)
{
    const std::string missing =
        MissingNodeResultsText(GetNodeTypeName(nodeType), NamedResultFiles(project, nodeType, nullptr));
    if (!missing.empty())
        throw CQXException(missing);
}

class CRunJobServices final : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject* project) override
    {
        return GetEngineShell().GetResultsFolder(project);
    }
    void EchoToInputWindow(const std::string& text) override { GetEngineShell().EchoToInputWindow(text); }
    int OnNodeFinished(int exitCode, int nodeType) override { return ::OnNodeFinished(exitCode, nodeType); }
    void ShowJobOutput(const std::string& text) override { GetRunShell().AppendToOutput(text); }
};

} // namespace

void QueueEngineNodeResultCheck(const CPipelineNode& node, int nodeType, const NodeRunArguments& run)
{
    if (!IsEngineRunActive())
        return;
    const EngineNodeRun engineRun{node, run};
    QueueNodeResultCheck(nodeType == kNoNodeType ? QtlNodeName(node) : GetNodeTypeName(nodeType),
                         NamedResultFiles(run.project, nodeType, &engineRun));
}

bool RunDispatchList()
{
    try
    {
        GetDispatchQueue().RunAll();
    }
    catch (const CHLCException& failure)
    {
        GetEngineShell().ShowMessage(failure.what(), kMessageError);
        return false;
    }
    return true;
}

int OnNodeFinished(int exitCode, int nodeType)
{
    CProject* project = GetCurrentProject();
    if (exitCode == 0 && project != nullptr)
    {
        RequireNamedResults(*project, nodeType);
        if (project->GetKind() == CProject::eGxE)
            ShowGxENodeResults(*project, nodeType);
        else if (project->GetKind() == CProject::eSEA)
            ShowSingleEnvironmentNodeResults(*project, nodeType);
    }
    else if (exitCode == 3)
    {
        ReportTraitWithoutValues();
    }
    return exitCode;
}

void ShowGxENodeResults(CProject& project, int nodeType)
{
    const CGxEPipeline* gxe = project.GetGxEPipeline();
    if (gxe == nullptr)
        return;
    CEngineShell& shell = GetEngineShell();
    IRunShell& runShell = GetRunShell();
    const std::string folder = GetEnvironmentResultFolder(&project, 0);
    const std::string trait = ActiveTraitName(gxe->traits);
    const long n = GraphNumber();

    switch (nodeType)
    {
    case kQualityControlNode:
    {
        const std::string grouping = folder + "/GE_grouping.txt";
        if (FileExists(grouping))
        {
            runShell.InsertFileIntoOutput(grouping);
            std::error_code ignored;
            std::filesystem::remove(grouping, ignored);
        }
        for (int button = 0; button <= 4; ++button)
            runShell.SetStageButtonState(1, button);
        shell.SetPipelineStage(1);
        runShell.InsertFileIntoOutput(MakeResultTextPath(folder, "/GE_summary_statistics_", trait));
        if (const auto* options = FindAnalysisSettings<QualityControlTraitOptions>(0))
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->CorrelationPlot, "heatmap"},
                                                                 {options->ScatterMatrix, "scatterplot"},
                                                                 {options->Boxplot, "boxplot"},
                                                                 {options->Histogram, "histogram"},
                                                                 {options->NormalPlot, "normalplot"}};
            AddChosenGraphs(project, trait, graphs, folder, n);
        }
        break;
    }
    case kFinlayWilkinsonNode:
    {
        runShell.SetStageButtonState(1, 0);
        shell.SetPipelineStage(2);
        ShowTextFileIfPresent(MakeResultTextPath(folder, "/GE_FW_", trait));
        if (const auto* options = FindAnalysisSettings<FinlayWilkinsonOptions>(4))
        {
            const std::pair<OptionFlag, const char*> graphs[] = {{options->SensitivityPlot, "sensitivities"},
                                                                 {options->FittedLines, "fittedLines"},
                                                                 {options->TrellisFittedLines, "fwtrellis"}};
            AddChosenGraphs(project, trait, graphs, folder, n);
        }
        break;
    }
    case kAmmiNode:
    {
        runShell.SetStageButtonState(1, 1);
        shell.SetPipelineStage(2);
        ShowTextFileIfPresent(MakeResultTextPath(folder, "/GE_ammi_", trait));
        if (const auto* options = FindAnalysisSettings<AMMIOptions>(5))
        {
            if (options->MeanPlot != 0)
                AddRunGraph(project, trait, "ammi1_biplot", folder, n);
            if (options->AmmiBiplot != 0)
                AddRunGraph(project, trait, "ammi2_biplot", folder, n);
            if (options->MeanPlot != 0 || options->AmmiBiplot != 0)
                RefreshGraphs();
        }
        break;
    }
    case kGgeBiplotNode:
    {
        runShell.SetStageButtonState(1, 2);
        shell.SetPipelineStage(2);
        if (const auto* options = FindAnalysisSettings<BiplotOptions>(6))
        {
            if (options->ScatterOrigin != 0)
                AddRunGraph(project, trait, "GGEbiplot", folder, n);
            if (options->ScatterOrigin != 0 || options->ScatterPlot != 0)
                RefreshGraphs();
        }
        break;
    }
    case kVarianceCovarianceNode:
    {
        runShell.SetStageButtonState(1, 3);
        shell.SetPipelineStage(2);
        const std::string path = MakeResultTextPath(folder, "/GE_vcov_", trait);
        if (FileExists(path))
            runShell.InsertFileIntoOutput(path);
        else
            runShell.AppendToOutput(kNoPellixText);
        break;
    }
    case kStabilityNode:
    {
        runShell.SetStageButtonState(1, 4);
        shell.SetPipelineStage(5);
        ShowTextFileIfPresent(MakeResultTextPath(folder, "/GE_stability_", trait));
        if (const auto* options = FindAnalysisSettings<StabilityCoeffOptions>(3))
        {
            if (options->PlotStability != 0)
            {
                AddRunGraph(project, trait, "stability_means", folder, n);
                runShell.ProcessPendingEvents();
            }
        }
        break;
    }
    case kReportNode:
    {
        shell.SetPipelineStage(6);
        const std::string path = ToForwardSlashes(ResultPath(&project, "")) + "/GxE_report.html";
        if (FileExists(path))
            shell.ShowReportPage(path);
        break;
    }
    default:
        break;
    }
}

void ShowSingleEnvironmentNodeResults(CProject& project, int nodeType)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    if (sea == nullptr)
        return;
    CEngineShell& shell = GetEngineShell();
    IRunShell& runShell = GetRunShell();
    const std::string folder = GetEnvironmentResultFolder(&project, EnvironmentPosition());
    const std::string trait = ActiveTraitName(sea->traits);
    const long n = GraphNumber();
    const CEnvironment current = sea->environments.GetEnvironment(EnvironmentPosition(), true);

    switch (nodeType)
    {
    case kDataImportNode:
        GetRunSteps().CheckMissingTraits(project);
        if (!shell.IsStartedFromTvx() && shell.LoadEnvironmentNames(project))
            shell.RefreshEnvironmentBranch();
        break;
    case kQualityControlNode:
    {
        shell.SetPipelineStage(1);
        runShell.InsertFileIntoOutput(MakeResultTextPath(folder, "/summary_statistics_", trait));
        const auto* options = FindAnalysisSettings<QualityControlTraitOptions>(0);
        if (options == nullptr)
            break;
        if (options->Boxplot != 0)
            AddRunGraph(project, trait, "boxplot", folder, n);
        if (options->Histogram != 0)
            AddRunGraph(project, trait, "histogram", folder, n);
        if (options->NormalPlot != 0)
            AddRunGraph(project, trait, "normalplot", folder, n);
        if (options->Boxplot != 0 || options->Histogram != 0 || options->NormalPlot != 0 ||
            options->ScatterMatrix != 0 || options->CorrelationPlot != 0)
            RefreshGraphs();
        shell.UpdateQAReport(project, folder, current.GetLabel(), true, false);
        break;
    }
    case kFieldTrialAnalysisNode:
    {
        shell.SetPipelineStage(2);
        const std::string name = trait + "_" + AnalysedEnvironmentLabel(project);
        runShell.InsertFileIntoOutput(MakeResultTextPath(folder, "/summary_model_random_", name));
        runShell.InsertFileIntoOutput(MakeResultTextPath(folder, "/summary_model_fixed_", name));
        const std::string residualPlot = folder + FormatString("/ResidualPlot%ld.png", n);
        if (FileExists(residualPlot))
        {
            project.AddGraph(residualPlot);
            RefreshGraphs();
        }
        shell.UpdateQAReport(project, folder, current.GetLabel(), false, true);
        break;
    }
    case kExportResultsNode:
        shell.SetPipelineStage(4);
        break;
    case kReportNode:
        shell.SetPipelineStage(5);
        break;
    case kExportForQtlNode:
        shell.SetPipelineStage(3);
        break;
    default:
        break;
    }
}

void ReportTraitWithoutValues()
{
    GetRunShell().AppendToOutput("Trait does not contain any values.\n\n");
    CProject* project = GetCurrentProject();
    if (project == nullptr || project->GetKind() != CProject::eSEA || project->GetSEAPipeline() == nullptr)
        return;
    const std::string folder = GetEnvironmentResultFolder(project, EnvironmentPosition());
    const CEnvironment current =
        project->GetSEAPipeline()->environments.GetEnvironment(EnvironmentPosition(), true);
    GetEngineShell().UpdateQAReport(*project, folder, current.GetLabel(), true, false);
}

void AddRunGraph(CProject& project, const std::string& trait, const std::string& graphName,
                 const std::string& folder, long n)
{
    project.AddGraph(folder + FormatString("/%s_%s%ld.png", trait.c_str(), graphName.c_str(), n));
}

std::string MakeResultTextPath(const std::string& folder, const std::string& prefix, const std::string& name)
{
    // The name is part of one file name: an environment named "X/Y" must not name a folder.
    return folder + prefix + ReplaceChar(ReplaceChar(name, '/', '_'), '\\', '_') + ".txt";
}

std::string GetEnvironmentResultFolder(const CProject* project, std::int32_t position)
{
    if (project == nullptr || project->GetKind() == CProject::eSEQTL || project->GetKind() == 3)
        return {};
    if (position < 0)
        position = 0;
    const CSEAPipeline* sea = project->GetSEAPipeline();
    if (project->GetKind() == CProject::eSEA && sea != nullptr && UsesEnvironmentFolders(*project))
        return ToForwardSlashes(
            ResultPath(project, sea->environments.GetEnvironment(position, true).GetLabel()));
    return ToForwardSlashes(ResultPath(project, ""));
}

void ShowTextFileIfPresent(const std::string& path)
{
    if (FileExists(path))
        GetRunShell().InsertFileIntoOutput(path);
}

void InstallRJobServices()
{
    static CRunJobServices services;
    SetRJobServices(&services);
}
