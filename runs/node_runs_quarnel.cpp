// The node runs under the Quarnel engine. Every engine-language script is queued with the code
// that names no node; graphs go through SaveEngineGraph, which wraps them in a graph device.

#include "core/exceptions.h"
#include "core/text_conversion.h"
#include "engine/script_dispatch.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/field_trial_export_scripts.h"
#include "nodes/field_trial_report_scripts.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/marker_qc_scripts.h"
#include "nodes/mega_environment_scripts.h"
#include "nodes/qc_phenotype_scripts.h"
#include "nodes/qtl_report_scripts.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/varcomp_scripts.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/node_run_support.h"
#include "runs/result_folders.h"

#include <cstdio>
#include <cstdlib>

using node_runs::Dispatch;
using node_runs::Graph;
using node_runs::Guarded;

namespace
{

// Throws when the script is not queued, so it belongs inside Guarded, which turns the exception
// into false and skips the steps that follow.
void DispatchEngine(const std::string& script)
{
    Dispatch(script, kNoNodeType);
}

// Turns a builder that is not available (null) into an exception, so that inside Guarded the node
// fails with a text instead of dereferencing null.
template <class Statements> Statements& Required(Statements* statements)
{
    if (statements == nullptr)
        throw CQXException("Invalid member data");
    return *statements;
}

// "ResidualPlot%ld.png" and the like, filled with the trait's index.
std::string IndexedFileName(const char* format, std::int32_t index)
{
    // Index 2 with "ResidualPlot%ld.png" gives "ResidualPlot2.png". The cast to long matches %ld,
    // and snprintf cuts a longer result to 63 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<long>(index));
    return text;
}

} // namespace

// Builds up to three scripts from one builder, told apart by the number after the index: 0 is the
// analysis and gets the fitted-values file, 1 is the plot that Graph wraps in a device, 2 is the
// biplot that gets its own graph file. The analysis is queued whatever the settings say; the plots
// depend on their options.
bool RunQuarnel(CAMMINode& node, const NodeRunArguments& run)
{
    const AMMIOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            INodeRunCalls& calls = GetNodeRunCalls();
            CNodeTraitStatements& statements = Required(calls.GetNodeTraitStatements());
            const std::string fittedValues =
                MakeScriptPath(ResultPath(&run.project, ""), "AmmiFittedValues.csv", "");
            DispatchEngine(BuildAmmiScript(node, statements, run.trait, run.index, 0, "", fittedValues));
            if (settings->MeanPlot)
                Graph(run, BuildAmmiScript(node, statements, run.trait, run.index, 1, "", ""), "ammi1biplot");
            if (settings->AmmiBiplot)
            {
                // The builder opens the graph device itself: the second biplot exists only when the fit
                // has at least two roots.
                const std::string graphFile = calls.NextGraphFilePath(run.trait, "ammi2biplot");
                DispatchEngine(BuildAmmiScript(node, statements, run.trait, run.index, 2, graphFile, ""));
            }
        });
}

// Both plots come from the same builder and differ only in its last argument. With both options
// off nothing is queued and the result is still true.
bool RunQuarnel(CBiplotNode& node, const NodeRunArguments& run)
{
    const BiplotOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            if (settings->ScatterOrigin)
                Graph(run, BuildGgeBiplotScript(node, run.trait, run.index, false), "vectorggebiplot");
            if (settings->ScatterPlot)
                Graph(run, BuildGgeBiplotScript(node, run.trait, run.index, true), "megaggebiplot");
        });
}

// Settings are not checked here, so false comes only from an exception raised while the script is
// built or queued.
bool RunQuarnel(CExportFieldTrialResultsNode& node, const NodeRunArguments& run)
{
    return Guarded([&] { DispatchEngine(BuildExportFieldTrialScript(node, run.trait, run.index)); });
}

bool RunQuarnel(CExportForQTLAnalysisNode& node, const NodeRunArguments& run)
{
    return Guarded([&] { DispatchEngine(BuildExportForQtlScript(node, run.trait, run.index)); });
}

bool RunQuarnel(CExportQTLResultsNode& node, const NodeRunArguments& run)
{
    // Without the Flapjack option there is nothing to write, which counts as success, not as
    // failure.
    if (!node.GetExportOptions().exportFlapjack)
        return true;
    return Guarded(
        [&]
        {
            // The Flapjack project goes beside the QTL file it is made from: the environment's
            // results, or the combined ones.
            const std::string& qtlFile = node.GetQTLFile();
            // Both kinds of slash are searched, as the path may use either: "C:\res\E1\q.csv"
            // gives the folder "C:/res/E1". A file name without a folder, or an empty one, falls
            // back to the trait's result folder for the environment.
            const std::size_t separator = qtlFile.find_last_of("/\\");
            const std::string folder = separator != std::string::npos
                                           ? ToForwardSlashes(qtlFile.substr(0, separator))
                                           : ToForwardSlashes(TraitResultFolder(
                                                 &run.project, node_runs::QtlEnvironment(run.environment)));
            // A project without this pipeline does not fail the node; the script is then built
            // with an empty saved-model name.
            const CSEQTLPipeline* seqtl = run.project.GetSEQTLPipeline();
            const std::string savedModel = seqtl != nullptr ? seqtl->GetQTLSaveName() : std::string();
            DispatchEngine(BuildExportQtlResultsScript(node, run.trait, folder, savedModel));
        });
}

// Needs both the pipeline, which supplies the design, genotypes and covariates, and the node's
// settings; if either is missing it gives false before anything is queued.
bool RunQuarnel(CFieldTrialReportNode& node, const NodeRunArguments& run)
{
    const CSEAPipeline* sea = run.project.GetSEAPipeline();
    if (sea == nullptr || node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            const std::string folder = ResultPath(&run.project, run.environment.GetLabel());
            // Only active environments count: one active among five gives false, two give true.
            const bool several = sea->environments.CountActive() > 1;
            DispatchEngine(BuildReportScript(node, folder, run.project.GetTimeStamp(),
                                             sea->design.GetTypeText(), run.project.GetName(), sea->genotypes,
                                             several, run.environment, sea->covariates));
            // The graphs and the page are asked for only after the report script was queued; if
            // building or queueing it throws, neither request is made.
            INodeRunCalls& calls = GetNodeRunCalls();
            calls.SendFieldTrialGraphs(&run.project, node.GetActiveTraitCount());
            calls.RequestReportDisplay(MakeScriptPath(folder, "FieldTrial_report.htm", ""), true);
        });
}

// The builder's last argument picks the output: 0 to 2 are the graphs, each under its own option,
// and 3 is the analysis output.
bool RunQuarnel(CFinlayWilkinsonNode& node, const NodeRunArguments& run)
{
    const FinlayWilkinsonOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // The graphs are queued before the analysis output.
            if (settings->FittedLines)
                Graph(run, BuildFinlayWilkinsonScript(node, run.trait, run.index, 0), "fwline");
            if (settings->TrellisFittedLines)
                Graph(run, BuildFinlayWilkinsonScript(node, run.trait, run.index, 1), "fwtrellis");
            if (settings->SensitivityPlot)
                Graph(run, BuildFinlayWilkinsonScript(node, run.trait, run.index, 2), "fwsensitivities");
            // One script covers all four options, so choosing Model and Estimates together still
            // queues it once, while choosing none of the four queues no analysis output.
            if (settings->Model || settings->Summary || settings->Estimates || settings->Sensitivities)
                DispatchEngine(BuildFinlayWilkinsonScript(node, run.trait, run.index, 3));
        });
}

bool RunQuarnel(CGxEReportNode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // Fetched before anything is queued, so a missing builder fails the node with an empty
            // queue behind it.
            CGxEReportStatements& statements = Required(GetNodeRunCalls().GetGxEReportStatements());
            const std::string folder = ResultPath(&run.project, "");
            DispatchEngine(BuildGxEReportScript(node, statements, run.trait, run.index, folder,
                                                run.project.GetTimeStamp(), run.project.GetName()));
            // Passes false for skipWhenSeveral, unlike the field-trial and QTL reports, which pass
            // true.
            GetNodeRunCalls().RequestReportDisplay(MakeScriptPath(folder, "GxE_report.htm", ""), false);
        });
}

bool RunQuarnel(CImportNode& node, const NodeRunArguments& run)
{
    // The import belongs to no trait, so it accepts only an empty trait with index 0; a call for
    // trait 1 of a run gives false and queues nothing.
    if (!run.trait.empty() || run.index != 0)
        return false;
    return Guarded(
        [&]
        {
            // Only the two sheet imports take the follow-up scripts; the data-store import is
            // built from the node alone.
            CImportFollowUpScripts& followUp = GetNodeRunCalls().GetImportFollowUp();
            switch (node.GetDataType())
            {
            case CImportNode::eColumns:
                DispatchEngine(BuildSheetImportScript(node, followUp));
                break;
            case CImportNode::eColumnsWithUnits:
                DispatchEngine(BuildUnitSheetImportScript(node, run.project.GetDataStoreFile(), followUp));
                break;
            case CImportNode::eDataStore:
                DispatchEngine(BuildBackingStoreImportScript(node));
                break;
            // A data type without a case must not pass as a successful import: the exception makes
            // Guarded return false and keeps this text.
            default:
                throw CQXException("Unknown eDataType");
            }
        });
}

// The run arguments are left unnamed because the script depends on the node alone, not on the
// trait or environment.
bool RunQuarnel(CMegaEnvironmentNode& node, const NodeRunArguments&)
{
    return Guarded([&] { DispatchEngine(BuildSetMegaEnvironmentScript(node)); });
}

// Queues the trait analysis first, then the residual plot, and last a field layout plot if the
// design says where the plots lie.
bool RunQuarnel(CPhenotypicFieldTrialAnalysisNode& node, const NodeRunArguments& run)
{
    const CSEAPipeline* sea = run.project.GetSEAPipeline();
    if (sea == nullptr || node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            INodeRunCalls& calls = GetNodeRunCalls();
            DispatchEngine(
                BuildTraitScript(node, run.trait, sea->genotypes, sea->design, run.index, sea->covariates));
            // The name is passed as a file name (nameIsFile true), so SaveEngineGraph is called
            // directly; the Graph helper always passes false there. The trait index in the name
            // keeps the traits' plots apart.
            calls.SaveEngineGraph(&run.project, run.trait,
                                  BuildDiagnosticPlotScript(node, run.trait, run.index),
                                  IndexedFileName("ResidualPlot%ld.png", run.index), true, true);
            // A row-column design takes its layout from its rows and columns. Any other type uses
            // the row and column positions, and only when both are given: with a row position
            // alone the layout stays empty and no plot is queued.
            const CDesign& design = sea->design;
            std::string layout;
            if (design.GetType() == CDesign::eRowColumn)
                layout = BuildFieldLayoutPlotScript(node, run.trait, run.index, design.GetRows(),
                                                    design.GetColumns());
            else if (!design.GetRowPos().empty() && !design.GetColPos().empty())
                layout = BuildFieldLayoutPlotScript(node, run.trait, run.index, design.GetRowPos(),
                                                    design.GetColPos());
            if (!layout.empty())
                calls.SaveEngineGraph(&run.project, run.trait, layout,
                                      IndexedFileName("FieldLayoutPlot%ld.png", run.index), true, true);
        });
}

bool RunQuarnel(CQTLReportNode& node, const NodeRunArguments& run)
{
    return Guarded(
        [&]
        {
            // The single-environment name is replaced by an empty environment first, so that both
            // the folder label and the script are built from the same replaced value.
            const CEnvironment environment = node_runs::QtlEnvironment(run.environment);
            const std::string folder = ResultPath(&run.project, environment.GetLabel());
            const CSEQTLPipeline* seqtl = run.project.GetSEQTLPipeline();
            const bool several = seqtl != nullptr && seqtl->environments.CountActive() > 1;
            DispatchEngine(BuildQtlReportScript(node, run.trait, run.index, folder,
                                                run.project.GetTimeStamp(), run.project.GetName(), several,
                                                environment));
            // For trait "Yield" a per-trait report is asked for as "Yield_Report.htm", otherwise
            // as "Report.htm". Both are looked for in the folder that was handed to the script.
            const std::string reportFile = node.IsPerTraitReport() ? run.trait + "_Report.htm" : "Report.htm";
            GetNodeRunCalls().RequestReportDisplay(MakeScriptPath(folder, reportFile, ""), true);
        });
}

bool RunQuarnel(CQTLScanNode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // The graph base is the numbered path without its number and extension.
            std::string graphBase = GetNodeRunCalls().NextGraphFilePath(run.trait, "scan");
            // Stays 0, with the path left whole, when the path has seven characters or fewer; the
            // check also keeps the subtraction below from wrapping around.
            int graphNumber = 0;
            if (graphBase.size() > 7)
            {
                // The last seven characters are taken as three digits and a four-character
                // extension: "Yield_scan004.png" has 17 characters, so "004" is read from position
                // 10 and gives 4, and the base is cut to "Yield_scan". If the fourth character
                // from the end is not a dot, the base is not cut.
                graphNumber = std::atoi(graphBase.substr(graphBase.size() - 7, 3).c_str());
                if (graphBase[graphBase.size() - 4] == '.')
                    graphBase.resize(graphBase.size() - 7);
            }
            CEnvironment environment = node_runs::QtlEnvironment(run.environment);
            // Built before the environment may be renamed below, so the substitute name has no
            // part in the folder.
            const std::string predictions =
                MakeScriptPath(ResultPath(&run.project, environment.GetLabel()), "QTLPredictions.csv", "");
            // The scan script is given a name in every case: "Single environment" and an empty
            // name both become "Environment1", while a name such as "E2" goes through unchanged.
            if (run.environment.GetName() == kSingleEnvironmentName || run.environment.GetName().empty())
                environment.SetNameAndTrial("Environment1", "");
            DispatchEngine(BuildQtlScanScript(node, run.trait, run.index, graphBase, graphNumber, predictions,
                                              environment.GetName()));
        });
}

bool RunQuarnel(CQualityControlMarkerNode& node, const NodeRunArguments& run)
{
    const QualityControlMarkerOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // The diagnostics are queued for each trait, but the two marker plots are built
            // without the trait, so they are queued only with the first one (index 1). Returning
            // here ends the steps normally and the node still gives true.
            DispatchEngine(BuildMarkerDiagnosticsScript(node, run.trait));
            if (run.index != 1)
                return;
            if (settings->GeneticMap)
                Graph(run, BuildGeneticMapPlotScript(node), "gmap");
            if (settings->GenotypePlot)
                Graph(run, BuildMarkerScoresPlotScript(node, node.GetPopulationType()), "gplot");
        });
}

bool RunQuarnel(CQualityControlTraitNode& node, const NodeRunArguments& run)
{
    const QualityControlTraitOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // Decides which plots make sense: correlations and the scatter matrix are queued only
            // across environments, the normal plot only when not across them. The summary, boxplot
            // and histogram do not depend on it.
            const bool across = node.IsAcrossEnvironments();
            DispatchEngine(BuildPhenotypeSummaryScript(node, run.trait, run.index));
            if (settings->CorrelationPlot && across)
                Graph(run, BuildEnvironmentCorrelationPlotScript(node, run.trait), "correlations");
            if (settings->ScatterMatrix && across)
                Graph(run, BuildEnvironmentScatterPlotScript(node, run.trait, run.index), "scatter_matrix");
            // The boxplot is queued even when its option is off; the option only decides whether
            // it is announced. Moving it under an if, like its neighbours, would stop the graph
            // from being made.
            Graph(run, BuildPhenotypeBoxplotScript(node, run.trait, run.index), "boxplot",
                  settings->Boxplot != 0);
            if (settings->Histogram)
                Graph(run, BuildPhenotypeHistogramScript(node, run.trait, run.index), "trellis_histogram");
            if (settings->NormalPlot && !across)
                Graph(run, BuildPhenotypeNormalPlotScript(node, run.trait, run.index), "normalplot");
        });
}

bool RunQuarnel(CStabilityCoeffNode& node, const NodeRunArguments& run)
{
    const StabilityCoeffOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // Required even when every option is off, so a missing builder fails the node in that
            // case too.
            CNodeTraitStatements& statements = Required(GetNodeRunCalls().GetNodeTraitStatements());
            const auto build = [&](bool superiority, bool staticStability, bool wricke, bool graph)
            {
                return BuildStabilityScript(node, statements, run.trait, run.index, superiority,
                                            staticStability, wricke, graph);
            };
            // Each chosen coefficient gets a script of its own with a single flag set, so with
            // Superiority and Wricke on two scripts are queued.
            if (settings->Superiority)
                DispatchEngine(build(true, false, false, false));
            if (settings->Static)
                DispatchEngine(build(false, true, false, false));
            if (settings->Wricke)
                DispatchEngine(build(false, false, true, false));
            // The plot is one script for all chosen coefficients together: with Superiority and
            // Wricke on, the flags are true, false, true and the graph flag true. It is queued
            // after the coefficient scripts.
            if (settings->PlotStability)
                Graph(run,
                      build(settings->Superiority != 0, settings->Static != 0, settings->Wricke != 0, true),
                      "stability");
        });
}

// Queues a single script per trait and asks for no graph or report page.
bool RunQuarnel(CSubsetDataForAnalysisNode& node, const NodeRunArguments& run)
{
    return Guarded([&] { DispatchEngine(BuildSubsetDataScript(node, run.trait, run.index)); });
}

// The node's settings are not checked before the builder is called; whatever std::exception the
// builder raises ends as false through Guarded.
bool RunQuarnel(CVarCovarModellingNode& node, const NodeRunArguments& run)
{
    return Guarded([&] { DispatchEngine(BuildVarCovarScript(node, run.trait, run.index)); });
}
