#include "standins/quarnserver/scenario_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ScenarioFolder()
{
    const char* folder = std::getenv("QUARNSERVER_SCENARIO");
    return folder == nullptr ? std::string() : std::string(folder);
}

std::optional<std::string> ScenarioFileFor(const std::string& scenarioFolder, const std::string& target)
{
    if (scenarioFolder.empty() || target.empty())
        return std::nullopt;
    const fs::path path(target);
    const fs::path name = path.filename();
    if (name.empty())
        return std::nullopt;
    std::error_code error;
    for (fs::path folder = path.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
    {
        const fs::path candidate = fs::path(scenarioFolder) / folder.filename() / name;
        if (fs::is_regular_file(candidate, error))
            return candidate.string();
    }
    const fs::path own = fs::path(scenarioFolder) / name;
    if (fs::is_regular_file(own, error))
        return own.string();
    return std::nullopt;
}

bool WriteScenarioFile(const std::string& scenarioFolder, const std::string& target)
{
    const std::optional<std::string> source = ScenarioFileFor(scenarioFolder, target);
    if (!source)
        return false;
    std::error_code error;
    return fs::copy_file(*source, target, fs::copy_options::overwrite_existing, error);
}
