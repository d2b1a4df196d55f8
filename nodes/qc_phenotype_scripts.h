#pragma once

// The scripts of the quality control of phenotypes node (CQualityControlTraitNode): the summary
// statistics and graphs of one trait under the engine, and the R scripts for one environment
// and across environments. The node class lives in pipeline/, below this library, so its
// builders are free functions that take the node.

#include "pipeline/analysis_options.h"
#include "pipeline/sea_nodes.h"

#include <string>

// The labels of the selected statistics in table order, each followed by ","; the last comma
// dropped; "''" when none is selected.
std::string FormatSummaryLabels(const QualityControlTraitOptions& settings);
// The engine selection keywords of the selected statistics in selection order ("var" before
// "sd" and "sem"), joined by ","; "*" when none is selected.
std::string FormatSummarySelection(const QualityControlTraitOptions& settings);
// How many of the 22 statistics are selected (the graph flags do not count).
int CountSelectedStatistics(const QualityControlTraitOptions& settings);
// The 1-based column of the mean in the summary table; 0 when "Mean" is off.
int SummarySortPosition(const QualityControlTraitOptions& settings);
// All 22 R arguments in table order as "Name=T" or "Name=F", joined by ","; the non-missing
// count is "NNVals" across environments and "NObs" for one environment.
std::string FormatSummaryFlagsR(const QualityControlTraitOptions& settings, bool acrossEnvironments);

// Throws CQXException "Invalid member data" without settings.
std::string BuildPhenotypeSummaryScript(const CQualityControlTraitNode& node, const std::string& trait,
                                        int traitIndex);
std::string BuildEnvironmentCorrelationPlotScript(const CQualityControlTraitNode& node,
                                                  const std::string& trait);
std::string BuildEnvironmentScatterPlotScript(const CQualityControlTraitNode& node, const std::string& trait,
                                              int traitIndex);
std::string BuildPhenotypeBoxplotScript(const CQualityControlTraitNode& node, const std::string& trait,
                                        int traitIndex);
std::string BuildPhenotypeHistogramScript(const CQualityControlTraitNode& node, const std::string& trait,
                                          int traitIndex);
std::string BuildPhenotypeNormalPlotScript(const CQualityControlTraitNode& node, const std::string& trait,
                                           int traitIndex);

// The R scripts; dataStoreFile and workFolder with forward slashes. Both throw CQXException
// "Invalid member data" without settings.
std::string BuildGxEPhenotypeSummaryScriptR(const CQualityControlTraitNode& node, const std::string& trait,
                                            int traitIndex, const std::string& dataStoreFile,
                                            const std::string& workFolder);
// unitNumbers: the comma-separated unit numbers to set missing, possibly empty; anything but
// digits, blanks and commas is refused with CQXException "Invalid data", since the list is
// written into the script as R code.
std::string BuildPhenotypeSummaryScriptR(const CQualityControlTraitNode& node, const std::string& trait,
                                         int traitIndex, const std::string& dataStoreFile,
                                         const std::string& workFolder, const std::string& environmentLabel,
                                         const std::string& unitNumbers);
