#pragma once

// The scripts of the two nodes that prepare the data of a GxE run: the mega-environment node
// (CMegaEnvironmentNode), which forms the mega-environment factor from a trait or a data column,
// and the data subset node (CSubsetDataForAnalysisNode), which makes a trait's subset vectors
// over the environments where it has values. The node classes live in pipeline/, below this
// library, so their builders are free functions that take the node.

#include "pipeline/gxe_nodes.h"

#include <string>
#include <string_view>

// Throws CQXException "Invalid data" when a mega-environment is chosen but the genotype or the
// environment factor has no name, or when it is to be generated without a trait to generate from.
std::string BuildSetMegaEnvironmentScript(const CMegaEnvironmentNode& node);

// The R script; trait name and index are not used. workFolder and dataStoreFile with forward
// slashes. The same refusals as the engine script.
std::string BuildSetMegaEnvironmentScriptR(const CMegaEnvironmentNode& node, const std::string& trait,
                                           int traitIndex, const std::string& workFolder,
                                           const std::string& dataStoreFile);

// The node's trait names for the left side of an R formula: one name alone, several as
// "cbind(" names ")". Each name as an R name in code (see RCodeName).
std::string MegaEnvironmentTraitExpression(const CMegaEnvironmentNode& node);

// A column name where R code, not a string, expects it (a formula): a syntactic R name as it
// is, any other name in backquotes, escaped as an R string is (EscapeForR: a NUL is refused)
// and its backquotes escaped, so that it stays one name.
std::string RCodeName(std::string_view name);

std::string BuildSubsetDataScript(const CSubsetDataForAnalysisNode& node, const std::string& trait,
                                  int traitIndex);
