#pragma once

// The module steps of a single-environment run and what every such analysis needs before them.
// Each step builds its module's node for the call only, from the single-environment pipeline's
// data configuration, the run's file paths and the kind's settings, runs it through the current
// engine (RunNode) and returns the node's result. The steps show nothing: false means that the
// node could not run (no project, pipeline or settings, a script that failed to build), and the
// run ends.

#include <string>

class CCovariates;
class CEnvironment;
class CProject;
class CTraits;

// The trait number is the trait's 1-based position among the active traits.
bool RunQualityControlTraitNode(CProject* project, const std::string& trait, int number,
                                const CEnvironment& environment);
bool RunFieldTrialAnalysisNode(CProject* project, const std::string& trait, int number,
                               const CEnvironment& environment);
// At the first trait the summary file (and in a TVX session the TVX output file) of the
// environment is deleted, so that the run's traits are written into fresh files.
bool RunExportFieldTrialResultsNode(CProject* project, const std::string& trait, int number,
                                    const CEnvironment& environment);
// The trait name may be empty (all traits). Checks the report's sort trait first.
bool RunFieldTrialReportNode(CProject* project, const std::string& trait, int number,
                             const CEnvironment& environment);
bool RunExportForQTLNode(CProject* project, const std::string& trait, int number,
                         const CEnvironment& environment);

// The file the environment's means for QTL analysis go to (the export of RunExportForQTLNode), and
// so the one the combination of several environments reads: the file chosen in the export dialog
// (with two or more active environments, with the environment's folder name before its
// extension), or the environment's own result file in its result folder.
std::string ExportMeansPath(const CProject* project, const CEnvironment& environment);

// Queues, with echo, the environment's data preparation in the engine: the retrieval of the used
// columns from the data store; for a design without plot numbers a "PlotNumber" factor (which
// the design then keeps, unless the run does not complete) and its store; the unit numbering; the subset of
// the environment when there is an environment factor; the genotype labels when there is an entry factor.
// False without a project or single-environment pipeline.
bool PrepareEnvironmentData(CProject* project, const CEnvironment& environment);

// The heading block before a trait's analysis: under the engine the caption script is queued
// with echo (false when it cannot be built or queued); under R the same headings go as text to
// the end of the Output window. False for an empty trait name.
bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool gxe,
                          const CCovariates& covariates);

// Clears the field trial report's sort trait unless an active trait has exactly that name.
// Nothing without the report's settings.
void CheckReportSortTrait(const CTraits& traits);

// Whether the design gives a field layout: a row-column design of either kind, or row and
// column positions. False without a project or single-environment pipeline.
bool HasFieldLayout(const CProject* project);
