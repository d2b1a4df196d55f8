// The table statements of the engine's GxE report: the three builders against golden files in
// tests/fixtures/nodes/gxe/, the choices of the best-genotypes table, the refusals of empty
// names, and the report's own calls through the program's table builders.

#include "core/exceptions.h"
#include "corpus_support.h"
#include "nodes/gxe_report_table_scripts.h"
#include "script_test_support.h"
#include "tests/case_names.h"
#include "tests/nodes/gxe_script_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Pairs a golden file with the call that builds its script. The call is stored and not its result,
// so that a test can switch on the placeholder log before the template is expanded.
struct GoldenCase
{
    const char* file;
    std::function<std::string()> build;
    std::set<std::string> optional;
};

// The list is made at the first call and then shared, so the golden file test and the corpus test
// cover the same scripts, and a case added here reaches both.
const std::vector<GoldenCase>& Goldens()
{
    static const std::vector<GoldenCase> cases = {
        {"summary_statistics_table.txt",
         [] { return BuildSummaryStatisticsTableScript("_savesummary", 3, "_tsenvironlab"); },
         {}},
        {"best_genotypes_three_traits.txt",
         []
         {
             // The caption goes in with its plain single quote, because doubling it is the
             // builder's task. The sort index 2 of 3 traits differs from 1, so a builder that
             // ignored the index would not match the golden file.
             return BuildBestGenotypesTableScript("Wricke's ecovalence stability coefficients", "_wricke", 2,
                                                  3, true, 20);
         },
         {}},
        {"best_genotypes_one_trait.txt",
         []
         {
             return BuildBestGenotypesTableScript("Static stability measure coefficients", "_wstatic", 1, 1,
                                                  false, 10);
         },
         {}},
        {"best_vcov_model.txt", [] { return BuildBestVcovModelScript("_selmodel", 3); }, {}},
    };
    return cases;
}

TEST(GxEReportTableScripts, MatchTheirGoldenFilesAndPassTheFormatterTwiceUnchanged)
{
    for (const GoldenCase& c : Goldens())
    {
        // The log has to exist before the builder runs, or the expansion would not be recorded.
        // Standard output is captured from here because the formatter's error text is searched for
        // in it.
        CUndefinedPlaceholderLog log;
        ::testing::internal::CaptureStdout();
        const std::string script = c.build();
        // The script has to come back unchanged from the first pass, and that result unchanged
        // from a second. Both are compared with the built script, so a slow drift over repeated
        // passes is caught as well.
        const std::string once = FormatScript(script, kNodeScriptWidth, "    ");
        EXPECT_EQ(once, script) << c.file;
        EXPECT_EQ(FormatScript(once, kNodeScriptWidth, "    "), script) << c.file;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // Equal text alone would not reveal an error that the formatter only prints, so the output
        // is searched too.
        EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << c.file << printed;
        // Each builder is expected to expand exactly one template. This is an assertion that ends
        // the test, since the next line reads element 0.
        ASSERT_EQ(log.GetExpansions().size(), 1u) << c.file;
        EXPECT_TRUE(log.GetExpansions()[0].undefined.empty()) << c.file;
        ExpectGoldenIn("gxe", c.file, script);
    }
}

TEST(GxEReportTableScripts, TheFormatterCorpusHoldsTheScripts)
{
    // The scripts are paired with their golden file names, in the order of the shared list, for
    // the comparison with the corpus.
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const GoldenCase& c : Goldens())
        scripts.emplace_back(c.file, c.build());
    ExpectInFormatterCorpus("gxe_report_tables.script", scripts);
}

using case_names::operator<<;

// One row of the parameterised test: the arguments that vary, then text that has to be in the
// script and text that must not be.
struct BestGenotypesCase
{
    const char* label;
    std::string caption;
    int index;
    int traits;
    bool ascending;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class BestGenotypesTable : public ::testing::TestWithParam<BestGenotypesCase>
{
};

TEST_P(BestGenotypesTable, ChoosesCaptionsSortTableAndDirection)
{
    const BestGenotypesCase& c = GetParam();
    // The table name _stability and the best count 15 are the same for each case, which is why the
    // expected texts below contain _stability[...] and NBEST=15.
    const std::string script =
        BuildBestGenotypesTableScript(c.caption, "_stability", c.index, c.traits, c.ascending, 15);
    for (const std::string& part : c.present)
        EXPECT_TRUE(ContainsText(script, part)) << part << "\n" << script;
    for (const std::string& part : c.absent)
        EXPECT_FALSE(ContainsText(script, part)) << part << "\n" << script;
}

// The line break at the end is part of the text. Put after the major caption in a case below, it
// proves that the two captions follow each other directly, in that order.
const std::string kPlainCaption =
    "CAPTION TEXT='Genotypes with smaller values are more stable'; STYLE=plaintext\n";

// With one trait the index is ignored: index 3 still sorts _stability[1], and there is no trait
// column and no exclusion. With four traits index 3 sorts by _stability[3] over _stability[1...4].
// The tests are named by case number because googletest accepts no spaces in such names, and the
// labels have them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestGenotypesTable,
    ::testing::Values(
        BestGenotypesCase{"an empty caption gives no major caption",
                          "",
                          1,
                          2,
                          true,
                          {kPlainCaption, "DIRECTION=ascending"},
                          {"STYLE=major", "CAPTION TEXT=''"}},
        BestGenotypesCase{
            "a caption goes first, its quote doubled",
            "Wricke's ecovalence stability coefficients",
            1,
            2,
            true,
            {"CAPTION TEXT='Wricke''s ecovalence stability coefficients'; STYLE=major\n" + kPlainCaption},
            {}},
        BestGenotypesCase{
            "one trait sorts the first table whatever the index",
            "Stability superiority measure coefficients",
            3,
            1,
            true,
            {"TABSORT [DIRECTION=ascending; NBEST=15] OLDTABLE=_stability[1];", "FACHEADING='Genotype'\n"},
            {"_stability[3]", "EXCLUDE", "'Trait'"}},
        BestGenotypesCase{
            "several traits sort by the table of the index",
            "Static stability measure coefficients",
            3,
            4,
            true,
            {"OLDSTRUCTURE=_stability[1...4]",
             "TABSORT [DIRECTION=ascending; INDEX=_stability[3]; NBEST=15; EXCLUDE=_fbesttrait]",
             "FACHEADING='Genotype','Trait'"},
            {}},
        BestGenotypesCase{"a false ascending flag sorts descending with several traits",
                          "x",
                          1,
                          2,
                          false,
                          {"DIRECTION=descending"},
                          {"DIRECTION=ascending"}},
        BestGenotypesCase{"a false ascending flag sorts descending with one trait",
                          "x",
                          1,
                          1,
                          false,
                          {"TABSORT [DIRECTION=descending; NBEST=15]"},
                          {"DIRECTION=ascending"}}),
    [](const ::testing::TestParamInfo<BestGenotypesCase>& param) { return std::to_string(param.index); });

TEST(GxEReportTableScripts, EmptyNamesAreRefused)
{
    // Each row blanks one required name and keeps the others filled in, so the message tells which
    // check refused the call.
    const std::vector<std::pair<std::function<std::string()>, const char*>> builds = {
        {[] { return BuildSummaryStatisticsTableScript("", 2, "_tsenvironlab"); },
         "Invalid data: the summary statistics structure is empty."},
        {[] { return BuildSummaryStatisticsTableScript("_savesummary", 2, ""); },
         "Invalid data: the environment labels structure is empty."},
        {[] { return BuildBestGenotypesTableScript("caption", "", 1, 2, true, 20); },
         "Invalid data: the table structure is empty."},
        {[] { return BuildBestVcovModelScript("", 2); },
         "Invalid data: the selected model structure is empty."},
    };
    for (size_t k = 0; k < builds.size(); ++k)
    {
        // A new log for each case keeps the cases apart. It must still be empty at the end, which
        // shows that the name is checked before any template is expanded.
        CUndefinedPlaceholderLog log;
        try
        {
            builds[k].first();
            // Reached only if the builder returned normally. Without it a missing refusal would
            // pass unnoticed, since the message is compared only in the handler.
            ADD_FAILURE() << "case " << k << " was built";
        }
        catch (const CQXException& error)
        {
            EXPECT_STREQ(error.what(), builds[k].second) << k;
        }
        EXPECT_TRUE(log.GetExpansions().empty()) << k;
    }
}

// The report sends its plain captions; the program's table builders double the quote once.
TEST(GxEReportTableScripts, TheReportsTablesComeFromTheBuilders)
{
    SettingsScope<GxEReportOptions> settings{7};
    settings->AmmiOptions = FindAnalysisSettings<AMMIOptions>(5);
    settings->FinlayWilkinsonOptions = FindAnalysisSettings<FinlayWilkinsonOptions>(4);
    settings->BiplotOptions = FindAnalysisSettings<BiplotOptions>(6);
    settings->NumberBest = 7;
    const CGxEReportNode node(std::vector<std::string>{"Yield", "Height"}, "Geno", "Env");
    // The other report tests use a recorder; here the program's own builders are plugged in, so
    // the finished tables are part of the report text.
    CGxEReportTableBuilders tables;
    const std::string script =
        BuildGxEReportScript(node, tables, "", 2, "/out/run/", "2026-12-15T21-00-00", "Trial 7");
    EXPECT_TRUE(ContainsText(script, BuildSummaryStatisticsTableScript("_savesummary", 2, "_tsenvironlab")));
    EXPECT_TRUE(ContainsText(script, BuildBestVcovModelScript("_selmodel", 2)));
    // The expected tables are built afresh and searched for whole. The arguments 1, 2, true, 7 say
    // that the report sorts by the first of two traits, ascending, and passes its NumberBest on.
    for (const auto& [caption, table] :
         {std::pair{"Wricke's ecovalence stability coefficients", "_wricke"},
          std::pair{"Static stability measure coefficients", "_wstatic"},
          std::pair{"Stability superiority measure coefficients", "_stability"}})
        EXPECT_TRUE(ContainsText(script, BuildBestGenotypesTableScript(caption, table, 1, 2, true, 7)))
            << table;
    EXPECT_TRUE(
        ContainsText(script, "CAPTION TEXT='Wricke''s ecovalence stability coefficients'; STYLE=major"));
    // Doubling the quote in both the report and the builder would turn one quote into four, so
    // four in a row must not occur.
    EXPECT_FALSE(ContainsText(script, "Wricke''''s"));
}

} // namespace
