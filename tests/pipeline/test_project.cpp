/*
 * Exercises the project object: which pipeline it holds for each kind, what a reset empties, and
 * how its session record, fault status, time stamp and graph list behave. The kind and the typed
 * pipeline getters move together, whether the pipeline comes from the constructor or is set later.
 * Graph list pages are compared whole with fixture files, so the graphs added here and their order
 * belong to those files. The last test covers the current project, which is program-wide state and
 * is expected to be absent at the start.
 */
#include "pipeline/current_project.h"
#include "pipeline/project.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace
{
// Binary mode keeps the line ends as they are in the file. A file that cannot be opened records a
// failure and gives an empty text; ASSERT is no choice here, because it cannot be used in a
// function that returns a value.
std::string ReadFixture(const std::string& name)
{
    const std::string path = std::string(MIRELTA_FIXTURES_DIR) + "/pipeline/" + name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Project id 12 and output serial 1, with leave to fill in the output directory later. With an
// empty directory the record does not yet count as a session.
CTVXInformation SessionRecord(const char* outputDirectory)
{
    return CTVXInformation("http://tvx/api", outputDirectory, "", 12, 1, true);
}

// The graphs of the fixture project: environment folders, Windows separators, a path with one
// folder, one with none, names that need HTML escaping, a Windows-1252 name, a repeated path
// and the same path with other separators.
void AddFixtureGraphs(CProject& project)
{
    for (const char* path :
         {"/projects/P/Out/Env1/Yield/boxplot.png", "/projects/P/Out/Env1/Yield/histogram.png",
          "C:\\P\\Out\\Env 2\\Height\\normal plot.png", "Yield/scan001.png", "plain.png",
          "/r/Out/A&B<1>/Tr/x\"y.png", "/r/Out/Caf\xE9/Yield/a.png", "/projects/P/Out/Env1/Yield/boxplot.png",
          "\\projects\\P\\Out\\Env1\\Yield\\boxplot.png", "/top/b.png"})
        project.AddGraph(path);
}
} // namespace

TEST(Project, ConstructionByKind)
{
    const CProject sea(CProject::eSEA, "Trial");
    // Comparing with the plain number pins the value of eSEA, which the named constant alone would
    // not do.
    EXPECT_EQ(sea.GetKind(), 0);
    EXPECT_NE(sea.GetSEAPipeline(), nullptr);
    EXPECT_EQ(sea.GetGxEPipeline(), nullptr);
    EXPECT_EQ(sea.GetSEQTLPipeline(), nullptr);
    EXPECT_EQ(sea.GetSEAPipeline()->design.GetType(), CDesign::eNotChosen);
    EXPECT_EQ(sea.GetName(), "Trial");

    EXPECT_NE(CProject(CProject::eGxE, "").GetGxEPipeline(), nullptr);
    const CProject qtl(CProject::eSEQTL, "");
    EXPECT_NE(qtl.GetSEQTLPipeline(), nullptr);
    EXPECT_EQ(qtl.GetSEQTLPipeline()->population.GetType(), CQTLPopulation::eNotSet);

    const CProject none(CProject::eNoSinglePipeline, "");
    EXPECT_EQ(none.GetSEAPipeline(), nullptr);
    EXPECT_EQ(none.GetGxEPipeline(), nullptr);
    EXPECT_EQ(none.GetSEQTLPipeline(), nullptr);
    EXPECT_TRUE(none.GetPipelineList().empty());

    // A project without a session still hands out a record, marked by project id -1.
    const CTVXInformation tvx = sea.GetTVXInformation();
    EXPECT_EQ(tvx.GetProjectId(), -1);
    EXPECT_EQ(tvx.GetOutputSerial(), 1);
    EXPECT_FALSE(tvx.MayDefaultOutputDirectory());
    EXPECT_FALSE(sea.IsTVXSession());
    // A new project starts with a fault pending and code 0, the same state that ArmFaultStatus
    // brings back later.
    EXPECT_TRUE(sea.IsFaultPending());
    EXPECT_EQ(sea.GetFaultText(), "Fault 0, code");
    EXPECT_TRUE(sea.GetGraphList().GetPaths().empty());
}

TEST(Project, ResetKeepsOnlyTheSessionFileTexts)
{
    CProject project(CProject::eGxE, "Name");
    project.SetDataStoreFile("/out/Datastore.qsv");
    project.SetDataFile("/data/d.csv");
    project.SetRunOutputFolder("/out/run");
    project.MakeTimeStamp();
    project.SetProjectFile("/p/project.xml");
    project.SetOutputFolder("/out");
    project.SetSummaryStatsFile("/data/summary.csv");
    project.SetGenotypeFile("/data/geno.dat");
    project.SetMapFile("/data/map.dat");
    project.SetTVXInformation(SessionRecord("/tvx"));
    project.AddGraph("/out/a.png");
    // The list holds pipelines beside the one that belongs to the kind, so Reset has two places to
    // empty.
    project.AddToPipelineList(std::make_unique<CSEAPipeline>());

    project.Reset();
    EXPECT_EQ(project.GetKind(), CProject::eNoSinglePipeline);
    EXPECT_EQ(project.GetGxEPipeline(), nullptr);
    EXPECT_TRUE(project.GetPipelineList().empty());
    // The project's name is emptied along with the paths and the time stamp.
    for (const std::string& emptied :
         {project.GetDataStoreFile(), project.GetDataFile(), project.GetRunOutputFolder(),
          project.GetTimeStamp(), project.GetProjectFile(), project.GetName(), project.GetOutputFolder()})
        EXPECT_EQ(emptied, "");
    EXPECT_EQ(project.GetSummaryStatsFile(), "/data/summary.csv");
    EXPECT_EQ(project.GetGenotypeFile(), "/data/geno.dat");
    EXPECT_EQ(project.GetMapFile(), "/data/map.dat");
    EXPECT_FALSE(project.IsTVXSession());
    // The session record returns to the state of a new project, with id -1.
    EXPECT_EQ(project.GetTVXInformation().GetProjectId(), -1);
    EXPECT_TRUE(project.GetGraphList().GetPaths().empty());
}

TEST(Project, PipelinesSetByTheReaderDecideTheKind)
{
    CProject project(CProject::eNoSinglePipeline, "");
    project.SetPipeline(std::make_unique<CSEQTLPipeline>());
    EXPECT_EQ(project.GetKind(), CProject::eSEQTL);
    EXPECT_NE(project.GetSEQTLPipeline(), nullptr);
    // Setting a pipeline of another class replaces the one before it: the kind changes and the
    // SEQTL getter goes back to null.
    project.SetPipeline(std::make_unique<CSEAPipeline>());
    EXPECT_EQ(project.GetKind(), CProject::eSEA);
    EXPECT_EQ(project.GetSEQTLPipeline(), nullptr);
    EXPECT_NE(project.GetSEAPipeline(), nullptr);
}

TEST(Project, TVXRecordIsCopiedInAndOut)
{
    CProject project(CProject::eSEA, "");
    CTVXInformation session = SessionRecord("");
    project.SetTVXInformation(session);
    EXPECT_FALSE(project.IsTVXSession());
    // Takes the folder of the given file, closing slash included: "/sessions/s1/session.xml" gives
    // "/sessions/s1/". Only now, with a directory, does the project count as being in a session.
    project.DefaultTVXOutputDirectory("/sessions/s1/session.xml");
    EXPECT_TRUE(project.IsTVXSession());
    EXPECT_EQ(project.GetTVXInformation().GetOutputDirectory(), "/sessions/s1/");
    EXPECT_TRUE(project.GetTVXInformation().IsOutputDirectoryDefaulted());
    // The project changed its own copy, so the caller's record still has an empty directory.
    EXPECT_EQ(session.GetOutputDirectory(), "");

    CTVXInformation copy = project.GetTVXInformation();
    copy.SetOutputSerial(99);
    EXPECT_EQ(project.GetTVXInformation().GetOutputSerial(), 1);
    // The file name shows the project id in decimal and the serial in hexadecimal: 12 stays 12,
    // and 26 = 16 + 10 becomes 1a.
    project.SetTVXOutputSerial(26);
    EXPECT_EQ(project.GetTVXInformation().GetResultFilePath(CTVXInformation::eOutput, 0),
              "/sessions/s1/TVXOutput_12_1a.csv");
}

TEST(Project, FaultStatus)
{
    CProject project(CProject::eSEA, "");
    // The flag chooses between the words Warning and Fault, and a warning leaves no fault pending.
    project.SetFaultStatus(5, false);
    EXPECT_EQ(project.GetFaultText(), "Warning 5, code");
    EXPECT_FALSE(project.IsFaultPending());
    project.ArmFaultStatus();
    EXPECT_EQ(project.GetFaultText(), "Fault 0, code");
    EXPECT_TRUE(project.IsFaultPending());
    project.SetFaultStatus(12, true);
    EXPECT_EQ(project.GetFaultText(), "Fault 12, code");
}

TEST(Project, TimeStampIsLocalTimeInFileNameForm)
{
    CProject project(CProject::eSEA, "");
    EXPECT_EQ(project.GetTimeStamp(), "");
    project.MakeTimeStamp();
    // The form "%04d-%02d-%02dT%02d-%02d-%02d": digits except for the separators.
    const std::string& stamp = project.GetTimeStamp();
    const std::string form = "dddd-dd-ddTdd-dd-dd";
    // Asserted because the loop indexes both texts by the length of the form.
    ASSERT_EQ(stamp.size(), form.size()) << stamp;
    for (std::size_t i = 0; i < form.size(); ++i)
    {
        if (form[i] == 'd')
            EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
        else
            EXPECT_EQ(stamp[i], form[i]) << stamp;
    }
    // The month stands at positions 5 and 6, after four digits and a dash. The range check would
    // catch a month counted from 0, as std::tm does, in January.
    const int month = std::stoi(stamp.substr(5, 2));
    EXPECT_TRUE(month >= 1 && month <= 12) << stamp;

    // Runs started one after the other within a second get folders of their own, in any project.
    const std::string first = stamp;
    CProject other(CProject::eGxE, "");
    other.MakeTimeStamp();
    const std::string second = other.GetTimeStamp();
    project.MakeTimeStamp();
    // The fields have fixed widths and run from year to second, so comparing the texts compares
    // the times. The three stamps come from two projects and must still rise strictly, so keeping
    // them apart cannot be left to a single project.
    EXPECT_LT(first, second);
    EXPECT_LT(second, project.GetTimeStamp());
}

TEST(Project, GraphListPath)
{
    CProject project(CProject::eSEA, "");
    // Each step adds a folder that takes precedence over the ones before: output folder, then run
    // folder, then session directory. A slash is put in only where the folder lacks one, as "/p"
    // and the run folder show.
    EXPECT_EQ(project.GetGraphListPath(), "graphlist.htm");
    project.SetOutputFolder("/p");
    EXPECT_EQ(project.GetGraphListPath(), "/p/graphlist.htm");
    project.SetRunOutputFolder("/p/Out/2017-10-31T14-05-09/");
    EXPECT_EQ(project.GetGraphListPath(), "/p/Out/2017-10-31T14-05-09/graphlist.htm");
    project.SetTVXInformation(SessionRecord("/tvx/out"));
    EXPECT_EQ(project.GetGraphListPath(), "/tvx/out/graphlist.htm");
}

TEST(Project, GraphListHoldsEachPathTextOnce)
{
    CProject project(CProject::eSEA, "");
    project.AddGraph("/out/a.png");
    project.AddGraph("/out/a.png");
    // Duplicates are found by exact text, so the same path with other separators is kept as an
    // entry of its own.
    project.AddGraph("\\out\\a.png");
    EXPECT_THAT(project.GetGraphList().GetPaths(), ::testing::ElementsAre("/out/a.png", "\\out\\a.png"));
    project.ClearGraphs();
    EXPECT_TRUE(project.GetGraphList().GetPaths().empty());
}

TEST(Project, GraphListPageMatchesTheGoldenFiles)
{
    CProject project(CProject::eSEA, "Fixture");
    AddFixtureGraphs(project);
    // The same graphs are written in both forms, without and with environments, so the flag is the
    // only difference between the two pages.
    EXPECT_EQ(project.WriteGraphList(false), ReadFixture("graphlist.htm"));
    EXPECT_EQ(project.WriteGraphList(true), ReadFixture("graphlist_environments.htm"));
}

TEST(Project, EmptyGraphListPageHasHeadAndTailOnly)
{
    const CProject project(CProject::eSEA, "");
    const std::string page = project.WriteGraphList(true);
    EXPECT_THAT(page, ::testing::StartsWith("<html>\n<head>\n"));
    EXPECT_THAT(page, ::testing::EndsWith("<BODY>\n</BODY>\n</HTML>\n"));
    EXPECT_EQ(page.find("<img"), std::string::npos);
}

TEST(CurrentProject, CreateReplacesAndDeleteCloses)
{
    // Holds only if no earlier test in the same program left a current project behind.
    EXPECT_EQ(GetCurrentProject(), nullptr);
    CProject* first = CreateCurrentProject(CProject::eGxE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetCurrentProject(), first);
    EXPECT_EQ(first->GetName(), "");
    EXPECT_NE(first->GetGxEPipeline(), nullptr);

    CProject* second = CreateCurrentProject(CProject::eNoSinglePipeline);
    // From here on the first pointer is not used again; the current project is the one created
    // last.
    EXPECT_EQ(GetCurrentProject(), second);
    EXPECT_EQ(second->GetKind(), CProject::eNoSinglePipeline);

    DeleteCurrentProject();
    EXPECT_EQ(GetCurrentProject(), nullptr);
    // Deleting when there is no current project has to be harmless.
    DeleteCurrentProject();
    EXPECT_EQ(GetCurrentProject(), nullptr);
}
