/*
 * Finds a Flapjack folder and runs the QTL pipeline's export node with it. RunFlapjackExport takes
 * the active installation's path and falls back on FindFlapjackFolder, which tests a list of
 * candidate folders in order. It then fetches or adds the export node, fills it from the project's
 * population and the arguments, and hands it to the engine. The search places can be replaced
 * through one process-wide optional value, which stays in force until it is reset.
 */
#include "runs/flapjack_export.h"

#include "core/component_config.h"
#include "core/environments.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/stats_engine.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/marker_import.h"
#include "runs/r_reports.h"
#include "runs/run_shell.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace
{

struct SearchPlaces
{
    std::vector<std::string> installFolders;
    std::string programPath;
};

// The function-local static is built on first use, so the override does not depend on the order in
// which static objects are set up.
std::optional<SearchPlaces>& SearchPlacesOverride()
{
    static std::optional<SearchPlaces> places;
    return places;
}

bool HoldsProjectMaker(const std::string& folder)
{
    // The error_code form answers false for an unreadable folder instead of throwing. An empty
    // folder is ruled out first, because joined with the file name it would mean the current
    // directory.
    std::error_code error;
    return !folder.empty() &&
           std::filesystem::is_regular_file(std::filesystem::path(folder) / kFlapjackProjectMaker, error);
}

} // namespace

std::string FindFlapjackFolder()
{
    const std::optional<SearchPlaces>& override = SearchPlacesOverride();
    std::vector<std::string> candidates;
    candidates.push_back(ToForwardSlashes(GetRunShell().GetFlapjackOption()));
    if (override)
        candidates.insert(candidates.end(), override->installFolders.begin(), override->installFolders.end());
    else
        candidates.insert(candidates.end(), {"/opt/Flapjack", "/usr/local/Flapjack"});
    const std::string root = ProgramRootFolderOf(override ? override->programPath : GetExecutablePath());
    // The root is joined without a separator, so it has to end with a slash.
    if (!root.empty())
        candidates.push_back(root + "infrastructure/flapjack");

    for (const std::string& folder : candidates)
        if (HoldsProjectMaker(folder))
            return folder;
    return std::string();
}

void SetFlapjackSearchPlaces(const std::vector<std::string>& installFolders, const std::string& programPath)
{
    SearchPlacesOverride() = SearchPlaces{installFolders, programPath};
}

void ResetFlapjackSearchPlaces()
{
    SearchPlacesOverride().reset();
}

CExportQTLResultsNode* FindOrAddExportQtlResultsNode(CProject& project)
{
    CSEQTLPipeline* pipeline = project.GetSEQTLPipeline();
    if (pipeline == nullptr)
        return nullptr;
    // Only a node of the export class holds the export's settings; a node of another class at
    // the front of the list is never taken for it.
    auto find = [pipeline]() -> CExportQTLResultsNode*
    {
        for (std::int32_t i = 0; i < pipeline->GetNodeCount(); ++i)
            if (auto* node = dynamic_cast<CExportQTLResultsNode*>(pipeline->GetNode(i)))
                return node;
        return nullptr;
    };
    if (CExportQTLResultsNode* node = find())
        return node;
    // The added node is found by a second search, so the result is null when the list still holds
    // no node of the export class.
    pipeline->AddDefaultNode(CPipeline::kExportQTLResultsNodeKind);
    return find();
}

bool RunFlapjackExport(CProject* project, const std::string& trait, const std::string& qtlFile,
                       const std::string& traitsFile, const CEnvironment& environment, bool single)
{
    if (project == nullptr || project->GetSEQTLPipeline() == nullptr)
        return false;
    std::string folder = GetActiveInstallationPath(kFlapjackComponent);
    if (folder.empty())
        folder = FindFlapjackFolder();
    // Decided before the node is fetched, so a skipped export adds no node to the pipeline.
    if (folder.empty())
        return true;

    CExportQTLResultsNode* node = FindOrAddExportQtlResultsNode(*project);
    if (node == nullptr)
        return false;
    const CQTLPopulation& population = project->GetSEQTLPipeline()->population;
    // The node stays in the pipeline between traits, so these settings overwrite what an earlier
    // trait left.
    node->SetFlapjackFolder(folder);
    node->SetPopulationType(PopulationCode(population));
    node->SetGenerations(population.GetGenerations());
    node->SetTraitsFile(traitsFile);
    node->SetQTLFile(qtlFile);
    node->SetOpenAllowed(single);
    return GetStatsEngine()->RunNode(project, node, trait.c_str(), 1, environment);
}
