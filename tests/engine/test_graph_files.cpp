/*
 * Checks how graph files get their names and how a graph script is wrapped before it goes to the
 * engine. A name is built from the results folder, a stem and the first free number, found by
 * looking at the files on disk. Saving a graph takes such a name, puts the statements that open
 * and close the graphics device around the script, and queues the result; a flush then hands it to
 * a fake server, where the exact text can be compared.
 */
#include "engine/graph_files.h"
#include "engine/script_dispatch.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

namespace
{

using engine_test::EngineLinkEnvironment;
using engine_test::FakeEngineServer;

class GraphFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_results);
        m_environment.shell().resultsFolder = m_results;
        m_project = CreateCurrentProject(CProject::eSEA);
    }

    // Makes empty files for the numbers from first to last, both included; nothing is made when
    // last is below first. Empty files are enough, as a number counts as taken once its file
    // exists.
    void CreateGraphs(const std::string& stem, int first, int last)
    {
        for (int number = first; number <= last; ++number)
        {
            char suffix[16];
            // Three digits are a minimum and not a limit, so 7 gives 007.png and 1000 gives
            // 1000.png.
            std::snprintf(suffix, sizeof suffix, "%03d.png", number);
            engine_test::WriteFile(m_results + "/" + stem + suffix, "");
        }
    }

    EngineLinkEnvironment m_environment;
    const std::string m_results = m_environment.scratch() / "results";
    CProject* m_project = nullptr;
};

TEST_F(GraphFilesTest, RefusesMissingArguments)
{
    // The marker text shows that a refused call does not write to the path.
    std::string path = "untouched";
    EXPECT_EQ(MakeGraphFileName(m_project, nullptr, "Yield", "boxplot", 1), -1);
    EXPECT_EQ(MakeGraphFileName(nullptr, &path, "Yield", "boxplot", 1), -1);
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "", "boxplot", 1), -1);
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "", 1), -1);
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", 0), -1);
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", -4), -1);
    EXPECT_EQ(path, "untouched");
}

using case_names::operator<<;

struct NumberCase
{
    const char* name;
    int existingFirst;
    int existingLast; // below existingFirst: no files
    std::int32_t firstNumber;
    std::int32_t expectedNumber;
    const char* expectedSuffix;
};

class GraphNumberTest : public GraphFilesTest, public testing::WithParamInterface<NumberCase>
{
};

TEST_P(GraphNumberTest, TakesTheFirstFreeNumber)
{
    const NumberCase& c = GetParam();
    CreateGraphs("Yield_boxplot", c.existingFirst, c.existingLast);
    std::string path;
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", c.firstNumber), c.expectedNumber);
    // When no number is free the result is -1 and there is no name to compare.
    if (c.expectedNumber > 0)
    {
        EXPECT_EQ(path, m_results + "/Yield_boxplot" + c.expectedSuffix);
    }
}

// With 1 to 3 taken, a search from 1 gives 4 and a search from 7 gives 7. With 1 to 1000 taken a
// search from 1 gives -1, although 1001 is free: the search has an end.
INSTANTIATE_TEST_SUITE_P(Cases, GraphNumberTest,
                         testing::Values(NumberCase{"NoneExists", 1, 0, 1, 1, "001.png"},
                                         NumberCase{"SkipsTakenNumbers", 1, 3, 1, 4, "004.png"},
                                         NumberCase{"StartsAtTheFirstNumber", 1, 3, 7, 7, "007.png"},
                                         NumberCase{"FourDigitsAfter999", 1, 999, 1, 1000, "1000.png"},
                                         NumberCase{"AllThousandTaken", 1, 1000, 1, -1, ""}),
                         engine_test::CaseName<NumberCase>);

// At 2147483647 there is no next number. The first call may still use that number itself; once its
// file exists, the second must give up and not wrap round to a negative one.
TEST_F(GraphFilesTest, NumbersNearTheTopOfTheRangeDoNotOverflow)
{
    std::string path;
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", top), top);
    engine_test::WriteFile(path, "");
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", top), -1);
}

TEST_F(GraphFilesTest, LongPathsAreKeptWhole)
{
    // Each folder name stays within the usual limit of 255 bytes, while the two together push the
    // path past 256 characters, where a fixed buffer would cut it.
    const std::string deep = m_results + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    std::filesystem::create_directories(deep);
    m_environment.shell().resultsFolder = deep;
    std::string path;
    EXPECT_EQ(MakeGraphFileName(m_project, &path, "Yield", "boxplot", 1), 1);
    EXPECT_EQ(path, deep + "/Yield_boxplot001.png");
    EXPECT_GT(path.size(), 256u);
}

TEST_F(GraphFilesTest, SavesTheGraphAndAsksForItsAnnouncement)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    // The last two arguments ask for a numbered name, not a ready file name, and for the request
    // that makes the server announce the graph.
    SaveEngineGraph(m_project, "Yield", "BOXPLOT Yield\n", "boxplot", false, true);
    const std::string path = m_results + "/Yield_boxplot001.png";
    FlushPendingScript();
    const std::vector<std::string> scripts = server.TakeScripts();
    ASSERT_EQ(scripts.size(), 1u);
    // Each dispatched script of 100 characters or more ends with an empty line.
    EXPECT_EQ(engine_test::JoinContinuations(scripts[0]), "SCALAR _sdevice\n"
                                                          "SETDEVICE '" +
                                                              path +
                                                              "'; NUMBER=_sdevice; ACTION=synch\n"
                                                              "BOXPLOT Yield\n"
                                                              "CLOSE CHANNEL=_sdevice; FILETYPE=graph\n\n"
                                                              "SET [IN=*]\n"
                                                              "TXCONSTRUCT [TEXT=_result_] '@qxg =''" +
                                                              path +
                                                              "'''\n"
                                                              "%SEND _result_\n\n");
    // Not quiet: the graph script was echoed; the echo request was not.
    EXPECT_NE(m_environment.shell().inputEcho.find("BOXPLOT Yield"), std::string::npos);
    EXPECT_EQ(m_environment.shell().inputEcho.find("TXCONSTRUCT"), std::string::npos);
}

// Here the fourth argument is already the whole file name, so neither the name O'Hara nor a number
// enters the path. The quote in the file name is doubled, since the path stands inside a quoted
// string of the script, and no announcement is requested.
TEST_F(GraphFilesTest, NameAsFileAndQuotesInNames)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    SaveEngineGraph(m_project, "O'Hara", "DGRAPH y\n", "Residual'Plot1.png", true, false);
    FlushPendingScript();
    const std::vector<std::string> scripts = server.TakeScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(engine_test::JoinContinuations(scripts[0])
                  .find("SETDEVICE '" + m_results + "/Residual''Plot1.png'; "),
              std::string::npos);
    EXPECT_EQ(scripts[0].find("qxg"), std::string::npos);
}

TEST_F(GraphFilesTest, SendsNothingWhenNoNumberIsFreeOrAnArgumentIsMissing)
{
    // These files exhaust the numbers for boxplot only. The cases below that pass the other stem
    // therefore can only be refused for their missing argument.
    CreateGraphs("Yield_boxplot", 1, 1000);
    SaveEngineGraph(m_project, "Yield", "BOXPLOT Yield\n", "boxplot", false, true);
    SaveEngineGraph(nullptr, "Yield", "BOXPLOT Yield\n", "other", false, true);
    SaveEngineGraph(m_project, "", "BOXPLOT Yield\n", "other", false, true);
    SaveEngineGraph(m_project, "Yield", "", "other", false, true);
    SaveEngineGraph(m_project, "Yield", "BOXPLOT Yield\n", "", false, true);
    // The pending text is read without a flush, so no server is needed to show that nothing was
    // queued.
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_EQ(m_environment.shell().inputEcho, "");
}

} // namespace
