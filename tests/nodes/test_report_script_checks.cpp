// Checks over every script of the report, export and mega-environment configurations: engine
// scripts are in the formatter's normal form and format without errors, no builder leaves a
// placeholder undefined that is not one of its optional defines, and every R script parses with
// the installed R (one R run for all of them).

#include "engine/script_formatter.h"
#include "nodes/script_values.h"
#include "report_script_cases.h"

#include <map>
#include <set>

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

// The defines each builder may leave undefined: its flags and the choices without a second
// value (and, for the report page, the sort direction that its template defines only for a
// descending sort). A define that a template uses only inside the "#if" of another one that
// implies it is not listed, since it can never be missing where it is used.
const std::map<std::string, std::set<std::string>>& OptionalDefines()
{
    static const std::map<std::string, std::set<std::string>> optional = {
        {"BuildExportFieldTrialScript",
         {"IsTrialInstanceNumber", "HasExcludedTraits", "HasEntryNumber", "LxT"}},
        {"BuildExportFieldTrialScriptR", {}},
        {"BuildReportScript",
         {"Sequential", "LineByTester", "HasEntryNumbers", "HasCovariates", "SortDirection"}},
        {"BuildPredictionsScript",
         {"DisplayTable", "BLUETitle", "SeBLUETitle", "BLUPTitle", "SeBLUPTitle", "BLUEsName", "SeBLUEsName",
          "BLUPsName", "SeBLUPsName", "Sort", "HasEntryNo"}},
        {"BuildReportScriptR", {}},
        {"BuildSetMegaEnvironmentScript", {"Generate"}},
        {"BuildSetMegaEnvironmentScriptR", {"Generate"}},
        {"BuildSubsetDataScript", {"SubMegaEnv2"}},
    };
    return optional;
}

TEST(ReportScriptChecks, TheTablesCoverEveryBuilder)
{
    std::set<std::string> builders;
    for (const ReportBuiltScript& built : AllScripts())
    {
        EXPECT_FALSE(built.expansions.empty()) << built.label;
        for (const auto& expansion : built.expansions)
            builders.insert(expansion.builder);
    }
    std::set<std::string> listed;
    for (const auto& [builder, optional] : OptionalDefines())
        listed.insert(builder);
    EXPECT_EQ(builders, listed);
}

TEST(ReportScriptChecks, OnlyOptionalDefinesAreLeftUndefined)
{
    for (const ReportBuiltScript& built : AllScripts())
    {
        for (const auto& expansion : built.expansions)
        {
            const auto optional = OptionalDefines().find(expansion.builder);
            ASSERT_NE(optional, OptionalDefines().end()) << expansion.builder;
            for (const std::string& name : expansion.undefined)
                EXPECT_EQ(optional->second.count(name), 1u)
                    << built.label << ": " << expansion.builder << " has no define for <" << name << ">";
        }
    }
}

TEST(ReportScriptChecks, StrictModeSeesOptionalDefinesThatAreOff)
{
    // The log is not blind: every optional define is reported by some configuration.
    std::map<std::string, std::set<std::string>> seen;
    for (const ReportBuiltScript& built : AllScripts())
        for (const auto& expansion : built.expansions)
            seen[expansion.builder].insert(expansion.undefined.begin(), expansion.undefined.end());
    for (const auto& [builder, optional] : OptionalDefines())
        EXPECT_EQ(seen[builder], optional) << builder;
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

    ExpectEveryRScriptParses(unique);
}

} // namespace
