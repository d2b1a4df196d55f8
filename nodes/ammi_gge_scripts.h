#pragma once

// The scripts of the AMMI node (CAMMINode) and the GGE biplot node (CBiplotNode), engine
// language and R, and the names of the biplot scaling codes. The node classes live in
// pipeline/, below this library, so the builders are free functions that take the node.
//
// The GxE scripts share per-trait structures in the engine session, numbered by the trait's
// 1-based position i among the traits of the run: "_sub<Trait>" (the trait's subset values),
// "_subGeno[i]", "_subEnv[i]", "_subMegaEnv[i]", "_envlabels[i]", "_node<Trait>" (the data to
// analyse) and the scalar "bHasMega". The R scripts share the data store's "object" instead.
//
// Every builder throws CQXException "Invalid member data" when the node has no settings
// record and lets template failures pass.

#include "pipeline/gxe_nodes.h"

#include <cstdint>
#include <string>

// The statements that make "_node<Trait>" from "_sub<Trait>" (estimating missing cells where
// needed), built by the run side; the AMMI and stability engine scripts start with them.
class CNodeTraitStatements
{
public:
    virtual ~CNodeTraitStatements() = default;
    virtual std::string BuildNodeTraitScript(const std::string& trait, const std::string& genotypeSubset,
                                             const std::string& environmentSubset) = 0;
};

// The program's statements: "_node<Trait>" is "_sub<Trait>", or a copy with its missing cells
// estimated when some environment lacks some but not all of its values
// (BuildMissingValueEstimationScript of data_preparation_scripts.h, on the subset factors).
class CNodeTraitBuilders final : public CNodeTraitStatements
{
public:
    std::string BuildNodeTraitScript(const std::string& trait, const std::string& genotypeSubset,
                                     const std::string& environmentSubset) override;
};

// "genotype", "environment", "symmetric" for the codes 0, 1, 2; empty for any other code.
std::string ScalingName(std::int32_t code);
// The code whose name is exactly the text (case-sensitive, whole text); otherwise the default.
std::int32_t ScalingCode(const std::string& text, std::int32_t defaultCode);

// One part of the AMMI analysis: 0 the analysis (stores the fitted values into
// fittedValuesFile), 1 the AMMI1 biplot, 2 the AMMI2 biplot drawn into graphFile.
std::string BuildAmmiScript(const CAMMINode& node, CNodeTraitStatements& statements, const std::string& trait,
                            int index, int part, const std::string& graphFile,
                            const std::string& fittedValuesFile);

// workFolder and dataStoreFile with forward slashes.
std::string BuildAmmiScriptR(const CAMMINode& node, const std::string& trait, int index,
                             const std::string& workFolder, const std::string& dataStoreFile);

// One GGE biplot; forceMegaEnvironment chooses the form that groups by mega-environment.
std::string BuildGgeBiplotScript(const CBiplotNode& node, const std::string& trait, int index,
                                 bool forceMegaEnvironment);

std::string BuildGgeBiplotScriptR(const CBiplotNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile);
