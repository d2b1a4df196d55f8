#pragma once

// Pieces every node script test uses: whole-file reads, golden-file comparison, text look-ups,
// and nodes made without settings.

#include "pipeline/analysis_options.h"
#include "tests/outside_programs.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Compares a script with its golden file tests/fixtures/nodes/<folder>/<name> byte for byte.
// With MIRELTA_UPDATE_GOLDEN set in the environment the file is written instead (to be reviewed
// before it is committed).
inline void ExpectGoldenIn(const std::string& folder, const std::string& name, const std::string& script)
{
    const std::filesystem::path path = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "nodes" / folder / name;
    if (std::getenv("MIRELTA_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << script;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(script, ReadWholeFile(path)) << "golden file " << name;
}

inline bool ContainsText(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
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

// Runs the program of arguments[0] with its standard output and error in `output` and waits for
// it; its exit status, or -1 when it cannot be started or does not exit normally.
inline int RunProgram(std::vector<std::string> arguments, const std::filesystem::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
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

// Parses every script with the installed R in one run (R starts slowly); the scripts are the keys
// of `scriptsToLabels`. Fails with R's messages when one does not parse.
inline void ExpectEveryRScriptParses(const std::map<std::string, std::string>& scriptsToLabels)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    char folderTemplate[] = "/tmp/mirelta-r-scripts-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder(folderTemplate);
    std::vector<std::string> arguments = {
        "/usr/bin/Rscript", "--vanilla", "-e",
        "ok <- TRUE; for (f in commandArgs(trailingOnly=TRUE)) { r <- tryCatch({ parse(file=f); TRUE }, "
        "error=function(e) { cat(f, ':', conditionMessage(e), '\\n'); FALSE }); ok <- ok && r }; "
        "quit(status=if (ok) 0 else 1)"};
    int number = 0;
    for (const auto& [script, label] : scriptsToLabels)
    {
        const std::filesystem::path file = folder / ("script" + std::to_string(++number) + ".r");
        std::ofstream(file, std::ios::binary) << script;
        arguments.push_back(file.string());
    }
    const std::filesystem::path outputFile = folder / "output.txt";
    const int status = RunProgram(arguments, outputFile);
    const std::string output = ReadWholeFile(outputFile);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
}
