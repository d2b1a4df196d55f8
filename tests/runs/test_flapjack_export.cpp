// Finding the Flapjack installation and the export step of a QTL run, with the stand-in project
// maker of standins/flapjack, which the build puts into a folder that plays an installation.

#include "core/component_config.h"
#include "core/environments.h"
#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/process.h"
#include "runs/flapjack_export.h"
#include "runs/node_runs.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/run_test_support.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The path is compiled in through a macro, so SetUp checks that the program is really there before
// a test relies on it.
const std::string kStandInFolder = MIRELTA_FLAPJACK_DIR;

// A run shell that gives the "-flapjack=" folder of the test.
class FlapjackOptionShell final : public CSilentRunShell
{
public:
    // The shell is registered by raw pointer for as long as this object lives. The destructor
    // registers null instead of whatever was set before, so two of these must not overlap, and
    // copying is deleted because a copy's destructor would unregister the original.
    FlapjackOptionShell() { SetRunShell(this); }
    ~FlapjackOptionShell() override { SetRunShell(nullptr); }
    FlapjackOptionShell(const FlapjackOptionShell&) = delete;
    FlapjackOptionShell& operator=(const FlapjackOptionShell&) = delete;
    std::string GetFlapjackOption() override { return option; }
    // Read afresh at each call, so a test can change it between two searches; empty stands for no
    // option given.
    std::string option;
};

// What the export node held when it ran, and which node it was.
struct ExportRun
{
    // Kept only to compare identity with the pipeline's nodes; the record doesn't own the node.
    const CPipelineNode* node = nullptr;
    std::string folder, traitsFile, qtlFile, trait, environment;
    std::int32_t populationType = 0, generations = 0, runIndex = 0;
    bool openAllowed = false;
};

// Takes the place of the program's node runs: it records what it is handed and queues no script,
// so a test can look at the node as it was at the moment of the run.
class ExportNodeRuns final : public INodeRuns
{
public:
    ExportNodeRuns() { SetNodeRuns(this); }
    ~ExportNodeRuns() override { SetNodeRuns(nullptr); }
    ExportNodeRuns(const ExportNodeRuns&) = delete;
    ExportNodeRuns& operator=(const ExportNodeRuns&) = delete;

    bool Run(ENodeRunOperation, CProject&, CPipelineNode& node, const std::string& trait,
             std::int32_t runIndex, const CEnvironment& environment) override
    {
        ExportRun run;
        run.node = &node;
        run.trait = trait;
        run.runIndex = runIndex;
        run.environment = environment.GetName();
        // The trait, index and environment are recorded for whichever node comes. The export
        // fields keep their defaults when the node is of another type, so a wrong node shows up as
        // an empty folder in the checks.
        if (const auto* exportNode = dynamic_cast<const CExportQTLResultsNode*>(&node))
        {
            run.folder = exportNode->GetFlapjackFolder();
            run.traitsFile = exportNode->GetTraitsFile();
            run.qtlFile = exportNode->GetQTLFile();
            run.populationType = exportNode->GetPopulationType();
            run.generations = exportNode->GetGenerations();
            run.openAllowed = exportNode->IsOpenAllowed();
        }
        runs.push_back(run);
        return answer;
    }
    std::vector<ExportRun> runs;
    // What Run returns; set to false to see whether the export step passes a failure on.
    bool answer = true;
};

class FlapjackExportTest : public testing::Test
{
protected:
    // The component configuration and the search places outlast a single test. Both are emptied
    // here so that an installation on the machine running the tests can't be found, and TearDown
    // puts them back.
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_regular_file(kStandInFolder + "/createproject")) << kStandInFolder;
        m_savedComponents = GetSavedComponentConfig();
        GetSavedComponentConfig() = CComponentList();
        SetFlapjackSearchPlaces({}, "");
    }
    void TearDown() override
    {
        ResetFlapjackSearchPlaces();
        GetSavedComponentConfig() = m_savedComponents;
    }

    fs::path Scratch() const { return m_environment.scratch().path(); }
    // A folder that holds a copy of the stand-in project maker.
    std::string InstalledFolder(const fs::path& folder) const
    {
        fs::create_directories(folder);
        fs::copy_file(kStandInFolder + "/createproject", folder / "createproject",
                      fs::copy_options::overwrite_existing);
        return folder.string();
    }

    // Members are built in this order and destroyed in reverse, so the option shell registers
    // itself after the environment is set up and unregisters before the environment goes.
    engine_test::EngineLinkEnvironment m_environment;
    FlapjackOptionShell m_shell;
    CComponentList m_savedComponents;
};

TEST_F(FlapjackExportTest, TheFirstFolderHoldingTheProjectMakerWins)
{
    const std::string empty = Scratch() / "empty";
    fs::create_directories(empty);
    const std::string lookalike = Scratch() / "lookalike";
    // This makes a directory called createproject, so a search that only asked whether the name
    // exists would wrongly accept the folder.
    fs::create_directories(fs::path(lookalike) / "createproject");
    const std::string nextToProgram = InstalledFolder(Scratch() / "root" / "infrastructure" / "flapjack");
    // The program's folder is root/opt/mirelta/bin; three levels up is root, and the search then
    // looks in infrastructure/flapjack below it.
    const std::string program = (Scratch() / "root" / "opt" / "mirelta" / "bin" / "mirelta").string();

    struct Case
    {
        const char* label;
        std::string option;
        std::vector<std::string> installFolders;
        std::string programPath;
        std::string found;
    };
    // The rows fix the order: the option, then the install folders in turn, then the place worked
    // out from the program's path. In the first row both the option and the program's path would
    // match, and the option wins. In the "none" row three levels above the program's folder is the
    // scratch folder itself, which has no infrastructure folder.
    const std::vector<Case> cases = {
        {"the option's folder", kStandInFolder, {empty}, program, kStandInFolder},
        {"an option's folder without it lets the search go on",
         empty,
         {lookalike, kStandInFolder},
         program,
         kStandInFolder},
        {"a folder named like the maker is not one", lookalike, {lookalike}, "", ""},
        {"the folder three levels above the program's", empty, {empty}, program, nextToProgram},
        {"none",
         "",
         {empty, Scratch() / "absent"},
         (Scratch() / "elsewhere" / "a" / "b" / "mirelta").string(),
         ""},
        {"a program path too short for a root", "", {}, "/mirelta", ""},
    };
    for (const Case& c : cases)
    {
        m_shell.option = c.option;
        SetFlapjackSearchPlaces(c.installFolders, c.programPath);
        EXPECT_EQ(FindFlapjackFolder(), c.found) << c.label;
    }
}

TEST_F(FlapjackExportTest, TheExportRunsThroughAnExportNodeWhateverNodeComesFirst)
{
    ExportNodeRuns nodeRuns;
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    CSEQTLPipeline& qtl = *project->GetSEQTLPipeline();
    qtl.population = CQTLPopulation(CQTLPopulation::eRIL, 6);
    // A node of another type comes first, so a step that simply took node 0 would be caught.
    qtl.AddNode(CQTLReportNode());
    const CEnvironment north("North", "", true);

    // No installation anywhere: the export is skipped and the step succeeds.
    EXPECT_TRUE(RunFlapjackExport(project, "Yield", "/r/FJQTLfile.txt", "/r/FJTraitFile.txt", north, true));
    // The step returns true here as it does after a real export, so only the empty record and the
    // unchanged node count show that it was skipped.
    EXPECT_TRUE(nodeRuns.runs.empty());
    EXPECT_EQ(qtl.GetNodeCount(), 1);

    m_shell.option = kStandInFolder;
    EXPECT_TRUE(RunFlapjackExport(project, "Yield", "/r/FJQTLfile.txt", "/r/FJTraitFile.txt", north, true));
    ASSERT_EQ(qtl.GetNodeCount(), 2);
    EXPECT_NE(dynamic_cast<CQTLReportNode*>(qtl.GetNode(0)), nullptr);
    ASSERT_EQ(nodeRuns.runs.size(), 1u);
    // Valid only until the next recorded run, whose push_back may move the vector's elements; the
    // later checks therefore index the vector again.
    const ExportRun& run = nodeRuns.runs[0];
    EXPECT_EQ(run.node, qtl.GetNode(1));
    EXPECT_EQ(run.folder, kStandInFolder);
    EXPECT_EQ(run.traitsFile, "/r/FJTraitFile.txt");
    EXPECT_EQ(run.qtlFile, "/r/FJQTLfile.txt");
    // The eRIL population set above must reach the node as type 4, with its 6 generations.
    EXPECT_EQ(run.populationType, 4);
    EXPECT_EQ(run.generations, 6);
    EXPECT_TRUE(run.openAllowed);
    EXPECT_EQ(run.trait, "Yield");
    EXPECT_EQ(run.runIndex, 1);
    EXPECT_EQ(run.environment, "North");

    // The active installation of the configuration comes before the search, and the same export
    // node is used again; the engine's answer is the step's.
    const std::string configured = InstalledFolder(Scratch() / "configured");
    AddComponent(kFlapjackComponent);
    AddInstallationToComponent(kFlapjackComponent, CInstallation("Flapjack", configured, true, 0));
    nodeRuns.answer = false;
    EXPECT_FALSE(
        RunFlapjackExport(project, "alltraits", "", "/r/FJTraitFile.txt", CEnvironment("", "", true), false));
    EXPECT_EQ(qtl.GetNodeCount(), 2);
    ASSERT_EQ(nodeRuns.runs.size(), 2u);
    // The same node must carry the second call's values: the new folder, the empty QTL file and no
    // opening, with nothing left from the first export.
    EXPECT_EQ(nodeRuns.runs[1].node, qtl.GetNode(1));
    EXPECT_EQ(nodeRuns.runs[1].folder, configured);
    EXPECT_EQ(nodeRuns.runs[1].qtlFile, "");
    EXPECT_FALSE(nodeRuns.runs[1].openAllowed);

    // Without a QTL pipeline there is nothing to export through.
    CProject* sea = CreateCurrentProject(CProject::eSEA);
    // The configured installation is still in place, so false comes from the lack of a QTL
    // pipeline; a missing installation alone would have given true.
    EXPECT_FALSE(RunFlapjackExport(sea, "Yield", "", "", north, true));
    EXPECT_FALSE(RunFlapjackExport(nullptr, "Yield", "", "", north, true));
    EXPECT_EQ(nodeRuns.runs.size(), 2u);
}

// With the program's node runs the export node's statement names the folder and the two files.
TEST_F(FlapjackExportTest, TheEngineStatementNamesTheFoundFolderAndTheFiles)
{
    InstallNodeRuns();
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->SetOutputFolder((Scratch() / "out").string());
    CSEQTLPipeline& qtl = *project->GetSEQTLPipeline();
    qtl.population = CQTLPopulation(CQTLPopulation::eDH1, 0);
    // As a project file gives it: the export node of the factory, which exports.
    qtl.AddNode(CExportQTLResultsNode("", "", "", 0, 0, true));
    m_shell.option = kStandInFolder;

    // The pending script is shared, so its length is noted first: only the text added after it is
    // examined, and the truncation below removes just that part.
    const std::size_t before = GetPendingScript().size();
    EXPECT_TRUE(RunFlapjackExport(project, "Yield", "/r/FJQTLfile.txt", "/r/FJTraitFile.txt",
                                  CEnvironment("", "", true), true));
    SetNodeRuns(nullptr);
    const std::string script = engine_test::JoinContinuations(GetPendingScript().substr(before));
    TruncatePendingScript(before);
    // The node was added with an empty folder and empty file names, so these values can only come
    // from the export step's arguments and its search.
    EXPECT_NE(script.find("QFLAPJACK [FJPATH='" + kStandInFolder + "'"), std::string::npos) << script;
    EXPECT_NE(script.find("FJTRAITFILENAME='/r/FJTraitFile.txt'"), std::string::npos) << script;
    EXPECT_NE(script.find("FJQTLFILENAME='/r/FJQTLfile.txt'"), std::string::npos) << script;
}

// Gives no value when the program can't be started or hasn't ended within 20 seconds, so a hang
// can't be mistaken for an exit code.
std::optional<int> RunProjectMaker(const std::vector<std::string>& arguments)
{
    platform::Process maker;
    platform::ProcessOptions options;
    options.program = kStandInFolder + "/createproject";
    options.arguments = arguments;
    if (!maker.Start(options) || !maker.WaitFor(20s))
        return std::nullopt;
    return maker.ExitCode();
}

TEST_F(FlapjackExportTest, TheStandInProjectMakerWritesTheProjectItIsAskedFor)
{
    const std::string genotypes = Scratch() / "genotypes.txt";
    const std::string map = Scratch() / "map.txt";
    const std::string project = Scratch() / "Yield.flapjack";
    engine_test::WriteFile(genotypes, "# fjFile = GENOTYPE\n\tM1\tM2\nG1\tA\tB\nG2\tB\tA\n");
    engine_test::WriteFile(map, "M1\t1\t0.0\nM2\t1\t12.5\n");

    EXPECT_EQ(RunProjectMaker({"--genotypes", genotypes, "--map", map, "--project", project}),
              std::optional<int>(0));
    // The figures match the lines of the inputs: 4 for the genotypes, counting the comment and the
    // header, and 2 for the map.
    EXPECT_EQ(engine_test::ReadFile(project),
              "Flapjack stand-in project\ngenotypes=" + genotypes + " 4\nmap=" + map + " 2\n");

    // The project file already exists from the first run, so the exit code is what tells failure:
    // 1 for a missing argument or an absent input, 2 when the project's folder doesn't exist.
    EXPECT_EQ(RunProjectMaker({"--genotypes", genotypes, "--project", project}), std::optional<int>(1));
    EXPECT_EQ(
        RunProjectMaker({"--genotypes", genotypes, "--map", Scratch() / "absent.txt", "--project", project}),
        std::optional<int>(1));
    EXPECT_EQ(
        RunProjectMaker({"--genotypes", genotypes, "--map", map, "--project", Scratch() / "no" / "p.fj"}),
        std::optional<int>(2));
}

} // namespace
