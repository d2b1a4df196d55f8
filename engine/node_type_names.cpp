#include "engine/node_type_names.h"

#include <array>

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
    if (nodeType < 0 || nodeType >= static_cast<int>(kNames.size()))
        return {};
    return kNames[static_cast<size_t>(nodeType)];
}
