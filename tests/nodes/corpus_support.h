#pragma once

// The formatter's corpus (tests/fixtures/engine/formatter_corpus/, formatted twice at several
// widths by the script text tests) holds the scripts of the builders. A builder test checks that
// its scripts are there as the builders make them; with MIRELTA_UPDATE_GOLDEN set the file is
// written from them instead (to be reviewed before it is committed). The builder tests also share
// their exact-text check here.

#include "engine/script_formatter.h"
#include "nodes/script_builder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Each script with the label that names it in a failure.
inline void ExpectInFormatterCorpus(const std::string& fileName,
                                    const std::vector<std::pair<std::string, std::string>>& scripts)
{
    const std::filesystem::path path =
        std::filesystem::path(MIRELTA_FIXTURES_DIR) / "engine" / "formatter_corpus" / fileName;
    if (std::getenv("MIRELTA_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream file(path, std::ios::binary);
        for (const auto& [label, script] : scripts)
            file << script;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string corpus((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(corpus.empty()) << path;
    for (const auto& [label, script] : scripts)
        EXPECT_NE(corpus.find(script), std::string::npos) << label << " is not in " << fileName;
}

// A builder's script for one case: its exact text, and the defines the builder may leave
// undefined in that case.
struct BuilderScriptCase
{
    const char* label;
    std::function<std::string()> build;
    std::string expected;
    std::set<std::string> optional;
};

// Each case's script is exactly as expected, is already in the formatter's normal form, and comes
// from one template expansion that leaves only the case's optional defines undefined.
inline void ExpectExactScriptsInNormalForm(const std::vector<BuilderScriptCase>& cases)
{
    ::testing::internal::CaptureStdout();
    for (const BuilderScriptCase& c : cases)
    {
        CUndefinedPlaceholderLog log;
        const std::string script = c.build();
        EXPECT_EQ(script, c.expected) << c.label;
        EXPECT_EQ(FormatScript(script, kNodeScriptWidth, "    "), script) << c.label;
        ASSERT_EQ(log.GetExpansions().size(), 1u) << c.label;
        for (const std::string& name : log.GetExpansions()[0].undefined)
            EXPECT_EQ(c.optional.count(name), 1u) << c.label << ": <" << name << "> is not defined";
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << printed;
}
