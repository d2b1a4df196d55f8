#pragma once

// A run under the engine language outlives its command: the command only queues and flushes the
// scripts, and the engine's status lines move the run on. This is the run's state from its
// command until the engine answers the run's last status request (code "qxx"): the faults the
// engine reported meanwhile, the pipeline stage that says the run's modules must be run again,
// and how much of the pending input was there before the run. A run that does not complete
// (a fault, a lost engine server, a node whose results are not there) ends with one message and
// that stage, never with "Pipeline complete.". Everything here runs on the GUI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The status line that ends a run under the engine.
inline constexpr const char* kRunEndCode = "qxx";
// The status line by which the engine says it has run a node's scripts: "@qxnr id=<check>".
inline constexpr const char* kNodeResultsCode = "qxnr";

inline constexpr const char* kEngineServerLostDuringRunText =
    "The engine server stopped, and the run did not complete.\nThe pipeline must be run again.";

// Starts a run's state (nothing under R). `stageToRunAgain` is the pipeline stage that says the
// modules of the run must be run again.
void BeginEngineRun(std::int32_t stageToRunAgain);

// The run's command has queued all it will. When the run sent or queued anything, the engine is
// asked to answer "qxx" once it has run it all and the input is flushed; otherwise the run ends
// here. A run whose server was lost meanwhile takes back what it still queued.
void FinishEngineRunCommand();

bool IsEngineRunActive();
// The run's command has returned and the run waits for the engine's answers.
bool IsEngineRunWaitingForEngine();
// The engine server was lost while the run's command was still queuing: what it queues from now
// on is not sent.
bool IsEngineRunCommandAborted();

// A change the run's command made to the project that holds only once the engine has carried the
// run out (a factor the engine stores for the next runs): `giveBack` undoes it when the run does
// not complete (faults, a lost server, or nothing of the run sent). Nothing outside a run or under
// R.
void AddEngineRunTakeBack(std::function<void()> giveBack);

// After a node's scripts in a run: queues quietly the status request kNodeResultsCode, which the
// engine answers once it has run them, and keeps the files those scripts name as the node's
// results, with the node's name for the message (MissingNodeResultsText). Nothing outside a run,
// after its command was aborted, or for no files.
void QueueNodeResultCheck(std::string node, std::vector<std::string> files);

// The status line kNodeResultsCode with the check's number. When a file of the check is not there
// (and the engine reported no fault, whose own message ends the run), the run has failed: the
// message MissingNodeResultsText (engine/node_type_names.h) is shown at once and the stage set to
// run again; the rest of the run's answers move nothing on, and its end says nothing more.
void OnNodeResultsReached(std::int32_t check);

// The run lacks a node's results: its progress notices are not acted on (nor, as after a fault,
// its report pages: MayReportPipelineComplete).
bool HasEngineRunMissingResults();

// A fault (message 9015 of kind 0) that the engine reported during a run.
void CountEngineRunFault();

// Whether "Pipeline complete." may be said: not when the engine reported a fault during the run or
// a node's results were missing.
bool MayReportPipelineComplete();

// The status line "qxx": the run ends. After faults the message that names their count and
// points at the Output window, and the stage to run again; after missing results the stage to run
// again (their message was shown); in both cases the take-backs are given back now that the
// engine has run all of it. The status bar is reset in any case.
void OnEngineRunEnd();

// The engine server was lost. During a run: the run ends with the text (an error box), the stage
// to run again, the status bar reset, and the pending input cut back to what was there before the
// run. Returns whether a run was active.
bool AbortEngineRun(const char* text = kEngineServerLostDuringRunText);

// Sets the pipeline stage back (the diagram redrawn); back to 0 also clears the GxE module flags.
void SetStageToRunAgain(std::int32_t stage);

// "The run did not complete: the engine reported <n> fault(s). ...".
std::string EngineFaultRunText(std::int32_t faults);
