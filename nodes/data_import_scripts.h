#pragma once

// The scripts of the data import node (CImportNode): the engine imports of a sheet (kind 0), of
// a sheet with unit numbers (kind 1) and of a backing store (kind 2), and the R scripts that
// read the data file into the project's data store. The node class lives in pipeline/, below
// this library, so its builders are free functions that take the node.

#include "core/column_spec.h"
#include "core/genotypes.h"
#include "pipeline/sea_nodes.h"

#include <string>
#include <vector>

// The statements that the engine imports of kinds 0 and 1 end with: storing structures in the
// data store, and the check for traits without values. A seam, so that tests of the import
// scripts can see what was asked; runs pass CImportFollowUpBuilders.
class CImportFollowUpScripts
{
public:
    virtual ~CImportFollowUpScripts() = default;
    virtual std::string BuildStoreScript(const std::string& dataStoreFile,
                                         const std::vector<std::string>& names,
                                         const std::string& testName) = 0;
    virtual std::string BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns,
                                                         bool useIsave) = 0;
};

// The follow-up statements of the real builders (nodes/backing_store_scripts.h,
// nodes/data_preparation_scripts.h).
class CImportFollowUpBuilders final : public CImportFollowUpScripts
{
public:
    std::string BuildStoreScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                                 const std::string& testName) override;
    std::string BuildAllMissingTraitsCheckScript(const std::vector<CColumnSpec>& columns,
                                                 bool useIsave) override;
};

// The design factor arguments of the single-environment R imports; empty ones become NA.
struct RImportDesignFactors
{
    std::string replicates;
    std::string subBlocks;
    std::string rows;
    std::string columns;
    std::string rowPositions;
    std::string columnPositions;
    // Only the unit-numbered import passes it.
    std::string plotNumber;
    // The column of the environments' trials, empty without one: the scripts select it and name
    // it as the trial role, so that an environment of a trial ("<name> - <trial>") is analysed
    // apart from the other trials of its site.
    std::string trial;
};

// The node's named columns, except the default names the import gives to columns without a
// heading (those beginning with "_C"), each selected and of its kind.
std::vector<CColumnSpec> GetEmptyCheckColumns(const CImportNode& node);

// Kind 0. Throws CQXException "Invalid data" for an empty file name or column list.
std::string BuildSheetImportScript(const CImportNode& node, CImportFollowUpScripts& followUp);
// Kind 1: also numbers the units and stores the columns and "_unitnumber" in the data store.
// Throws CQXException "Invalid data" for an empty file name or column list.
std::string BuildUnitSheetImportScript(const CImportNode& node, const std::string& dataStoreFile,
                                       CImportFollowUpScripts& followUp);
// Kind 2. Throws CQXException "Invalid data" for an empty file name.
std::string BuildBackingStoreImportScript(const CImportNode& node);

// Kind 2 under R. Throws CQXException "Invalid data" for an empty file name.
std::string BuildLoadDataScriptR(const CImportNode& node);
// Kind 0 of a GxE project. megaEnvironmentList: R strings joined by ",", empty when none.
// Throws "Invalid parameter" for an empty data store file, "Invalid data" for an empty file name.
std::string BuildGxEImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                  const std::string& workFolder, const std::string& genotypeFactor,
                                  const std::string& environmentFactor,
                                  const std::string& megaEnvironmentList);
// Kind 0 of a single-environment project. covariateList: R strings joined by ",". Throws
// "Invalid parameter" for an empty data store file, "Invalid data" for an empty file name or
// column list.
std::string BuildSheetImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                    const std::string& workFolder, const CGenotypes& genotypes,
                                    const std::string& covariateList, const RImportDesignFactors& design,
                                    const std::string& environmentFactor,
                                    const std::string& firstEnvironmentName,
                                    const std::string& missingTraitFile);
// Kind 1 of a single-environment project. Throws "Invalid data" for an empty file name.
std::string BuildUnitSheetImportScriptR(const CImportNode& node, const std::string& dataStoreFile,
                                        const std::string& workFolder, const CGenotypes& genotypes,
                                        const std::string& covariateList, const RImportDesignFactors& design,
                                        const std::string& missingTraitFile);
