#pragma once

// The heading block that the output gets before a trait is analysed, with the per-trait flags
// later scripts test, and the engine procedure 'VFWALDDISPLAY' that the field-trial analysis
// scripts call to print the tests of the fixed terms of a REML fit.

#include <cstdint>
#include <string>

class CCovariates;
class CEnvironment;

// A rule, "Analysis for pipeline", the environment (when its label is not empty), the trait and
// the covariates in use (the active ones other than the trait, "< none >" when only the trait is
// active, no line when none is active); sets bTraitVal[index] (the trait has observations) and
// _exit[index] = 0; with isGxE also prints the environment groupings of a mega-environment run.
// Throws CQXException "Invalid data" for an empty trait name.
std::string BuildAnalysisCaptionScript(const std::string& trait, std::int32_t index,
                                       const CEnvironment& environment, const CCovariates& covariates,
                                       bool isGxE);

// The definition of 'VFWALDDISPLAY' (option PRINT: 'WALDTESTS','EFFECTS'; option SAVE: a REML
// save structure, the last fit's by default; parameter TERMS: the covariate terms).
std::string VFWaldDisplayProcedure();
