#pragma once

// The scripts of the Finlay-Wilkinson node (CFinlayWilkinsonNode) and the stability
// coefficients node (CStabilityCoeffNode), engine language and R. They use the per-trait
// subset structures described in nodes/ammi_gge_scripts.h.
//
// Every builder throws CQXException "Invalid member data" when the node has no settings
// record and lets template failures pass.

#include "nodes/ammi_gge_scripts.h"
#include "pipeline/gxe_nodes.h"

#include <string>

// One part: 0 the fitted lines plot, 1 the trellis plot of the fitted lines (drawn only for
// subsets of at most 64 genotypes), 2 the sensitivities plot, 3 the printed analysis.
std::string BuildFinlayWilkinsonScript(const CFinlayWilkinsonNode& node, const std::string& trait, int index,
                                       int part);

// workFolder and dataStoreFile with forward slashes.
std::string BuildFinlayWilkinsonScriptR(const CFinlayWilkinsonNode& node, const std::string& trait, int index,
                                        const std::string& workFolder, const std::string& dataStoreFile);

// The analysis of the methods whose flags are set (saving the last one's table), or with graph
// the stability plot of them all.
std::string BuildStabilityScript(const CStabilityCoeffNode& node, CNodeTraitStatements& statements,
                                 const std::string& trait, int index, bool superiority, bool staticStability,
                                 bool wricke, bool graph);

std::string BuildStabilityScriptR(const CStabilityCoeffNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile,
                                  bool superiority, bool staticStability, bool wricke, bool graph);

// The environment column of the GxE R scripts: the environment factor, or "MegaEnvironments_"
// (the column the mega-environment script adds) when a mega-environment is active.
std::string GxEEnvironmentColumnR(const std::string& environmentFactor,
                                  const CMegaEnvironments& megaEnvironments);
