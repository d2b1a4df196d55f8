// The program's side of the quality-assurance loop, called directly: reading and deleting the
// outlier files of an environment, the page with its box plots, the combined page, the echo
// requests and the outlier scripts queued for an environment. Files are made in a scratch folder;
// what is shown goes to a recording shell, scripts to a stand-in server endpoint in this process.

#include "core/environments.h"
#include "core/file_helpers.h"
#include "core/tvx_information.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/outlier_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/qa_collection.h"
#include "runs/result_folders.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using engine_test::EngineLinkEnvironment;
using engine_test::FakeEngineServer;
using engine_test::ReadFile;
using engine_test::WriteFile;

// Two rows for one trait, the first with Similar 0 and the second with Similar 1. Genotype G12
// occurs here and not in the residual file, so finding it on a page proves that this file was
// read.
const std::string kQuartileFile = "TraitName,UnitNumber,TraitValue,Genotypes,Replicate,Similar\n"
                                  "Yield,17,2.15,G12,1,0\n"
                                  "Yield,9,6.20,G12,2,1\n";
// Has a Residual column before Similar, which the quartile file lacks. G7 marks this file's row on
// a page as G12 marks the other's.
const std::string kResidualFile = "TraitName,UnitNumber,TraitValue,Genotypes,Replicate,Residual,Similar\n"
                                  "Yield,21,5.90,G7,2,-3.02,0\n";

// Sets up an SEA project with two active environments and the time-stamped folder of North, where
// the tests place the outlier files. South gets no folder, so a test that needs one there has to
// make it.
class QACollectionTest : public testing::Test
{
protected:
    QACollectionTest() : m_base(m_environment.scratch() / "base")
    {
        fs::create_directory(m_base);
        // It has to be the current project, not just a local one: the outlier script calls further
        // down take no project argument and still write into this one's folders.
        m_project = CreateCurrentProject(CProject::eSEA);
        CSEAPipeline& sea = *m_project->GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetReplicates("Rep");
        sea.traits.Append("Yield", true);
        // The inactive trait stands between the two active ones on purpose: Height is third in the
        // list but second among the active traits, which tells the two ways of numbering apart.
        sea.traits.Append("Moisture", false);
        sea.traits.Append("Height", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
        sea.environments.Add(CEnvironment("South", "", true));
        m_project->SetOutputFolder(m_base);
        // Must come before m_folder is put together, because the stamp is the last part of that
        // path.
        m_project->MakeTimeStamp();
        m_folder = m_base + "/North/" + m_project->GetTimeStamp();
        fs::create_directories(m_folder);
    }

    CSEAPipeline& Pipeline() { return *m_project->GetSEAPipeline(); }
    std::string InFolder(const std::string& name) const { return m_folder + "/" + name; }

    // Gives the detection methods in the order of the set's keys, not in the order of reading. A
    // label without outliers makes at() throw, which fails the test.
    std::vector<std::int32_t> Methods(const std::string& label)
    {
        std::vector<std::int32_t> methods;
        for (const auto& [key, outlier] : Pipeline().GetOutlierSets().at(label))
            methods.push_back(outlier.GetMethod());
        return methods;
    }

    // Declared first because m_shell binds to its shell and m_base is initialised from its scratch
    // folder; members are built in the order of declaration.
    EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
    std::string m_base;
    // The fixture keeps a plain pointer and does not delete the project.
    CProject* m_project = nullptr;
    std::string m_folder;
};

TEST_F(QACollectionTest, AnEnvironmentsFilesAreReadDeletedAndMadeItsPage)
{
    WriteFile(InFolder("QAReport.csv"), kQuartileFile);
    WriteFile(InFolder("QAReportResidual.csv"), kResidualFile);
    WriteFile(InFolder("Yield_boxplot001.png"), "png");
    WriteFile(InFolder("Moisture_boxplot001.png"), "png"); // an inactive trait is not listed

    // Both flags are set, so the raw-data and the residual file are merged into one set of
    // outliers before the page is written.
    UpdateQAReport(m_project, m_folder, "North", true, true);

    EXPECT_FALSE(fs::exists(InFolder("QAReport.csv")));
    EXPECT_FALSE(fs::exists(InFolder("QAReportResidual.csv")));
    EXPECT_EQ(Pipeline().GetQAReportPath(), InFolder("QAReport.html"));
    const std::string page = ReadFile(InFolder("QAReport.html"));
    ASSERT_FALSE(page.empty());
    // Yield alone is expected: Height is active but has no picture, and Moisture has a picture but
    // is inactive.
    const std::vector<std::string> boxPlots = {"Yield_boxplot001.png"};
    EXPECT_NE(page.find("Yield_boxplot001.png"), std::string::npos);
    EXPECT_EQ(page.find("Height_boxplot"), std::string::npos);
    EXPECT_EQ(page.find("Moisture_boxplot"), std::string::npos);
    // The pipeline's writer with the box plots that exist and the link back to the combined page.
    Pipeline().SetQAReportPath(m_base + "/expected.html");
    // Writes to the path set just before, so the page under test is not overwritten. It has to
    // follow UpdateQAReport, since the page is built from the outliers that call put into the
    // pipeline.
    ASSERT_TRUE(Pipeline().WriteQAReport("North", m_project->GetTimeStamp(), boxPlots, true));
    EXPECT_EQ(page, ReadFile(m_base + "/expected.html"));
    // The keys are trait and unit compared as text: Yield-17 (raw data, Similar 0), Yield-21
    // (residual), Yield-9 (Similar 1, so associated). Unit 9 therefore comes last.
    EXPECT_EQ(Methods("North"),
              (std::vector<std::int32_t>{COutlier::eRawData, COutlier::eResidual, COutlier::eAssociated}));
    EXPECT_EQ(m_shell.tabsShown, std::vector<std::string>{"Quality Assurance"});
    // The pipeline's own path points to expected.html by now, so this also shows that the shown
    // path is kept apart from it.
    EXPECT_EQ(GetShownQAReportPath(), InFolder("QAReport.html"));
}

// A stage run updates the page from the file of its own step only; the other file stays.
TEST_F(QACollectionTest, AStageRunReadsOnlyItsOwnFile)
{
    // The first pass merges the raw-data file alone, the second the residual file alone.
    for (const bool quartile : {true, false})
    {
        SCOPED_TRACE(quartile ? "quality control" : "field trial analysis");
        // A residual reading drops nothing, so without this the G12 outliers of the first pass
        // would still be on the page of the second.
        Pipeline().RemoveUnselectedOutliers("North");
        WriteFile(InFolder("QAReport.csv"), kQuartileFile);
        WriteFile(InFolder("QAReportResidual.csv"), kResidualFile);
        UpdateQAReport(m_project, m_folder, "North", quartile, !quartile);
        // The file that was read is gone and the other is still there: with quartile true,
        // QAReport.csv is missing and QAReportResidual.csv remains.
        EXPECT_EQ(fs::exists(InFolder("QAReport.csv")), !quartile);
        EXPECT_EQ(fs::exists(InFolder("QAReportResidual.csv")), quartile);
        const std::string page = ReadFile(InFolder("QAReport.html"));
        // Both sides are truth values, so one line covers both passes: G7 must be absent when
        // quartile is true and present when it is false.
        EXPECT_EQ(page.find("G7") == std::string::npos, quartile) << page;
        EXPECT_EQ(page.find("G12") == std::string::npos, !quartile) << page;
        // Removing a file that is already gone is no error for fs::remove, so both names can be
        // given whichever one the update consumed.
        fs::remove(InFolder("QAReport.csv"));
        fs::remove(InFolder("QAReportResidual.csv"));
    }
}

// Outliers the user marked survive the next reading of the raw-data file; the others go. A
// residual reading drops nothing.
TEST_F(QACollectionTest, MarkedOutliersSurviveTheNextRun)
{
    // Unit 3 is marked by the user and unit 4 is not; nothing else differs between them.
    for (const auto& [unit, selected] : {std::pair{3, true}, std::pair{4, false}})
    {
        COutlier outlier;
        outlier.SetTraitName("Yield");
        outlier.SetUnit(unit);
        outlier.SetSelected(selected);
        Pipeline().AddOutlier("North", outlier);
    }
    // No outlier file exists in this test, so a change in the set can come only from the clearing
    // step. A residual update leaves both units.
    UpdateQAReport(m_project, m_folder, "North", false, true);
    EXPECT_EQ(Pipeline().GetOutlierSets().at("North").size(), 2u);
    // The raw-data update clears the unmarked outliers even though there is no file to read: unit
    // 4 goes and Yield-3 stays.
    UpdateQAReport(m_project, m_folder, "North", true, false);
    ASSERT_EQ(Pipeline().GetOutlierSets().at("North").size(), 1u);
    EXPECT_EQ(Pipeline().GetOutlierSets().at("North").begin()->first, "Yield-3");
    EXPECT_TRUE(fs::exists(InFolder("QAReport.html"))) << "missing files still give a page";
}

TEST_F(QACollectionTest, UnderRTheBoxPlotsAreNumberedOverTheActiveTraits)
{
    // Has to be set before the update, as the names of the picture files looked for depend on the
    // engine.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    WriteFile(InFolder("Height_boxplot2.png"), "png");
    WriteFile(InFolder("Yield_boxplot001.png"), "png"); // the engine's name, not R's
    UpdateQAReport(m_project, m_folder, "North", true, true);
    const std::string page = ReadFile(InFolder("QAReport.html"));
    // Height is the second active trait, hence boxplot2; counting Moisture as well would have
    // asked for boxplot3.
    EXPECT_NE(page.find("Height_boxplot2.png"), std::string::npos) << page;
    EXPECT_EQ(page.find("Yield_boxplot"), std::string::npos) << page;
}

TEST_F(QACollectionTest, TheCombinedPageLinksTheEnvironmentsPages)
{
    const std::string combined = m_base + "/Combined/" + m_project->GetTimeStamp();
    // The test does not make the combined folder, so reading the page from it also shows that the
    // call creates it.
    WriteCombinedQAReport(m_project, combined);
    EXPECT_EQ(Pipeline().GetQAReportPath(), combined + "/QAReport.html");
    const std::string page = ReadFile(combined + "/QAReport.html");
    // The expected text is written out and read back too, so that the comparison is between the
    // contents of two files.
    ASSERT_TRUE(WriteTextFile(Pipeline().BuildCombinedQAReport(m_project->GetTimeStamp()),
                              m_base + "/expected.html"));
    EXPECT_EQ(page, ReadFile(m_base + "/expected.html"));
    // South is linked although its folder was never made: the links follow the environments of the
    // pipeline, not what is on disk.
    for (const char* environment : {"North", "South"})
        EXPECT_NE(page.find(std::string(environment) + "/" + m_project->GetTimeStamp() + "/QAReport.html"),
                  std::string::npos)
            << page;
    EXPECT_EQ(m_shell.tabsShown, std::vector<std::string>{"Quality Assurance"});
    EXPECT_EQ(GetShownQAReportPath(), combined + "/QAReport.html");
}

TEST_F(QACollectionTest, OtherProjectsAreLeftAlone)
{
    WriteFile(InFolder("QAReport.csv"), kQuartileFile);
    // The current project is still the SEA one, so these calls show that the project passed in
    // decides, not the current one.
    CProject gxe(CProject::eGxE, "GxE");
    UpdateQAReport(&gxe, m_folder, "North", true, true);
    WriteCombinedQAReport(&gxe, m_folder);
    UpdateQAReport(nullptr, m_folder, "North", true, true);
    WriteCombinedQAReport(nullptr, m_folder);
    // The outlier file must survive as well: an ignored call may not consume input that a proper
    // one would need.
    EXPECT_TRUE(fs::exists(InFolder("QAReport.csv")));
    EXPECT_FALSE(fs::exists(InFolder("QAReport.html")));
    EXPECT_TRUE(m_shell.tabsShown.empty());
}

// The echo names the label's folder with several environments or in a TVX session, else the
// folder without a label, whatever the label.
TEST_F(QACollectionTest, EchoRequestsNameTheResultFolder)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    const std::string stamp = m_project->GetTimeStamp();
    // Quotes are doubled inside the engine's text. Of the three quotes after the folder, the first
    // two close the Work value and the third closes the whole text.
    const auto echo = [](const std::string& folder)
    {
        return "SET [IN=*]\nTXCONSTRUCT [TEXT=_result_] '@qxqb =''North'', Work=''" + folder +
               "'''\n%SEND _result_\n\n";
    };
    CProject single(CProject::eSEA, "One");
    single.GetSEAPipeline()->environments.Add(CEnvironment("North", "", true));
    single.SetOutputFolder(m_base);
    single.MakeTimeStamp();
    // Has neither an environment nor an output folder of its own; the folder comes from the TVX
    // information, and the label is kept although the count passed is 1.
    CProject tvx(CProject::eSEA, "TVX");
    tvx.SetTVXInformation(CTVXInformation("http://localhost/tvx", m_base + "/tvx", "", 1, 1, false));
    tvx.MakeTimeStamp();
    RequestQAEcho(m_project, "North", 2, "qxqb");
    RequestQAEcho(&single, "North", 1, "qxqb");
    RequestQAEcho(&tvx, "North", 1, "qxqb");
    // Without a project nothing is queued, which is why the expected text has three parts for four
    // calls.
    RequestQAEcho(nullptr, "North", 2, "qxqb");
    // The requests are only queued until here. One flush sends them as a single script in the
    // order of the calls, so the expected list has one entry.
    FlushPendingScript();
    EXPECT_EQ(server.TakeScripts(),
              std::vector<std::string>{echo(m_base + "/North/" + stamp) +
                                       echo(m_base + "/" + single.GetTimeStamp()) +
                                       echo(m_base + "/tvx/North/" + tvx.GetTimeStamp())});
}

TEST_F(QACollectionTest, OutlierScriptsWriteIntoTheEnvironmentsFolder)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    const CEnvironment north("North", "", true);
    // The folder is found through the current project, with its time stamp, which is why InFolder
    // gives the expected file names below.
    SendOutlierDetectionScript("Yield", 1, north);
    SendResidualOutlierScript("Yield", 1, north);
    FlushPendingScript();
    const std::vector<std::string> scripts = server.TakeScripts();
    ASSERT_EQ(scripts.size(), 1u);
    const CSEAPipeline& sea = Pipeline();
    // Long lines reach the server broken up, so the continuations are joined before comparing. The
    // line break after each part is added when a script is queued.
    EXPECT_EQ(engine_test::JoinContinuations(scripts[0]),
              BuildOutlierDetectionScript("Yield", sea.genotypes, sea.design, InFolder("QAReport.csv")) +
                  "\n" +
                  BuildResidualOutlierScript("Yield", sea.genotypes, sea.design,
                                             InFolder("QAReportResidual.csv"), 1) +
                  "\n");
    EXPECT_NE(m_shell.inputEcho.find("OUTFILE='" + InFolder("QAReport.csv") + "'"), std::string::npos);

    // No folder for the label: nothing is sent, rather than a script that writes into "/".
    SendOutlierDetectionScript("Yield", 1, CEnvironment("..", "", true));
    // Flushing first proves that nothing had been queued; without it, a waiting script would go
    // unnoticed by the check on the server.
    FlushPendingScript();
    EXPECT_TRUE(server.TakeScripts().empty());
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text, kCannotCreateTraitFolder);
}

} // namespace
