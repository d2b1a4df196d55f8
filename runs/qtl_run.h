#pragma once

// The runs of a QTL project: the whole pipeline over the active environments and, in each, the
// active traits, and a stage of it for the first active trait. Per environment the data are cut
// down to that environment in the engine; per trait the marker data and the phenotypes go
// through quality control, QTLs are searched, and the results are exported for Flapjack and
// reported (the steps of qtl_steps.h). After the last of several environments the combined
// results go into the "Combined" folder. QTL runs are meant for the Quarnel engine: everything is
// queued, the engine's status lines move the pipeline stage (progress codes 0, 1, 2, 3, 5, 5),
// and the pending input is flushed at the end.
//
// The stages: 0 quality control of marker data, 1 quality control of phenotypes, 2 QTL
// detection, 3 export of the QTL results (Flapjack), 4 report. A project without an environment
// factor has one environment named "Single environment", which the run treats as no particular
// environment: no environment folder, no "environment=" in the status line.
//
// Guards and failures throw CQXException with their texts, which the diagram menu shows as an
// error. A step that answers false is a failure too: its text names the module and the trait
// (QtlStepFailureText), since a run that went on past it would end in "Pipeline complete." with
// that module's results missing. The run that throws gives back what it queued, so the engine gets
// none of the half run. Everything runs on the GUI thread.

#include <string>

class CEnvironment;
class CProject;

inline constexpr const char* kInvalidDataText = "Invalid data";
inline constexpr const char* kMarkerDataNotLoadedText =
    "The genotypic marker and map data need to be imported before running a pipeline.";
inline constexpr const char* kFailedToSubsetText = "Failed to subset data.";
inline constexpr const char* kFailedToReportText = "Failed to generate report.";
inline constexpr const char* kCannotInitiateDataText = "Cannot initiate data for pipeline.";

// "Failed to run the module \"<diagram label of the stage>\" for the trait <trait>.", without the
// trait for the report of all traits, and the reason (a builder's refusal) on a line of its own
// when there is one.
std::string QtlStepFailureText(int stage, const std::string& trait, const std::string& reason);

// The whole QTL pipeline of the current project.
void RunQtlPipeline();

// From the stage to the end, or that stage alone, for the first active trait in the first active
// environment. A stage after the first needs the pipeline stage reached: stage 1 needs 1, 2
// needs 2, 3 and 4 need 3.
void RunQtlStage(int stage, bool moduleOnly);

// All active traits of one environment, each from stage 0 to 2, then the report of all traits
// and its Flapjack export. several: more than one environment is active; single: exactly one.
void RunQtlEnvironment(const CEnvironment& environment, bool several, bool single);

// The steps of one trait from the stage; moduleOnly runs that stage alone. Throws
// kCannotInitiateDataText when the environment's data cannot be prepared, and QtlStepFailureText
// when a step fails.
void RunQtlSteps(int stage, const std::string& trait, int number, bool moduleOnly, bool firstTrait,
                 const CEnvironment& environment, bool several, bool single);

// Queues with echo the retrieval of every structure of the data store and, when the pipeline has
// an environment factor, the subset of the pipeline's columns to the environment. False without
// a QTL pipeline or data store, or when the subset cannot be built.
bool SubsetQtlEnvironment(CProject* project, const CEnvironment& environment);
