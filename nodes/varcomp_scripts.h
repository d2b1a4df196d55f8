#pragma once

// The scripts of the variance-covariance modelling node (CVarCovarModellingNode), engine
// language and R. They use the per-trait subset structures described in
// nodes/ammi_gge_scripts.h and leave, with the trait's index in brackets, "_selmodel" (the
// selected model's name), "_remlmodel" (its fit), "_gencov" and "_gencorr" for the GxE report.

#include "pipeline/gxe_nodes.h"

#include <string>

// Models the genotype-by-environment (or mega-environment) table of the trait, choosing the
// candidate models of the model selection (BuildModelSelectScript) by the number of its
// columns: more than 4 all, 3 or 4 with fa only, else none of the factor-analytic ones.
std::string BuildVarCovarScript(const CVarCovarModellingNode& node, const std::string& trait, int index);

// workFolder and dataStoreFile with forward slashes.
std::string BuildVarCovarScriptR(const CVarCovarModellingNode& node, const std::string& trait,
                                 const std::string& workFolder, const std::string& dataStoreFile);
