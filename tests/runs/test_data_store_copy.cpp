// The data store beside a saved project, through the program's save and the run side's data
// services: under the engine language against the stand-in engine server QUARNSERVER (started by
// the program's own code), which lists the store statements it receives; under R with a data
// store that real Rscript wrote and reads back.

#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/endpoint_server.h"
#include "platform/process.h"
#include "project_files/project_files.h"
#include "runs/data_store_copy.h"
#include "runs/project_data_import.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/outside_programs.h"
#include "tests/project_files/project_files_test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using project_files_test::MakeGxE;
using project_files_test::MakeSEA;
using project_files_test::MakeSEQTL;

const char* const kNotCopied = "The data store was not copied beside the project.\n";

// The program's data services over the recording engine shell, in scratch folders.
class DataStoreCopyTest : public testing::Test
{
protected:
    explicit DataStoreCopyTest(const std::string& serverFolder = std::string()) : m_environment(serverFolder)
    {
        InitAnalysisOptions();
        SetProjectDataServices(&m_services);
        fs::create_directories(Scratch() / "p");
        fs::create_directories(Scratch() / "out");
    }
    ~DataStoreCopyTest() override { SetProjectDataServices(nullptr); }

    fs::path Scratch() const { return m_environment.scratch().path(); }
    std::string ProjectFile() const { return (Scratch() / "p" / "trial.xml").string(); }
    std::vector<engine_test::MessageBoxCall>& Messages() { return m_environment.shell().messages; }

    // A project of the kind, whose data store is "Datastore.<extension>" in the output folder.
    template <class Pipeline>
    CProject& Project(std::unique_ptr<Pipeline> pipeline, const std::string& extension)
    {
        CProject& project = *CreateCurrentProject(CProject::eNoSinglePipeline);
        project.SetName("Trial");
        project.SetPipeline(std::move(pipeline));
        project.SetOutputFolder((Scratch() / "out").string());
        project.SetDataStoreFile((Scratch() / "out" / ("Datastore." + extension)).string());
        return project;
    }

    // The project file was written whatever happened to the copy.
    void ExpectProjectFileSaved(const std::string& label)
    {
        EXPECT_NE(engine_test::ReadFile(ProjectFile()).find("<MireltaProject"), std::string::npos) << label;
        fs::remove(ProjectFile());
    }

    engine_test::EngineLinkEnvironment m_environment;
    CRunProjectDataServices m_services;
};

class DataStoreCopyWithTheEngineServer : public DataStoreCopyTest
{
protected:
    DataStoreCopyWithTheEngineServer() : DataStoreCopyTest(MIRELTA_BIN_DIR) {}

    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }

    // What the engine server listed, once it has run everything sent before.
    std::string ServerOutput()
    {
        engine_test::CRecordingShell& shell = m_environment.shell();
        shell.stagesSet.clear();
        SendStatusRequest("qxp", "77");
        FlushPendingScript();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77) == shell.stagesSet.end() &&
               std::chrono::steady_clock::now() < deadline)
            m_server.client().ProcessPending(20ms);
        EXPECT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77), shell.stagesSet.end())
            << shell.output;
        return engine_test::JoinContinuations(shell.output);
    }

    engine_test::ServerEndpoint m_server; // last, so that its stopper runs first
};

TEST_F(DataStoreCopyWithTheEngineServer, TheEngineStoresTheDataWhenThereIsNoStoreFileToCopy)
{
    const std::string target = (Scratch() / "p" / "trial.qsv").string();
    const std::string open = "OPEN NAME='" + target + "'; CHANNEL=_ch_; FILETYPE=backingstore";

    Project(MakeSEA("Wag2021", "Yield"), "qsv");
    ASSERT_TRUE(SaveProject(ProjectFile()));
    ExpectProjectFileSaved("single environment");
    std::string seen = ServerOutput();
    std::size_t at = seen.find(open);
    ASSERT_NE(at, std::string::npos) << seen;
    EXPECT_NE(seen.find("STORE [PRINT=*; CHANNEL=_ch_; METHOD=update] IDENTIFIER=Variety,Rep,Site,Yield", at),
              std::string::npos)
        << seen;
    EXPECT_FALSE(fs::exists(target));

    Project(MakeGxE(), "qsv");
    ASSERT_TRUE(SaveProject(ProjectFile()));
    ExpectProjectFileSaved("GxE");
    seen = ServerOutput();
    at = seen.find(open, at + 1);
    ASSERT_NE(at, std::string::npos) << seen;
    EXPECT_NE(seen.find("IDENTIFIER=Variety,Site,Yield", at), std::string::npos) << seen;
    EXPECT_NE(seen.find("IDENTIFIER=BlueSummary", at), std::string::npos) << seen;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DataStoreCopyWithTheEngineServer, AStoreFileIsCopiedAndAFailedCopyIsAWarning)
{
    const std::string target = (Scratch() / "p" / "trial.qsv").string();
    const std::string bytes = std::string("backing store\0\x01\xff", 17);
    struct Case
    {
        const char* label;
        std::function<CProject&()> project;
    };
    const std::vector<Case> cases = {
        {"single environment", [this]() -> CProject& { return Project(MakeSEA("Wag2021", "Yield"), "qsv"); }},
        {"QTL", [this]() -> CProject& { return Project(MakeSEQTL(), "qsv"); }},
    };
    for (const Case& c : cases)
    {
        CProject& project = c.project();
        engine_test::WriteFile(project.GetDataStoreFile(), bytes);
        engine_test::WriteFile(target, "an older copy");
        ASSERT_TRUE(SaveProject(ProjectFile())) << c.label;
        ExpectProjectFileSaved(c.label);
        EXPECT_EQ(engine_test::ReadFile(target), bytes) << c.label;
        EXPECT_TRUE(Messages().empty()) << c.label;

        // A target that cannot be replaced: the warning says so, the project file is saved.
        fs::remove(target);
        fs::create_directory(target);
        ASSERT_TRUE(SaveProject(ProjectFile())) << c.label;
        ExpectProjectFileSaved(c.label);
        ASSERT_EQ(Messages().size(), 1u) << c.label;
        EXPECT_EQ(Messages()[0].kind, 1) << c.label;
        EXPECT_EQ(Messages()[0].text.rfind(kNotCopied, 0), 0u) << Messages()[0].text;
        EXPECT_NE(Messages()[0].text.find(target), std::string::npos) << Messages()[0].text;
        Messages().clear();
        fs::remove(target);
    }

    // A QTL project with nothing stored yet copies nothing and warns of nothing.
    fs::remove(Project(MakeSEQTL(), "qsv").GetDataStoreFile());
    ASSERT_TRUE(SaveProject(ProjectFile()));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Messages().empty());

    // A project saved under the store's own name: the store is its own copy and stays whole.
    CProject& same = Project(MakeSEQTL(), "qsv");
    engine_test::WriteFile(same.GetDataStoreFile(), bytes);
    ASSERT_TRUE(SaveProject((Scratch() / "out" / "Datastore.xml").string()));
    EXPECT_EQ(engine_test::ReadFile(same.GetDataStoreFile()), bytes);
    EXPECT_TRUE(Messages().empty());
}

class DataStoreCopyUnderR : public DataStoreCopyTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    }

    // Runs the R script with the arguments; its exit code, with its output in `output`.
    int RunR(const std::string& script, const std::vector<std::string>& arguments, std::string& output)
    {
        const fs::path file = Scratch() / "check.R";
        const fs::path log = Scratch() / "check.log";
        engine_test::WriteFile(file.string(), script);
        platform::Process r;
        platform::ProcessOptions options;
        options.program = MIRELTA_R_FOLDER "/Rscript";
        options.arguments = {file.string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.outputFile = log.string();
        if (!r.Start(options) || !r.WaitFor(60s))
            return -1;
        output = engine_test::ReadFile(log.string());
        return r.ExitCode().value_or(-1);
    }
};

// Loads both files into environments of their own and lists the names when they hold the same
// objects.
const char* const kSameObjects = R"(args <- commandArgs(trailingOnly=TRUE)
a <- new.env(); b <- new.env()
load(args[1], envir=a); load(args[2], envir=b)
stopifnot(identical(sort(ls(a)), sort(ls(b))))
for (n in ls(a)) stopifnot(identical(get(n, envir=a), get(n, envir=b)))
cat(sort(ls(b)), "\n")
)";

TEST_F(DataStoreCopyUnderR, TheCopyBesideTheProjectLoadsToTheSameObjects)
{
    CProject& project = Project(MakeSEA("Wag2021", "Yield"), "rData");
    const std::string store = project.GetDataStoreFile();
    const std::string copy = (Scratch() / "p" / "trial.Rdata").string();
    std::string output;
    ASSERT_EQ(RunR("Variety <- factor(c('G1', 'G2', 'G1')); Yield <- c(5.1, NA, 4.8)\n"
                   "save(Variety, Yield, file=commandArgs(trailingOnly=TRUE)[1])\n",
                   {store}, output),
              0)
        << output;

    ASSERT_TRUE(SaveProject(ProjectFile()));
    ExpectProjectFileSaved("R");
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(RunR(kSameObjects, {store, copy}, output), 0) << output;
    EXPECT_EQ(output, "Variety Yield \n");

    // The other direction brings the copy back as the data store.
    fs::remove(store);
    CopyRDataStoreToProject(&project, ProjectFile(), 1);
    ASSERT_EQ(RunR(kSameObjects, {copy, store}, output), 0) << output;
    EXPECT_EQ(output, "Variety Yield \n");

    // A copy that cannot be written is a warning; the project file is saved all the same.
    fs::remove(copy);
    fs::create_directory(copy);
    ASSERT_TRUE(SaveProject(ProjectFile()));
    ExpectProjectFileSaved("R, unwritable copy");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].kind, 1);
    EXPECT_EQ(Messages()[0].text.rfind(kNotCopied, 0), 0u) << Messages()[0].text;
}

} // namespace
