// The result collection of a single-environment run under the engine, called directly: the
// environment's summary workbook, the combination of the environments' results, the combined
// page, the TVX outlier file and the graph requests. Scripts go to the pending engine input, whose
// continuations are joined before it is read; no server is started.

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/tvx_information.h"
#include "engine/engine_requests.h"
#include "engine/script_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "nodes/blue_summary_scripts.h"
#include "nodes/field_trial_summary_page_script.h"
#include "nodes/file_command_scripts.h"
#include "nodes/program_message_scripts.h"
#include "nodes/workbook_append_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/result_folders.h"
#include "runs/result_workbooks.h"
#include "tests/engine/engine_test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using engine_test::EngineLinkEnvironment;

// Three environments, the middle one inactive, the last with a quote in its name; two active
// traits of three.
class ResultWorkbooksTest : public testing::Test
{
protected:
    // The member list builds m_environment before m_base, so the scratch folder already exists
    // when its path is used here. The tests write files straight into m_base, hence the folder is
    // created before the project is filled.
    ResultWorkbooksTest() : m_base(m_environment.scratch() / "base")
    {
        fs::create_directory(m_base);
        m_project = CreateCurrentProject(CProject::eSEA);
        m_project->SetName("Wheat");
        m_project->SetDataStoreFile(m_base + "/Datastore.qsv");
        CSEAPipeline& sea = *m_project->GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetReplicates("Rep");
        sea.design.SetPlotNo("Plot");
        sea.traits.Append("Yield", true);
        sea.traits.Append("Moist", false);
        sea.traits.Append("Height", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
        sea.environments.Add(CEnvironment("Mid", "", false));
        sea.environments.Add(CEnvironment("O'Brien", "", true));
        m_project->SetOutputFolder(m_base);
        m_project->SetRunOutputFolder(m_base);
        // The stamp is made once and then kept in m_stamp, because the expected folder names
        // contain it. A second MakeTimeStamp() in a test could leave Folder() pointing at another
        // run's folder.
        m_project->MakeTimeStamp();
        m_stamp = m_project->GetTimeStamp();
        // The pending input is shared state outside the fixture. Emptying it here lets the tests
        // compare it from its first character, whatever was queued before.
        TruncatePendingScript(0);
    }

    // Tests that don't call this run outside a session, with m_tvxFolder empty. The project's own
    // output folder stays m_base, so Folder() still gives paths under m_base afterwards and paths
    // in a session have to be built from m_tvxFolder.
    void StartTvxSession()
    {
        m_tvxFolder = m_environment.scratch() / "tvx";
        fs::create_directory(m_tvxFolder);
        m_project->SetTVXInformation(CTVXInformation("http://tvx.test/api", m_tvxFolder, "", 7, 26, false));
    }

    // What waits for the engine, as it reads it.
    static std::string Pending() { return engine_test::JoinContinuations(GetPendingScript()); }
    // The scripts as Pending() shows them once each was queued on its own.
    static std::string Queued(const std::vector<std::string>& scripts)
    {
        // Each script is wrapped and joined by itself, just as separate sends would be, so
        // whatever wrapping does to the text is in the expectation too. Parts that the program
        // sends as one script must therefore be concatenated into one element, as the outlier test
        // does.
        std::string text;
        for (const std::string& script : scripts)
            text += engine_test::JoinContinuations(WrapLongLines(script, kWrapMinimumLength));
        return text;
    }

    // The statements of the pending input after the given prefix, one a line.
    static std::vector<std::string> LinesAfter(const std::string& prefix)
    {
        const std::string pending = Pending();
        // A non-fatal check, since the ASSERT macros can't be used in a function that returns a
        // value. The code below therefore still runs when the prefix is absent.
        EXPECT_TRUE(pending.starts_with(prefix)) << pending;
        std::vector<std::string> lines;
        // The minimum keeps substr from throwing when the pending text is shorter than the prefix:
        // with 10 characters pending and a prefix of 50 it starts at 10 and yields an empty list.
        std::istringstream stream(pending.substr(std::min(prefix.size(), pending.size())));
        for (std::string line; std::getline(stream, line);)
        {
            // Blank lines are dropped, so the expected lists hold statements alone and don't
            // depend on the spacing between scripts.
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }

    std::string Folder(const std::string& label) const { return m_base + "/" + label + "/" + m_stamp; }
    // A path as a script has it: quoted, inner quotes doubled.
    static std::string Q(std::string path)
    {
        // The search resumes two places on, past both quotes of the new pair; one place on it
        // would find the pushed-back quote again and never end. In O'Brien the quote is at 1, the
        // text becomes O''Brien and the search goes on at 3.
        for (std::size_t at = path.find('\''); at != std::string::npos; at = path.find('\'', at + 2))
            path.insert(at, 1, '\'');
        return "'" + path + "'";
    }

    // Must stay the first member: m_shell and m_base are both initialised from it, and members are
    // built in the order of their declaration and destroyed in reverse.
    EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
    std::string m_base;
    std::string m_tvxFolder;
    std::string m_stamp;
    // Points to the project that CreateCurrentProject() made current; the fixture doesn't delete
    // it. Functions that take no project work on the current one, so for them this pointer matters
    // only while it is still that project.
    CProject* m_project = nullptr;
};

std::string Call(const std::string& options, const std::string& source, const std::string& target,
                 const std::string& sheet = "")
{
    // Source, target and sheet are expected already quoted and go in as they are. An empty sheet
    // leaves the whole SHEETNAME parameter out, as in the calls for CSV files.
    return "QXAPPENDFILE [" + options + "] FILENAME=" + source + "; APPENDFILENAME=" + target +
           (sheet.empty() ? "" : "; SHEETNAME=" + sheet);
}

// The check before the combination: the engine names the environment (its label as the echo
// string holds it) when either of its means files is missing.
std::vector<std::string> LeftOutCheck(const std::string& means, const std::string& qtlMeans,
                                      const std::string& echoedLabel)
{
    // The label must come with its quotes already escaped for both levels. With O''''Brien the
    // engine reads the literal as @qxlo ='O''Brien', and whoever reads that echo gets O'Brien. The
    // two leading spaces count, because lines are compared exactly.
    const std::vector<std::string> notice = {
        "  SET [IN=*]", "  TXCONSTRUCT [TEXT=_result_] '@qxlo =''" + echoedLabel + "'''", "  %SEND _result_"};
    std::vector<std::string> lines = {"ENQUIRE CHANNEL=-1; NAME=" + means + "; EXIST=_bsource1",
                                      "ENQUIRE CHANNEL=-1; NAME=" + qtlMeans + "; EXIST=_bsource2",
                                      "IF .NOT._bsource1"};
    lines.insert(lines.end(), notice.begin(), notice.end());
    // ELSIF instead of a second IF gives one notice per environment even when both files are
    // missing.
    lines.push_back("ELSIF .NOT._bsource2");
    lines.insert(lines.end(), notice.begin(), notice.end());
    lines.push_back("ENDIF");
    return lines;
}

// The lines from the first call of the append procedure on.
std::vector<std::string> FromFirstCall(const std::vector<std::string>& lines)
{
    // Without such a call the search ends at lines.end() and the result is empty, so a comparison
    // fails with a readable difference.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with("QXAPPENDFILE"); });
    return std::vector<std::string>(first, lines.end());
}

TEST_F(ResultWorkbooksTest, TheCombinationTakesTheActiveEnvironmentsInListOrder)
{
    const std::string combinedSummary = m_base + "/Summary_traits.csv";
    // A stale summary is planted to show that CombineEnvironmentResults() itself removes it and
    // creates the combined folder: both are checked before the script is even queued.
    engine_test::WriteFile(combinedSummary, "left from an earlier run\n");
    const std::string script = CombineEnvironmentResults(m_project);
    // Written afresh by the script.
    EXPECT_FALSE(fs::exists(combinedSummary));
    const std::string combined = m_base + "/Combined/" + m_stamp;
    EXPECT_TRUE(fs::is_directory(combined));

    // The numbers are places in the full list of environments, not among the active ones. The
    // inactive Mid holds place 2, so O'Brien has 3.
    const std::string s1 = Q(m_base + "/Summary_traits_1.csv");
    const std::string s3 = Q(m_base + "/Summary_traits_3.csv");
    const std::string n = Folder("North") + "/";
    const std::string o = Folder("O'Brien") + "/";
    const std::string c = combined + "/";
    // In each group the first source overwrites and the next appends, so the target starts anew.
    // The order between groups matters as well: the BLUPs call starts the workbook afresh, so
    // sheets are added after it, and Results_blues.csv must be complete before it is added and
    // then deleted.
    const std::vector<std::string> expected = {
        // Only the summaries; outside a TVX session there are no TVX outputs.
        Call("METHOD=overwrite", s1, Q(combinedSummary)),
        "FDELETE NAME=" + s1,
        Call("METHOD=append", s3, Q(combinedSummary)),
        "FDELETE NAME=" + s3,
        Call("METHOD=overwrite", Q(n + "North_trait_means_for_qtl_analysis.csv"),
             Q(c + "Results_trait_means_for_qtl_analysis.csv")),
        Call("METHOD=append", Q(o + "O'Brien_trait_means_for_qtl_analysis.csv"),
             Q(c + "Results_trait_means_for_qtl_analysis.csv")),
        Call("METHOD=overwrite", Q(n + "Results_North_trait_means.csv"), Q(c + "Results_trait_means.csv")),
        Call("METHOD=append", Q(o + "Results_O'Brien_trait_means.csv"), Q(c + "Results_trait_means.csv")),
        Call("METHOD=overwrite", Q(n + "BLUPsToCombine.xlsx"), Q(c + "Results_trait_means.xlsx"), "'BLUPs'"),
        "FDELETE NAME=" + Q(n + "BLUPsToCombine.xlsx"),
        Call("METHOD=append", Q(o + "BLUPsToCombine.xlsx"), Q(c + "Results_trait_means.xlsx"), "'BLUPs'"),
        "FDELETE NAME=" + Q(o + "BLUPsToCombine.xlsx"),
        Call("METHOD=overwrite; FINDSTRING='_Means_BLUEs'", Q(n + "Results_North_trait_means.csv"),
             Q(c + "Results_blues.csv")),
        Call("METHOD=append; FINDSTRING='_Means_BLUEs'", Q(o + "Results_O'Brien_trait_means.csv"),
             Q(c + "Results_blues.csv")),
        Call("METHOD=overwrite", Q(n + "SummaryRaw.csv"), Q(c + "SummaryRaw.csv")),
        Call("METHOD=append", Q(o + "SummaryRaw.csv"), Q(c + "SummaryRaw.csv")),
        Call("METHOD=overwrite", Q(n + "SummaryGenetic.csv"), Q(c + "SummaryGenetic.csv")),
        Call("METHOD=append", Q(o + "SummaryGenetic.csv"), Q(c + "SummaryGenetic.csv")),
        Call("METHOD=add", Q(c + "Results_blues.csv"), Q(c + "Results_trait_means.xlsx"), "'BLUEs'"),
        // The work file of the 'BLUEs' sheet does not stay.
        "FDELETE NAME=" + Q(c + "Results_blues.csv"),
        Call("METHOD=add", Q(c + "SummaryGenetic.csv"), Q(c + "Results_trait_means.xlsx"), "'Summary BLUPs'"),
    };
    DispatchScript(script, false, 12);
    const std::vector<std::string> lines = LinesAfter(QxAppendFileProcedure());
    EXPECT_EQ(FromFirstCall(lines), expected);
    // Guards the iterator arithmetic below, which would step before the beginning if there were
    // fewer lines than expected calls.
    ASSERT_GE(lines.size(), expected.size());
    // First each environment's check, the label's quotes doubled twice: once for the echo, once
    // for the string the echo is built in.
    std::vector<std::string> checks = LeftOutCheck(Q(n + "Results_North_trait_means.csv"),
                                                   Q(n + "North_trait_means_for_qtl_analysis.csv"), "North");
    const std::vector<std::string> second =
        LeftOutCheck(Q(o + "Results_O'Brien_trait_means.csv"),
                     Q(o + "O'Brien_trait_means_for_qtl_analysis.csv"), "O''''Brien");
    checks.insert(checks.end(), second.begin(), second.end());
    // Compares what precedes the calls in full, so a check for the inactive Mid, or one placed
    // between the calls, would fail here.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(expected.size())),
        checks);
}

TEST_F(ResultWorkbooksTest, InATvxSessionTheTvxOutputsAreCombinedTooAndEntryNumbersAreKept)
{
    StartTvxSession();
    m_project->GetSEAPipeline()->genotypes.SetEntry("Entry");
    const CTVXInformation tvx = m_project->GetTVXInformation();
    // Number 0 names the combined file of a kind, while 1 and 3 name the files of the environments
    // at those places in the list.
    for (const std::int32_t kind : {0, 1})
        engine_test::WriteFile(tvx.GetResultFilePath(kind, 0), "left from an earlier run\n");
    DispatchScript(CombineEnvironmentResults(m_project), false, 12);
    EXPECT_FALSE(fs::exists(tvx.GetResultFilePath(0, 0)));
    EXPECT_FALSE(fs::exists(tvx.GetResultFilePath(1, 0)));

    const std::vector<std::string> lines = FromFirstCall(LinesAfter(QxAppendFileProcedure()));
    // Eight lines are two kinds of output times two active environments, each with a call and a
    // delete. The check also keeps begin() + 8 within the list.
    ASSERT_GE(lines.size(), 8u);
    const std::vector<std::string> tvxLines(lines.begin(), lines.begin() + 8);
    const auto q = [&](std::int32_t kind, std::int32_t n) { return Q(tvx.GetResultFilePath(kind, n)); };
    EXPECT_EQ(tvxLines,
              (std::vector<std::string>{Call("METHOD=overwrite", q(0, 1), q(0, 0)), "FDELETE NAME=" + q(0, 1),
                                        Call("METHOD=append", q(0, 3), q(0, 0)), "FDELETE NAME=" + q(0, 3),
                                        Call("METHOD=overwrite", q(1, 1), q(1, 0)), "FDELETE NAME=" + q(1, 1),
                                        Call("METHOD=append", q(1, 3), q(1, 0)), "FDELETE NAME=" + q(1, 3)}));
    // The environments' folders lie in the TVX output directory.
    const std::string blues = Q(m_tvxFolder + "/Combined/" + m_stamp + "/Results_blues.csv");
    const std::string means = Q(m_tvxFolder + "/North/" + m_stamp + "/Results_North_trait_means.csv");
    // The call is searched for anywhere, as the full order is covered by the test outside a
    // session. HASENTRY=yes appears because this test sets an entry column, which the other one
    // doesn't.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        Call("METHOD=overwrite; FINDSTRING='_Means_BLUEs'; HASENTRY=yes", means, blues)),
              lines.end())
        << Pending();
}

// The copy is kept for the combination that reads it and deletes it; without a combination the
// script deletes it at once, so that no work file stays in the environment's folder.
TEST_F(ResultWorkbooksTest, TheEnvironmentWorkbookGetsItsSummarySheetsAfterItsCopy)
{
    // The entry column is what turns on the last argument of the expected script below and
    // HASENTRYNO=yes in the echo.
    m_project->GetSEAPipeline()->genotypes.SetEntry("Entry");
    const std::string o = Folder("O'Brien") + "/";
    const std::string copy = Q(o + "BLUPsToCombine.xlsx");
    // Both procedures have to reach the engine before the script that calls them. The three are
    // separate elements because each is queued on its own.
    const std::vector<std::string> summary = {
        QxAppendFileProcedure(), QxMxlsxFileProcedure(),
        BuildBlueSummaryWorkbookScript(Q(o + "Results_O'Brien_trait_means.xlsx"), copy,
                                       Q(o + "Results_O'Brien_trait_means.csv"), true)};
    for (const bool forCombination : {true, false})
    {
        SCOPED_TRACE(forCombination ? "for the combination" : "without a combination");
        // Without this the second round would still see the first round's scripts and the exact
        // comparison would fail.
        TruncatePendingScript(0);
        SendBlueSummaryWorkbookScript(CEnvironment("O'Brien", "", true), forCombination);
        std::vector<std::string> expected = summary;
        if (!forCombination)
            expected.push_back(BuildDeleteFileScript(copy));
        EXPECT_EQ(Pending(), Queued(expected));
    }
    // The echo went to the Input window.
    EXPECT_NE(m_shell.inputEcho.find("QXMXLSXFILE [HASENTRYNO=yes] XLSXFILENAME="), std::string::npos);
}

TEST_F(ResultWorkbooksTest, TheCombinedPageLinksTheActiveEnvironmentsAndIsRequestedForDisplay)
{
    SendCombinedFieldTrialReport();
    const std::string page = m_base + "/Combined/" + m_stamp + "/FieldTrial_report.htm";
    const std::string script = BuildFieldTrialReportPageScript(
        m_base + "/Summary_traits.csv", page,
        {Folder("North") + "/FieldTrial_report.htm", Folder("O'Brien") + "/FieldTrial_report.htm"}, m_stamp,
        "Wheat");
    const std::string pending = Pending();
    // The page script must come first and the display request after it, so that the engine has
    // written the page by the time it asks for it to be shown.
    EXPECT_TRUE(pending.starts_with(Queued({script}))) << pending;
    EXPECT_NE(pending.find("'@qxr id="), std::string::npos) << pending;
    EXPECT_EQ(GetReportPath(), page);

    // In a TVX session the page reads the TVX summary file.
    TruncatePendingScript(0);
    StartTvxSession();
    SendCombinedFieldTrialReport();
    // The first statement is enough here: it names the file the page reads, which is where the
    // session makes a difference.
    EXPECT_TRUE(Pending().starts_with("ENQUIRE CHANNEL=-1; NAME='" +
                                      m_project->GetTVXInformation().GetResultFilePath(1, 0) +
                                      "'; EXIST=Found\n"))
        << Pending();
}

TEST_F(ResultWorkbooksTest, TheTvxOutlierFileIsRewrittenOnlyInASession)
{
    SendTVXOutlierFileScript(m_project);
    EXPECT_EQ(GetPendingScript(), "");

    StartTvxSession();
    SendTVXOutlierFileScript(m_project);
    const CSEAPipeline& sea = *m_project->GetSEAPipeline();
    // The three parts form one string because they are sent as one script: the procedure, the data
    // it needs, then its call. Moist is inactive, so the trait list is Yield,Height.
    const std::string expected =
        QxOutlierFileProcedure() +
        BuildRetrieveScript(m_base + "/Datastore.qsv", sea.GetUsedColumnNames(), "") +
        BuildOutlierFileScript(m_project->GetTVXInformation().GetResultFilePath(2, 0), "Env", "Plot",
                               "Yield,Height");
    EXPECT_EQ(Pending(), Queued({expected}));
}

TEST_F(ResultWorkbooksTest, OtherProjectsGetNothing)
{
    // The new project becomes the current one, so the two calls below that take no project meet a
    // project of the wrong type as well.
    CProject* gxe = CreateCurrentProject(CProject::eGxE);
    gxe->SetOutputFolder(m_base);
    EXPECT_EQ(CombineEnvironmentResults(gxe), "");
    EXPECT_EQ(CombineEnvironmentResults(nullptr), "");
    SendTVXOutlierFileScript(gxe);
    SendTVXOutlierFileScript(nullptr);
    SendCombinedFieldTrialReport();
    SendBlueSummaryWorkbookScript(CEnvironment("North", "", true), false);
    // One check covers all the sends above, since nothing empties the pending input between them.
    EXPECT_EQ(GetPendingScript(), "");
}

TEST_F(ResultWorkbooksTest, WithoutAnyFolderTheCombinationIsRefused)
{
    // The constructor set both folders to m_base, so both are cleared to leave no place for the
    // combined results.
    m_project->SetOutputFolder("");
    m_project->SetRunOutputFolder("");
    EXPECT_THROW(CombineEnvironmentResults(m_project), CQXException);
}

TEST_F(ResultWorkbooksTest, GraphRequestsFollowTheTraitCount)
{
    struct Case
    {
        std::int32_t traits;
        bool biplot;
    };
    m_shell.resultsFolder = m_base + "/" + m_stamp;
    // The cases 2 and 3 lie on either side of the biplot's limit, and 0 shows that no residual
    // plot is requested without traits.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{5, true}})
    {
        TruncatePendingScript(0);
        SendFieldTrialGraphs(m_project, c.traits);
        const std::string pending = Pending();
        // The text stops inside the doubled quotes of the echo, so a file name can be added. The
        // three quotes that follow a name close the inner pair and the literal, which makes the
        // match cover the whole name.
        const std::string echo = "TXCONSTRUCT [TEXT=_result_] '@qxg =''" + m_shell.resultsFolder + "/";
        EXPECT_EQ(pending.find(echo + "Traits_blups_biplot.png'''") != std::string::npos, c.biplot)
            << c.traits << "\n"
            << pending;
        std::int32_t plots = 0;
        for (std::size_t at = pending.find(echo + "ResidualPlot"); at != std::string::npos;
             at = pending.find(echo + "ResidualPlot", at + 1))
            ++plots;
        EXPECT_EQ(plots, c.traits) << pending;
        if (c.traits > 0)
        {
            // Complements the count: five plots numbered 0 to 4 would pass the count, but
            // ResidualPlot5 would be absent.
            EXPECT_NE(pending.find(echo + "ResidualPlot" + std::to_string(c.traits) + ".png'''"),
                      std::string::npos)
                << pending;
        }
    }
    // Without a results folder nothing is requested: never a name in the engine's own folder.
    TruncatePendingScript(0);
    m_shell.resultsFolder.clear();
    SendFieldTrialGraphs(m_project, 3);
    SendFieldTrialGraphs(nullptr, 3);
    EXPECT_EQ(GetPendingScript(), "");
}

} // namespace
