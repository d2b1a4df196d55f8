#pragma once

// The random-genotype model statements of the field trial analysis: the engine procedures that
// choose the best random model of one trait for the trial's design and leave it in _best.
// These act for CPhenotypicFieldTrialAnalysisNode (whose class lives in pipeline/, below this
// library) and read only its MaxCycle setting.

#include "core/covariates.h"
#include "core/design.h"
#include "core/genotypes.h"
#include "pipeline/sea_nodes.h"

#include <string>

// VABLOCKDESIGN for randomized block, incomplete block, resolvable incomplete block and p-rep
// designs. A design that names only its replicates uses them as blocks. Throws CQXException
// "Invalid data" without settings or when neither replicates nor blocks are named.
std::string BuildBlockDesignModelScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                        const std::string& trait, const CGenotypes& genotypes,
                                        const CDesign& design, int traitIndex, bool trySpatial,
                                        const CCovariates& covariates);

// VAROWCOLUMNDESIGN for row-column and resolvable row-column designs. Throws CQXException
// "Invalid data" for an empty trait name or without settings.
std::string BuildRowColumnModelScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                      const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                                      bool trySpatial, const CCovariates& covariates);

// The random genotype term's first factor: the line factor when both a line and a tester
// factor are named, else the genotype factor.
std::string RandomGenotypeFactor(const CGenotypes& genotypes);
