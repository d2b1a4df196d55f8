/*
 * Feeds single status lines, as the engine sends them, to OnEngineStatusLine and checks their
 * effect on the recording shell and the current project. A line starts with '@' and a short code
 * that selects the action; the rest carries a number, a quoted text or a list of names. Many
 * actions also depend on which kind of project is open, so tests create one first or leave it out
 * on purpose. Malformed lines must be passed over without an effect. The last test covers the
 * function that cuts quoted fields out of such a line.
 */
#include "engine/engine_requests.h"
#include "engine/status_lines.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using engine_test::EngineLinkEnvironment;

class StatusLinesTest : public testing::Test
{
protected:
    EngineLinkEnvironment m_environment;
    // Refers to the shell inside m_environment, which therefore has to be declared first.
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_F(StatusLinesTest, PipelineCompleteOnce)
{
    OnEngineStatusLine("@qxe id=1");
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text, "Pipeline complete.");
    EXPECT_EQ(m_shell.messages[0].kind, 0);
    EXPECT_EQ(m_shell.statusTexts, std::vector<std::string>{"Ready"});
    EXPECT_EQ(m_shell.tabsShown, std::vector<std::string>{"Report"});
    // The final stage is stored and not set: stagesStored receives 300 while stagesSet stays
    // empty.
    EXPECT_EQ(m_shell.stagesStored, std::vector<std::int32_t>{300});
    EXPECT_TRUE(m_shell.stagesSet.empty());
    EXPECT_EQ(m_shell.uploadsSaved, 1);

    // Neither of these variants may announce completion again, so the message count stays at one.
    OnEngineStatusLine("@qxe");
    OnEngineStatusLine("@qxe1=");
    EXPECT_EQ(m_shell.messages.size(), 1u);
}

using case_names::operator<<;

struct StageCase
{
    const char* line;
    // The stages expected to be set by the line; empty when the line must be ignored.
    std::vector<std::int32_t> stages;
};

class PipelineStageTest : public StatusLinesTest, public testing::WithParamInterface<StageCase>
{
};

TEST_P(PipelineStageTest, SetsTheStageOfADecimalNumber)
{
    OnEngineStatusLine(GetParam().line);
    EXPECT_EQ(m_shell.stagesSet, GetParam().stages);
}

// Reading the number skips a leading blank and stops at the first character that is no digit, so "
// -7x" gives -7. A number too large for 32 bits is held at 2147483647. Without a digit, without
// "id=", without the '@' or with an unknown code no stage is set.
INSTANTIATE_TEST_SUITE_P(Cases, PipelineStageTest,
                         testing::Values(StageCase{"@qxp id=120", {120}}, StageCase{"@qxp id= -7x", {-7}},
                                         StageCase{"@qxp id=abc", {}}, StageCase{"@qxp id=", {}},
                                         StageCase{"@qxp 120", {}},
                                         StageCase{"@qxp id=99999999999", {2147483647}},
                                         StageCase{"qxp id=5", {}}, StageCase{"", {}},
                                         StageCase{"@zzz id=1", {}}));

// The status line does not carry the path. RequestReportDisplay keeps it, and the line with "id="
// makes the shell show that page; the bare code shows nothing more.
TEST_F(StatusLinesTest, ReportPageOfTheKeptPath)
{
    CreateCurrentProject(CProject::eGxE);
    RequestReportDisplay("/results/GxE_report.htm", false);
    OnEngineStatusLine("@qxr id=qxr");
    EXPECT_EQ(m_shell.reportPages, std::vector<std::string>{"/results/GxE_report.htm"});
    OnEngineStatusLine("@qxr");
    EXPECT_EQ(m_shell.reportPages.size(), 1u);
    engine_test::FakeEngineServer server;
    // Sends a script that may still be pending to a server of this test and takes it from there,
    // so that none is left for a later test.
    FlushPendingScript();
    server.TakeScripts();
}

TEST_F(StatusLinesTest, GraphsThatExistJoinTheGraphList)
{
    CProject* project = CreateCurrentProject(CProject::eSEA);
    const std::string written = m_environment.scratch() / "Yield_boxplot001.png";
    engine_test::WriteFile(written, "png");

    // Four lines that must add nothing: a file that does not exist, a name without quotes, one
    // without the closing quote and one without the '='.
    OnEngineStatusLine("@qxg ='" + std::string(m_environment.scratch() / "missing.png") + "'");
    OnEngineStatusLine("@qxg =" + written);
    OnEngineStatusLine("@qxg ='" + written);
    OnEngineStatusLine("@qxg '" + written + "'");
    EXPECT_TRUE(project->GetGraphList().GetPaths().empty());
    EXPECT_EQ(m_shell.graphPagesShown, 0);

    OnEngineStatusLine("@qxg ='" + written + "'");
    // The same graph again is not listed twice, but its page is shown again, hence one path and
    // two page displays.
    OnEngineStatusLine("@qxg ='" + written + "'");
    EXPECT_EQ(project->GetGraphList().GetPaths(), std::vector<std::string>{written});
    EXPECT_EQ(m_shell.graphPagesShown, 2);
}

// The plots of a QTL scan name their file as "id='<file>' ref=1"; the engine writes a quote of the
// file name into the line as it is, in both forms.
TEST_F(StatusLinesTest, ScanPlotsAndNamesWithQuotesJoinTheGraphList)
{
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    const std::string scan = m_environment.scratch() / "Yield_qtl_profile001.png";
    const std::string quoted = m_environment.scratch() / "O'Hara's_boxplot001.png";
    engine_test::WriteFile(scan, "png");
    engine_test::WriteFile(quoted, "png");
    struct Case
    {
        std::string line;
        std::vector<std::string> graphs;
    };
    // In the lines with the quoted name, the quotes inside "O'Hara's" must not end the file name;
    // cutting at the first one would leave a path ending in "O". With "id=" the closing quote is
    // the one before " ref=1", and without that quote the line adds nothing.
    const std::vector<Case> cases = {
        {"@qxg id='" + scan + "' ref=1", {scan}},
        {"@qxg id='" + quoted + "' ref=1", {quoted}},
        {"@qxg ='" + quoted + "'", {quoted}},
        {"@qxg id='" + scan + " ref=1", {}},
        {"@qxg id=" + scan + " ref=1", {}},
        {"@qxg id='" + std::string(m_environment.scratch() / "missing.png") + "' ref=1", {}},
    };
    for (const Case& c : cases)
    {
        // The cases share one project and shell, so the list and the counter are reset to make
        // each line count for itself.
        project->ClearGraphs();
        m_shell.graphPagesShown = 0;
        OnEngineStatusLine(c.line);
        EXPECT_EQ(project->GetGraphList().GetPaths(), c.graphs) << c.line;
        EXPECT_EQ(m_shell.graphPagesShown, c.graphs.empty() ? 0 : 1) << c.line;
    }
}

// The number gives how many names follow. The names go to the shell as a list, and the message
// joins them with commas.
TEST_F(StatusLinesTest, TraitsWithoutValues)
{
    OnEngineStatusLine("@qxst id= 2 Yield Height");
    ASSERT_EQ(m_shell.missingTraits.size(), 1u);
    EXPECT_EQ(m_shell.missingTraits[0], (std::vector<std::string>{"Yield", "Height"}));
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text,
              "The following data structures containing missing values for all "
              "observations:\nYield,Height\n\nThe data structures will be removed from "
              "the project.");
    EXPECT_EQ(m_shell.messages[0].kind, 1);

    // When started from TVX the traits are still handed over, so that list grows to two, but no
    // message is shown.
    m_shell.startedFromTvx = true;
    OnEngineStatusLine("@qxst id= 1 Yield");
    EXPECT_EQ(m_shell.missingTraits.size(), 2u);
    EXPECT_EQ(m_shell.messages.size(), 1u);

    // A count without names, or no count at all, hands over nothing.
    for (const char* incomplete : {"@qxst id= 2", "@qxst id= 2 ", "@qxst id=", "@qxst id= "})
        OnEngineStatusLine(incomplete);
    EXPECT_EQ(m_shell.missingTraits.size(), 2u);
}

struct StatusBarCase
{
    const char* line;
    // Empty when the line must leave the status bar unchanged.
    std::vector<std::string> texts;
};

class StatusBarTextTest : public StatusLinesTest, public testing::WithParamInterface<StatusBarCase>
{
};

TEST_P(StatusBarTextTest, TextBetweenTheQuotes)
{
    OnEngineStatusLine(GetParam().line);
    EXPECT_EQ(m_shell.statusTexts, GetParam().texts);
}

// The text runs from the first quote to the last one, so 'a 'b' c yields "a 'b" and drops what
// follows. Without a closing quote the rest of the line is used. The blank between '=' and the
// quote is required: ='x' is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, StatusBarTextTest,
                         testing::Values(StatusBarCase{"@qxsb = 'Running AMMI'", {"Running AMMI"}},
                                         StatusBarCase{"@qxsb = 'a 'b' c", {"a 'b"}},
                                         StatusBarCase{"@qxsb = 'no closing quote", {"no closing quote"}},
                                         StatusBarCase{"@qxsb ='x'", {}}, StatusBarCase{"@qxsb = x", {}},
                                         StatusBarCase{"@qxsb =", {}}));

// Two codes set the loaded flag in opposite senses: for "@qxgd" a number other than 0 means
// loaded, while for "@qld" 0 means the import succeeded. Both need a QTL project to have an effect
// on the flag.
TEST_F(StatusLinesTest, MarkerDataOfQtlProjects)
{
    OnEngineStatusLine("@qxgd id=3");
    OnEngineStatusLine("@qld =0");
    EXPECT_TRUE(m_shell.markerStores.empty());

    CreateCurrentProject(CProject::eSEA);
    OnEngineStatusLine("@qld =0");
    EXPECT_TRUE(m_shell.markerStores.empty());
    // The import has run though its project was closed: the notice does not stay for good.
    EXPECT_EQ(m_shell.loadingNoticesClosed, 2);
    // The two notices counted so far came from the import lines without a project and with one of
    // another kind; counting starts again for the QTL project.
    m_shell.loadingNoticesClosed = 0;

    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->SetDataStoreFile("/out/Datastore.qsv");
    CSEQTLPipeline* pipeline = project->GetSEQTLPipeline();
    OnEngineStatusLine("@qxgd id=3");
    EXPECT_TRUE(pipeline->IsMarkerDataLoaded());
    OnEngineStatusLine("@qxgd id=0");
    EXPECT_FALSE(pipeline->IsMarkerDataLoaded());
    // Text that is no number does not count as loaded.
    OnEngineStatusLine("@qxgd id=x");
    EXPECT_FALSE(pipeline->IsMarkerDataLoaded());

    OnEngineStatusLine("@qld =0");
    EXPECT_TRUE(pipeline->IsMarkerDataLoaded());
    // After a successful import the shell receives the project's data store path.
    EXPECT_EQ(m_shell.markerStores, std::vector<std::string>{"/out/Datastore.qsv"});
    EXPECT_EQ(m_shell.loadingNoticesClosed, 1);
    // A failed import clears the flag but still closes the notice, which makes two. The two
    // malformed lines after it leave that count alone.
    OnEngineStatusLine("@qld =1");
    EXPECT_FALSE(pipeline->IsMarkerDataLoaded());
    OnEngineStatusLine("@qld 0");
    OnEngineStatusLine("@qld =");
    EXPECT_EQ(m_shell.loadingNoticesClosed, 2);

    // An import the engine faulted on loads nothing and stores nothing; the notice goes.
    OnEngineStatusLine("@qld =0");
    // The flag must be set at this point, or its being false later would prove nothing.
    ASSERT_TRUE(pipeline->IsMarkerDataLoaded());
    m_shell.markerStores.clear();
    m_shell.markerImportFailed = true;
    OnEngineStatusLine("@qld =0");
    // The line itself says 0, but the failure noted by the shell outweighs it. This import and the
    // one before it each closed a notice, which brings the count from 2 to 4.
    EXPECT_FALSE(pipeline->IsMarkerDataLoaded());
    EXPECT_TRUE(m_shell.markerStores.empty());
    EXPECT_EQ(m_shell.loadingNoticesClosed, 4);
}

// Needs an open project. The names are loaded first, and the refresh follows only if the shell
// says that loading worked.
TEST_F(StatusLinesTest, EnvironmentNames)
{
    OnEngineStatusLine("@qxel id=1");
    EXPECT_EQ(m_shell.environmentLoads, 0);
    CreateCurrentProject(CProject::eSEA);
    OnEngineStatusLine("@qxel id=1");
    EXPECT_EQ(m_shell.environmentLoads, 1);
    EXPECT_EQ(m_shell.environmentRefreshes, 0);
    m_shell.environmentNamesLoaded = true;
    OnEngineStatusLine("@qxel id=1");
    EXPECT_EQ(m_shell.environmentRefreshes, 1);
    // Names that cannot be kept are refused in an error box; the branch is not refreshed.
    m_shell.environmentNamesRefusal = "The environment column 'Site' holds the level 'E1\\nx'";
    OnEngineStatusLine("@qxel id=1");
    EXPECT_EQ(m_shell.environmentRefreshes, 1);
    ASSERT_FALSE(m_shell.messages.empty());
    // The refusal text reaches the user unchanged, with message kind 2 where the notice about
    // missing traits has kind 1.
    EXPECT_EQ(m_shell.messages.back().text, m_shell.environmentNamesRefusal);
    EXPECT_EQ(m_shell.messages.back().kind, 2);
}

struct QualityCase
{
    const char* line;
    bool mergeOutliers;
    bool mergeResiduals;
};

class QualityReportTest : public StatusLinesTest, public testing::WithParamInterface<QualityCase>
{
};

// The label and the folder come from the two quoted fields of the line; the code decides which
// results are merged. The report path kept in the pipeline is the folder with "/QAReport.html"
// added.
TEST_P(QualityReportTest, UpdatesTheQualityPage)
{
    CProject* project = CreateCurrentProject(CProject::eSEA);
    OnEngineStatusLine(GetParam().line);
    ASSERT_EQ(m_shell.qaReports.size(), 1u);
    EXPECT_EQ(m_shell.qaReports[0].label, "Env 1 - T1");
    EXPECT_EQ(m_shell.qaReports[0].folder, "/results/qa");
    EXPECT_EQ(m_shell.qaReports[0].mergeOutliers, GetParam().mergeOutliers);
    EXPECT_EQ(m_shell.qaReports[0].mergeResiduals, GetParam().mergeResiduals);
    EXPECT_FALSE(m_shell.qaReports[0].write);
    EXPECT_EQ(project->GetSEAPipeline()->GetQAReportPath(), "/results/qa/QAReport.html");
}

// The code ending in "qa" merges outliers, "qr" residuals and "qb" both.
INSTANTIATE_TEST_SUITE_P(Cases, QualityReportTest,
                         testing::Values(QualityCase{"@qxqa ='Env 1 - T1', Work='/results/qa'", true, false},
                                         QualityCase{"@qxqr ='Env 1 - T1', Work='/results/qa'", false, true},
                                         QualityCase{"@qxqb ='Env 1 - T1', Work='/results/qa'", true, true}));

// The first lines are well formed but meet no project or one of the wrong kind. The next two meet
// the right project but lack the Work field or the '='.
TEST_F(StatusLinesTest, QualityReportsNeedASingleEnvironmentProjectAndBothFields)
{
    OnEngineStatusLine("@qxqa ='E', Work='/qa'");
    CreateCurrentProject(CProject::eGxE);
    OnEngineStatusLine("@qxqa ='E', Work='/qa'");
    OnEngineStatusLine("@qxqc ='E', Work='/qa'");
    CreateCurrentProject(CProject::eSEA);
    OnEngineStatusLine("@qxqa ='E only'");
    OnEngineStatusLine("@qxqa 'E', Work='/qa'");
    EXPECT_TRUE(m_shell.qaReports.empty());

    // An empty label is accepted as long as the field is there, and this code asks for the report
    // to be written.
    OnEngineStatusLine("@qxqc ='', Work='/qa/c'");
    ASSERT_EQ(m_shell.qaReports.size(), 1u);
    EXPECT_TRUE(m_shell.qaReports[0].write);
    EXPECT_EQ(m_shell.qaReports[0].folder, "/qa/c");
}

// The position is where the search starts and afterwards the index of the closing quote. In
// "='Env', ..." the quotes are at 1 and 5, so the first call returns "Env" and 5.
TEST(ExtractQuotedFieldTest, FieldsAndPositions)
{
    std::size_t position = 0;
    const std::string text = "='Env', Work='/qa'";
    EXPECT_EQ(ExtractQuotedField(text, position), "Env");
    EXPECT_EQ(position, 5u);
    // The caller has to step past the closing quote; otherwise the next call would take it for an
    // opening one.
    ++position;
    EXPECT_EQ(ExtractQuotedField(text, position), "/qa");
    EXPECT_EQ(position, text.size() - 1);
    ++position;
    // Starting at the end of the text finds no field, which sets the position to 0.
    EXPECT_EQ(ExtractQuotedField(text, position), "");
    EXPECT_EQ(position, 0u);

    // From index 3 on there is no quote left, as the one at index 0 lies before the start.
    position = 3;
    EXPECT_EQ(ExtractQuotedField("'only one", position), "");
    EXPECT_EQ(position, 0u);

    // A doubled quote is one quote of the field; the position is the real closing quote.
    const std::string quoted = "='O''Brien', Work='/qa/O''Brien'";
    position = 0;
    EXPECT_EQ(ExtractQuotedField(quoted, position), "O'Brien");
    // The doubled quote at 3 and 4 is passed over, so the field ends at 10.
    EXPECT_EQ(position, 10u);
    ++position;
    EXPECT_EQ(ExtractQuotedField(quoted, position), "/qa/O'Brien");
    EXPECT_EQ(position, quoted.size() - 1);
    position = 0;
    // An empty field and a missing field both return an empty string. The position tells them
    // apart: 2, the closing quote, for an empty field and 0 for none.
    EXPECT_EQ(ExtractQuotedField("='', Work='/qa'", position), "");
    EXPECT_EQ(position, 2u);
}

} // namespace
