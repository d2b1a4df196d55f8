#pragma once

// The runs of a GxE project: the whole pipeline over the active traits and a stage of it, and
// the node chain of one trait (mega-environments, caption and data subset, quality control,
// Finlay-Wilkinson, AMMI, GGE biplot, variance-covariance modelling, stability coefficients,
// report). GxE runs are not split by environment: every node sees all environments and runs with
// an empty one. The guards throw CQXException with their texts, which the diagram menu shows as
// an error.
//
// Under the engine the run only queues scripts, sets the five GxE module flags as it queues the
// modules and sends the progress codes; the pending input is flushed at the end. Under R the job
// queue runs after each trait and the node completion (node_completion.h) sets the flags and the
// stage as the jobs end. Everything runs on the GUI thread.

#include <string>

class CProject;

inline constexpr const char* kTwoEnvironmentsNeededText =
    "Cannot run module as at least 2 environments must be selected.";

// The whole GxE pipeline of the current project for every active trait; under the engine the
// report follows once for all traits. False when the target trait was not settled (no message)
// or a trait's R jobs failed; true otherwise, also when a node could not be queued.
bool RunGxEPipeline();

// From the stage (0 quality control to 6 report) to the end, or that stage alone, for the first
// active trait. A stage after quality control needs the pipeline stage reached and the modules
// it builds on queued since the last run from stage 0.
void RunGxEStage(int stage, bool moduleOnly);

// The chain of one trait from the stage; singleStep runs that stage alone. An empty trait name
// stands for all traits (the report of a whole run under the engine). firstRun marks the trait's
// first pass, where trait number 1 resets the Graphs page and makes a new run time stamp.
void BuildGxEPipeline(int stage, const std::string& trait, int number, bool singleStep, bool firstRun);

// The chain's nodes, each built for the call from the GxE pipeline's data configuration and run
// through the current engine with an empty environment; false without a project or GxE pipeline
// and when the node could not be queued.
bool RunMegaEnvironmentNode(CProject* project, const std::string& trait, int number);
bool RunMegaEnvironmentSubsetNode(CProject* project, const std::string& trait, int number);
bool RunGxEQualityControlNode(CProject* project, const std::string& trait, int number);
bool RunFinlayWilkinsonNode(CProject* project, const std::string& trait, int number);
bool RunAMMINode(CProject* project, const std::string& trait, int number);
bool RunBiplotNode(CProject* project, const std::string& trait, int number);
bool RunVarCovarNode(CProject* project, const std::string& trait, int number);
bool RunStabilityNode(CProject* project, const std::string& trait, int number);
// Points the report's settings at the current Finlay-Wilkinson, AMMI and GGE biplot settings and,
// under the engine, queues the mean-table procedures before the report.
bool RunGxEReportNode(CProject* project, const std::string& trait, int number);

// Under the engine, queues with echo the data subset and the mega-environment factor of all
// traits; nothing without a GxE pipeline or its factor names.
void SendMegaEnvironmentScripts(CProject* project);
