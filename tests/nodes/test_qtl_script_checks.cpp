// Checks over every script of the configuration table: engine scripts are in the formatter's
// normal form (a second pass changes nothing and reports no error), and the R scripts parse
// with the installed R.

#include "engine/script_formatter.h"
#include "nodes/script_values.h"
#include "qtl_script_cases.h"

#include <map>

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
         {"BonfDistance", "Cofactors", "DomSelected", "NGenerations", "Sequential", "HasProjectName",
          "UseQsave", "RefuseCommand", "FlapjackPath", "LxT", "DirOpt", "GenCheck", "Lower"})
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

    ExpectEveryRScriptParses(unique);
}

} // namespace
