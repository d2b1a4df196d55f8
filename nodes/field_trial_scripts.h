#pragma once

// The scripts of the field trial analysis node (CPhenotypicFieldTrialAnalysisNode): per trait,
// the analysis with genotypes random and with genotypes fixed, the two graph scripts, and the R
// script. The node class lives in pipeline/, below this library, so its builders are free
// functions that take the node; they read its field trial analysis settings.
//
// Every builder throws CQXException on bad input ("Invalid member data" or "Invalid data") and
// lets template failures pass.

#include "core/covariates.h"
#include "core/design.h"
#include "core/genotypes.h"
#include "pipeline/sea_nodes.h"

#include <string>

// The whole per-trait engine script: both analyses inside "IF bTraitVal[i]".
std::string BuildTraitScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                             const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                             const CCovariates& covariates);

// One of the two analyses: genotypes random (model choice, checks, display, criteria,
// line-by-tester tests, heritability) or, with genotypesFixed, the refit and its Wald tests.
std::string BuildTraitAnalysisScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                     const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                                     bool genotypesFixed, const CCovariates& covariates);

// The refit of the best random model with the genotype terms fixed.
std::string BuildFixedGenotypeModelScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                          const std::string& trait, const CGenotypes& genotypes,
                                          const std::string& fixedModel, int traitIndex, bool includeMissing,
                                          int designType);

// VHERITABILITY into resultName[traitIndex]; with a tester, that of the line-by-tester term.
std::string BuildHeritabilityScript(const CGenotypes& genotypes, const std::string& resultName,
                                    int traitIndex, bool print);

// Keeps the random model's terms, components and residual variance for the refit.
std::string BuildSaveComponentsScript();

// VDISPLAY with the print keywords of the settings (never the Wald tests).
std::string BuildDisplayScript(const CPhenotypicFieldTrialAnalysisNode& node);

// The keywords of the set print flags in their order, joined by ","; "waldtests" only with
// includeWaldTests; "*" when none.
std::string FormatDisplayPrintList(const FieldTrialPrintOptions& flags, bool includeWaldTests);

// The fixed terms of the genotypes-fixed refit: replicates (resolvable designs), the active
// covariates other than the trait, then tester, line and line-by-tester or the genotype factor.
std::string FieldTrialFixedModelText(const std::string& trait, const CGenotypes& genotypes,
                                     const CDesign& design, const CCovariates& covariates);

std::string BuildDiagnosticPlotScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                      int traitIndex);

std::string BuildFieldLayoutPlotScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                       const std::string& trait, int traitIndex, const std::string& yFactor,
                                       const std::string& xFactor);

// The R script. covariateList: the active covariates as R strings joined by "," (see
// FormatRNameList); dataStoreFile and workFolder with forward slashes.
std::string BuildAnalysisScriptR(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                 const std::string& covariateList, const CGenotypes& genotypes,
                                 int traitIndex, const std::string& dataStoreFile,
                                 const std::string& workFolder, int designType,
                                 const std::string& environmentLabel);

// "rcbd", "ibd", "res.ibd", "rowcol", "res.rowcol", "p-rep" for the design codes 0 to 5; empty
// for any other code.
std::string RDesignCode(int designType);
