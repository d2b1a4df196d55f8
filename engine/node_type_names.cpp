/*
 * Maps node-type codes to display names and words the message that lists a node's absent result
 * files.
 */
#include "engine/node_type_names.h"

#include <array>
#include <filesystem>
#include <system_error>

std::string GetNodeTypeName(int nodeType)
{
    static const std::array<const char*, 12> kNames = {
        "data import",
        "create mega-environment",
        "quality control",
        "field trial analysis",
        "export results",
        "Finlay-Wilkinson",
        "AMMI",
        "GGE biplot",
        "variance-covariance modelling",
        "stability measures",
        "generate report",
        "export results for QTL analysis",
    };
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (nodeType < 0 || nodeType >= static_cast<int>(kNames.size()))
        return {};
    return kNames[static_cast<size_t>(nodeType)];
}

std::string MissingNodeResultsText(const std::string& node, const std::vector<std::string>& files)
{
    std::string missing;
    for (const std::string& path : files)
    {
        // With an error code, a failed check gives false instead of throwing, so that path is
        // listed as missing.
        std::error_code ignored;
        if (!path.empty() && !std::filesystem::exists(path, ignored))
            missing += "\n" + path;
    }
    if (missing.empty())
        return {};
    return "The " + (node.empty() ? std::string("R job") : node + " node") +
           " ended without writing its results:" + missing;
}
