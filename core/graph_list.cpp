/*
 * Collects graph paths without repeats, in the order added, and turns them into an HTML page. For
 * each path the page writer splits off a shortened image source and, on request, an environment
 * heading, then converts and escapes both before they enter the markup.
 */
#include "core/graph_list.h"

#include "core/text_conversion.h"
#include "core/text_escaping.h"

#include <algorithm>

namespace
{
// The page declares UTF-8, so text from the paths has to pass through AnsiToUtf8 before it is
// added.
const char* const kPageHead = "<html>\n"
                              "<head>\n"
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                              "<title>Mirelta Graphs</title>\n"
                              "<meta name=\"generator\" content=\"Mirelta\">\n"
                              "<style>\n"
                              "body {font-family: Helvetica, Arial, sans-serif; font-size: 10pt;\t"
                              "font-weight: normal; font-style: normal;}\n"
                              "span.HeadMinor {color: blue; font-family: Helvetica, Arial, sans-serif; "
                              "font-size: 12pt; font-weight: bold; font-style: normal;}\n"
                              "</style>\n"
                              "</HEAD>\n"
                              "<BODY>\n";

const char* const kPageTail = "</BODY>\n"
                              "</HTML>\n";

// An empty environment means that the image gets no heading.
struct GraphEntry
{
    std::string source;
    std::string environment;
};

// The position of the last '/' before `end`, or npos.
std::size_t LastSlashBefore(const std::string& path, std::size_t end)
{
    // With end 0, end - 1 would wrap round to npos and rfind would search the whole path.
    if (end == 0 || end == std::string::npos)
        return std::string::npos;
    return path.rfind('/', end - 1);
}

// "D:/run/EnvA/Plots/g.png" gives "Plots/g.png" without headings; with them it gives the source
// "EnvA/Plots/g.png" and the environment "EnvA". A path with too few slashes is used whole and
// gets no heading.
GraphEntry SplitGraphPath(const std::string& graphPath, bool withEnvironmentHeadings)
{
    const std::string path = ToForwardSlashes(graphPath);
    const std::size_t s1 = path.rfind('/');
    if (s1 == std::string::npos)
        return {path, ""};
    const std::size_t s2 = LastSlashBefore(path, s1);
    if (s2 == std::string::npos)
        return {path, ""};
    if (!withEnvironmentHeadings)
        return {path.substr(s2 + 1), ""};
    const std::size_t s3 = LastSlashBefore(path, s2);
    if (s3 == std::string::npos)
        return {path, ""};
    return {path.substr(s3 + 1), path.substr(s3 + 1, s2 - s3 - 1)};
}
} // namespace

void CGraphList::Add(std::string_view path)
{
    if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
        m_paths.emplace_back(path);
}

std::string WriteGraphListPage(const CGraphList& graphs, bool withEnvironmentHeadings)
{
    std::string page = kPageHead;
    for (const std::string& graphPath : graphs.GetPaths())
    {
        const GraphEntry entry = SplitGraphPath(graphPath, withEnvironmentHeadings);
        // The heading is written for each graph, so graphs of the same environment repeat it.
        if (!entry.environment.empty())
        {
            page += "<span class=\"HeadMinor\">Environment: ";
            page += EscapeHtml(AnsiToUtf8(entry.environment));
            page += "</span><p>\n";
        }
        page += "<img src=\"";
        page += EscapeHtml(AnsiToUtf8(entry.source));
        page += "\" height=\"90%\"><p>\n";
    }
    page += kPageTail;
    return page;
}
