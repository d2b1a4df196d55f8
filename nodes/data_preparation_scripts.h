#pragma once

// The scripts that bring the engine's copy of the trial data into the shape the node scripts
// expect, and the check for imported traits without any value. Names of data structures arrive
// bare, as the project's data configuration holds them.

#include "core/column_spec.h"
#include "core/environments.h"
#include "core/genotypes.h"

#include <string>
#include <vector>

// Finds the columns that are not factors and whose values are all missing (as many missing
// values as the first named column has values) and sends their count and names back on the
// status line "@qxst id= <count> <names>". With `useIsave` the names and columns are those the
// import saved in the pointer isave; otherwise the named variates of the list. No checks.
std::string BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns, bool useIsave);

// Gives the genotype factor labels from its levels when it has none, then makes each genotype's
// level its entry number. Throws CQXException "Invalid data" for an empty genotype or entry
// factor name.
std::string BuildGenotypeLabelsScript(const std::string& genotypeFactor, const std::string& entryFactor);

// Makes the factor PlotNumber for a design without plot numbers: the units of each environment
// numbered from 1, in data order; without an environment factor (the environment's name is the
// factor's name, empty when there is none) all units from 1 to the number of genotype values.
// No checks.
std::string BuildEnvironmentCountsScript(const CGenotypes& genotypes, const CEnvironment& environment);

// Makes the genotype factor the combinations of the line and tester factors of the record (its
// genotype factor name is the factor made), labels joined by "x". No checks.
std::string BuildLineTesterFactorScript(const CGenotypes& genotypes);

// Writes the names of the environments into the names file (a path already in engine-string
// form, quotes included) and sends the status line "@qxel id=1". Throws CQXException
// "Invalid data" for an empty path or environment factor name.
std::string BuildEnvironmentNamesScript(const std::string& quotedPath, const std::string& environmentFactor);

// Completes the trait data (comma-separated names) to a full genotype-by-environment grid,
// carrying the mega-environment factor along; "@Generate" or an empty name carries none. Throws
// CQXException "Invalid data" for empty traits, genotype or environment factor names.
std::string BuildMegaEnvironmentScript(const std::string& traits, const std::string& genotypeFactor,
                                       const std::string& environmentFactor,
                                       const std::string& megaEnvironment);

// Makes _node<trait> the node's subset _sub<trait> with its missing values estimated when an
// environment lacks some but not all of its values, else the subset itself. Throws CQXException
// "Invalid data" for an empty trait, genotype or environment factor name.
std::string BuildMissingValueEstimationScript(const std::string& trait, const std::string& genotypeFactor,
                                              const std::string& environmentFactor);
