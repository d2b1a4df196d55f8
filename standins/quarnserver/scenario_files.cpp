/*
 * Chooses which scenario file stands in for an exported one, copies it into place, and reads the
 * messages that a scenario wants sent. The folder from ScenarioFolder is handed to the other
 * functions as an argument, and an empty folder makes each of them report nothing.
 * WriteScenarioFile leaves the choice of file to ScenarioFileFor; nothing is remembered between
 * calls.
 */
#include "standins/quarnserver/scenario_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // Tries the nearest folder name first: "/a/North/t1/Q.csv" looks for "t1/Q.csv", "North/Q.csv"
    // and "a/Q.csv" in the scenario. The walk ends at the root, which has no relative path.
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

std::vector<ScenarioMessage> ScenarioMessages(const std::string& scenarioFolder)
{
    std::vector<ScenarioMessage> messages;
    if (scenarioFolder.empty())
        return messages;
    std::ifstream file(scenarioFolder + "/engine_messages.txt");
    std::string line;
    while (std::getline(file, line))
    {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // The text after the last tab is added once the loop ends, so "fault", "12" and "FIT" give
        // three fields and an empty line gives one.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start))
        {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        ScenarioMessage message;
        if (fields.size() == 5 && fields[0] == "box")
        {
            message.box = true;
            message.kind = std::atoi(fields[1].c_str());
            message.caption = fields[3];
            message.message = fields[4];
        }
        else if (fields.size() == 3 && fields[0] == "pause")
        {
            message.pauseMilliseconds = std::atoi(fields[1].c_str());
            // atoi gives 0 for text that is no number, so such a pause is dropped here.
            if (message.pauseMilliseconds <= 0)
                continue;
        }
        else if (fields.size() == 3 && (fields[0] == "fault" || fields[0] == "warning"))
        {
            message.kind = fields[0] == "fault" ? 0 : 1;
            message.code = std::atoi(fields[1].c_str());
        }
        else
            continue;
        message.text = fields[2];
        // An empty text is dropped because every line contains it.
        if (!message.text.empty())
            messages.push_back(message);
    }
    return messages;
}
