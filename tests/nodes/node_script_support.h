#pragma once

// Shared pieces of the node script tests: golden files, nodes without settings, and the record
// of every script the tests built, for the formatter and R checks that run over all of them.

#include "pipeline/analysis_options.h"
#include "tests/nodes/script_test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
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

// Runs a program (no shell) with standard output and error going to the output file; returns
// its exit status, or -1 when it could not be started or did not exit normally.
inline int RunProgram(std::vector<std::string> arguments, const std::filesystem::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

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
