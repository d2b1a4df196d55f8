// The statements and procedures of the GxE summary statistics and model selection: the model
// selection and the summary-statistics import checked against texts worked out by hand, the
// three mean-table procedures against golden files in tests/fixtures/nodes/gxe/. Every script is
// in the formatter's normal form, is in the formatter's corpus, and leaves no placeholder
// undefined but its optional defines.

#include "core/exceptions.h"
#include "corpus_support.h"
#include "nodes/gxe_mean_tables_procedures.h"
#include "nodes/gxe_selection_scripts.h"
#include "script_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The models argument is pasted straight after "unstructured", so it is either empty or starts
// with its own comma: Selection(",fa", "sic") gives "VCMODELS=identity,...,unstructured,fa;
// CRITERION=sic". The structure names are fixed here and must stay equal to the ones Select()
// passes to the builder.
std::string Selection(const std::string& models, const std::string& criterion)
{
    return "VGESELECT [PRINT=summary,best; VCMODELS=identity,diagonal,cs,hcs,outside,unstructured" + models +
           "; CRITERION=" + criterion +
           "] TRAIT=_dumTrait[2]; GENOTYPES=_dumGeno[2]; ENVIRONMENTS=_dumEnv[2]; "
           "SELECTEDMODEL=_selmodel[2]; "
           "SAVE=_remlmodel[2]\n";
}

std::string Select(int order, bool aic)
{
    return BuildModelSelectScript("_dumTrait[2]", "_dumGeno[2]", "_dumEnv[2]", "_remlmodel[2]",
                                  "_selmodel[2]", order, aic);
}

const std::vector<BuilderScriptCase>& Cases()
{
    // The last field of a row names the defines that stay undefined. An order below 1 adds no
    // factor-analytic model and leaves FA and FA2 undefined, order 1 adds fa, and order 2 or more
    // adds fa,fa2, so 3 gives the same models as 2 and -1 the same as 0. Each script is wrapped in
    // a lambda, so filling the table builds none of them; a test builds them when it calls
    // build().
    static const std::vector<BuilderScriptCase> cases = {
        {"order 0 by aic", [] { return Select(0, true); }, Selection("", "aic"), {"FA", "FA2"}},
        {"order 1 by sic", [] { return Select(1, false); }, Selection(",fa", "sic"), {"FA2"}},
        {"order 2 by sic", [] { return Select(2, false); }, Selection(",fa,fa2", "sic"), {}},
        {"order 3 as 2, by aic", [] { return Select(3, true); }, Selection(",fa,fa2", "aic"), {}},
        {"a negative order as 0", [] { return Select(-1, false); }, Selection("", "sic"), {"FA", "FA2"}},
        {"summary statistics import",
         [] { return BuildImportSummaryStatisticsScript("/tvx/in/summary.csv", "BlueSummary"); },
         "GXEIMPORTSUMMARYSTATISTICS '/tvx/in/summary.csv'; SUMMARYSTATISTICS=BlueSummary\n",
         {}},
        {"summary statistics import from a folder with a quote",
         [] { return BuildImportSummaryStatisticsScript("/tvx/O'Hara/summary.csv", "BlueSummary"); },
         "GXEIMPORTSUMMARYSTATISTICS '/tvx/O''Hara/summary.csv'; SUMMARYSTATISTICS=BlueSummary\n",
         {}},
    };
    return cases;
}

// The file name does three jobs: it finds the golden file, marks the failure messages and labels
// the script for the formatter's corpus.
struct GoldenCase
{
    const char* file;
    std::function<std::string()> build;
};

const std::vector<GoldenCase>& Procedures()
{
    static const std::vector<GoldenCase> cases = {
        {"gxemeantables_procedure.txt", [] { return GxEMeanTablesProcedure(); }},
        {"agxemeantables_procedure.txt", [] { return AGxEMeanTablesProcedure(); }},
        {"gxeimportsummarystatistics_procedure.txt", [] { return GxEImportSummaryStatisticsProcedure(); }},
    };
    return cases;
}

TEST(GxESelectionScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(Cases());
}

TEST(GxESelectionScripts, AnEmptyPathOrPointerNameIsRefused)
{
    // Each row empties one argument and keeps the other valid, so the message shows which check
    // refused it.
    const struct
    {
        const char* path;
        const char* pointer;
        const char* message;
    } cases[] = {
        {"", "BlueSummary", "Invalid data: the summary statistics file is empty."},
        {"/tvx/in/summary.csv", "", "Invalid data: the summary statistics pointer is empty."},
    };
    for (const auto& [path, pointer, message] : cases)
    {
        // The log has to exist before the builder runs. Finding it empty after the exception shows
        // that the argument was refused before any placeholder was expanded.
        CUndefinedPlaceholderLog log;
        try
        {
            BuildImportSummaryStatisticsScript(path, pointer);
            ADD_FAILURE() << "built for '" << path << "' and '" << pointer << "'";
        }
        catch (const CQXException& error)
        {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_TRUE(log.GetExpansions().empty());
    }
}

TEST(GxEMeanTablesProcedures, MatchTheirGoldenFilesInNormalForm)
{
    for (const GoldenCase& c : Procedures())
    {
        // A fresh log for each procedure keeps the count of expansions below at one.
        CUndefinedPlaceholderLog log;
        ::testing::internal::CaptureStdout();
        // Building and formatting both run while stdout is captured, because a formatting error is
        // looked for in the printed text as well as in the comparison. The capture must be ended
        // in the same round, since GoogleTest allows only one stdout capture at a time.
        const std::string script = c.build();
        EXPECT_EQ(FormatScript(script, kNodeScriptWidth, "    "), script) << c.file;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << c.file << printed;
        // This has to be an ASSERT: the next line reads element 0, which does not exist when
        // nothing was expanded.
        ASSERT_EQ(log.GetExpansions().size(), 1u) << c.file;
        EXPECT_TRUE(log.GetExpansions()[0].undefined.empty()) << c.file;
        ExpectGoldenIn("gxe", c.file, script);
    }
}

// What the program's callers and the report rely on: the call forms the GxE report sends, the
// workbook name with and without ".xlsx", and the trait names without the "_sub" prefix of the
// per-trait subsets.
TEST(GxEMeanTablesProcedures, DeclareWhatTheirCallersSend)
{
    const std::string means = GxEMeanTablesProcedure();
    EXPECT_TRUE(means.starts_with("PROCEDURE [WORDLENGTH=long] 'GXEMEANTABLES'\n"));
    EXPECT_TRUE(means.ends_with("ENDPROCEDURE\n"));
    // The parts run across line ends, so they also fix the order and indentation of neighbouring
    // statements. LTRUNCATE=4 is the length of "_sub": "_subYield" becomes "Yield", and a prefix
    // of another length needs another number.
    for (const char* part :
         {"PARAMETER NAME='DATA','GENOTYPES','ENVIRONMENTS','SUMMARYSTATISTICS','OUTFILENAME'; "
          "SET=3(yes),no,yes;",
          "IF _pdot.EQ.0\n  TXCONSTRUCT [TEXT=_toutfile] OUTFILENAME,'.xlsx'\nELSE\n  TEXT _toutfile; "
          "VALUES=OUTFILENAME\n",
          "TXPOSITION TEXT=_ttraits; SUBTEXT='_sub'; POSITION=_psub\nIF SUM(_psub.EQ.1).GT.0\n"
          "  TXCONSTRUCT [TEXT=_ttraits; LTRUNCATE=4] _ttraits\n",
          "FAULT [DIAGNOSTIC=warning] 'Unable to append summary statistics.'",
          "SHEETNAME='Averaged'; METHOD=#SMETHOD;", "SHEETNAME=_tsheet; METHOD=add;"})
        EXPECT_TRUE(ContainsText(means, part)) << part;

    const std::string fitted = AGxEMeanTablesProcedure();
    for (const char* part :
         {"PARAMETER NAME='FVFILENAME','OUTFILENAME'; SET=yes; DECLARED=no; TYPE='TEXT'\n"
          "CALLS GXEMEANTABLES,SUBSET,IMPORT\n",
          "'Unable to find AMMI fitted values file.'", "'Cannot find ammi fitted values in file.'",
          "GXEMEANTABLES [DIRECTION=#DIRECTION; SMETHOD=#SMETHOD] DATA=_pfitted;"})
        EXPECT_TRUE(ContainsText(fitted, part)) << part;

    // FILENAME has to stay the first parameter, because the call text in Cases() gives the path
    // without a parameter name. The TYPE list pairs with the parameters by position: TEXT for the
    // file name, POINTER for the statistics.
    EXPECT_TRUE(GxEImportSummaryStatisticsProcedure().starts_with(
        "PROCEDURE [WORDLENGTH=long] 'GXEIMPORTSUMMARYSTATISTICS'\n"
        "PARAMETER 'FILENAME','SUMMARYSTATISTICS'; SET=yes; TYPE='TEXT','POINTER'\n"
        "IMPORT [PRINT=*; KEEPEMPTY=columns; SCOPE=local] FILENAME;"));
}

TEST(GxESelectionScripts, TheFormatterCorpusHoldsTheScripts)
{
    // The exact-text cases come first and the procedures after them, ten pairs of label and script
    // in all.
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const BuilderScriptCase& c : Cases())
        scripts.emplace_back(c.label, c.build());
    for (const GoldenCase& c : Procedures())
        scripts.emplace_back(c.file, c.build());
    ExpectInFormatterCorpus("gxe_summary_statistics.script", scripts);
}

} // namespace
