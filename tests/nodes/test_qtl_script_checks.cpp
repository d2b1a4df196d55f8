// Checks over every script of the configuration table: engine scripts are in the formatter's
// normal form (a second pass changes nothing and reports no error), and the R scripts parse
// with the installed R.

#include "engine/script_formatter.h"
#include "nodes/script_values.h"
#include "qtl_script_cases.h"

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

const std::vector<QtlBuiltScript>& AllScripts()
{
    static const std::vector<QtlBuiltScript> scripts = []
    {
        ::testing::internal::CaptureStdout();
        std::vector<QtlBuiltScript> built = CollectQtlScripts();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
        return built;
    }();
    return scripts;
}

TEST(QtlScriptChecks, EngineScriptsAreInTheFormattersNormalForm)
{
    const std::vector<QtlBuiltScript>& scripts = AllScripts();
    ::testing::internal::CaptureStdout();
    int checked = 0;
    for (const QtlBuiltScript& built : scripts)
    {
        if (built.isR)
            continue;
        ASSERT_FALSE(built.script.empty()) << built.label;
        EXPECT_EQ(FormatScript(built.script, kNodeScriptWidth, "    "), built.script) << built.label;
        ++checked;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ContainsText(printed, "Error while formatting")) << printed.substr(0, 2000);
    EXPECT_GT(checked, 1000);
}

TEST(QtlScriptChecks, NoPlaceholderSurvives)
{
    // A placeholder whose name is misspelt in a template expands to nothing, but one that is
    // written into a define value by mistake (or a define line that lost its "#") would stay.
    for (const QtlBuiltScript& built : AllScripts())
    {
        EXPECT_FALSE(ContainsText(built.script, "#define")) << built.label;
        EXPECT_FALSE(ContainsText(built.script, "<Trait>")) << built.label;
        EXPECT_FALSE(ContainsText(built.script, "<Index>")) << built.label;
    }
}

TEST(QtlScriptChecks, OnlyOptionalDefinesAreLeftUndefined)
{
    for (const QtlBuiltScript& built : AllScripts())
    {
        for (const std::string& name : built.undefined)
            EXPECT_EQ(built.allowedUndefined.count(name), 1u)
                << built.label << ": placeholder <" << name << "> has no define";
    }
}

TEST(QtlScriptChecks, StrictModeSeesOptionalDefinesThatAreOff)
{
    // The log is not blind: the optional defines that a configuration leaves off are reported.
    std::set<std::string> seen;
    for (const QtlBuiltScript& built : AllScripts())
        seen.insert(built.undefined.begin(), built.undefined.end());
    for (const char* name :
         {"BonfDistance", "Cofactors", "DomSelected", "NGenerations", "Sequential", "HasProjectName", "UseQsave",
          "RefuseCommand", "FlapjackPath", "LxT", "DirOpt", "GenCheck", "Lower"})
        EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST(QtlScriptChecks, EveryRScriptParses)
{
    std::map<std::string, std::string> unique; // script, label
    for (const QtlBuiltScript& built : AllScripts())
    {
        if (built.isR)
            unique.emplace(built.script, built.label);
    }
    ASSERT_EQ(unique.size(), 2u);

    char folderTemplate[] = "/tmp/mirelta-qtl-scripts-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder(folderTemplate);
    std::vector<std::string> arguments = {
        "/usr/bin/Rscript", "--vanilla", "-e",
        "ok <- TRUE; for (f in commandArgs(trailingOnly=TRUE)) { r <- tryCatch({ parse(file=f); TRUE }, "
        "error=function(e) { cat(f, ':', conditionMessage(e), '\\n'); FALSE }); ok <- ok && r }; "
        "quit(status=if (ok) 0 else 1)"};
    int number = 0;
    for (const auto& entry : unique)
    {
        const std::filesystem::path file = folder / ("script" + std::to_string(++number) + ".r");
        std::ofstream(file, std::ios::binary) << entry.first;
        arguments.push_back(file.string());
    }
    const std::filesystem::path outputFile = folder / "output.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    const std::string output = ReadWholeFile(outputFile);
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

} // namespace
