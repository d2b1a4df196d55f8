#pragma once

// Shared pieces of the node script tests: golden files, nodes without settings, and the record
// of every script the tests built, for the formatter and R checks that run over all of them.

#include "pipeline/analysis_options.h"
#include "tests/nodes/script_test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

inline void ExpectGolden(const std::string& name, const std::string& script)
{
    ExpectGoldenIn("", name, script);
}

// Every script the tests built, by language; the checks over all scripts read these.
struct BuiltScripts
{
    std::vector<std::pair<std::string, std::string>> engine; // label, script
    std::vector<std::pair<std::string, std::string>> r;
};

// Initialises the analysis option table once for the whole test program.
class AnalysisOptionsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitAnalysisOptions(); }
};

extern char** environ;

// A folder for one test's files, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/mirelta-node-scripts-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
