/*
 * Checks that a GxE project can run and drives its stages, 0 to 6, through the current engine.
 * RunGxEPipeline and RunGxEStage share the guards and go through BuildGxEPipeline, which prepares
 * the run at stage 0 and then calls one node runner per stage. A runner builds its node from the
 * pipeline's data configuration and passes it to RunNode. The shell's module flags carry state
 * between calls: under the engine a queued module sets its flag, and PassesStageGuard reads the
 * flags before a later stage. Stage 0 comes first, since it makes the time stamp and the result
 * folder.
 */
#include "runs/gxe_run.h"

#include "core/covariates.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/mega_environments.h"
#include "core/traits.h"
#include "engine/engine_requests.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "nodes/gxe_mean_tables_procedures.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/queued_scripts.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_shell.h"
#include "runs/run_state.h"
#include "runs/run_steps.h"

#include <algorithm>
#include <vector>

namespace
{

// Flags 0 to 4 belong to stages 1 to 5, so a stage uses the flag one below its own number. Quality
// control (0) and the report (6) have no flag.
constexpr int kModuleFlagCount = 5;
constexpr int kReportStage = 6;
constexpr const char* kGeneratedMegaEnvironments = "_MegaEnvironments";

void ClearModuleFlags()
{
    // SetStageButtonState takes the state first and the flag index second; GetStageButtonState
    // takes the index alone.
    for (int k = 0; k < kModuleFlagCount; ++k)
        GetRunShell().SetStageButtonState(0, k);
}

// Gives null for a null project too, so callers need one test for both cases.
CGxEPipeline* GxEOf(CProject* project)
{
    return project != nullptr ? project->GetGxEPipeline() : nullptr;
}

std::vector<std::string> ActiveTraitNames(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->IsActive())
            names.push_back(trait->GetName());
    }
    return names;
}

// The node is a local of the caller and is gone when the caller returns, so nothing that outlives
// the run of the node may point into it.
bool RunChainNode(CProject* project, CPipelineNode& node, const std::string& trait, int number)
{
    return GetStatsEngine()->RunNode(project, &node, trait.c_str(), number, CEnvironment("", "", true));
}

// The guards that both entries share, in their order; the pipeline when they pass. The module
// flags are cleared before each failure but the UNC one.
CGxEPipeline& CheckRunGuards(CProject* project)
{
    if (IsQuarnelEngine() && IsUncOutputFolder(project))
        throw CQXException(kUncOutputFolderText);
    // The order matters: the counts of traits and environments below are read only once a pipeline
    // with traits is known to exist.
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr || gxe->traits.IsEmpty())
    {
        ClearModuleFlags();
        throw CQXException(kDataNotImportedText);
    }
    if (gxe->traits.CountActive() == 0)
    {
        ClearModuleFlags();
        throw CQXException(kNoTraitsSelectedText);
    }
    if (gxe->environments.CountActive() <= 1)
    {
        ClearModuleFlags();
        throw CQXException(kTwoEnvironmentsNeededText);
    }
    return *gxe;
}

// A stage after quality control needs the pipeline stage reached and, for the stability
// coefficients and the report, the modules before them queued since the last run from stage 0.
bool PassesStageGuard(int stage)
{
    IRunShell& shell = GetRunShell();
    const std::int32_t reached = shell.GetPipelineStage();
    // flagsSet(4) covers the modules of stages 1 to 4; flagsSet(5) adds the stability
    // coefficients.
    const auto flagsSet = [&shell](int count)
    {
        for (int k = 0; k < count; ++k)
        {
            if (shell.GetStageButtonState(k) == 0)
                return false;
        }
        return true;
    };
    // Only the reached stage counts here. With stage 2 reached and flags 1, 1, 1, 0, stage 3
    // passes, while stage 5 is refused for the fourth flag.
    if (stage >= 1 && stage <= 4)
        return reached >= 1;
    if (stage == 5)
        return reached >= 2 && flagsSet(4);
    if (stage == kReportStage)
        return reached >= 3 && flagsSet(kModuleFlagCount);
    return true;
}

bool RunStageNode(CProject* project, int stage, const std::string& trait, int number)
{
    switch (stage)
    {
    case 0:
        return RunGxEQualityControlNode(project, trait, number);
    case 1:
        return RunFinlayWilkinsonNode(project, trait, number);
    case 2:
        return RunAMMINode(project, trait, number);
    case 3:
        return RunBiplotNode(project, trait, number);
    case 4:
        return RunVarCovarNode(project, trait, number);
    case 5:
        return RunStabilityNode(project, trait, number);
    // Takes stage 6 and any number outside 0 to 5.
    default:
        return RunGxEReportNode(project, trait, number);
    }
}

// The progress code that the engine sends back after a stage; 0 for none.
long ProgressCode(int stage)
{
    if (stage == 0)
        return 1;
    if (stage >= 1 && stage <= 4)
        return 2;
    if (stage == 5)
        return 6;
    return 0;
}

// The engine structure of the first active mega-environment for the data subset.
std::string SubsetMegaEnvironmentName(const CMegaEnvironments& megaEnvironments)
{
    const std::string name = megaEnvironments.GetFirstActiveName();
    // The entry kGenerateMegaEnvironment is swapped for the fixed structure name; any other name,
    // an empty one included, goes through as it is.
    return name == kGenerateMegaEnvironment ? std::string(kGeneratedMegaEnvironments) : name;
}

// Serves the node classes whose constructors take exactly the genotype name, the environment
// factor and the mega-environments.
template <class Node> bool RunModuleNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return false;
    Node node(gxe->genotypes.GetName(), gxe->environments.GetEnvironmentFactor(), gxe->megaEnvironments);
    return RunChainNode(project, node, trait, number);
}

} // namespace

bool RunGxEPipeline()
{
    // Only what this run's nodes fail on is shown.
    TakeNodeRunFailure();
    CProject* project = GetCurrentProject();
    CGxEPipeline& gxe = CheckRunGuards(project);
    if (!GetRunShell().ResolveTargetTrait(project))
    {
        ClearModuleFlags();
        return false;
    }
    const bool engine = IsQuarnelEngine();
    // Under R a trait runs stages 0 to 6, which makes seven steps; under the engine it runs 0 to
    // 5, six steps.
    int stepsPerTrait = kReportStage + 1;
    if (engine)
    {
        QueueQuiet(GetRunSteps().QxPMessageProcedure());
        // The report follows once for all traits.
        stepsPerTrait = kReportStage;
    }

    // Copied: a step may change the trait chain (a trait dropped for having no values).
    const std::vector<std::string> traits = ActiveTraitNames(gxe.traits);
    int number = 0;
    for (const std::string& trait : traits)
    {
        ++number;
        // The run's trait index counts from 0, while the trait number given to the nodes counts
        // from 1.
        SetRunTraitIndex(number - 1);
        ShowRunStatus("", trait);
        // Each call runs one stage and gives no result back, so a stage that fails does not keep
        // the next ones from being tried. Only the first trait passes firstRun as true, so the
        // Graphs page and the time stamp are not reset in the middle of the run.
        for (int step = 0; step < stepsPerTrait; ++step)
            BuildGxEPipeline(step, trait, number, true, number == 1);
        // Under R the jobs of this trait are run before the next trait is built; a failure ends
        // the run and the traits after it are not started.
        if (!engine && !RunDispatchList())
            return false;
    }
    if (engine)
    {
        // The number is the count of traits run, so three traits give the report number 3; max
        // keeps it at 1 or above.
        BuildGxEPipeline(kReportStage, "", std::max(1, number), true, false);
        // BuildGxEPipeline requests the notice only when it runs through to the end. The calls
        // here are single steps, so the notice is requested here, before the pending script is
        // flushed.
        RequestPipelineCompleteNotice(1);
        FlushPendingScript();
    }
    return true;
}

void RunGxEStage(int stage, bool moduleOnly)
{
    // Only what this run's nodes fail on is shown.
    TakeNodeRunFailure();
    CProject* project = GetCurrentProject();
    CGxEPipeline& gxe = CheckRunGuards(project);
    if (!GetRunShell().ResolveTargetTrait(project))
    {
        ClearModuleFlags();
        return;
    }
    const bool engine = IsQuarnelEngine();
    // Starting again from quality control voids the modules queued earlier, so their flags are
    // cleared. A later stage instead depends on those flags and is tested against them.
    if (stage == 0)
    {
        ClearModuleFlags();
        if (engine)
            QueueQuiet(GetRunSteps().QxPMessageProcedure());
    }
    else if (!PassesStageGuard(stage))
    {
        ClearModuleFlags();
        throw CQXException(kPreviousModulesText);
    }
    if (!engine && moduleOnly)
        SetRunTraitIndex(0);
    // The dereference relies on CheckRunGuards, which throws when no trait is active. The name is
    // copied, so it does not depend on the trait chain during the run.
    const std::string trait = gxe.traits.GetFirstActive()->GetName();
    if (stage == 0 && !moduleOnly)
        ShowRunStatus("", trait);
    BuildGxEPipeline(stage, trait, 1, moduleOnly, true);
    if (!engine && moduleOnly)
        RunDispatchList();
    else if (engine)
        FlushPendingScript();
}

void BuildGxEPipeline(int stage, const std::string& trait, int number, bool singleStep, bool firstRun)
{
    CProject* project = GetCurrentProject();
    CGxEPipeline* gxe = GxEOf(project);
    // An earlier step can have emptied the trait chain, so the test is made again here, this time
    // without an exception.
    if (gxe == nullptr || gxe->traits.IsEmpty())
        return;
    const bool engine = IsQuarnelEngine();
    IRunShell& shell = GetRunShell();

    if (stage == 0)
    {
        // Done once per run. A second time stamp at trait 2 would split one run over two stamps.
        if (number == 1 && firstRun)
        {
            shell.ResetGraphsPage(project);
            project->MakeTimeStamp();
            // The scripts work in the run's result folder, which no other step makes; without it
            // the run stops here with the folder's name, before anything writes elsewhere.
            const std::string folder = ResultPath(project, "");
            if (folder.empty())
                throw CQXException(kNoOutputFolderText);
            if (!CreateFolderPath(folder))
                throw CQXException(CannotCreateFolderText(folder));
            // These scripts cover all traits, so they are queued once, ahead of the first trait's
            // nodes.
            if (engine)
                SendMegaEnvironmentScripts(project);
        }
        // Its result does not matter here, and neither does the text of its failure.
        if (engine || !gxe->megaEnvironments.GetFirstActiveName().empty())
        {
            RunMegaEnvironmentNode(project, trait, number);
            TakeNodeRunFailure();
        }
        // Without a caption the chain ends before quality control is queued.
        if (!GetRunSteps().WriteAnalysisCaption(trait, number, CEnvironment("", "", true), true,
                                                CCovariates()))
            return;
        if (engine && !RunMegaEnvironmentSubsetNode(project, trait, number))
            return;
    }

    // From stage 4 this runs 4, 5 and 6; with singleStep it returns after 4.
    for (int step = std::max(stage, 0); step <= kReportStage; ++step)
    {
        if (!RunStageNode(project, step, trait, number))
        {
            ShowNodeRunFailure();
            // Clearing all the flags bars the stability coefficients and the report until the
            // modules have been queued again. A single run from stage 0 has already cleared them
            // in RunGxEStage.
            if (step > 0)
                ClearModuleFlags();
            return;
        }
        if (engine)
        {
            // Stage 5 sets flag 4, the last one that the report asks for.
            if (step >= 1 && step <= 5)
                shell.SetStageButtonState(1, step - 1);
            if (const long code = ProgressCode(step); code != 0)
                SendStageProgress(code);
        }
        if (singleStep)
            return;
    }
    // Reached only when the chain ran through to the report; a single step has returned inside the
    // loop.
    RequestPipelineCompleteNotice(1);
}

bool RunMegaEnvironmentNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr || gxe->genotypes.GetName().empty() ||
        gxe->environments.GetEnvironmentFactor().empty())
        return false;
    // This node gets the active traits only, whereas SendMegaEnvironmentScripts lists every trait
    // of the chain.
    CMegaEnvironmentNode node(gxe->genotypes.GetName(), gxe->environments, ActiveTraitNames(gxe->traits),
                              gxe->megaEnvironments);
    return RunChainNode(project, node, trait, number);
}

bool RunMegaEnvironmentSubsetNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return false;
    CSubsetDataForAnalysisNode node(gxe->genotypes.GetName(), gxe->environments,
                                    SubsetMegaEnvironmentName(gxe->megaEnvironments));
    return RunChainNode(project, node, trait, number);
}

bool RunGxEQualityControlNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return false;
    // This node is also given the number of active environments, which CheckRunGuards holds at 2
    // or more in a guarded run.
    CQualityControlTraitNode node(gxe->environments.CountActive(), gxe->genotypes.GetName(),
                                  gxe->environments.GetEnvironmentFactor(), true, gxe->megaEnvironments);
    return RunChainNode(project, node, trait, number);
}

bool RunFinlayWilkinsonNode(CProject* project, const std::string& trait, int number)
{
    return RunModuleNode<CFinlayWilkinsonNode>(project, trait, number);
}

bool RunAMMINode(CProject* project, const std::string& trait, int number)
{
    return RunModuleNode<CAMMINode>(project, trait, number);
}

bool RunBiplotNode(CProject* project, const std::string& trait, int number)
{
    return RunModuleNode<CBiplotNode>(project, trait, number);
}

bool RunVarCovarNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return false;
    // Built here and not through RunModuleNode, because the constructor takes VarCovarUseAIC ahead
    // of the usual three arguments.
    CVarCovarModellingNode node(VarCovarUseAIC, gxe->genotypes.GetName(),
                                gxe->environments.GetEnvironmentFactor(), gxe->megaEnvironments);
    return RunChainNode(project, node, trait, number);
}

bool RunStabilityNode(CProject* project, const std::string& trait, int number)
{
    return RunModuleNode<CStabilityCoeffNode>(project, trait, number);
}

bool RunGxEReportNode(CProject* project, const std::string& trait, int number)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return false;
    // Without report settings only the linking is skipped and the node still runs. The links are
    // set again for each report, so they follow the settings in force at that moment.
    if (GxEReportOptions* report = FindAnalysisSettings<GxEReportOptions>(7))
    {
        report->FinlayWilkinsonOptions = FindAnalysisSettings<FinlayWilkinsonOptions>(4);
        report->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
        report->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
    }
    if (IsQuarnelEngine())
        QueueEchoed(GxEMeanTablesProcedure() + AGxEMeanTablesProcedure());
    CGxEReportNode node(ActiveTraitNames(gxe->traits), gxe->genotypes.GetName(),
                        gxe->environments.GetEnvironmentFactor());
    return RunChainNode(project, node, trait, number);
}

void SendMegaEnvironmentScripts(CProject* project)
{
    CGxEPipeline* gxe = GxEOf(project);
    if (gxe == nullptr)
        return;
    const std::string& genotypes = gxe->genotypes.GetName();
    const std::string& environments = gxe->environments.GetEnvironmentFactor();
    // Both names go into the scripts, so nothing is queued when either one is empty.
    if (genotypes.empty() || environments.empty())
        return;
    std::string traits;
    // Inactive traits are listed too. The comma goes before each name but the first: yield and
    // height give "yield,height".
    for (const CTrait* trait = gxe->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        traits += (traits.empty() ? "" : ",") + trait->GetName();
    const std::string megaEnvironment = gxe->megaEnvironments.GetFirstActiveName();
    QueueEchoed(BuildMegaEnvironmentSubsetScript(traits, genotypes, environments, megaEnvironment) +
                BuildMegaEnvironmentScript(traits, genotypes, environments, megaEnvironment));
}
