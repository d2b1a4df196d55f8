#pragma once

// The graph files of a project's graph list page, and the page itself.

#include <string>
#include <string_view>
#include <vector>

class CGraphList
{
public:
    // pagePath: the page's own path; empty for the default location beside the results.
    explicit CGraphList(std::string_view pagePath = "") : m_pagePath(pagePath) {}

    void SetPagePath(std::string_view pagePath) { m_pagePath = pagePath; }
    const std::string& GetPagePath() const { return m_pagePath; }

    // Appends the path unless an equal text is listed already (paths are compared as texts:
    // they differ when their separators do).
    void Add(std::string_view path);
    void Clear() { m_paths.clear(); }
    const std::vector<std::string>& GetPaths() const { return m_paths; }

private:
    std::string m_pagePath;
    std::vector<std::string> m_paths;
};

// The HTML text of the graph list page: one image per graph, its source the graph's last
// folder and file name, or with headings its last two folders and file name under the heading
// "Environment: <first of those folders>". Names from the paths are HTML-escaped.
std::string WriteGraphListPage(const CGraphList& graphs, bool withEnvironmentHeadings);
