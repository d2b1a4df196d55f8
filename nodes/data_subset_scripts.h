#pragma once

// The statements that cut the engine's data down to what one analysis uses: the units of one
// environment (and trial), and the units whose genotype and environment are both known.
//
// Environment and trial names go into the conditions as engine strings with their single quotes
// doubled, unless they read as numbers (IsNumberText), which stay bare; factor and structure
// names are engine identifiers and are written as they come.

#include <string>
#include <vector>

// Restricts the structures to the units of the environment (and, with a trial factor and a trial
// name, of the trial), keeping only their levels. A numeric environment name is a label when the
// environment factor has labels and a level otherwise. Throws CQXException "Invalid data" for an
// empty environment factor or name, then "No data selected to subset" for no structure names.
std::string BuildSubsetScript(const std::vector<std::string>& structureNames,
                              const std::string& environmentFactor, const std::string& trialFactor,
                              const std::string& environmentName, const std::string& trialName);

// When the genotype or the environment factor has missing values, drops those units from both
// factors, the traits (a comma-separated list) and the mega-environment factor, which is left out
// when empty or the pseudo-name "@Generate". Throws CQXException "Invalid data" for an empty
// trait list or factor name.
std::string BuildMegaEnvironmentSubsetScript(const std::string& traits, const std::string& genotypeFactor,
                                             const std::string& environmentFactor,
                                             const std::string& megaEnvironment);
