#pragma once

// The run operations of the node classes: RunQuarnel builds a node's engine-language scripts and
// queues them, RunR builds its one R script and queues it as an R job with the node's type code.
// True means only that every script the node decided on was built and queued; a missing project
// part, and any exception raised while building or queueing (the builders' CQXException, a
// template error, "Failed to dispatch script"), give false without a message; scripts queued
// before the failure stay queued. Everything goes through GetNodeRunCalls (node_run_calls.h).
//
// The engines reach these through RunNode (engine/node_run_dispatch.h) once InstallNodeRuns has
// run. The table behind it is made from the list of node classes (pipeline/node_classes.h): each
// class there must have both overloads below, or the table does not compile.

#include "pipeline/node_classes.h"

#include <cstdint>
#include <string>

class CEnvironment;
class CProject;

// The arguments of a node run: the project, the trait name (empty for the data import), the
// trait's position in the run from 1 (0 for the data import) and the environment being run
// ("Single environment" names none in particular).
struct NodeRunArguments
{
    CProject& project;
    const std::string& trait;
    std::int32_t index;
    const CEnvironment& environment;
};

// The text of the exception that made the last node run give false, taken once: the run that
// ends on that false shows it. Empty when the last false had no exception behind it.
std::string TakeNodeRunFailure();

// The environment name that stands for no particular environment.
inline constexpr const char* kSingleEnvironmentName = "Single environment";

bool RunQuarnel(CAMMINode& node, const NodeRunArguments& run);
bool RunQuarnel(CBiplotNode& node, const NodeRunArguments& run);
bool RunQuarnel(CExportFieldTrialResultsNode& node, const NodeRunArguments& run);
bool RunQuarnel(CExportForQTLAnalysisNode& node, const NodeRunArguments& run);
bool RunQuarnel(CExportQTLResultsNode& node, const NodeRunArguments& run);
bool RunQuarnel(CFieldTrialReportNode& node, const NodeRunArguments& run);
bool RunQuarnel(CFinlayWilkinsonNode& node, const NodeRunArguments& run);
bool RunQuarnel(CGxEReportNode& node, const NodeRunArguments& run);
bool RunQuarnel(CImportNode& node, const NodeRunArguments& run);
bool RunQuarnel(CMegaEnvironmentNode& node, const NodeRunArguments& run);
bool RunQuarnel(CPhenotypicFieldTrialAnalysisNode& node, const NodeRunArguments& run);
bool RunQuarnel(CQTLReportNode& node, const NodeRunArguments& run);
bool RunQuarnel(CQTLScanNode& node, const NodeRunArguments& run);
bool RunQuarnel(CQualityControlMarkerNode& node, const NodeRunArguments& run);
bool RunQuarnel(CQualityControlTraitNode& node, const NodeRunArguments& run);
bool RunQuarnel(CStabilityCoeffNode& node, const NodeRunArguments& run);
bool RunQuarnel(CSubsetDataForAnalysisNode& node, const NodeRunArguments& run);
bool RunQuarnel(CVarCovarModellingNode& node, const NodeRunArguments& run);

bool RunR(CAMMINode& node, const NodeRunArguments& run);
bool RunR(CBiplotNode& node, const NodeRunArguments& run);
bool RunR(CExportFieldTrialResultsNode& node, const NodeRunArguments& run);
bool RunR(CExportForQTLAnalysisNode& node, const NodeRunArguments& run);
bool RunR(CExportQTLResultsNode& node, const NodeRunArguments& run);
bool RunR(CFieldTrialReportNode& node, const NodeRunArguments& run);
bool RunR(CFinlayWilkinsonNode& node, const NodeRunArguments& run);
bool RunR(CGxEReportNode& node, const NodeRunArguments& run);
bool RunR(CImportNode& node, const NodeRunArguments& run);
bool RunR(CMegaEnvironmentNode& node, const NodeRunArguments& run);
bool RunR(CPhenotypicFieldTrialAnalysisNode& node, const NodeRunArguments& run);
bool RunR(CQTLReportNode& node, const NodeRunArguments& run);
bool RunR(CQTLScanNode& node, const NodeRunArguments& run);
bool RunR(CQualityControlMarkerNode& node, const NodeRunArguments& run);
bool RunR(CQualityControlTraitNode& node, const NodeRunArguments& run);
bool RunR(CStabilityCoeffNode& node, const NodeRunArguments& run);
bool RunR(CSubsetDataForAnalysisNode& node, const NodeRunArguments& run);
bool RunR(CVarCovarModellingNode& node, const NodeRunArguments& run);

// Makes these runs the ones the engines' RunNode calls (SetNodeRuns). The shell calls it once at
// start-up; calling it again changes nothing.
void InstallNodeRuns();
