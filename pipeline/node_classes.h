#pragma once

// The list of the node classes. The node factory makes its nodes from this list, and the run
// operations (runs/node_runs.h) are a table built from it whose entries must find a run of each
// class under either engine: a class added here without its runs fails to compile there, and a
// class left out of here cannot be made from a project file.

#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"

template <class... Nodes> struct NodeClassList
{
};

using NodeClasses =
    NodeClassList<CImportNode, CQualityControlTraitNode, CPhenotypicFieldTrialAnalysisNode,
                  CFieldTrialReportNode, CExportFieldTrialResultsNode, CExportForQTLAnalysisNode,
                  CMegaEnvironmentNode, CSubsetDataForAnalysisNode, CAMMINode, CBiplotNode,
                  CFinlayWilkinsonNode, CStabilityCoeffNode, CVarCovarModellingNode, CGxEReportNode,
                  CQualityControlMarkerNode, CQTLScanNode, CQTLReportNode, CExportQTLResultsNode>;
