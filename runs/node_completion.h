#pragma once

// Node completion. Under R the nodes of a run only queue R jobs; RunDispatchList runs the queue,
// and after each job the queue calls OnNodeFinished, which gathers the job's results: the
// pipeline diagram moves on, the result texts go to the Output window, the graphs the script
// wrote are listed in the project's graph list and the quality-assurance page is brought up to
// date. A job reports only its exit code and node type, so the results are found through the run
// state (run_state.h): the trait and the environment being run.
//
// Everything here runs on the GUI thread, between two jobs.

#include <cstdint>
#include <string>

class CPipelineNode;
class CProject;
struct NodeRunArguments;

// Runs the program's R job queue. A run failure (a job that failed, see CDispatchQueue::RunAll)
// is shown once as an error box with its text ("Unknown exception" when it has none) and gives
// false; otherwise true, also when a trait without values stopped the queue.
bool RunDispatchList();

// The queue's hook after each job: exit code 0 shows the job's results for a GxE or
// single-environment project, exit code 3 reports the trait without values; nothing for other
// codes. Returns the exit code, so that every code above 0 stops the queue.
int OnNodeFinished(int exitCode, int nodeType);

// Under the engine language, after the node, of that node-type code (kNoNodeType for the nodes
// of the QTL pipeline and the subset, which carry none), queued its scripts in a run: asks the
// engine to say when it has run them and keeps the result files they name, so that a node that
// ended without them ends the run with one message naming the node and the files, as under R
// (engine/engine_run.h QueueNodeResultCheck). Nothing outside a run.
void QueueEngineNodeResultCheck(const CPipelineNode& node, int nodeType, const NodeRunArguments& run);

// The results of a job of that node type that ended with 0.
void ShowSingleEnvironmentNodeResults(CProject& project, int nodeType);
void ShowGxENodeResults(CProject& project, int nodeType);

// "Trait does not contain any values.\n\n" in the Output window, and for a single-environment
// project the quality-assurance page of the environment being run brought up to date.
void ReportTraitWithoutValues();

// Adds "<folder>/<trait>_<graph name><n>.png" to the project's graph list (a path already listed
// is not added twice); the file need not exist.
void AddRunGraph(CProject& project, const std::string& trait, const std::string& graphName,
                 const std::string& folder, long n);

// folder + prefix + name + ".txt", with "/" and "\\" of the name as "_".
std::string MakeResultTextPath(const std::string& folder, const std::string& prefix, const std::string& name);

// The result folder of the active environment at that position (a negative one counts as 0), in
// forward slashes: for a single-environment project in a TVX session or with several
// environments that environment's folder, for other single-environment and GxE projects the
// folder without environment. Empty without a project and for QTL projects.
std::string GetEnvironmentResultFolder(const CProject* project, std::int32_t position);

// Streams the file into the Output window when the path is not empty and the file exists.
void ShowTextFileIfPresent(const std::string& path);

// Gives the R job queue the program's services: the current run's results folder and the Input
// window (through the engine shell) and OnNodeFinished as its hook. The shell calls it at
// start-up; SetRJobServices(nullptr) takes it back.
void InstallRJobServices();
