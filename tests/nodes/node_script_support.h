#pragma once

// Shared pieces of the node script tests: golden files, nodes without settings, and the record
// of every script the tests built, for the formatter and R checks that run over all of them.

#include "pipeline/analysis_options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline std::filesystem::path GoldenPath(const std::string& name)
{
    return std::filesystem::path(MIRELTA_FIXTURES_DIR) / "nodes" / name;
}

// Compares a script with its golden file byte for byte. With MIRELTA_UPDATE_GOLDEN set in the
// environment the file is written instead (to be reviewed before it is committed).
inline void ExpectGolden(const std::string& name, const std::string& script)
{
    const std::filesystem::path path = GoldenPath(name);
    if (std::getenv("MIRELTA_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << script;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(script, ReadWholeFile(path)) << "golden file " << name;
}

// A node made while the option table has no record of its kind, so it has no settings.
template <class Node, class... Args> Node MakeNodeWithoutSettings(Args&&... args)
{
    AnalysisOptionRecord* record = FindAnalysisOptions(Node::kSettingsId);
    const std::int32_t id = record->id;
    record->id = -1;
    Node node(std::forward<Args>(args)...);
    record->id = id;
    return node;
}

// Every script the tests built, by language; the checks over all scripts read these.
struct BuiltScripts
{
    std::vector<std::pair<std::string, std::string>> engine; // label, script
    std::vector<std::pair<std::string, std::string>> r;
};

inline bool ContainsText(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Initialises the analysis option table once for the whole test program.
class AnalysisOptionsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitAnalysisOptions(); }
};
