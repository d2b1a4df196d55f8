// The node runs under R: each class builds its one R script and queues it as an R job with its
// node-type code, which names the node's results when the job has finished.

#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "nodes/ammi_gge_scripts.h"
#include "nodes/data_import_scripts.h"
#include "nodes/field_trial_export_scripts.h"
#include "nodes/field_trial_report_scripts.h"
#include "nodes/field_trial_scripts.h"
#include "nodes/finlay_wilkinson_scripts.h"
#include "nodes/gxe_report_scripts.h"
#include "nodes/mega_environment_scripts.h"
#include "nodes/qc_phenotype_scripts.h"
#include "nodes/qtl_report_scripts.h"
#include "nodes/script_values.h"
#include "nodes/varcomp_scripts.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/missing_trait_check.h"
#include "runs/node_run_support.h"
#include "runs/node_type_codes.h"
#include "runs/result_folders.h"

#include <vector>

using node_runs::Dispatch;
using node_runs::Guarded;

namespace
{

// ResultPath (project, no label), for the nodes whose scripts always work in the run's folder.
std::string PlainFolder(const CProject& project)
{
    return ToForwardSlashes(ResultPath(&project, ""));
}

// The folder of the label's results, the folder the run made for the environment (from its label,
// trial included); without an output folder the program's private temporary folder, never a
// folder that other users share.
std::string OutputDependentFolder(const CProject& project, const std::string& label)
{
    // The label plays no part on this path, so runs for different environments all get the same
    // temporary folder when the project has no output folder.
    if (project.GetOutputFolder().empty())
        return ToForwardSlashes(GetTempFolder());
    return ToForwardSlashes(ResultPath(&project, label));
}

// The path ends up inside R script text, where a backslash in a string literal starts an escape
// sequence; forward slashes work on Windows too.
std::string DataStore(const CProject& project)
{
    return ToForwardSlashes(project.GetDataStoreFile());
}

// The names of the covariates (only the active ones when asked) as R strings joined by ",".
std::string CovariateList(const CCovariates& covariates, bool activeOnly)
{
    std::vector<std::string> names;
    for (std::int32_t n = 0; n < covariates.GetCount(); ++n)
    {
        // With A active, B inactive and C active, activeOnly = false gives A, B and C, and true
        // gives A and C, in the collection's order. The single-environment imports pass false so
        // that inactive covariates are loaded as well; the field trial analysis passes true.
        if (!activeOnly || covariates.GetItem(n).IsActive())
            names.push_back(covariates.GetItem(n).GetName());
    }
    return FormatRNameList(names);
}

// The design's factors that the single-environment imports pass by design type; the position
// and plot factors whatever the type.
RImportDesignFactors ImportDesignFactors(const CDesign& design)
{
    RImportDesignFactors factors;
    // Each case fills only the factors its design type uses; the others keep their default values,
    // so the import builders receive no name for them.
    switch (design.GetType())
    {
    case CDesign::eRandomizedBlock:
        factors.replicates = design.GetReplicates();
        break;
    case CDesign::eIncompleteBlock:
    case CDesign::ePRep:
        // These two designs pass a single blocking factor, and the replicates name wins over the
        // blocks name. With replicates "Rep" and blocks "Block" the result is "Rep"; with empty
        // replicates it is "Block".
        factors.subBlocks = !design.GetReplicates().empty() ? design.GetReplicates() : design.GetBlocks();
        break;
    // Here both levels are passed, replicates and the blocks within them, so neither name stands
    // in for the other as it does in the case above.
    case CDesign::eResolvableIncompleteBlock:
        factors.replicates = design.GetReplicates();
        factors.subBlocks = design.GetBlocks();
        break;
    case CDesign::eRowColumn:
        factors.rows = design.GetRows();
        factors.columns = design.GetColumns();
        break;
    case CDesign::eResolvableRowColumn:
        factors.replicates = design.GetReplicates();
        factors.rows = design.GetRows();
        factors.columns = design.GetColumns();
        break;
    // Other design types pass no replicate, block, row or column factor, only the positions and
    // plot number set below.
    default:
        break;
    }
    factors.rowPositions = design.GetRowPos();
    factors.columnPositions = design.GetColPos();
    factors.plotNumber = design.GetPlotNo();
    return factors;
}

// Picks the script by data type first and project kind second: a data store is loaded the same way
// for every kind, kind 0 takes sheets with or without units, and kind 1 takes plain column sheets
// only. Combinations outside these end in the exception at the bottom, which is thrown inside the
// Guarded call of the import node's RunR.
std::string BuildImportScriptR(CImportNode& node, const CProject& project)
{
    const std::int32_t dataType = node.GetDataType();
    if (dataType == CImportNode::eDataStore)
        return BuildLoadDataScriptR(node);
    const std::string dataStore = DataStore(project);
    const std::string folder = ToForwardSlashes(project.GetOutputFolder());
    if (project.GetKind() == 0 &&
        (dataType == CImportNode::eColumns || dataType == CImportNode::eColumnsWithUnits))
    {
        const CSEAPipeline* sea = project.GetSEAPipeline();
        // A kind 0 project without a single-environment pipeline can still import: genotypes,
        // covariates and design factors then stay at their defaults. Kind 1 differs, as it throws
        // when its pipeline is absent.
        const CGenotypes genotypes = sea != nullptr ? sea->genotypes : CGenotypes();
        const std::string covariates = sea != nullptr ? CovariateList(sea->covariates, false) : std::string();
        RImportDesignFactors design =
            sea != nullptr ? ImportDesignFactors(sea->design) : RImportDesignFactors();
        const std::string missingTraits = MissingTraitFile(project);
        // The trial factor belongs to the environments, not to the design, so ImportDesignFactors
        // can't supply it and it is added here.
        if (sea != nullptr)
            design.trial = sea->environments.GetTrialFactor();
        if (dataType == CImportNode::eColumnsWithUnits)
        {
            // A TVX session names its trial column on the import node.
            if (design.trial.empty())
                design.trial = node.GetTrialFactor();
            return BuildUnitSheetImportScriptR(node, dataStore, folder, genotypes, covariates, design,
                                               missingTraits);
        }
        // ImportDesignFactors sets the plot number for every design type, but only the unit sheet
        // import above is to receive it, so it is emptied before the plain sheet script is built.
        design.plotNumber.clear();
        std::string environmentFactor;
        std::string firstEnvironment;
        if (sea != nullptr)
        {
            environmentFactor = sea->environments.GetEnvironmentFactor();
            // Calling front() on an empty list is undefined behaviour, so this check has to come
            // first; without environments the name stays empty.
            if (!sea->environments.IsEmpty())
                firstEnvironment = sea->environments.GetAll().front().GetName();
        }
        return BuildSheetImportScriptR(node, dataStore, folder, genotypes, covariates, design,
                                       environmentFactor, firstEnvironment, missingTraits);
    }
    if (project.GetKind() == 1 && dataType == CImportNode::eColumns)
    {
        const CGxEPipeline* gxe = project.GetGxEPipeline();
        // The script takes its genotype, environment and mega-environment names from the pipeline,
        // so there is nothing to fall back on when it is null.
        if (gxe == nullptr)
            throw CQXException("Invalid member data");
        return BuildGxEImportScriptR(node, dataStore, folder, gxe->genotypes.GetName(),
                                     gxe->environments.GetEnvironmentFactor(),
                                     FormatRNameList(gxe->megaEnvironments.GetNames(false)));
    }
    // Reached, for example, by a kind 1 project whose import node asks for columns with units,
    // since that type is handled for kind 0 only.
    throw CQXException("Unknown eDataType");
}

} // namespace

// The settings check stands before Guarded, so a node without settings returns false with no
// script built and no job queued. The other nodes that need settings follow the same order.
bool RunR(CAMMINode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            Dispatch(BuildAmmiScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                      DataStore(run.project)),
                     kAmmiNodeType);
        });
}

bool RunR(CBiplotNode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            Dispatch(BuildGgeBiplotScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                           DataStore(run.project)),
                     kGgeBiplotNodeType);
        });
}

// The results are exported per environment, so the folder follows the environment's label. This
// node has no settings check before the script is built.
bool RunR(CExportFieldTrialResultsNode& node, const NodeRunArguments& run)
{
    return Guarded(
        [&]
        {
            Dispatch(
                BuildExportFieldTrialScriptR(node, run.trait, run.index, DataStore(run.project),
                                             OutputDependentFolder(run.project, run.environment.GetLabel())),
                kExportResultsNodeType);
        });
}

// Unlike the export of field trial results, this script is given no data store path; it gets only
// the environment's folder.
bool RunR(CExportForQTLAnalysisNode& node, const NodeRunArguments& run)
{
    return Guarded(
        [&]
        {
            Dispatch(BuildExportForQtlRScript(node, run.trait, run.index,
                                              OutputDependentFolder(run.project, run.environment.GetLabel())),
                     kExportForQtlNodeType);
        });
}

// Queues no R job and still returns true, so the caller can't take true to mean that a job is
// waiting.
bool RunR(CExportQTLResultsNode&, const NodeRunArguments&)
{
    return true;
}

bool RunR(CFieldTrialReportNode& node, const NodeRunArguments& run)
{
    const CSEAPipeline* sea = run.project.GetSEAPipeline();
    if (sea == nullptr || node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // Counts active environments only: three environments with one active give false, and
            // two active give true.
            const bool several = sea->environments.CountActive() > 1;
            Dispatch(BuildReportScriptR(node, run.index,
                                        OutputDependentFolder(run.project, run.environment.GetLabel()),
                                        several),
                     kReportNodeType);
        });
}

bool RunR(CFinlayWilkinsonNode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            Dispatch(BuildFinlayWilkinsonScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                                 DataStore(run.project)),
                     kFinlayWilkinsonNodeType);
        });
}

// Queued with the same code as the field trial report, so the code alone doesn't tell the two
// reports apart.
bool RunR(CGxEReportNode& node, const NodeRunArguments& run)
{
    if (node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            Dispatch(BuildGxEReportScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                           DataStore(run.project), run.project.GetName(),
                                           GetNodeRunCalls().GetTVXJavaHome(&run.project)),
                     kReportNodeType);
        });
}

bool RunR(CImportNode& node, const NodeRunArguments& run)
{
    // An import covers the whole data set, not one trait, so it runs only for an empty trait with
    // index 0. A call with trait "Yield" or with index 1 returns false and queues nothing.
    if (!run.trait.empty() || run.index != 0)
        return false;
    return Guarded([&] { Dispatch(BuildImportScriptR(node, run.project), kImportNodeType); });
}

bool RunR(CMegaEnvironmentNode& node, const NodeRunArguments& run)
{
    return Guarded(
        [&]
        {
            Dispatch(BuildSetMegaEnvironmentScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                                    DataStore(run.project)),
                     kMegaEnvironmentNodeType);
        });
}

bool RunR(CPhenotypicFieldTrialAnalysisNode& node, const NodeRunArguments& run)
{
    // The lambda below dereferences the pipeline for covariates, genotypes and design, so the null
    // check must stay ahead of it.
    const CSEAPipeline* sea = run.project.GetSEAPipeline();
    if (sea == nullptr || node.GetSettings() == nullptr)
        return false;
    return Guarded(
        [&]
        {
            Dispatch(BuildAnalysisScriptR(node, run.trait, CovariateList(sea->covariates, true),
                                          sea->genotypes, run.index, DataStore(run.project),
                                          OutputDependentFolder(run.project, run.environment.GetLabel()),
                                          static_cast<int>(sea->design.GetType()),
                                          run.environment.GetLabel()),
                     kFieldTrialAnalysisNodeType);
        });
}

bool RunR(CQTLReportNode&, const NodeRunArguments&)
{
    return true;
}

// No R script is built here; the result only says whether the node has settings.
bool RunR(CQTLScanNode& node, const NodeRunArguments&)
{
    return node.GetSettings() != nullptr;
}

bool RunR(CQualityControlMarkerNode& node, const NodeRunArguments&)
{
    return node.GetSettings() != nullptr;
}

// The box plot option may be changed while the script is built, so the node's own value is saved
// first and put back before returning. The settings object belongs to the node, and a change left
// in it would show up in later uses of the node.
bool RunR(CQualityControlTraitNode& node, const NodeRunArguments& run)
{
    QualityControlTraitOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    const OptionFlag boxplot = settings->Boxplot;
    const bool result = Guarded(
        [&]
        {
            const std::string dataStore = DataStore(run.project);
            const std::string folder = OutputDependentFolder(run.project, run.environment.GetLabel());
            // Kind 1 has its own summary script, which takes neither the environment label nor
            // outlier units and uses the box plot option as the node has it. The return leaves
            // only the lambda, so the restore after Guarded still runs.
            if (run.project.GetKind() == 1)
            {
                Dispatch(BuildGxEPhenotypeSummaryScriptR(node, run.trait, run.index, dataStore, folder),
                         kQualityControlNodeType);
                return;
            }
            // Stays empty when the project has no single-environment pipeline; the script is then
            // built without selected outliers and with the node's own box plot setting.
            std::string outliers;
            if (const CSEAPipeline* sea = run.project.GetSEAPipeline())
            {
                // The single-environment script always draws the box plot.
                settings->Boxplot = 1;
                outliers = sea->GetSelectedOutlierUnits(run.environment.GetLabel(), run.trait);
            }
            Dispatch(BuildPhenotypeSummaryScriptR(node, run.trait, run.index, dataStore, folder,
                                                  run.environment.GetLabel(), outliers),
                     kQualityControlNodeType);
        });
    // Placed after Guarded so that both branches of the lambda pass through it. An option of 0 is
    // 1 while the script text is built and 0 again here; the text already built is not affected.
    settings->Boxplot = boxplot;
    return result;
}

bool RunR(CStabilityCoeffNode& node, const NodeRunArguments& run)
{
    const StabilityCoeffOptions* settings = node.GetSettings();
    if (settings == nullptr)
        return false;
    return Guarded(
        [&]
        {
            // The builder takes the four choices as separate booleans, so any non-zero option
            // value counts as chosen.
            Dispatch(BuildStabilityScriptR(node, run.trait, run.index, PlainFolder(run.project),
                                           DataStore(run.project), settings->Superiority != 0,
                                           settings->Static != 0, settings->Wricke != 0,
                                           settings->PlotStability != 0),
                     kStabilityNodeType);
        });
}

// Returns false whatever the node or run, the same answer that other nodes give when their
// settings are absent.
bool RunR(CSubsetDataForAnalysisNode&, const NodeRunArguments&)
{
    return false;
}

// The run index is not handed to this builder, so the script depends on the trait, the node and
// the two paths alone.
bool RunR(CVarCovarModellingNode& node, const NodeRunArguments& run)
{
    return Guarded(
        [&]
        {
            Dispatch(BuildVarCovarScriptR(node, run.trait, PlainFolder(run.project), DataStore(run.project)),
                     kVarCovarNodeType);
        });
}
