// Checks over every script of the report, export and mega-environment configurations: engine
// scripts are in the formatter's normal form and format without errors, and every R script
// parses with the installed R (one R run for all of them).

#include "engine/script_formatter.h"
#include "nodes/script_values.h"
#include "report_script_cases.h"


#include <map>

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

    ExpectEveryRScriptParses(unique);
}

} // namespace
