/*
 * Builds the lists of engine structures that belong to a project and sends the scripts that store,
 * retrieve or import them. Storing and retrieving GxE data use the same list function, so what is
 * asked back matches what was stored as long as the pipeline has not changed in between. Missing
 * inputs are sorted out before a script is built. The import alone goes through the script queue
 * and then flushes it; the others are dispatched at once.
 */
#include "runs/data_store.h"

#include "core/file_helpers.h"
#include "core/mega_environments.h"
#include "core/text_conversion.h"
#include "engine/script_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/gxe_mean_tables_procedures.h"
#include "nodes/gxe_selection_scripts.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"

#include <algorithm>

namespace
{

// A name that is set and not listed yet: a column picked for two roles is stored once.
void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    // The linear search keeps the order of first appearance, which a set would lose: "G", "", "E",
    // "G" becomes "G", "E".
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

void SendNow(const std::string& script)
{
    DispatchScriptNow(script, false, kNoNodeType);
}

} // namespace

std::vector<std::string> SEADataStoreNames(const CSEAPipeline& pipeline)
{
    std::vector<std::string> names;
    for (const std::string& name : pipeline.GetUsedColumnNames())
        AddOnce(names, name);
    return names;
}

std::vector<std::string> GxEDataStoreNames(const CGxEPipeline& pipeline)
{
    std::vector<std::string> names;
    AddOnce(names, pipeline.genotypes.GetName());
    AddOnce(names, pipeline.environments.GetEnvironmentFactor());
    // Traits form a linked list; unnamed ones are dropped by AddOnce, as is a trait named like one
    // of the factors.
    for (const CTrait* trait = pipeline.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        AddOnce(names, trait->GetName());
    for (const std::string& name : pipeline.megaEnvironments.GetNames(false))
        AddOnce(names, name);
    return names;
}

void StoreSEAData(const std::string& dataStoreFile, CProject* project)
{
    if (dataStoreFile.empty() || project == nullptr || project->GetSEAPipeline() == nullptr)
        return;
    // A pipeline with no columns picked yet gives an empty list, and then no script is built.
    const std::vector<std::string> names = SEADataStoreNames(*project->GetSEAPipeline());
    if (!names.empty())
        SendNow(BuildStoreScript(dataStoreFile, names, std::string()));
}

void StoreGxEData(const std::string& dataStoreFile, CProject* project)
{
    if (dataStoreFile.empty() || project == nullptr || project->GetGxEPipeline() == nullptr)
        return;
    const std::vector<std::string> names = GxEDataStoreNames(*project->GetGxEPipeline());
    // The emptiness test looks at the names alone, so the summary is never stored on its own.
    if (!names.empty())
        SendNow(BuildStoreScript(dataStoreFile, names, kBlueSummaryName));
}

bool RetrieveBlueSummary(const std::string& dataStoreFile, CProject* project)
{
    if (project == nullptr || project->GetGxEPipeline() == nullptr)
        return false;
    const std::vector<std::string> names = GxEDataStoreNames(*project->GetGxEPipeline());
    // An empty file name has nothing to retrieve from; the builder would refuse it.
    if (!names.empty() && !dataStoreFile.empty())
        SendNow(BuildRetrieveScript(dataStoreFile, names, kBlueSummaryName));
    // True says that the project is of the right sort, not that anything was sent or found in the
    // file.
    return true;
}

bool ImportGxESummaryStatistics(CProject* project)
{
    // The null test has to stand first, as the later tests read from the project.
    if (project == nullptr || project->GetDataFile().empty() || project->GetKind() != CProject::eGxE ||
        project->GetGxEPipeline() == nullptr)
        return false;
    const std::string summaryFile = project->GetSummaryStatsFile();
    if (summaryFile.empty() || !FileExists(summaryFile))
        return false;
    // The procedure's definition precedes the call in one text, so the engine knows it when the
    // call is reached.
    const std::string script =
        GxEImportSummaryStatisticsProcedure() +
        BuildImportSummaryStatisticsScript(ToForwardSlashes(summaryFile), kBlueSummaryName);
    // Rests on the file's existence alone; the engine's result is not awaited, so a failed import
    // does not clear the mark here.
    project->GetGxEPipeline()->SetSummaryImported(true);
    DispatchScript(script, false, kNoNodeType);
    FlushPendingScript();
    return true;
}
