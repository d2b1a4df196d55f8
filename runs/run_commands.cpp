#include "runs/run_commands.h"

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/text_conversion.h"
#include "core/traits.h"
#include "engine/engine_requests.h"
#include "engine/engine_run.h"
#include "engine/engine_shell.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/line_tester_prediction_procedure.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/module_steps.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/queued_scripts.h"
#include "runs/result_folders.h"
#include "runs/run_shell.h"
#include "runs/run_state.h"
#include "runs/run_steps.h"
#include "runs/run_take_back.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

namespace
{

constexpr int kMessageInformation = 0;
constexpr int kMessageError = 2;
constexpr int kLastStage = 4;
// The pipeline stage that a single-environment run from each stage needs: "Field trial analysis"
// needs quality control, the exports and the report need the analysis; the export for further
// analysis needs the analysis only.
constexpr std::int32_t kStageNeeded[kLastStage + 1] = {0, 1, 2, 3, 2};

void ShowError(const std::string& text)
{
    GetEngineShell().ShowMessage(text, kMessageError);
}

// A button's run from its command to its end. Under the engine the run goes on after the command
// (engine/engine_run.h) and its end resets the status bar; under R the run has ended when the
// command returns, however it ended, and the status bar is reset here.
class CButtonRun
{
public:
    explicit CButtonRun(std::int32_t stageToRunAgain) { BeginEngineRun(stageToRunAgain); }
    ~CButtonRun()
    {
        try
        {
            if (IsQuarnelEngine())
                FinishEngineRunCommand();
            else
                GetEngineShell().SetStatusText("Ready");
        }
        catch (const std::exception& error)
        {
            ShowError(error.what());
        }
    }
    CButtonRun(const CButtonRun&) = delete;
    CButtonRun& operator=(const CButtonRun&) = delete;
};

// The pipeline stage that says the modules of a run from `stage` must be run again: the stage a
// run from there needs (single environment, as the stage guard reads it; the stage itself for the
// other kinds), or the stage before the run when it was lower. A whole pipeline starts from 0.
std::int32_t StageToRunAgain(const CProject& project, int stage, bool wholePipeline)
{
    if (wholePipeline || stage <= 0)
        return 0;
    const std::int32_t needed = project.GetKind() == CProject::eSEA && stage <= kLastStage
                                    ? kStageNeeded[stage]
                                    : static_cast<std::int32_t>(stage);
    return std::min(GetRunShell().GetPipelineStage(), needed);
}

// The job preamble and the procedures that every single-environment run under the engine defines
// before its first environment's data.
void QueueRunProcedures(const CSEAPipeline& sea)
{
    IRunSteps& steps = GetRunSteps();
    QueueEchoed(MakeJobPreamble());
    QueueEchoed(steps.QxBlueSummaryStatisticsProcedure());
    QueueEchoed(steps.VFWaldDisplayProcedure());
    QueueQuiet(steps.QxPMessageProcedure());
    if (!sea.genotypes.GetTester().empty())
        QueueEchoed(QxLtPredictProcedure());
}

// Under the engine: the units the user selected on the quality-assurance page are exported for
// TVX (in a session) and set missing before the trait's analysis.
void QueueSelectedOutlierUnits(CProject& project, const CSEAPipeline& sea, const std::string& trait,
                               int number, const CEnvironment& environment)
{
    const std::string units = sea.GetSelectedOutlierUnits(environment.GetLabel(), trait);
    if (units.empty())
        return;
    IRunSteps& steps = GetRunSteps();
    if (project.IsTVXSession())
        QueueEchoed(steps.BuildOutlierUnitsExportScript(project.GetTVXInformation().GetResultFilePath(2, 0),
                                                        sea.environments.GetEnvironmentFactor(), environment,
                                                        trait, sea.design.GetPlotNo(), units));
    QueueEchoed(steps.BuildMissingValueListScript(project, trait, number, units));
}

// The label given to the report pages of a run under R: the first active environment's in a TVX
// session or with several environments in the list, else none.
std::string ReportEnvironmentLabel(const CProject& project, const CSEAPipeline& sea)
{
    if (project.IsTVXSession() || sea.environments.GetCount() > 1)
        return sea.environments.GetEnvironment(0, true).GetLabel();
    return {};
}

// The folder a run's results go below: the TVX output directory in a session, else the output
// folder, which then becomes the run output folder.
std::string StartRunFolders(CProject& project)
{
    if (project.IsTVXSession())
        return project.GetTVXInformation().GetOutputDirectory();
    const std::string base = project.GetOutputFolder();
    project.SetRunOutputFolder(base);
    return base;
}

// Makes the time-stamp folder of the environment's results, with its environment folder. False
// after one message that names the folder that cannot be made.
bool MakeResultFolder(CProject& project, const std::string& base, const std::string& label,
                      CRunTakeBack& takeBack)
{
    if (base.empty())
    {
        ShowError(kNoOutputFolderText);
        return false;
    }
    // Noted before ResultPath, which makes the environment's folder.
    takeBack.NoteFolder(EnvironmentOutputFolder(&project, label));
    const std::string results = ResultPath(&project, label);
    takeBack.NoteFolder(results);
    if (results.empty() || !CreateFolderPath(results))
    {
        ShowError(CannotCreateFolderText(results.empty() ? MakeScriptPath(base, label, "") : results));
        return false;
    }
    return true;
}

// Makes the folders the environment's results go into, its environment folder and the time-stamp
// folder in it, and makes the environment folder the output folder when environment folders are
// in use. False after one message that names the folder that cannot be made; nothing is then
// queued that would write elsewhere.
bool EnterEnvironmentFolder(CProject& project, const std::string& base, const std::string& label,
                            CRunTakeBack& takeBack)
{
    if (!MakeResultFolder(project, base, label, takeBack))
        return false;
    if (UsesEnvironmentFolders(project))
        SwitchToOutputSubfolder(&project, base, label);
    return true;
}

// A module step that gives false ends the run; a builder's exception behind it is shown.
bool StepRan(bool ran)
{
    if (!ran)
        ShowNodeRunFailure();
    return ran;
}

// Whether the pipeline stage allows a stage run from its starting stage (kStageNeeded).
bool PassesStageGuard(int startingStage)
{
    if (startingStage < 0 || startingStage > kLastStage)
        return true;
    return GetRunShell().GetPipelineStage() >= kStageNeeded[startingStage];
}

// One step of a stage run; false ends the run.
bool RunStageStep(CProject& project, int step, const std::string& trait, int number,
                  const CEnvironment& environment)
{
    IRunSteps& steps = GetRunSteps();
    const bool engine = IsQuarnelEngine();
    const int environmentCount = project.GetSEAPipeline()->environments.GetCount();
    switch (step)
    {
    case 0:
        if (!StepRan(RunQualityControlTraitNode(&project, trait, number, environment)))
            return false;
        if (engine)
        {
            steps.SendOutlierDetectionScript(trait, number, environment);
            steps.RequestQAEcho(project, environment.GetLabel(), environmentCount, "qxqa");
        }
        SendStageProgress(1);
        return true;
    case 1:
        if (!StepRan(RunFieldTrialAnalysisNode(&project, trait, number, environment)))
            return false;
        if (engine)
        {
            steps.SendResidualOutlierScript(trait, number, environment);
            steps.RequestQAEcho(project, environment.GetLabel(), environmentCount, "qxqr");
        }
        SendStageProgress(2);
        return true;
    case 2:
        if (!StepRan(RunExportFieldTrialResultsNode(&project, trait, number, environment)))
            return false;
        // A stage run combines nothing.
        if (engine)
            steps.SendBlueSummaryWorkbookScript(environment, false);
        SendStageProgress(3);
        return true;
    case 3:
        if (!StepRan(RunFieldTrialReportNode(&project, trait, number, environment)))
            return false;
        SendStageProgress(3);
        return true;
    default:
        return StepRan(RunExportForQTLNode(&project, trait, number, environment));
    }
}

// The traits of one environment in a whole run; false ends the run.
bool RunEnvironmentTraits(CProject& project, CSEAPipeline& sea, const CEnvironment& environment,
                          int activeEnvironments, int& lastTrait)
{
    IRunSteps& steps = GetRunSteps();
    const bool engine = IsQuarnelEngine();
    const std::string& label = environment.GetLabel();
    const int activeTraits = sea.traits.CountActive();
    int t = 0;
    for (const CTrait* chain = sea.traits.GetFirst(); chain != nullptr; chain = chain->GetNext())
    {
        if (!chain->IsActive())
            continue;
        ++t;
        lastTrait = t;
        const std::string trait = chain->GetName();
        SetRunTraitIndex(t - 1);
        ShowRunStatus(label, trait);
        SendStageProgress(0);
        if (!steps.WriteAnalysisCaption(trait, t, environment, false, sea.covariates))
            return false;
        if (engine)
            QueueSelectedOutlierUnits(project, sea, trait, t, environment);

        if (!StepRan(RunQualityControlTraitNode(&project, trait, t, environment)))
            return false;
        if (engine)
            steps.SendOutlierDetectionScript(trait, t, environment);
        SendStageProgress(1);

        if (!StepRan(RunFieldTrialAnalysisNode(&project, trait, t, environment)))
            return false;
        if (engine)
            steps.SendResidualOutlierScript(trait, t, environment);
        SendStageProgress(2);

        if (!StepRan(RunExportFieldTrialResultsNode(&project, trait, t, environment)))
            return false;
        SendStageProgress(3);

        if (!StepRan(RunExportForQTLNode(&project, trait, t, environment)))
            return false;
        if (engine)
            continue;

        if (!StepRan(RunFieldTrialReportNode(&project, "", t, environment)))
            return false;
        if (!RunDispatchList())
            return false;
        if (t == activeTraits)
        {
            steps.SendEnvironmentSummaryR(project, environment, true);
            if (!RunDispatchList())
                return false;
            if (activeEnvironments > 1)
                GetEngineShell().UpdateQAReport(project, ToForwardSlashes(ResultPath(&project, label)), label,
                                                false, true);
        }
        else if (activeEnvironments == 1)
        {
            steps.SendEnvironmentSummaryR(project, environment, false);
            if (!RunDispatchList())
                return false;
        }
    }
    return true;
}

bool RunWholePipeline(CProject& project, CSEAPipeline& sea)
{
    IRunSteps& steps = GetRunSteps();
    IRunShell& runShell = GetRunShell();
    const bool engine = IsQuarnelEngine();
    CRunTakeBack takeBack(project);
    TakeNodeRunFailure();

    runShell.ResetGraphsPage(&project);
    project.MakeTimeStamp();
    if (project.IsTVXSession())
        project.SetTVXOutputSerial(static_cast<std::int32_t>(runShell.NextTvxOutputNumber(&project)));
    const std::string base = StartRunFolders(project);
    if (engine)
    {
        runShell.SetInputColouring(false);
        takeBack.ColouringSwitchedOff();
    }

    const int activeEnvironments = sea.environments.CountActive();
    int n = 0;
    // Copied: a step may change the project's environment list (the import of environment names).
    const std::vector<CEnvironment> environments = sea.environments.GetAll();
    for (const CEnvironment& environment : environments)
    {
        if (!environment.IsActive())
            continue;
        ++n;
        const std::string& label = environment.GetLabel();
        SetRunEnvironmentIndex(n - 1);
        if (engine)
        {
            QueueRunProcedures(sea);
            if (!PrepareEnvironmentData(&project, environment))
                return false;
        }
        if (!EnterEnvironmentFolder(project, base, label, takeBack))
            return false;

        int lastTrait = 0;
        if (!RunEnvironmentTraits(project, sea, environment, activeEnvironments, lastTrait))
            return false;

        const std::string folder = ResultPath(&project, label);
        if (engine)
        {
            RequestEngineEchoWithFolder("qxqb", label, folder);
            if (!StepRan(RunFieldTrialReportNode(&project, "", lastTrait + 1, environment)))
                return false;
            steps.SendBlueSummaryWorkbookScript(environment, activeEnvironments > 1);
        }
        else if (n == activeEnvironments && activeEnvironments > 1)
        {
            steps.SendCombinedResultsR(project);
            if (!RunDispatchList())
                return false;
        }
    }

    if (engine)
        FlushPendingScript();
    if (!project.IsTVXSession())
    {
        project.SetOutputFolder(base);
        if (engine)
            QueueEchoed(BuildSetWorkingDirectoryScript(base));
    }
    if (engine)
    {
        if (project.IsTVXSession())
            steps.SendTVXOutlierFileScript();
        if (activeEnvironments > 1)
        {
            // The combination makes the combined folder; a run that ends early takes it back
            // when nothing was written there.
            const std::string combined = CombinedResultPath(&project);
            if (!combined.empty())
            {
                takeBack.NoteFolder(std::filesystem::path(combined).parent_path().string());
                takeBack.NoteFolder(combined);
            }
            steps.CombineEnvironmentResults();
            steps.SendCombinedFieldTrialReport();
            RequestEngineEchoWithFolder("qxqc", kCombinedFolderName, CombinedResultPath(&project));
        }
        RequestPipelineCompleteNotice(1);
        runShell.SetInputColouring(true);
        FlushPendingScript();
    }
    else if (activeEnvironments < 2)
        steps.ShowFieldTrialReportPage(project, ReportEnvironmentLabel(project, sea));
    else
        steps.ShowCombinedFieldTrialResults(project, 1);
    takeBack.Keep();
    return true;
}

// The stage run's steps; false when it ended early.
bool RunStageSteps(CProject& project, CSEAPipeline& sea, const std::string& base, int stage,
                   const std::string& trait, bool moduleOnly, const CEnvironment& environment,
                   CRunTakeBack& takeBack)
{
    IRunSteps& steps = GetRunSteps();
    IRunShell& runShell = GetRunShell();
    const bool engine = IsQuarnelEngine();
    const std::string& label = environment.GetLabel();
    const int t = 1 + sea.traits.GetActiveIndex(trait);

    if (stage == 0)
    {
        if (t == 1)
        {
            runShell.ResetGraphsPage(&project);
            if (label == sea.environments.GetEnvironment(0, true).GetLabel())
                project.MakeTimeStamp();
            if (project.IsTVXSession())
                project.SetTVXOutputSerial(static_cast<std::int32_t>(runShell.NextTvxOutputNumber(&project)));
            if (engine)
            {
                QueueRunProcedures(sea);
                PrepareEnvironmentData(&project, GetFirstActiveEnvironment(&sea));
            }
        }
        if (!steps.WriteAnalysisCaption(trait, t, environment, false, sea.covariates))
            return false;
        if (engine)
            QueueSelectedOutlierUnits(project, sea, trait, t, environment);
    }
    // The folder of the run's time stamp, new at the start of a run from the first stage.
    if (!MakeResultFolder(project, base, label, takeBack))
        return false;
    if (!engine)
        ShowRunStatus(label, trait);

    if (stage > kLastStage)
    {
        // A module alone never completes the pipeline.
        if (!moduleOnly)
            RequestPipelineCompleteNotice(1);
        return true;
    }
    for (int step = stage; step <= kLastStage; ++step)
    {
        if (!PassesStageGuard(stage))
        {
            ShowError(kPreviousModulesText);
            return false;
        }
        if (!RunStageStep(project, step, trait, t, environment))
            return false;
        if (moduleOnly)
            return true;
    }
    RequestPipelineCompleteNotice(1);
    return true;
}

// The active traits and the environment list of the project's pipeline, for the choice of run.
void CountForChoice(const CProject& project, int& activeTraits, int& environments)
{
    activeTraits = 0;
    environments = 0;
    if (const CSEAPipeline* sea = project.GetSEAPipeline();
        sea != nullptr && project.GetKind() == CProject::eSEA)
    {
        activeTraits = sea->traits.CountActive();
        environments = sea->environments.GetCount();
    }
    else if (const CGxEPipeline* gxe = project.GetGxEPipeline();
             gxe != nullptr && project.GetKind() == CProject::eGxE)
    {
        activeTraits = gxe->traits.CountActive();
        environments = gxe->environments.GetCount();
    }
    else if (const CSEQTLPipeline* qtl = project.GetSEQTLPipeline(); qtl != nullptr)
    {
        activeTraits = qtl->traits.CountActive();
        environments = qtl->environments.GetCount();
    }
}

// A TVX session's results go back to TVX by entry number, so a run that exports them needs the
// entry column: without one it is refused with a message before anything is queued.
bool RefusesTvxExportWithoutEntry(const CProject& project, const CSEAPipeline& sea)
{
    if (!project.IsTVXSession() || !sea.genotypes.GetEntry().empty())
        return false;
    ShowError(kTvxSessionWithoutEntryText);
    return true;
}

} // namespace

bool RunSingleEnvironmentPipeline()
{
    CProject* project = GetCurrentProject();
    CSEAPipeline* sea = project != nullptr ? project->GetSEAPipeline() : nullptr;
    if (sea == nullptr || sea->traits.IsEmpty())
        return false;
    if (IsQuarnelEngine() && IsUncOutputFolder(project))
    {
        ShowError(kUncOutputFolderText);
        return false;
    }
    if (sea->traits.CountActive() == 0)
    {
        ShowError(kNoTraitsSelectedText);
        return false;
    }
    if (sea->environments.CountActive() == 0)
    {
        ShowError(kNoEnvironmentsSelectedText);
        return false;
    }
    if (RefusesTvxExportWithoutEntry(*project, *sea))
        return false;
    return RunWholePipeline(*project, *sea);
}

void RunSingleEnvironmentStage(int stage, bool moduleOnly)
{
    CProject* project = GetCurrentProject();
    CSEAPipeline* sea = project != nullptr ? project->GetSEAPipeline() : nullptr;
    if (IsQuarnelEngine() && IsUncOutputFolder(project))
    {
        ShowError(kUncOutputFolderText);
        return;
    }
    if (sea == nullptr || sea->traits.IsEmpty())
    {
        ShowError(kDataNotImportedText);
        return;
    }
    if (sea->traits.CountActive() == 0)
    {
        ShowError(kNoTraitsSelectedText);
        return;
    }
    if (sea->environments.CountActive() == 0)
    {
        ShowError(kNoEnvironmentsSelectedText);
        return;
    }
    // The export of the results is step 2: a module run of it, or a run onward from before it.
    if ((moduleOnly ? stage == 2 : stage <= 2) && RefusesTvxExportWithoutEntry(*project, *sea))
        return;
    if (IsREngine() && IsDispatchJobRunning())
    {
        GetEngineShell().ShowMessage(kPipelineRunningText, kMessageInformation);
        return;
    }

    if (IsREngine() && moduleOnly)
    {
        SetRunEnvironmentIndex(0);
        SetRunTraitIndex(0);
    }
    const CEnvironment environment =
        sea->environments.GetEnvironment(sea->environments.GetFirstActiveIndex(), false);
    const std::string trait = sea->traits.GetFirstActive()->GetName();
    RunSingleEnvironmentSteps(stage, trait, moduleOnly, environment);

    if (IsREngine() && moduleOnly)
    {
        RunDispatchList();
        if (stage == 3)
            GetRunSteps().ShowFieldTrialReportPage(*project, ReportEnvironmentLabel(*project, *sea));
    }
    else if (IsQuarnelEngine())
        FlushPendingScript();
}

void RunSingleEnvironmentSteps(int stage, const std::string& trait, bool moduleOnly,
                               const CEnvironment& environment)
{
    CProject* project = GetCurrentProject();
    CSEAPipeline* sea = project != nullptr ? project->GetSEAPipeline() : nullptr;
    if (trait.empty() || sea == nullptr || sea->traits.IsEmpty())
        return;
    CRunTakeBack takeBack(*project);
    TakeNodeRunFailure();
    const std::string outputFolder = project->GetOutputFolder();
    const std::string base = StartRunFolders(*project);
    takeBack.NoteFolder(EnvironmentOutputFolder(project, environment.GetLabel()));
    try
    {
        SetEngineWorkingFolder(project, "");
    }
    catch (const CHLCException& error)
    {
        ShowError(error.what());
        return;
    }
    if (!RunStageSteps(*project, *sea, base, stage, trait, moduleOnly, environment, takeBack))
        return;
    // As after a whole run: a TVX session stays in the environment's folder, where the pages that
    // follow the run go; otherwise the output folder is the project's again.
    if (!project->IsTVXSession() && project->GetOutputFolder() != outputFolder)
        SetEngineWorkingFolder(project, outputFolder);
    takeBack.Keep();
}

void SendStageProgress(long number)
{
    if (!IsQuarnelEngine())
        return;
    QueueQuiet(GetRunSteps().BuildQxPMessageCallScript("qxp", FormatString("%ld", number)));
}

void ShowRunStatus(const std::string& label, const std::string& trait)
{
    std::string text = "Running: ";
    if (!label.empty())
        text += "environment=" + label + ", ";
    text += "trait=" + trait;
    if (IsREngine())
        GetEngineShell().SetStatusText(text);
    else
        QueueQuiet(GetRunSteps().BuildSendCodeMessageScript("qxsb", text));
}

bool IsUncOutputFolder(const CProject* project)
{
    if (project == nullptr)
        return false;
    std::string folder = project->GetOutputFolder();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
}

CEnvironment GetFirstActiveEnvironment(const CSEAPipeline* pipeline)
{
    if (pipeline == nullptr)
        throw CQXException("Null CSEAPipeline in get active environment");
    for (const CEnvironment& environment : pipeline->environments.GetAll())
    {
        if (environment.IsActive())
            return environment;
    }
    throw CQXException("No active environments");
}

void SetEngineWorkingFolder(CProject* project, const std::string& folder)
{
    if (project == nullptr)
        return;
    const CSEAPipeline* sea = project->GetSEAPipeline();
    if (sea == nullptr || project->GetKind() != CProject::eSEA || !UsesEnvironmentFolders(*project))
        return;
    std::string target = folder;
    if (target.empty())
    {
        const std::string label = GetFirstActiveEnvironment(sea).GetLabel();
        target = EnvironmentOutputFolder(project, label);
        if (target.empty() || !CreateFolderPath(target))
            throw CQXException(CannotCreateFolderText(target.empty() ? label : target));
    }
    project->SetOutputFolder(target);
    if (IsQuarnelEngine())
        QueueEchoed(BuildSetWorkingDirectoryScript(target));
}

void ShowNodeRunFailure()
{
    const std::string text = TakeNodeRunFailure();
    if (!text.empty())
        ShowError(text);
}

void RunPipelineFromButton(int stage)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    CEngineShell& shell = GetEngineShell();
    IRunSteps& steps = GetRunSteps();
    int activeTraits = 0;
    int environments = 0;
    CountForChoice(*project, activeTraits, environments);
    const bool wholePipeline =
        IsREngine() || activeTraits > 1 || (project->GetKind() != CProject::eGxE && environments > 1);
    CButtonRun run(StageToRunAgain(*project, stage, wholePipeline));
    try
    {
        switch (project->GetKind())
        {
        case CProject::eSEA:
            if (IsREngine())
            {
                if (RunSingleEnvironmentPipeline())
                {
                    shell.ShowMessage(kPipelineCompleteText, kMessageInformation);
                    shell.StorePipelineStage(300);
                    shell.SaveResultsForUpload();
                }
            }
            else if (activeTraits > 1 || environments > 1)
                RunSingleEnvironmentPipeline();
            else
                RunSingleEnvironmentStage(stage, false);
            break;
        case CProject::eGxE:
            if (IsREngine())
            {
                if (steps.RunGxEPipeline())
                    shell.ShowMessage(kPipelineCompleteText, kMessageInformation);
            }
            else if (activeTraits > 1)
                steps.RunGxEPipeline();
            else
                steps.RunGxEStage(stage, false);
            break;
        case CProject::eSEQTL:
            if (activeTraits > 1 || environments > 1)
                steps.RunQtlPipeline();
            else
                steps.RunQtlStage(stage, false);
            break;
        default:
            break;
        }
    }
    catch (const CHLCException& error)
    {
        ShowError(error.what());
    }
}

void RunModuleFromButton(int stage)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    IRunSteps& steps = GetRunSteps();
    CButtonRun run(StageToRunAgain(*project, stage, false));
    try
    {
        switch (project->GetKind())
        {
        case CProject::eSEA:
            RunSingleEnvironmentStage(stage, true);
            break;
        case CProject::eGxE:
            steps.RunGxEStage(stage, true);
            break;
        case CProject::eSEQTL:
            steps.RunQtlStage(stage, true);
            break;
        default:
            break;
        }
    }
    catch (const CHLCException& error)
    {
        ShowError(error.what());
    }
}
