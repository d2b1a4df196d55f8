/*
 * Runs the QTL analysis as a fixed series of five steps: marker quality control, phenotype quality
 * control, QTL scan, Flapjack export and report. A whole run sets up time stamp and folders and
 * hands the active environments one by one to RunQtlEnvironment, which takes the first three steps
 * trait by trait and closes with one report and one export. A stage run uses the first active
 * trait and environment instead. Both meet in RunQtlSteps, which prepares the data, executes steps
 * and turns a failed one into an exception. Output folder, run indexes and queued scripts are
 * shared state, so a CRunTakeBack guards both kinds of run until Keep is called.
 */
#include "runs/qtl_run.h"

#include "core/covariates.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/traits.h"
#include "engine/engine_requests.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/node_runs.h"
#include "runs/qtl_steps.h"
#include "runs/queued_scripts.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_shell.h"
#include "runs/run_state.h"
#include "runs/run_steps.h"
#include "runs/run_take_back.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace
{

// The highest step index. It bounds the step loop and the tables kNeeded and kModules, which hold
// one entry for each index from 0 to 4.
constexpr int kReportStage = 4;
// Takes the place of a trait name in work that covers a whole environment; failure texts leave it
// out.
constexpr const char* kAllTraits = "alltraits";

CSEQTLPipeline* QtlOf(CProject* project)
{
    return project != nullptr ? project->GetSEQTLPipeline() : nullptr;
}

bool IsPseudoEnvironment(const CEnvironment& environment)
{
    return environment.GetName() == kSingleEnvironmentName;
}

// The guards that a stage run and each environment of a whole run share, in their order.
void CheckDataGuards(CProject* project, const CSEQTLPipeline& qtl)
{
    // The order decides which message appears when several conditions fail at once.
    if (IsQuarnelEngine() && IsUncOutputFolder(project))
        throw CQXException(kUncOutputFolderText);
    if (!qtl.IsMarkerDataLoaded())
        throw CQXException(kMarkerDataNotLoadedText);
    if (!qtl.IsPhenotypicDataLoaded())
        throw CQXException(kDataNotImportedText);
    // RunQtlStage relies on this test: it uses the first active trait without a null test.
    if (qtl.traits.CountActive() == 0)
        throw CQXException(kNoTraitsSelectedText);
}

// A stage after the first needs the pipeline stage reached; the report needs only the export's.
bool PassesStageGuard(int stage)
{
    // With pipeline stage 2 reached, stages 0 to 2 pass; with 3 reached, stages 3 and 4 pass as
    // well.
    static constexpr std::int32_t kNeeded[] = {0, 1, 2, 3, 3};
    // Tested before the table is indexed. A stage out of range is let through, and RunQtlSteps
    // starts a negative one at step 0.
    if (stage < 0 || stage > kReportStage)
        return true;
    return GetRunShell().GetPipelineStage() >= kNeeded[stage];
}

void DeleteIfPresent(const std::string& path)
{
    if (!path.empty() && FileExists(path))
        RemoveFile(path);
}

// Cuts the data down to the environment and lines the marker scores up with them; before the
// first stage also the caption, and under the engine at the first trait the Flapjack work files
// made afresh. Throws kCannotInitiateDataText when any of it cannot be queued.
void PrepareTraitData(CProject& project, int stage, const std::string& trait, int number, bool firstTrait,
                      const CEnvironment& environment, bool several)
{
    // Turns a false answer into the exception, so that the work below stops at the first failure.
    const auto require = [](bool done)
    {
        if (!done)
            throw CQXException(kCannotInitiateDataText);
    };
    // The subset comes first because it begins by retrieving the data store; the sort has to work
    // on what that leaves.
    require(SubsetQtlEnvironment(&project, environment));
    require(SortTraitsToMarkerScores(&project));
    if (stage == 0)
        require(GetRunSteps().WriteAnalysisCaption(trait, number, CEnvironment("", "", true), false,
                                                   CCovariates()));
    // What follows concerns files that the environment's traits share, so later traits must leave
    // them alone.
    if (!IsQuarnelEngine() || !firstTrait)
        return;
    const std::string traitFile = FlapjackTraitFilePath(&project);
    DeleteIfPresent(traitFile);
    require(ExportFlapjackTraitFile(&project, traitFile));
    if (several)
        require(ExportEnvironmentTraitValues(&project, environment));
    // The scan step appends to this file trait by trait, so what an earlier run left has to go
    // before the first scan.
    DeleteIfPresent(FlapjackQtlFilePath(&project));
}

// The environment's result folder, which the engine writes into but does not make; throws the
// folder's message when it cannot be made.
void MakeQtlResultFolder(CProject& project, const CEnvironment& environment)
{
    const std::string folder = ResultPath(&project, environment.GetLabel());
    // An empty path has a message of its own, as there is no folder to name.
    if (folder.empty())
        throw CQXException(kNoOutputFolderText);
    if (!CreateFolderPath(folder))
        throw CQXException(CannotCreateFolderText(folder));
}

// One step of a trait, with the progress code it sends; false ends the trait's steps.
bool RunStep(CProject& project, int step, const std::string& trait, int number,
             const CEnvironment& environment, bool single)
{
    // Progress is sent after a step has succeeded, so a failed step sends no code. The first three
    // steps send 1, 2 and 3; export and report both send 5.
    switch (step)
    {
    case 0:
        if (!RunMarkerQualityControlStep(&project, trait, number))
            return false;
        SendStageProgress(1);
        return true;
    case 1:
        if (!RunTraitQualityControlStep(&project, trait, number))
            return false;
        SendStageProgress(2);
        return true;
    case 2:
        if (!RunQtlScanStep(&project, trait, number, environment))
            return false;
        // Under the engine the scan also feeds the file that step 3 is given, and a failed append
        // counts as a failed scan.
        if (IsQuarnelEngine() &&
            !AppendFlapjackQtlResults(&project, FlapjackQtlFilePath(&project), number, environment))
            return false;
        SendStageProgress(3);
        return true;
    case 3:
        if (!RunFlapjackExport(&project, trait, FlapjackQtlFilePath(&project),
                               FlapjackTraitFilePath(&project), environment, single))
            return false;
        SendStageProgress(5);
        return true;
    // Step 4: the loop in RunQtlSteps stays within 0 to 4, so no other value comes here.
    default:
        if (!RunQtlReportStep(&project, trait, number, true, environment))
            return false;
        SendStageProgress(5);
        return true;
    }
}

} // namespace

// Stage 2 with trait T1 gives: Failed to run the module "QTL Detection" for the trait T1. A reason
// that is not empty follows on a line of its own.
std::string QtlStepFailureText(int stage, const std::string& trait, const std::string& reason)
{
    static constexpr const char* kModules[] = {"Quality control marker data", "Quality control phenotypes",
                                               "QTL Detection", "Export QTL analysis results",
                                               "Generate report"};
    // The clamp keeps the index within the five names: stage 7 is reported as "Generate report",
    // stage -1 as "Quality control marker data".
    std::string text =
        std::string("Failed to run the module \"") + kModules[std::clamp(stage, 0, kReportStage)] + "\"";
    if (trait != kAllTraits)
        text += " for the trait " + trait;
    text += ".";
    if (!reason.empty())
        text += "\n" + reason;
    return text;
}

void RunQtlPipeline()
{
    // Only what this run's nodes fail on is shown.
    TakeNodeRunFailure();
    CProject* project = GetCurrentProject();
    CSEQTLPipeline* qtl = QtlOf(project);
    // These tests stand before the first change, so a refused run leaves graphs page, time stamp
    // and folders as they were.
    if (qtl == nullptr || qtl->traits.IsEmpty())
        throw CQXException(kInvalidDataText);
    if (qtl->traits.CountActive() == 0)
        throw CQXException(kNoTraitsSelectedText);
    if (qtl->environments.CountActive() == 0)
        throw CQXException(kNoEnvironmentsSelectedText);

    IRunShell& shell = GetRunShell();
    IRunSteps& steps = GetRunSteps();
    const bool engine = IsQuarnelEngine();
    // A run that throws gives back its folders and what it queued.
    CRunTakeBack takeBack(*project);
    shell.ResetGraphsPage(project);
    // With several active environments this stamp serves the whole run, as RunQtlSteps then makes
    // none of its own.
    project->MakeTimeStamp();
    // The folder above those of the environments; outside a TVX session the output folder goes
    // back to it after the loop.
    std::string base;
    if (project->IsTVXSession())
    {
        project->SetTVXOutputSerial(static_cast<std::int32_t>(shell.NextTvxOutputNumber(project)));
        base = project->GetTVXInformation().GetOutputDirectory();
    }
    else
    {
        base = project->GetOutputFolder();
        project->SetRunOutputFolder(base);
    }
    if (base.empty())
        throw CQXException(kNoOutputFolderText);
    DeleteIfPresent(TraitsAllCsvPath(project));
    shell.SetInputColouring(false);
    // Recorded at once, so that the guard knows of the switch if a later line throws; the normal
    // end turns the colouring on again itself.
    takeBack.ColouringSwitchedOff();

    // The listed count decides about folders, the active count about combining: two listed with
    // one active still get a subfolder, but no combined report.
    const int listed = qtl->environments.GetCount();
    const int active = qtl->environments.CountActive();
    // Copied: a step may change the project's environment list.
    const std::vector<CEnvironment> environments = qtl->environments.GetAll();
    int n = 0;
    for (const CEnvironment& listedEnvironment : environments)
    {
        if (!listedEnvironment.IsActive())
            continue;
        // Counts active environments, not list positions: when the first of three is inactive, the
        // second gets index 0.
        SetRunEnvironmentIndex(n++);
        // A lone pseudo environment is replaced by an empty one, so that its label reaches neither
        // the result path nor the run status.
        const CEnvironment environment = listed == 1 && listedEnvironment.GetLabel() == kSingleEnvironmentName
                                             ? CEnvironment("", "", true)
                                             : listedEnvironment;
        if (engine)
        {
            QueueEchoed(MakeJobPreamble());
            QueueQuiet(steps.QxPMessageProcedure());
            // The data is cut down again for each trait in PrepareTraitData; a failure here has a
            // message of its own.
            if (!SubsetQtlEnvironment(project, environment))
                throw CQXException(kFailedToSubsetText);
        }
        if (!project->IsTVXSession() && listed < 2)
            project->SetRunOutputFolder(base);
        else
        {
            // The message names the folder; SwitchToOutputSubfolder's would send the results to
            // the folder of the environment before.
            const std::string folder = EnvironmentOutputFolder(project, environment.GetLabel());
            // The subfolder must exist before the switch below. An empty path has no folder to
            // name, so the message falls back on the label.
            if (folder.empty() || !CreateFolderPath(folder))
                throw CQXException(CannotCreateFolderText(folder.empty() ? environment.GetLabel() : folder));
            SwitchToOutputSubfolder(project, base, environment.GetLabel());
        }
        MakeQtlResultFolder(*project, environment);
        // At least one environment is active by the guard above, so exactly one of the two flags
        // is true.
        RunQtlEnvironment(environment, active > 1, active == 1);
    }

    // The loop may leave the output folder at the last environment's. Folder and engine working
    // directory go back before the combined work starts.
    if (!project->IsTVXSession())
    {
        project->SetOutputFolder(base);
        if (engine)
            QueueEchoed(BuildSetWorkingDirectoryScript(base));
    }
    if (engine && active > 1)
    {
        CombineQtlResults(project);
        RunCombinedFlapjackExport(project);
        WriteCombinedQtlReport(project);
    }
    // Asked for once per run: RunQtlEnvironment calls RunQtlSteps with moduleOnly true, which
    // returns before its own notice.
    RequestPipelineCompleteNotice(1);
    shell.SetInputColouring(true);
    // Comes before the flush, so that the queue is no longer the guard's to take back once it is
    // sent.
    takeBack.Keep();
    if (engine)
        FlushPendingScript();
}

void RunQtlStage(int stage, bool moduleOnly)
{
    // Only what this run's nodes fail on is shown.
    TakeNodeRunFailure();
    CProject* project = GetCurrentProject();
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr)
    {
        // CheckDataGuards needs a pipeline, so its first test is repeated here to keep that
        // message ahead of the other.
        if (IsQuarnelEngine() && IsUncOutputFolder(project))
            throw CQXException(kUncOutputFolderText);
        throw CQXException(kInvalidDataText);
    }
    CheckDataGuards(project, *qtl);
    if (!PassesStageGuard(stage))
        throw CQXException(kPreviousModulesText);

    // Not null, since CheckDataGuards throws when no trait is active.
    const CTrait* first = qtl->traits.GetFirstActive();
    const std::string trait = first->GetName();
    // The steps number traits from 1 and the run index counts from 0: index 0 gives number 1, and
    // SetRunTraitIndex below gets 0 again.
    const int number = qtl->traits.GetActiveIndex(trait) + 1;
    if (stage == 0 && !moduleOnly)
    {
        ShowRunStatus("", trait);
        if (IsQuarnelEngine())
            QueueQuiet(GetRunSteps().QxPMessageProcedure());
    }
    CEnvironment environment("", "", true);
    // A negative index means that no environment is active; the empty one then stays.
    if (const std::int32_t index = qtl->environments.GetFirstActiveIndex(); index >= 0)
    {
        environment = qtl->environments.GetEnvironment(index, false);
        if (IsPseudoEnvironment(environment))
            environment = CEnvironment("", "", true);
    }
    SetRunEnvironmentIndex(0);
    SetRunTraitIndex(number - 1);

    // The folders of a whole run of the stage: the environment's folder is the output folder while
    // the steps run, and the project's again afterwards.
    CRunTakeBack takeBack(*project);
    // Read before the switch, which changes the project's output folder.
    const std::string outputFolder = project->GetOutputFolder();
    std::string base = outputFolder;
    if (project->IsTVXSession())
        base = project->GetTVXInformation().GetOutputDirectory();
    else
        project->SetRunOutputFolder(base);
    // The pseudo environment has become an empty one above, so it has no label and causes no
    // switch.
    const bool switching = UsesEnvironmentFolders(*project) && !environment.GetLabel().empty();
    if (switching)
    {
        const std::string folder = EnvironmentOutputFolder(project, environment.GetLabel());
        if (folder.empty() || !CreateFolderPath(folder))
            throw CQXException(CannotCreateFolderText(folder.empty() ? environment.GetLabel() : folder));
        SwitchToOutputSubfolder(project, base, environment.GetLabel());
    }
    // A run from the first stage makes its time stamp in the steps; later stages use the last one.
    if (stage > 0)
        MakeQtlResultFolder(*project, environment);
    // One environment is run whatever the list holds, hence several is false and single true.
    // Without moduleOnly the steps go on to the report.
    RunQtlSteps(stage, trait, number, moduleOnly, true, environment, false, true);
    // Reached when the steps have succeeded; after a throw the folders are left to takeBack.
    if (switching && !project->IsTVXSession())
    {
        project->SetOutputFolder(outputFolder);
        if (IsQuarnelEngine())
            QueueEchoed(BuildSetWorkingDirectoryScript(outputFolder));
    }
    takeBack.Keep();
    if (IsQuarnelEngine())
        FlushPendingScript();
}

void RunQtlEnvironment(const CEnvironment& environment, bool several, bool single)
{
    CProject* project = GetCurrentProject();
    CSEQTLPipeline* qtl = QtlOf(project);
    if (qtl == nullptr || qtl->traits.IsEmpty())
        return;
    CheckDataGuards(project, *qtl);
    if (IsQuarnelEngine())
        QueueQuiet(GetRunSteps().QxPMessageProcedure());

    // Copied: a step may change the trait chain.
    std::vector<std::string> traits;
    for (const CTrait* chain = qtl->traits.GetFirst(); chain != nullptr; chain = chain->GetNext())
        if (chain->IsActive())
            traits.push_back(chain->GetName());
    int number = 0;
    // The first trait passes stages 0, 1 and 2 before the second starts. moduleOnly is true, so
    // each call runs one step, and firstTrait holds for number 1 alone.
    for (const std::string& trait : traits)
    {
        ++number;
        SetRunTraitIndex(number - 1);
        ShowRunStatus(environment.GetLabel(), trait);
        SendStageProgress(0);
        for (int stage = 0; stage <= 2; ++stage)
            RunQtlSteps(stage, trait, number, true, number == 1, environment, several, true);
    }

    // Stands where a trait number would, next to the name for all traits.
    const int count = static_cast<int>(traits.size());
    // The report comes before the export here, the reverse of the step order in RunQtlSteps.
    if (!RunQtlReportStep(project, kAllTraits, count, false, environment))
        throw CQXException(kFailedToReportText);
    // Stage 3 prepares no data: PrepareTraitData is called for stages 0 and 1.
    RunQtlSteps(3, kAllTraits, count, true, false, environment, false, single);
}

void RunQtlSteps(int stage, const std::string& trait, int number, bool moduleOnly, bool firstTrait,
                 const CEnvironment& environment, bool several, bool single)
{
    CProject* project = GetCurrentProject();
    CSEQTLPipeline* qtl = QtlOf(project);
    if (trait.empty() || qtl == nullptr || qtl->traits.IsEmpty())
        return;
    IRunShell& shell = GetRunShell();

    if (stage == 0 && number == 1 && firstTrait)
    {
        shell.ResetGraphsPage(project);
        // With several environments the stamp of RunQtlPipeline stays, as a new one would part
        // their results.
        if (!several && (environment.GetName().empty() || IsPseudoEnvironment(environment) ||
                         qtl->environments.GetCount() == 1))
            project->MakeTimeStamp();
        if (project->IsTVXSession())
            project->SetTVXOutputSerial(static_cast<std::int32_t>(shell.NextTvxOutputNumber(project)));
    }
    // Follows the time stamp above, so that the folder made belongs to the new stamp.
    if (stage == 0 && number == 1 && firstTrait && !several)
        MakeQtlResultFolder(*project, environment);
    // A phenotype check run again after later stages works on the data afresh.
    if (stage == 0 || (stage == 1 && shell.GetPipelineStage() > 1))
        PrepareTraitData(*project, stage, trait, number, firstTrait, environment, several);

    // Stage 1 runs steps 1 to 4, or step 1 alone with moduleOnly.
    for (int step = std::max(stage, 0); step <= kReportStage; ++step)
    {
        // The text names the step, not the stage asked for: a run from stage 0 that fails in the
        // scan reports "QTL Detection".
        if (!RunStep(*project, step, trait, number, environment, single))
            throw CQXException(QtlStepFailureText(step, trait, TakeNodeRunFailure()));
        if (moduleOnly)
            return;
    }
    // Reached when the loop has gone through to the report, not after a single module.
    RequestPipelineCompleteNotice(1);
}

bool SubsetQtlEnvironment(CProject* project, const CEnvironment& environment)
{
    CSEQTLPipeline* qtl = QtlOf(project);
    // The store is retrieved on each call, so that the cut does not start from the subset of the
    // environment before.
    if (qtl == nullptr || !RetrieveDataStore(project->GetDataStoreFile(), project, true))
        return false;
    const std::string& factor = qtl->environments.GetEnvironmentFactor();
    // Without an environment factor there is nothing to cut by, which counts as success.
    if (factor.empty())
        return true;
    std::string script;
    // A builder that throws becomes false, like a failed dispatch, so that callers need one test
    // and choose their own message.
    try
    {
        script = BuildSubsetScript(qtl->GetUsedColumnNames(), factor, "", environment.GetName(), "");
    }
    catch (const std::exception&)
    {
        return false;
    }
    return DispatchScript(script, false, kNoNodeType);
}
