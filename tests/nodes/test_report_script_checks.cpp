// Checks over every script of the report, export and mega-environment configurations: engine
// scripts are in the formatter's normal form and format without errors, and every R script
// parses with the installed R (one R run for all of them).

#include "engine/script_formatter.h"
#include "nodes/script_values.h"
#include "report_script_cases.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

extern char** environ;

namespace
{

const std::vector<ReportBuiltScript>& AllScripts()
{
    static const std::vector<ReportBuiltScript> scripts = []
    {
        ::testing::internal::CaptureStdout();
        std::vector<ReportBuiltScript> built = CollectReportScripts();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(Holds(printed, "Error while formatting")) << printed.substr(0, 3000);
        return built;
    }();
    return scripts;
}

TEST(ReportScriptChecks, EngineScriptsAreInTheFormattersNormalForm)
{
    const std::vector<ReportBuiltScript>& scripts = AllScripts();
    ::testing::internal::CaptureStdout();
    int checked = 0;
    for (const ReportBuiltScript& built : scripts)
    {
        if (built.isR)
            continue;
        ASSERT_FALSE(built.script.empty()) << built.label;
        EXPECT_EQ(FormatScript(built.script, kNodeScriptWidth, "    "), built.script) << built.label;
        EXPECT_FALSE(Holds(built.script, "<Trait") || Holds(built.script, "<index>")) << built.label;
        ++checked;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Holds(printed, "Error while formatting")) << printed.substr(0, 3000);
    EXPECT_GT(checked, 200);
}

TEST(ReportScriptChecks, EveryRScriptParses)
{
    std::map<std::string, std::string> unique; // script, label
    for (const ReportBuiltScript& built : AllScripts())
    {
        if (built.isR)
            unique.emplace(built.script, built.label);
    }
    ASSERT_GT(unique.size(), 10u);

    char folderTemplate[] = "/tmp/mirelta-report-scripts-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder(folderTemplate);
    std::vector<std::string> arguments = {
        "/usr/bin/Rscript", "--vanilla", "-e",
        "ok <- TRUE; for (f in commandArgs(trailingOnly=TRUE)) { r <- tryCatch({ parse(file=f); TRUE }, "
        "error=function(e) { cat(f, ':', conditionMessage(e), '\\n'); FALSE }); ok <- ok && r }; "
        "quit(status=if (ok) 0 else 1)"};
    int number = 0;
    for (const auto& [script, label] : unique)
    {
        const std::filesystem::path file = folder / ("script" + std::to_string(++number) + ".r");
        std::ofstream(file, std::ios::binary) << script;
        arguments.push_back(file.string());
    }
    const std::filesystem::path outputFile = folder / "output.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string output = ReadReportFixture(outputFile);
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

} // namespace
