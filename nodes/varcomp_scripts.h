#pragma once

// The scripts of the variance-covariance modelling node (CVarCovarModellingNode), engine
// language and R. They use the per-trait subset structures described in
// nodes/ammi_gge_scripts.h and leave, with the trait's index in brackets, "_selmodel" (the
// selected model's name), "_remlmodel" (its fit), "_gencov" and "_gencorr" for the GxE report.

#include "pipeline/gxe_nodes.h"

#include <string>

// The model-selection statement, built by the run side: one VGESELECT over the models
// identity, diagonal, cs, hcs, outside and unstructured, with fa from model set 1 and fa2 from
// set 2, by the criterion "aic" (useAIC) or "sic".
class CModelSelectStatements
{
public:
    virtual ~CModelSelectStatements() = default;
    virtual std::string BuildVcModelSelectScript(const std::string& trait, const std::string& genotypes,
                                                 const std::string& environments, const std::string& saveName,
                                                 const std::string& selectedModelName, int modelSet,
                                                 bool useAIC) = 0;
};

// Models the genotype-by-environment (or mega-environment) table of the trait, choosing the
// candidate models by the number of its columns: more than 4 all, 3 or 4 with fa only, else
// none of the factor-analytic ones.
std::string BuildVarCovarScript(const CVarCovarModellingNode& node, CModelSelectStatements& statements,
                                const std::string& trait, int index);

// workFolder and dataStoreFile with forward slashes.
std::string BuildVarCovarScriptR(const CVarCovarModellingNode& node, const std::string& trait,
                                 const std::string& workFolder, const std::string& dataStoreFile);
