#pragma once

// The scripts of the quality control of marker data node (CQualityControlMarkerNode): the
// diagnostics of the marker scores with the segregation table and, when asked, the removal of
// the genotypes and markers that fail the checks; the genetic map plot; the marker scores plot.

#include "pipeline/qtl_nodes.h"

#include <cstdint>
#include <string>

// Each throws CQXException "Invalid member data" when the node has no settings. The plots throw
// "Invalid data" when the chromosome selection ("Subset groups") holds anything but letters,
// digits, blanks, commas, dots and underscores, since it is written into the statement as a list.
std::string BuildMarkerDiagnosticsScript(const CQualityControlMarkerNode& node, const std::string& trait);
std::string BuildGeneticMapPlotScript(const CQualityControlMarkerNode& node);
std::string BuildMarkerScoresPlotScript(const CQualityControlMarkerNode& node, std::int32_t populationType);
