#pragma once

// The run commands of the current project: a whole pipeline or a stage of it, for each project
// kind and engine, and the whole road of a single-environment pipeline. A run builds each
// module's node for the call only and hands it to the current engine (module_steps.h). Under the
// Quarnel engine every script is only queued and the pending input is flushed at the end; the
// engine's status lines then move the pipeline stage, the status line and the result pages on.
// Under R the job queue runs after each trait (RunDispatchList, node_completion.h).
//
// Single-environment runs show their guards' messages themselves (ShowMessage of the engine
// shell) and return; the GxE and QTL runs (run_steps.h) throw CQXException with their guards'
// texts. A run that ends early gives back what it switched since it began (run_take_back.h): the
// pending engine input and the R jobs, so that the next command sends no half run, and the
// project's output folders. A run whose result folder cannot be made stops with one message that
// names the folder; a step that fails on a builder's exception shows its text. Everything runs on
// the GUI thread.

#include <string>

class CEnvironment;
class CProject;
class CSEAPipeline;

inline constexpr const char* kUncOutputFolderText =
    "UNC path names not supported with Quarnel engine.\nA mapped network drive or local drive must be used "
    "for the "
    "project location folder.\n";
inline constexpr const char* kNoTraitsSelectedText =
    "Cannot run module or pipeline as no traits have been selected.";
inline constexpr const char* kNoEnvironmentsSelectedText =
    "Cannot run module or pipeline as no environments have been selected.";
inline constexpr const char* kDataNotImportedText =
    "The phenotypic data need to be imported before running a pipeline.";
inline constexpr const char* kPipelineRunningText =
    "A pipeline is currently being run or data are being loaded.\nA new pipeline cannot be run until the "
    "current one "
    "has completed.";
inline constexpr const char* kPreviousModulesText =
    "Cannot run module as previous modules have not been completed.";
inline constexpr const char* kPipelineCompleteText = "Pipeline complete.";
inline constexpr const char* kTvxSessionWithoutEntryText =
    "Cannot run the export of results for TVX: the session names no entry column.\nTVX takes the results "
    "back by "
    "entry number; the session's data need an entry column.";
inline constexpr const char* kNoOutputFolderText =
    "Cannot run module or pipeline as the project has no output location folder.";

// The whole single-environment pipeline of the current project, every active environment and,
// in each, every active trait. False without a message when there is no single-environment
// pipeline or it has no traits, false after the message of a failed guard (the UNC output folder
// under the engine, no active trait, no active environment), false when a step fails; true when
// every step was queued (engine) or run (R).
bool RunSingleEnvironmentPipeline();

// From the stage (0 "Quality control phenotypes" to 4 "Export means for further analysis") to the
// end, or that stage alone, for the first active trait of the first active environment. A stage
// after the first needs the earlier modules completed, judged by the pipeline stage.
void RunSingleEnvironmentStage(int stage, bool moduleOnly);

// The steps of a stage run for the trait in the environment (see RunSingleEnvironmentStage).
void RunSingleEnvironmentSteps(int stage, const std::string& trait, bool moduleOnly,
                               const CEnvironment& environment);

// Under the engine, queues without echo the message that sets the pipeline stage to the number
// when the engine gets there; nothing under R.
void SendStageProgress(long number);

// "Running: environment=<label>, trait=<trait>" ("Running: trait=<trait>" for an empty label):
// under R in the status bar at once, under the engine queued without echo for the engine to send
// back.
void ShowRunStatus(const std::string& label, const std::string& trait);

// Whether the project's output folder is a network path (two separators at its start, "/" read as
// "\"). False without a project.
bool IsUncOutputFolder(const CProject* project);

// A copy of the first active environment. Throws CQXException "Null CSEAPipeline in get active
// environment" for a null pipeline and "No active environments" when none is active.
CEnvironment GetFirstActiveEnvironment(const CSEAPipeline* pipeline);

// Around a single-environment stage run, under both engines, when environment folders are in use
// (a TVX session, several environments): an empty folder makes the first active environment's
// folder the output folder (throws CQXException naming the folder when it cannot be made);
// another folder becomes the output folder again (a stage run does so after its steps outside a
// TVX session, as a whole run does). Under the engine the working-directory statement is queued
// each time. Nothing otherwise. So a module run writes where a whole run of its stage writes.
void SetEngineWorkingFolder(CProject* project, const std::string& folder);

// Shows, as an error, the text of the exception behind the node run that has just given false
// (TakeNodeRunFailure, node_runs.h); nothing when there was none.
void ShowNodeRunFailure();

// The commands of a pipeline diagram button: "Run pipeline" and "Run module only" of the button's
// stage, choosing the run by the project's kind and engine. A whole single-environment run under
// R, and a whole GxE run under R, that succeed show "Pipeline complete."; the single-environment
// one also stores the complete stage and writes the result files for TVX. A thrown CHLCException
// is shown as an error. Nothing without a project.
void RunPipelineFromButton(int stage);
void RunModuleFromButton(int stage);
