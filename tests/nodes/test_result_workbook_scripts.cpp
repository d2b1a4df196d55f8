// The scripts that gather a single-environment run's results into workbooks and the combined
// page: the append procedure and its calls, the BLUE summary procedures and the workbook block,
// and the field trial summary page. Short scripts are checked against texts worked out by hand,
// the procedures and the page against golden files in tests/fixtures/nodes/workbooks/. Every
// script is in the formatter's normal form and stands in the formatter corpus.

#include "core/exceptions.h"
#include "corpus_support.h"
#include "engine/script_formatter.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/field_trial_summary_page_script.h"
#include "nodes/workbook_append_scripts.h"
#include "script_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Checks the engine scripts that append files to each other, add workbook sheets, write BLUE
// summaries and build the field trial page. The cases pair a label with a function that builds a
// script, so one table can serve several tests: ShortCases and GoldenCases are checked for their
// text and then collected again for the formatter corpus. Short texts are compared with strings
// put together here, long ones with golden files. Refused inputs are checked by the message of the
// exception. The file name constants for the append and workbook builders are complete engine
// strings with their quotes, whereas the page builder takes plain paths.
const std::string kSource = "'/r/North/t/Results_North_trait_means.csv'";
const std::string kTarget = "'/r/Combined/t/Results_blues.csv'";
// Inside an engine string an apostrophe is doubled, so the folder O'Brien is written O''Brien. The
// builders insert these strings as they are.
const std::string kWorkbook = "'/r/O''Brien/t/Results_O''Brien_trait_means.xlsx'";
const std::string kCopy = "'/r/O''Brien/t/BLUPsToCombine.xlsx'";
const std::string kBlues = "'/r/O''Brien/t/Results_O''Brien_trait_means.csv'";
const std::string kStamp = "2016-05-01T10-00-00";

// The expected text of the summary sheet script, shared by the short cases and the workbook block.
// The options bring their own trailing space, so an empty text leaves no gap, and the indent goes
// before each of the three statements because the block places them inside an IF.
std::string SummaryXlsxLines(const std::string& options, const std::string& indent = "")
{
    // Position 10 is left out. The same eleven positions select the labels and the values, so the
    // two lists must stay equal or labels would end up on the wrong columns.
    return indent + "GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=BlueSummary; SAVE=_BSlab\n" + indent +
           "POINTER [NVALUES=_BSlab[1]$[!(1,2,3,4,5,6,7,8,9,11,12)]; "
           "VALUES=BlueSummary[1,2,3,4,5,6,7,8,9,11,12]] "
           "IDENTIFIER=_BlueSummary\n" +
           indent + "QXMXLSXFILE " + options + "XLSXFILENAME=" + kWorkbook + "; CSVBLUEFILENAME=" + kBlues +
           "; BLUPSUMMARYSTATISTICS=_blup_stats; BLUESUMMARYSTATISTICS=_BlueSummary\n";
}

// Each case holds a label, the builder call, the exact text and the names expected to be
// undefined. A flag that is off shows up there: without entry numbers the append builder leaves
// HasEntry undefined. Empty sheet and search texts remove their options from the statement and do
// not appear in that list. The table is built on first use and kept for both tests that read it.
const std::vector<BuilderScriptCase>& ShortCases()
{
    static const std::vector<BuilderScriptCase> cases = {
        {"append without sheet, search text or entry flag",
         [] { return BuildAppendFileScript(kSource, kTarget, false, "", "", false); },
         "QXAPPENDFILE [METHOD=append] FILENAME=" + kSource + "; APPENDFILENAME=" + kTarget + "\n",
         {"HasEntry"}},
        {"append of the BLUE columns with entry numbers",
         [] { return BuildAppendFileScript(kSource, kTarget, false, "", "'_Means_BLUEs'", true); },
         "QXAPPENDFILE [METHOD=append; FINDSTRING='_Means_BLUEs'; HASENTRY=yes] FILENAME=" + kSource +
             "; APPENDFILENAME=" + kTarget + "\n",
         {}},
        {"overwrite of a sheet",
         [] { return BuildAppendFileScript(kCopy, kWorkbook, true, "'BLUPs'", "", false); },
         "QXAPPENDFILE [METHOD=overwrite] FILENAME=" + kCopy + "; APPENDFILENAME=" + kWorkbook +
             "; SHEETNAME='BLUPs'\n",
         {"HasEntry"}},
        {"sheet added",
         [] { return BuildAddSheetScript(kTarget, kWorkbook, "'Summary BLUPs'"); },
         "QXAPPENDFILE [METHOD=add] FILENAME=" + kTarget + "; APPENDFILENAME=" + kWorkbook +
             "; SHEETNAME='Summary BLUPs'\n",
         {}},
        {"summary sheets without entry numbers",
         [] { return BuildBlueSummaryXlsxScript(kWorkbook, kBlues, false); },
         SummaryXlsxLines(""),
         {"HasEntryNumbers"}},
        {"summary sheets with entry numbers",
         [] { return BuildBlueSummaryXlsxScript(kWorkbook, kBlues, true); },
         SummaryXlsxLines("[HASENTRYNO=yes] "),
         {}},
    };
    return cases;
}

TEST(ResultWorkbookScripts, CallsAreExactInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(ShortCases());
}

// Covers the plain form of the statement, without search text, entry flag or sheet name. With
// "append", s3 and all it gives QXAPPENDFILE [METHOD=append] followed by the two file names.
std::string Call(const std::string& method, const std::string& source, const std::string& target)
{
    return "QXAPPENDFILE [METHOD=" + method + "] FILENAME=" + source + "; APPENDFILENAME=" + target + "\n";
}

// Builders that assemble other builders' scripts: their text is checked whole, and it is in
// normal form.
TEST(ResultWorkbookScripts, CombinationsAndTheGuardedWorkbookBlock)
{
    // These are quoted engine strings like the constants above. Numbers 1 and 3 show that the
    // method follows the position in the list, not the number in the name.
    const std::string s1 = "'/r/Summary_traits_1.csv'";
    const std::string s3 = "'/r/Summary_traits_3.csv'";
    const std::string all = "'/r/Summary_traits.csv'";
    const std::string t1 = "'/tvx/TVXOutput_E1_7_1.csv'";
    const std::string tvx = "'/tvx/TVXOutput_7_1.csv'";
    struct Case
    {
        const char* label;
        std::function<std::string()> build;
        std::string expected;
    };
    // The lambdas refer to the local names above, so this table cannot be static or leave the
    // test. In the workbook block a trait counts when its bTraitVal is set and its _exit is 0:
    // with values 1,1,0 and exits 0,1,0 the flags are 1,0,0, the sum is 1 and the IF body runs.
    // With a sum of 0 neither the copy nor the summary is made. The copy comes first, so it holds
    // the workbook as it was before QXMXLSXFILE is given it.
    const std::vector<Case> cases = {
        {"two sources for the first target, none for the second, deleted",
         [&] {
             // The first source overwrites the target, which clears an older result, and the next
             // one is appended. Each source is deleted straight after its own copy. The second
             // list has no sources, so its target adds nothing.
             return BuildCombineFilesScript({s1, s3}, all, {}, "'/r/other.csv'", true);
         },
         Call("overwrite", s1, all) + "FDELETE NAME=" + s1 + "\n" + Call("append", s3, all) +
             "FDELETE NAME=" + s3 + "\n"},
        {"two sources kept",
         [&] {
             // The same sources without deletion: only the two copy statements remain.
             return BuildCombineFilesScript({s1, s3}, all, {}, "", false);
         },
         Call("overwrite", s1, all) + Call("append", s3, all)},
        {"both lists, the first without target",
         [&] {
             // The first list has a source but no target, so t1 is neither copied nor deleted even
             // though deletion is on.
             return BuildCombineFilesScript({t1}, "", {s1, s3}, all, true);
         },
         Call("overwrite", s1, all) + "FDELETE NAME=" + s1 + "\n" + Call("append", s3, all) +
             "FDELETE NAME=" + s3 + "\n"},
        {"both lists with targets", [&] { return BuildCombineFilesScript({t1}, tvx, {s1}, all, false); },
         Call("overwrite", t1, tvx) + Call("overwrite", s1, all)},
        {"workbook block", [] { return BuildBlueSummaryWorkbookScript(kWorkbook, kCopy, kBlues, true); },
         "DELETE [REDEFINE=yes] _nexitt\n"
         "CALCULATE _nexitt=NVALUES(bTraitVal)\n"
         "VARIATE [NVALUES=_nexitt] traitexit\n"
         "CALCULATE traitexit$[1...#_nexitt]=bTraitVal[1...#_nexitt].AND.(_exit[1...#_nexitt].EQ.0)\n"
         "IF SUM(traitexit).NE.0\n"
         "  FCOPY OLD=" +
             kWorkbook + "; NEW=" + kCopy + "; OVERWRITE=yes\n" +
             SummaryXlsxLines("[HASENTRYNO=yes] ", "  ") + "ENDIF\n"},
    };
    ::testing::internal::CaptureStdout();
    // The checks in this loop are not fatal: returning early would leave the capture of standard
    // output running.
    for (const Case& c : cases)
    {
        const std::string script = c.build();
        EXPECT_EQ(script, c.expected) << c.label;
        EXPECT_EQ(FormatScript(script, kNodeScriptWidth, "    "), script) << c.label;
    }
    // The formatter reports its errors on standard output, so the captured text has to be searched
    // for them. One capture covers all the cases.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << printed;
}

TEST(ResultWorkbookScripts, EmptyRequiredInputsAreRefusedWithTheirTexts)
{
    struct Case
    {
        const char* label;
        std::function<std::string()> build;
        const char* text;
    };
    // Nearly every case empties one input and keeps the others valid, so the message shows which
    // check answered. The workbook block says "Invalid file names" where the summary sheet builder
    // says "Invalid data" for the same workbook, so the block refuses its inputs itself before
    // that builder is reached. An empty source in a combination gives the message of the append
    // builder.
    const std::vector<Case> cases = {
        {"add sheet without sheet", [] { return BuildAddSheetScript(kSource, kWorkbook, ""); },
         "Invalid data: the sheet name is empty."},
        {"add sheet without source", [] { return BuildAddSheetScript("", kWorkbook, "'BLUEs'"); },
         "Invalid data: the file to add is empty."},
        {"add sheet without target", [] { return BuildAddSheetScript(kSource, "", "'BLUEs'"); },
         "Invalid data: the workbook is empty."},
        {"append without source", [] { return BuildAppendFileScript("", kTarget, true, "", "", false); },
         "Invalid data: the file to append is empty."},
        {"append without target", [] { return BuildAppendFileScript(kSource, "", true, "", "", false); },
         "Invalid data: the file appended to is empty."},
        {"combination without targets",
         [] { return BuildCombineFilesScript({kSource}, "", {kSource}, "", true); },
         "Invalid data: the combined file is empty."},
        {"combination with an empty source",
         [] { return BuildCombineFilesScript({""}, kTarget, {}, "", true); },
         "Invalid data: the file to append is empty."},
        {"summary sheets without workbook", [] { return BuildBlueSummaryXlsxScript("", kBlues, false); },
         "Invalid data: the results workbook is empty."},
        {"summary sheets without CSV file", [] { return BuildBlueSummaryXlsxScript(kWorkbook, "", false); },
         "Invalid data: the BLUE table file is empty."},
        {"workbook block without copy",
         [] { return BuildBlueSummaryWorkbookScript(kWorkbook, "", kBlues, false); },
         "Invalid file names: the copy of the results workbook is empty."},
        {"workbook block without workbook",
         [] { return BuildBlueSummaryWorkbookScript("", kCopy, kBlues, false); },
         "Invalid file names: the results workbook is empty."},
        {"workbook block without CSV file",
         [] { return BuildBlueSummaryWorkbookScript(kWorkbook, kCopy, "", false); },
         "Invalid file names: the BLUE table file is empty."},
        {"page with an empty environment page",
         []
         {
             // One empty entry in the list is refused, although an empty list is accepted, as the
             // last page test shows.
             return BuildFieldTrialReportPageScript("/r/S.csv", "/r/Combined/t/FieldTrial_report.htm", {""},
                                                    kStamp, "W");
         },
         "Invalid data: the report page is empty."},
    };
    for (const Case& c : cases)
    {
        // The exception is caught by hand because its message is compared, not just its type.
        try
        {
            // The line after this is reached only when nothing was thrown. It records a failure
            // and lets the remaining cases run.
            c.build();
            ADD_FAILURE() << c.label << ": nothing was refused";
        }
        catch (const CQXException& error)
        {
            EXPECT_STREQ(error.what(), c.text) << c.label;
        }
    }
}

// The procedures and the page of a two-environment project, one environment with a quote in its
// name, each with its golden file.
struct GoldenCase
{
    // Names the golden file in the workbooks folder and is also the label of the script in the
    // formatter corpus.
    const char* file;
    std::function<std::string()> build;
};

// Plain paths with a single apostrophe, because the page builder does the quoting itself. The
// folder above the stamp folder gives the environment's name on the page.
const std::vector<std::string> kPages = {"/r/North/2016-05-01T10-00-00/FieldTrial_report.htm",
                                         "/r/O'Brien/2016-05-01T10-00-00/FieldTrial_report.htm"};
const std::string kCombinedPage = "/r/Combined/2016-05-01T10-00-00/FieldTrial_report.htm";

const std::vector<GoldenCase>& GoldenCases()
{
    static const std::vector<GoldenCase> cases = {
        {"qxappendfile_procedure.txt", [] { return QxAppendFileProcedure(); }},
        {"qxbluesummarystatistics_procedure.txt", [] { return QxBlueSummaryStatisticsProcedure(); }},
        {"qxmxlsxfile_procedure.txt", [] { return QxMxlsxFileProcedure(); }},
        {"field_trial_page_two_environments.txt",
         []
         {
             // The project name needs both kinds of escaping, a doubled apostrophe for the engine
             // string and an entity for the ampersand in the page.
             return BuildFieldTrialReportPageScript("/r/Summary_traits.csv", kCombinedPage, kPages, kStamp,
                                                    "O'Hara & Sons");
         }},
    };
    return cases;
}

TEST(ResultWorkbookScripts, ProceduresAndThePageMatchTheirGoldenFilesAndFormatTwiceUnchanged)
{
    for (const GoldenCase& c : GoldenCases())
    {
        // A new log for each case, so its expansions belong to this script alone.
        CUndefinedPlaceholderLog log;
        ::testing::internal::CaptureStdout();
        const std::string script = c.build();
        // A script in normal form comes back from the formatter unchanged, which is what the next
        // two checks require of the first and the second pass.
        const std::string once = FormatScript(script, kNodeScriptWidth, "    ");
        EXPECT_EQ(once, script) << c.file;
        EXPECT_EQ(FormatScript(once, kNodeScriptWidth, "    "), script) << c.file;
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << c.file << printed;
        // An empty log would let the loop below succeed without checking anything.
        ASSERT_FALSE(log.GetExpansions().empty()) << c.file;
        for (const CUndefinedPlaceholderLog::Expansion& expansion : log.GetExpansions())
            EXPECT_TRUE(expansion.undefined.empty()) << c.file << " " << expansion.builder;
        // The golden text is compared as built, not after formatting, so a change of layout in a
        // builder also shows up here.
        ExpectGoldenIn("workbooks", c.file, script);
    }
}

TEST(FieldTrialReportPageScript, NamesAreEscapedForTheEngineStringAndThePage)
{
    // The paths and the project name go in unescaped. The environment's folder contains <, & and
    // double quotes, which matter to the page, and the root contains an apostrophe, which matters
    // to the engine.
    const std::string page = BuildFieldTrialReportPageScript(
        "/r/It's/Summary_traits.csv", "/r/It's/Combined/t/FieldTrial_report.htm",
        {"/r/It's/a<b & \"c\"/t/FieldTrial_report.htm"}, kStamp, "O'Hara <&>");
    // File names are only escaped for the engine: the apostrophe is doubled and no entities are
    // used, since an entity would change the name of the file.
    EXPECT_TRUE(ContainsText(page, "NAME='/r/It''s/Summary_traits.csv'; EXIST=Found\n")) << page;
    EXPECT_TRUE(ContainsText(page, "OPEN NAME='/r/It''s/Combined/t/FieldTrial_report.htm'; CHANNEL=_chan"))
        << page;
    // This workbook is not among the arguments; its path is formed from the folder of the combined
    // page.
    EXPECT_TRUE(ContainsText(page, "NAME='/r/It''s/Combined/t/Results_trait_means.xlsx'; EXIST=Found\n"))
        << page;
    // Both rules apply to visible text: O'Hara <&> becomes O''Hara &lt;&amp;&gt;, with the
    // apostrophe doubled for the engine and not written as an entity.
    EXPECT_TRUE(ContainsText(page, "CAPTION TEXT='Project: O''Hara &lt;&amp;&gt;'; STYLE=minor\n")) << page;
    // The label is taken from the folder two levels above the report file, here a<b & "c".
    EXPECT_TRUE(ContainsText(page, "STRUCTURE='a&lt;b &amp; &quot;c&quot;: ',_tfilelink\n")) << page;
}

TEST(FieldTrialReportPageScript, WithoutEnvironmentsOrProjectNameThePageKeepsItsFrame)
{
    ::testing::internal::CaptureStdout();
    // The summary file, the environment list and the project name are all empty, and none of them
    // is refused.
    const std::string page = BuildFieldTrialReportPageScript("", kCombinedPage, {}, kStamp, "");
    EXPECT_EQ(FormatScript(page, kNodeScriptWidth, "    "), page);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(page.find("Project:"), std::string::npos) << page;
    // Links to environment pages start with ../../ because the combined page lies two folders
    // below the run's root. Without environments no such link may appear.
    EXPECT_EQ(page.find("_tfilelink] STRUCTURE='~h{<}a href=\"\"../../"), std::string::npos) << page;
    // The captions follow each other with nothing between them, and the heritability part stays.
    EXPECT_TRUE(ContainsText(page, "CAPTION TEXT='Individual trial reports'; STYLE=minor\n"
                                   "CAPTION TEXT='Heritability values'; STYLE=minor\n"))
        << page;
    // The check for the summary file stays in the script with an empty name; it is not dropped.
    EXPECT_TRUE(ContainsText(page, "ENQUIRE CHANNEL=-1; NAME=''; EXIST=Found\n")) << page;
    EXPECT_TRUE(ContainsText(page, "Combined file of predicted means: ")) << page;
    // The output channel must still be closed when the optional parts are absent.
    EXPECT_TRUE(ContainsText(page, "CLOSE CHANNEL=_chan; FILETYPE=output\n")) << page;
}

TEST(ResultWorkbookScripts, TheFormatterCorpusHoldsTheScripts)
{
    std::vector<std::pair<std::string, std::string>> scripts;
    // The scripts are built again from the shared tables, so a new case there, or a changed
    // builder, also changes what the corpus has to contain.
    for (const BuilderScriptCase& c : ShortCases())
        scripts.emplace_back(c.label, c.build());
    for (const GoldenCase& c : GoldenCases())
        scripts.emplace_back(c.file, c.build());
    // The combinations tested above live in a table local to their test, so one is built here
    // separately, with both lists, both targets and deletion.
    scripts.emplace_back("combination",
                         BuildCombineFilesScript({kSource, kBlues}, kTarget, {kCopy}, kWorkbook, true));
    // Uses the form without entry numbers, while the exact text above covers the one with them.
    scripts.emplace_back("workbook block", BuildBlueSummaryWorkbookScript(kWorkbook, kCopy, kBlues, false));
    ExpectInFormatterCorpus("result_workbooks.script", scripts);
}

} // namespace
