/*
 * Opens project files and sessions with a fake engine server and recorded service calls, then
 * checks the order of the calls, the paths set on the project and the files left on disk. A plain
 * project file can get back the data store saved beside it, while a session imports the data files
 * it names. Both begin with the calls of OpeningCalls and end with two ShowPipelineDiagram calls,
 * with the data preparation between. Other tests call single steps, such as
 * ImportSessionMarkerData and PrepareTVXOutputFolder, on a project built by hand.
 */
#include "core/file_helpers.h"
#include "engine/data_store_file.h"
#include "engine/script_dispatch.h"
#include "project_files/project_data_preparation.h"
#include "project_files_test_support.h"

#include <algorithm>
#include <gmock/gmock.h>

using namespace project_files_test;
using ::testing::ElementsAreArray;

namespace
{

class ProjectOpenTest : public ProjectFilesTest
{
protected:
    // The folder is that of the project file, also for a session: its own output directory reaches
    // the engine later, in a second SetEngineWorkingDirectory call of the preparation.
    std::vector<std::string> OpeningCalls(const std::string& name, const std::string& folder)
    {
        return {"FillProjectTree " + name, "RefreshTraitBranch", "RefreshEnvironmentBranch",
                "SetEngineWorkingDirectory " + folder};
    }
};

struct ProjectFileCase
{
    const char* label;
    int kind;
    // Selects the engine and with it the file names: proj.Rdata and Datastore.rData under R,
    // proj.qsv and Datastore.qsv otherwise.
    bool underR;
    // The calls of the data preparation, between those of opening and the diagram; "<P>"
    // stands for the project's folder.
    std::vector<std::string> preparation;
    bool storeRestored;
    // The script the engine is sent at once, without echo; empty for none.
    std::string scriptSent;
};

std::string Expand(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find("<P>"); at != std::string::npos; at = text.find("<P>", at))
        text.replace(at, 3, folder);
    return text;
}

TEST_F(ProjectOpenTest, AProjectFileGetsItsSavedDataStoreBack)
{
    // Rows under R come last because UseREngine is called for them and nothing in the loop
    // switches back; a row without R placed behind them would run with the wrong engine.
    const ProjectFileCase cases[] = {
        {"single environment", CProject::eSEA, false, {}, true, ""},
        {"GxE", CProject::eGxE, false, {"RetrieveBlueSummary <P>/proj.qsv"}, false, ""},
        {"QTL",
         CProject::eSEQTL,
         false,
         {"BuildMarkerDataCheckScript <P>/Datastore.qsv"},
         true,
         "CHECKMARKERS '<P>/Datastore.qsv'\n"},
        {"single environment under R", CProject::eSEA, true, {}, true, ""},
        {"GxE under R", CProject::eGxE, true, {}, true, ""},
    };
    const std::string folder = Scratch("P");
    for (const ProjectFileCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.underR)
            UseREngine();
        // Made before the file is opened, since a script of the preparation is sent during
        // OpenProjectFile, and new in each pass, so it holds only the scripts of its own case.
        engine_test::FakeEngineServer server;
        ASSERT_TRUE(server.listening);
        m_services.calls.clear();
        Shell().inputEcho.clear();
        const std::string path = folder + "/proj.xml";
        WriteBytes(path, ProjectElementText(c.kind, "Trial " + std::to_string(c.kind)));
        // The saved store takes its name from the project file, the working store has a fixed one.
        // Their extensions differ in case under R, Rdata against rData, which counts on a
        // case-sensitive file system.
        const std::string saved = folder + (c.underR ? "/proj.Rdata" : "/proj.qsv");
        const std::string dataStore = folder + (c.underR ? "/Datastore.rData" : "/Datastore.qsv");
        WriteBytes(saved, "saved store");
        WriteBytes(dataStore, "stale store");

        ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
        const CProject* project = GetCurrentProject();
        EXPECT_EQ(project->GetKind(), c.kind);
        EXPECT_EQ(project->GetProjectFile(), path);
        EXPECT_EQ(project->GetOutputFolder(), folder);
        EXPECT_EQ(project->GetDataStoreFile(), dataStore);
        EXPECT_FALSE(project->IsTVXSession());

        std::vector<std::string> expected = OpeningCalls(project->GetName(), folder);
        for (const std::string& call : c.preparation)
            expected.push_back(Expand(call, folder));
        expected.push_back("ShowPipelineDiagram 4");
        expected.push_back("ShowPipelineDiagram " + std::to_string(c.kind));
        EXPECT_THAT(m_services.calls, ElementsAreArray(expected));

        // The stale store is gone in every case; where the kind restores, the saved one is back.
        if (c.storeRestored)
            EXPECT_EQ(ReadBytes(dataStore), "saved store");
        else
            EXPECT_FALSE(std::filesystem::exists(dataStore));
        EXPECT_EQ(ReadBytes(saved), "saved store");

        const std::vector<std::string> scripts = server.TakeScripts();
        if (c.scriptSent.empty())
            EXPECT_TRUE(scripts.empty());
        else
            EXPECT_EQ(scripts, std::vector<std::string>{Expand(c.scriptSent, folder)});
        EXPECT_EQ(Shell().inputEcho, "");
        std::filesystem::remove_all(folder);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProjectOpenTest, TheProjectFilesFolderBecomesTheOutputFolderInForwardSlashes)
{
    const std::string path = Scratch("P/proj.xml");
    WriteBytes(path, ProjectElementText(CProject::eSEA, "P"));
    std::string backslashed = path;
    // Where the backslash is an ordinary character of a file name, this path opens only if it is
    // converted first.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    ASSERT_EQ(OpenProjectFile(backslashed), eProjectFileRead);
    EXPECT_EQ(GetCurrentProject()->GetOutputFolder(), Scratch("P"));
    EXPECT_EQ(GetCurrentProject()->GetDataStoreFile(), Scratch("P/Datastore.qsv"));

    // A bare file name lies in the current folder, which is then the output folder: the file's
    // name is no folder to write into.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the result is
    // asserted: a failing ASSERT leaves the function at once and would carry the changed folder
    // into later tests.
    std::filesystem::current_path(Scratch("P"));
    const int result = OpenProjectFile("proj.xml");
    std::filesystem::current_path(before);
    ASSERT_EQ(result, eProjectFileRead);
    // With an empty folder the store's name must come without a leading slash, which would put it
    // in the root folder.
    EXPECT_EQ(GetCurrentProject()->GetOutputFolder(), "");
    EXPECT_EQ(GetCurrentProject()->GetDataStoreFile(), "Datastore.qsv");
}

TEST_F(ProjectOpenTest, AGxEProjectGetsAnInactiveGenerateEntryOnce)
{
    const std::string path = Scratch("P/gxe.xml");
    WriteBytes(path, ProjectElementText(CProject::eGxE, "G"));
    // The second pass reads the file the first one wrote, which already holds the entry, so a
    // count of 1 shows that it is not added again.
    for (int time = 0; time < 2; ++time)
    {
        ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
        const CMegaEnvironments& megas = GetCurrentProject()->GetGxEPipeline()->megaEnvironments;
        ASSERT_EQ(megas.GetCount(), 1);
        EXPECT_EQ(megas.GetItem(0).GetName(), "@Generate");
        EXPECT_FALSE(megas.GetItem(0).IsActive());
        ASSERT_TRUE(WriteProjectFile(path));
    }
}

// Settings of a node type this program does not know cannot be kept: opening says which type
// they were, once, and still opens the project; known module settings say nothing.
TEST_F(ProjectOpenTest, UnknownModuleSettingsAreNamedWhenTheProjectOpens)
{
    std::string text = ProjectElementText(CProject::eSEA, "S");
    const std::string modules = "<PipelineNodes>";
    const std::size_t at = text.find(modules);
    ASSERT_NE(at, std::string::npos);
    // Goes in right behind the opening tag. Both nodes have the same unknown type, one with a
    // property and one empty, and the single message below shows that a type is named once, not
    // per node.
    text.insert(at + modules.size(),
                "<PipelineNode type=\"Spatial trends\"><Property name=\"Order\" value=\"2\"/>"
                "</PipelineNode><PipelineNode type=\"Spatial trends\"/>");
    const std::string path = Scratch("P/unknown.xml");
    WriteBytes(path, text);
    Shell().messages.clear();
    ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
    ASSERT_EQ(Shell().messages.size(), 1u);
    EXPECT_EQ(Shell().messages[0].text,
              "Unknown PipelineNode type\nSpatial trends\n"
              "The settings of this node type were not read and will not be saved.");
    EXPECT_EQ(Shell().messages[0].kind, 1);

    Shell().messages.clear();
    WriteBytes(path, ProjectElementText(CProject::eSEA, "S"));
    ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
    EXPECT_TRUE(Shell().messages.empty());
}

struct SessionCase
{
    const char* label;
    int kind;
    bool underR;
    // "<D>" stands for the data folder, "<O>" for the session's output directory.
    std::vector<std::string> preparation;
    // What GetOutputFolder gives after opening: a single-environment session goes down into a
    // folder named after its first environment, the other kinds stay in the output directory.
    std::string outputFolder;
    std::string storeScript;
};

TEST_F(ProjectOpenTest, ASessionImportsItsDataByKindAndEngine)
{
    // The order inside a row is part of the check. Without R the data are imported first and the
    // working directory follows; under R the directory is set before the import. The R rows stand
    // last here too, as UseREngine is not undone.
    const SessionCase cases[] = {
        {"single environment",
         CProject::eSEA,
         false,
         {"ImportPhenotypicData <D>/trial.csv", "SetEngineWorkingDirectory <O>/Wag2021"},
         "<O>/Wag2021",
         ""},
        {"GxE",
         CProject::eGxE,
         false,
         {"ImportGxEData <D>/trial.csv", "ImportGxESummaryStatistics <D>/summary.csv",
          "SetEngineWorkingDirectory <O>"},
         "<O>",
         ""},
        {"QTL",
         CProject::eSEQTL,
         false,
         {"ImportQtlPhenotypicData <D>/trial.csv", "ImportMarkerData <D>/geno.txt <D>/map.txt 6 4 - tab / 1",
          "ShowLoadingNotice 1", "BuildStoreScript <O>/Datastore.qsv Line,Site,Yield,Height []",
          "SetEngineWorkingDirectory <O>"},
         "<O>",
         "STORE '<O>/Datastore.qsv'\n"},
        {"single environment under R",
         CProject::eSEA,
         true,
         {"SetEngineWorkingDirectory <O>/Wag2021", "ImportFieldTrialData <D>/trial.csv"},
         "<O>/Wag2021",
         ""},
        {"GxE under R",
         CProject::eGxE,
         true,
         {"SetEngineWorkingDirectory <O>", "ImportGxEData <D>/trial.csv"},
         "<O>",
         ""},
    };
    const std::string data = Scratch("D");
    const std::string output = Scratch("O/run 1");
    // Both marker files must exist, or the QTL row would lose its ImportMarkerData call. The
    // summary file is named in the session but not written, since the recorded call needs only its
    // path.
    WriteBytes(data + "/geno.txt", "genotypes");
    WriteBytes(data + "/map.txt", "map");
    WriteBytes(data + "/trial.csv", "Geno,Site,Yield\nG1,Wag,1\n");
    const auto expand = [&](std::string text)
    {
        for (const auto& [mark, value] : {std::pair{"<D>", data}, std::pair{"<O>", output}})
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
                text.replace(at, 3, value);
        return text;
    };
    for (const SessionCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.underR)
            UseREngine();
        engine_test::FakeEngineServer server;
        ASSERT_TRUE(server.listening);
        m_services.calls.clear();
        Shell().inputEcho.clear();
        const std::string path = Scratch("S/session.xml");
        // The same data files are named whatever the kind: the kind and the engine decide which of
        // them are imported, so the single-environment row leaves the marker files alone.
        WriteBytes(path,
                   SessionText(ProjectElementText(c.kind, "Session"), "OutputDirectory=\"" + output + "\"",
                               "<Datafile name=\"" + data + "/trial.csv\" summarystats=\"" + data +
                                   "/summary.csv\" /><Genofile name=\"" + data +
                                   "/geno.txt\" /><Mapfile name=\"" + data + "/map.txt\" />"));

        ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
        const CProject* project = GetCurrentProject();
        std::vector<std::string> expected = OpeningCalls("Session", Scratch("S"));
        for (const std::string& call : c.preparation)
            expected.push_back(expand(call));
        expected.push_back("ShowPipelineDiagram 4");
        expected.push_back("ShowPipelineDiagram " + std::to_string(c.kind));
        EXPECT_THAT(m_services.calls, ElementsAreArray(expected));
        EXPECT_EQ(project->GetOutputFolder(), expand(c.outputFolder));
        EXPECT_TRUE(DirectoryExists(project->GetOutputFolder()));
        // Stays in the output directory itself, even where the output folder has moved down into
        // Wag2021.
        EXPECT_EQ(project->GetDataStoreFile(), output + (c.underR ? "/Datastore.rData" : "/Datastore.qsv"));

        // The store script goes to the engine at once and is echoed.
        const std::vector<std::string> scripts = server.TakeScripts();
        if (c.storeScript.empty())
            EXPECT_TRUE(scripts.empty());
        else
        {
            EXPECT_EQ(scripts, std::vector<std::string>{expand(c.storeScript)});
            EXPECT_EQ(Shell().inputEcho, expand(c.storeScript));
        }
        std::filesystem::remove_all(Scratch("O"));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProjectOpenTest, MarkerDataAreImportedOnlyWhenBothFilesExist)
{
    const std::string data = Scratch("D");
    WriteBytes(data + "/geno.txt", "genotypes");
    // One file is missing or unnamed in turn while the other exists, so a check of only one of the
    // two would be noticed.
    const std::pair<std::string, std::string> cases[] = {{data + "/geno.txt", data + "/missing.txt"},
                                                         {data + "/missing.txt", data + "/geno.txt"},
                                                         {"", data + "/geno.txt"},
                                                         {data + "/geno.txt", ""}};
    for (const auto& [genotypeFile, mapFile] : cases)
    {
        CProject* project = CreateCurrentProject(CProject::eSEQTL);
        project->SetGenotypeFile(genotypeFile);
        project->SetMapFile(mapFile);
        ImportSessionMarkerData(project);
        EXPECT_TRUE(m_services.calls.empty()) << genotypeFile << " " << mapFile;
    }
    // Here both paths lead to an existing file, so only the kind keeps the import from running.
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetGenotypeFile(data + "/geno.txt");
    project->SetMapFile(data + "/geno.txt");
    ImportSessionMarkerData(project);
    EXPECT_TRUE(m_services.calls.empty());
}

TEST_F(ProjectOpenTest, TheTvxOutputFolderIsNamedAfterTheFirstEnvironmentWithinTheOutputDirectory)
{
    const std::string output = Scratch("O");
    // Separators of either sort become underscores, so ../up yields the single folder name .._up.
    // A single dot, a double dot and the empty name add no folder, which leaves the output
    // directory itself.
    const std::pair<std::string, std::string> cases[] = {
        {"Wag2021", output + "/Wag2021"},
        // A name cannot lead out of the output directory or name no folder.
        {"../up", output + "/.._up"},
        {"a\\b", output + "/a_b"},
        {"..", output},
        {".", output},
        {"", output},
        // The folder a run uses for the environment: its label's, never the combined one.
        {"North|T1", output + "/North - T1"},
        {"Combined", output + "/Combined_"},
        // No environment at all.
        {"(none)", output},
    };
    for (const auto& [name, folder] : cases)
    {
        SCOPED_TRACE(name);
        m_services.calls.clear();
        CProject* project = CreateCurrentProject(CProject::eSEA);
        std::unique_ptr<CSEAPipeline> pipeline = MakeSEA(name, "Yield");
        if (name == "(none)")
            pipeline->environments.Clear();
        // The bar is notation of this table, not part of a name: for North|T1 it stands at 5,
        // which gives North and T1. Later is added second with its flag true while the first has
        // false, so the expected folder shows that the position decides.
        if (const std::size_t bar = name.find('|'); bar != std::string::npos)
        {
            // "<name>|<trial>": the first environment holds a trial.
            pipeline->environments = CEnvironments("Trial", "Site");
            pipeline->environments.Add(CEnvironment(name.substr(0, bar), name.substr(bar + 1), false));
            pipeline->environments.Add(CEnvironment("Later", "", true));
        }
        project->SetPipeline(std::move(pipeline));
        // This record makes the project a session; without it, as in the last part of the test,
        // PrepareTVXOutputFolder does nothing.
        CTVXInformation record("", output, "", -1, 1, true);
        project->SetTVXInformation(record);
        PrepareTVXOutputFolder(project);
        EXPECT_EQ(project->GetOutputFolder(), folder);
        EXPECT_TRUE(DirectoryExists(folder));
        EXPECT_EQ(m_services.calls, std::vector<std::string>{"SetEngineWorkingDirectory " + folder});
    }
    // Where ../up would have led from the output directory.
    EXPECT_FALSE(std::filesystem::exists(Scratch("up")));

    // Not a session: nothing at all.
    m_services.calls.clear();
    CProject* plain = CreateCurrentProject(CProject::eSEA);
    plain->SetOutputFolder("/kept");
    PrepareTVXOutputFolder(plain);
    EXPECT_EQ(plain->GetOutputFolder(), "/kept");
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProjectOpenTest, AnOutputFolderThatCannotBeMadeKeepsTheSessionFolder)
{
    // A folder cannot be made below a regular file, whatever rights the test runs with.
    WriteBytes(Scratch("blocker"), "a file where a folder should be");
    const std::string path = Scratch("S/session.xml");
    WriteBytes(Scratch("S/trial.csv"), "Geno,Env,A\nG1,E1,1\n");
    WriteBytes(path, SessionText(ProjectElementText(CProject::eGxE, "G"),
                                 "OutputDirectory=\"" + Scratch("blocker/out") + "\"",
                                 "<Datafile name=\"trial.csv\" />"));
    ASSERT_EQ(OpenProjectFile(path), eProjectFileRead);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text,
              "Cannot create output location folder.\nOutput will be written to the input location folder.");
    EXPECT_EQ(Messages()[0].kind, 2);
    EXPECT_EQ(GetCurrentProject()->GetOutputFolder(), Scratch("S"));
    // The data store goes there too, not into the folder that could not be made.
    EXPECT_EQ(GetCurrentProject()->GetDataStoreFile(), Scratch("S") + "/" + DataStoreFileName());
    // Third from the end, before the two diagram calls, is the last step of the preparation: the
    // engine is sent to the session's own folder.
    EXPECT_EQ(m_services.calls[m_services.calls.size() - 3], "SetEngineWorkingDirectory " + Scratch("S"));
}

TEST_F(ProjectOpenTest, RestoringNeedsAProjectAndASavedStore)
{
    EXPECT_FALSE(RestoreDataStore(nullptr));
    PrepareProjectData(nullptr);

    // No saved store beside the project file: the data store stays absent.
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetProjectFile(Scratch("P/none.xml"));
    project->SetOutputFolder(Scratch("P"));
    std::filesystem::create_directories(Scratch("P"));
    // The path of the data store is set even though there is nothing to restore; the missing saved
    // file leads to no call and no new file.
    PrepareProjectData(project);
    EXPECT_EQ(project->GetDataStoreFile(), Scratch("P/Datastore.qsv"));
    EXPECT_FALSE(std::filesystem::exists(project->GetDataStoreFile()));
    EXPECT_TRUE(m_services.calls.empty());
}

TEST_F(ProjectOpenTest, ClosingLetsTheWindowsGoAndDeletesTheGraphListPage)
{
    CloseProject();
    EXPECT_TRUE(m_services.calls.empty());

    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetOutputFolder(Scratch("P"));
    project->AddGraph(Scratch("P/plot.png"));
    WriteBytes(Scratch("P/graphlist.htm"), "<html></html>");
    // A data import the project queued and no run sent goes with the project.
    ASSERT_TRUE(DispatchScript("IMPORT 'old session.csv'\n", true, kNoNodeType));
    // Without a waiting script, the check for an empty one after closing would prove nothing.
    ASSERT_FALSE(GetPendingScript().empty());
    CloseProject();
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(m_services.calls, std::vector<std::string>{"CloseProjectWindows"});
    EXPECT_FALSE(std::filesystem::exists(Scratch("P/graphlist.htm")));
}

} // namespace
