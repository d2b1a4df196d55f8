#pragma once

// Test support for the folder trees that runs leave: a shell whose results folder is the
// program's (the output folder joined with the run's time stamp, made when asked), the tree of a
// folder as a sorted list of relative paths, and the paths that scripts name below a folder.

#include "core/text_conversion.h"
#include "pipeline/project.h"
#include "runs/qa_collection.h"
#include "runs/result_workbooks.h"
#include "tests/engine/recording_shell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace run_tree
{

class ResultsFolderShell : public engine_test::CRecordingShell
{
public:
    std::string GetResultsFolder(CProject* project) override
    {
        if (project == nullptr)
            return {};
        const std::string folder = MakeScriptPath(project->GetOutputFolder(), project->GetTimeStamp(), "");
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return std::filesystem::is_directory(folder, error) ? folder : std::string();
    }
    // The combined quality-assurance page is written as the program's shell writes it.
    void WriteQAReport(CProject& project, const std::string& folder) override
    {
        CRecordingShell::WriteQAReport(project, folder);
        ::WriteCombinedQAReport(&project, folder);
    }
    // So is the engine's notice of an environment left out of the combination.
    void ReportEnvironmentLeftOut(const std::string& label) override
    {
        CRecordingShell::ReportEnvironmentLeftOut(label);
        ::ReportEnvironmentLeftOut(label);
    }
};

// Every file and folder below the root, relative, folders with a trailing "/", the time stamp
// written "<stamp>", the numbered R script files "Rscript*.r" and the numbered copies of R's
// output kept per job "output*.txt" (the numbers are program-wide).
inline std::vector<std::string> Tree(const std::filesystem::path& root, const std::string& stamp)
{
    std::vector<std::string> entries;
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return entries;
    const std::regex script("Rscript[0-9]+\\.r$");
    const std::regex jobOutput("output[0-9]+\\.txt$");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        std::string path = entry.path().lexically_relative(root).generic_string();
        if (!stamp.empty())
            for (std::size_t at = path.find(stamp); at != std::string::npos; at = path.find(stamp, at))
                path.replace(at, stamp.size(), "<stamp>");
        path = std::regex_replace(path, script, "Rscript*.r");
        path = std::regex_replace(path, jobOutput, "output*.txt");
        if (entry.is_directory())
            path += "/";
        entries.push_back(path);
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

inline std::string Listed(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += "  \"" + entry + "\",\n";
    return text;
}

// The paths below `root` that the text names: from the root's path on, up to the next quote,
// line end or the end of the text.
inline std::vector<std::string> PathsNamedBelow(const std::string& text, const std::string& root)
{
    std::vector<std::string> paths;
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 1))
    {
        const std::size_t end = text.find_first_of("'\"\n", at);
        paths.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// A link's path as a browser takes it: each "%" and two hexadecimal digits is the byte they give.
inline std::string PercentDecoded(const std::string& link)
{
    std::string path;
    for (std::size_t i = 0; i < link.size(); ++i)
    {
        if (link[i] == '%' && i + 2 < link.size() && std::isxdigit(static_cast<unsigned char>(link[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(link[i + 2])))
        {
            path += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        path += link[i];
    }
    return path;
}

// The folders, relative to `root` and with a trailing "/", that the links of the page (href="...")
// lead to, in page order; a link that leads outside the root is given whole.
inline std::vector<std::string> LinkedFolders(const std::filesystem::path& page,
                                              const std::filesystem::path& root)
{
    std::ifstream file(page, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> folders;
    const std::string open = "href=\"";
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1))
    {
        const std::size_t start = at + open.size();
        const std::string link = PercentDecoded(text.substr(start, text.find('"', start) - start));
        const std::filesystem::path target = (page.parent_path() / link).lexically_normal().parent_path();
        const std::string relative = target.lexically_relative(root).generic_string();
        folders.push_back(relative.starts_with("..") ? target.generic_string() : relative + "/");
    }
    return folders;
}

// A folder tree as its sorted entries, as Tree gives them.
using Entries = std::vector<std::string>;

inline Entries Sorted(Entries entries)
{
    std::sort(entries.begin(), entries.end());
    return entries;
}

inline Entries Joined(std::initializer_list<Entries> parts)
{
    Entries all;
    for (const Entries& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return Sorted(all);
}

// The text with every `what` replaced by `by`.
inline std::string Replaced(std::string text, const std::string& what, const std::string& by)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

// The combined page's links: one for each environment, each to a folder of the tree (entries with
// the time stamp written "<stamp>") that is not the combined folder, and no two to the same one.
inline void ExpectCombinedPageLinks(const std::filesystem::path& page, const std::filesystem::path& root,
                                    const std::string& stamp, const std::vector<std::string>& tree,
                                    std::size_t environments)
{
    std::vector<std::string> linked;
    for (const std::string& folder : LinkedFolders(page, root))
        linked.push_back(Replaced(folder, stamp, "<stamp>"));
    EXPECT_EQ(linked.size(), environments);
    for (const std::string& folder : linked)
    {
        EXPECT_NE(std::find(tree.begin(), tree.end(), folder), tree.end()) << folder;
        EXPECT_NE(folder, "Combined/<stamp>/");
        EXPECT_EQ(std::count(linked.begin(), linked.end(), folder), 1) << folder;
    }
}

} // namespace run_tree
