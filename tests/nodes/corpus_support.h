#pragma once

// The formatter's corpus (tests/fixtures/engine/formatter_corpus/, formatted twice at several
// widths by the script text tests) holds the scripts of the builders. A builder test checks that
// its scripts are there as the builders make them; with MIRELTA_UPDATE_GOLDEN set the file is
// written from them instead (to be reviewed before it is committed).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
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
