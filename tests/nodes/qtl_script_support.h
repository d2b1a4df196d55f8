#pragma once

// Shared pieces of the QTL script tests: golden files, nodes without settings, the option table,
// line look-ups in scripts, and the table of configurations whose scripts the checks over all
// scripts read.

#include "pipeline/analysis_options.h"
#include "tests/nodes/script_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline void ExpectGolden(const std::string& name, const std::string& script)
{
    ExpectGoldenIn("qtl", name, script);
}

// The script with every statement on one line: continuation breaks and the indent after them
// removed.
inline std::string JoinContinuations(const std::string& script)
{
    std::string joined;
    for (size_t i = 0; i < script.size(); ++i)
    {
        if (script[i] == '\\' && i + 1 < script.size() && script[i + 1] == '\n')
        {
            i += 2;
            while (i < script.size() && script[i] == ' ')
                ++i;
            --i;
            continue;
        }
        joined += script[i];
    }
    return joined;
}

// The statements of the script (continuations joined) that start, after blanks, with the word.
inline std::vector<std::string> LinesStartingWith(const std::string& script, const std::string& word)
{
    std::vector<std::string> lines;
    std::istringstream stream(JoinContinuations(script));
    std::string line;
    while (std::getline(stream, line))
    {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, word.size(), word) == 0)
            lines.push_back(line.substr(start));
    }
    return lines;
}

// The one line that starts with the word; a test failure when there is not exactly one.
inline std::string OnlyLine(const std::string& script, const std::string& word)
{
    const std::vector<std::string> lines = LinesStartingWith(script, word);
    EXPECT_EQ(lines.size(), 1u) << word << " in\n" << script;
    return lines.empty() ? std::string() : lines.front();
}

// Restores a settings record when the test ends.
template <class Options> class SettingsGuard
{
public:
    explicit SettingsGuard(std::int32_t id)
        : m_settings(FindAnalysisSettings<Options>(id)), m_saved(*m_settings)
    {
    }
    ~SettingsGuard() { *m_settings = m_saved; }
    Options& operator*() { return *m_settings; }
    Options* operator->() { return m_settings; }

private:
    Options* m_settings;
    Options m_saved;
};

class AnalysisOptionsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitAnalysisOptions(); }
};

inline ::testing::Environment* const g_analysisOptions =
    ::testing::AddGlobalTestEnvironment(new AnalysisOptionsEnvironment);
