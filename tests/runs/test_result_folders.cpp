// Result folders and file names of a run: where each kind of project puts an environment's
// results, the names of result files, the summary table, switching the output folder, the
// engine's working directory and the numbered graph and Flapjack files. Folders are made in a
// scratch folder; messages go to a recording shell and scripts to the dispatcher (the pending
// buffer, or a stand-in server endpoint in this process for what is sent at once).

#include "core/exceptions.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "runs/result_folders.h"
#include "tests/engine/engine_test_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using engine_test::EngineLinkEnvironment;
using engine_test::FakeEngineServer;

class ResultFoldersTest : public testing::Test
{
protected:
    ResultFoldersTest() : m_base(m_environment.scratch() / "base") { fs::create_directory(m_base); }

    // A project of the kind whose environments are the names (each with an empty trial), with
    // the output folder `m_base` and a run time stamp.
    std::unique_ptr<CProject> MakeProject(CProject::EKind kind, const std::vector<std::string>& environments)
    {
        auto project = std::make_unique<CProject>(kind, "Trial");
        CEnvironments* list = nullptr;
        if (kind == CProject::eSEA)
            list = &project->GetSEAPipeline()->environments;
        else if (kind == CProject::eSEQTL)
            list = &project->GetSEQTLPipeline()->environments;
        for (const std::string& name : environments)
            list->Add(CEnvironment(name, "", true));
        project->SetOutputFolder(m_base);
        project->MakeTimeStamp();
        return project;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& message : m_shell.messages)
        {
            EXPECT_EQ(message.kind, 2) << message.text;
            texts.push_back(message.text);
        }
        return texts;
    }

    EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
    const std::string m_base;
};

TEST_F(ResultFoldersTest, TheTimeStampNamesTheRun)
{
    const auto project = MakeProject(CProject::eSEA, {"North 2016"});
    // "%04d-%02d-%02dT%02d-%02d-%02d": digits but at the separators.
    const std::string stamp = project->GetTimeStamp();
    const std::string shape = "dddd-dd-ddTdd-dd-dd";
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (std::size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                    : stamp[i] == shape[i])
            << stamp;
}

TEST_F(ResultFoldersTest, EnvironmentFoldersByKindAndSession)
{
    struct Case
    {
        const char* label;
        CProject::EKind kind;
        std::vector<std::string> environments;
        bool session;
        std::string runFolder;
        // Relative to the scratch folder; "-" when the label gives no folder there.
        std::string expected;
        bool environmentFolderMade;
    };
    const std::vector<Case> cases = {
        {"one environment: the label is not used", CProject::eSEA, {"North 2016"}, false, "", "base", false},
        {"two environments", CProject::eSEA, {"North 2016", "South"}, false, "", "base/North 2016", true},
        {"the run output folder wins",
         CProject::eSEA,
         {"North 2016", "South"},
         false,
         "run/",
         "run/North 2016",
         true},
        {"QTL of two environments: not made",
         CProject::eSEQTL,
         {"North 2016", "South"},
         false,
         "",
         "base/North 2016",
         false},
        {"QTL of one environment", CProject::eSEQTL, {"North 2016"}, false, "", "base", false},
        {"GxE", CProject::eGxE, {}, false, "", "base", false},
        {"a TVX session, one environment",
         CProject::eSEA,
         {"North 2016"},
         true,
         "run",
         "tvx/North 2016",
         true},
        {"a TVX session of a GxE project", CProject::eGxE, {}, true, "", "tvx/North 2016", true},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(m_environment.scratch() / "base");
        fs::create_directory(m_base);
        const auto project = MakeProject(c.kind, c.environments);
        if (c.session)
        {
            CTVXInformation tvx = project->GetTVXInformation();
            tvx.SetOutputDirectory(m_environment.scratch() / "tvx");
            project->SetTVXInformation(tvx);
        }
        if (!c.runFolder.empty())
            project->SetRunOutputFolder(m_environment.scratch() / c.runFolder);
        const std::string folder = m_environment.scratch() / c.expected;

        EXPECT_EQ(EnvironmentOutputFolder(project.get(), "North 2016"), folder) << c.label;
        EXPECT_EQ(ResultPath(project.get(), "North 2016"), folder + "/" + project->GetTimeStamp()) << c.label;
        EXPECT_EQ(fs::is_directory(folder), c.environmentFolderMade || c.expected == "base") << c.label;
        // Only the environment level is made; the time-stamp folder is made by its writers.
        EXPECT_FALSE(fs::exists(folder + "/" + project->GetTimeStamp())) << c.label;
        // The run's own folder, the combined folder, and the folder of an environment named
        // "Combined", which never is the combined one.
        const std::string base = c.expected == "base" ? folder : fs::path(folder).parent_path().string();
        const std::string stamp = "/" + project->GetTimeStamp();
        EXPECT_EQ(ResultPath(project.get(), ""), base + stamp) << c.label;
        EXPECT_EQ(CombinedResultPath(project.get()), base + "/Combined" + stamp) << c.label;
        EXPECT_EQ(ResultPath(project.get(), "Combined"),
                  (c.expected == "base" ? base : base + "/Combined_") + stamp)
            << c.label;
        EXPECT_EQ(ResultPath(project.get(), "COMBINED"),
                  (c.expected == "base" ? base : base + "/COMBINED_") + stamp)
            << c.label;
    }
    EXPECT_TRUE(m_shell.messages.empty());
    EXPECT_EQ(ResultPath(nullptr, "North 2016"), "");
    EXPECT_EQ(ResultPath(nullptr, ""), "");
    EXPECT_EQ(CombinedResultPath(nullptr), "");
    EXPECT_EQ(EnvironmentOutputFolder(nullptr, "North 2016"), "");

    // A project without any folder has no result folder: never one below the current folder.
    for (const auto& environments : {std::vector<std::string>{"North 2016"}, {"North 2016", "South"}})
    {
        const auto project = MakeProject(CProject::eSEA, environments);
        project->SetOutputFolder("");
        EXPECT_EQ(EnvironmentOutputFolder(project.get(), "North 2016"), "");
        EXPECT_EQ(ResultPath(project.get(), "North 2016"), "");
        EXPECT_EQ(TraitResultFolder(project.get(), CEnvironment("North 2016", "", true)), "");
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{kCannotCreateTraitFolder, kCannotCreateTraitFolder}));
}

TEST_F(ResultFoldersTest, LabelsNeverLeaveTheBaseFolder)
{
    const auto project = MakeProject(CProject::eSEA, {"North 2016", "South"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../x", m_base + "/.._x"},
        {"a/b", m_base + "/a_b"},
        {"a\\b", m_base + "/a_b"},
        {"..", ""},
        {".", ""},
        {"Combined", m_base + "/Combined_"},
        {"North 2016", m_base + "/North 2016"},
    };
    for (const auto& [label, folder] : cases)
    {
        EXPECT_EQ(EnvironmentOutputFolder(project.get(), label), folder) << label;
        EXPECT_EQ(ResultPath(project.get(), label),
                  folder.empty() ? "" : folder + "/" + project->GetTimeStamp())
            << label;
    }
    // Nothing was made beside the base folder, and inside it only the safe names.
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(m_base))
        made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{".._x", "Combined_", "North 2016", "a_b"}));
    // The empty label names the run's own folder, never an environment's.
    EXPECT_EQ(EnvironmentOutputFolder(project.get(), ""), m_base);
    EXPECT_EQ(ResultPath(project.get(), ""), m_base + "/" + project->GetTimeStamp());
    EXPECT_FALSE(fs::exists(m_environment.scratch() / "x"));

    // A refused label has no trait folder: the step is told so and gets nothing.
    EXPECT_EQ(TraitResultFolder(project.get(), CEnvironment(".", "", true)), "");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot create trait folder."}));
    EXPECT_THROW(SwitchToOutputSubfolder(project.get(), m_base, ".."), CQXException);
    EXPECT_EQ(project->GetOutputFolder(), m_base);
}

// Labels that clean to the same name get distinct folders, whatever their order in the list and
// whichever of them is asked for first; a label that is a folder name as it stands keeps it.
TEST_F(ResultFoldersTest, NoTwoEnvironmentsShareAFolder)
{
    struct Case
    {
        std::vector<std::string> environments;
        // The folder name of each environment, in list order.
        std::vector<std::string> folders;
    };
    const std::vector<Case> cases = {
        {{"X/Y", "X_Y"}, {"X_Y_", "X_Y"}},
        {{"X_Y", "X/Y"}, {"X_Y", "X_Y_"}},
        {{"X/Y", "X\\Y", "X_Y"}, {"X_Y_", "X_Y_2", "X_Y"}},
        {{"X/Y", "X_Y", "X_Y_"}, {"X_Y_2", "X_Y", "X_Y_"}},
        {{"Combined", "Combined_"}, {"Combined_2", "Combined_"}},
        {{"combined", "Combined/"}, {"combined_", "Combined_"}},
        {{"X/Y", "E2"}, {"X_Y", "E2"}},
        {{"North 2016", "north 2016"}, {"North 2016", "north 2016"}},
    };
    for (const Case& c : cases)
    {
        const auto project = MakeProject(CProject::eSEA, c.environments);
        std::vector<std::string> folders;
        std::vector<std::string> fromTheEnd;
        for (const std::string& label : c.environments)
            folders.push_back(MakeFolderName(project.get(), label));
        for (auto label = c.environments.rbegin(); label != c.environments.rend(); ++label)
            fromTheEnd.insert(fromTheEnd.begin(), MakeFolderName(project.get(), *label));
        EXPECT_EQ(folders, c.folders) << c.environments.front();
        EXPECT_EQ(fromTheEnd, c.folders) << c.environments.front();
        for (std::size_t i = 0; i < c.environments.size(); ++i)
            EXPECT_EQ(EnvironmentOutputFolder(project.get(), c.environments[i]), m_base + "/" + c.folders[i]);
    }
    // A QTL project's list decides the same way; without a list the label alone decides.
    const auto qtl = MakeProject(CProject::eSEQTL, {"X/Y", "X_Y"});
    EXPECT_EQ(MakeFolderName(qtl.get(), "X/Y"), "X_Y_");
    EXPECT_EQ(MakeFolderName(nullptr, "X/Y"), "X_Y");
    EXPECT_EQ(MakeFolderName(nullptr, "Combined"), "Combined_");
}

TEST_F(ResultFoldersTest, ResultFileNames)
{
    struct Case
    {
        std::string environment;
        bool forQtl;
        std::vector<std::string> activeTraits;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"North 2016", false, {"Yield"}, "Results_North_2016_Yield_means.csv"},
        {"North 2016", false, {"Yield", "Height"}, "Results_North_2016_trait_means.csv"},
        {"North 2016", false, {}, "Results_North_2016_trait_means.csv"},
        {"a/b\\c", false, {"Yield"}, "Results_a_b_c_Yield_means.csv"},
        {"North 2016", true, {"Yield"}, "North_2016_Yield_means_for_qtl_analysis.csv"},
        {"", false, {"Yield"}, "Results_Yield_means.csv"},
        {"", true, {"Yield", "Height"}, "trait_means_for_qtl_analysis.csv"},
    };
    for (const Case& c : cases)
    {
        const auto project = MakeProject(CProject::eSEA, {"North 2016", "South"});
        CTraits& traits = project->GetSEAPipeline()->traits;
        traits.Append("Inactive", false);
        for (const std::string& name : c.activeTraits)
            traits.Append(name, true);
        const CEnvironment environment(c.environment, "", true);
        EXPECT_EQ(ResultFileName(project.get(), "csv", c.forQtl, environment), c.expected) << c.environment;
        EXPECT_EQ(ResultFileName(project.get(), "", c.forQtl, environment), "");
    }

    const auto project = MakeProject(CProject::eSEA, {"North 2016", "South"});
    project->GetSEAPipeline()->traits.Append("Yield", true);
    const CEnvironment north("North 2016", "", true);
    const std::string folder = m_base + "/North 2016/" + project->GetTimeStamp();
    EXPECT_EQ(ResultFilePath(project.get(), "csv", false, north),
              folder + "/Results_North_2016_Yield_means.csv");
    // The trait folder is made on the way.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ResultFilePath(project.get(), "", false, north), "");
    EXPECT_EQ(ResultFilePath(nullptr, "csv", false, north), "");
    const auto gxe = MakeProject(CProject::eGxE, {});
    EXPECT_EQ(ResultFileName(gxe.get(), "csv", false, north), "");
    EXPECT_EQ(ResultFilePath(gxe.get(), "csv", false, north), "");
    EXPECT_TRUE(m_shell.messages.empty());
}

TEST_F(ResultFoldersTest, SummaryTraitsPath)
{
    const auto project = MakeProject(CProject::eSEA, {"North 2016"});
    EXPECT_EQ(SummaryTraitsPath(project.get(), 0), "");
    const std::vector<std::tuple<std::string, long, std::string>> cases = {
        {"/r/run", 0, "/r/run/Summary_traits.csv"},       {"/r/run", 3, "/r/run/Summary_traits_3.csv"},
        {"/r/run/", 3, "/r/run/Summary_traits_3.csv"},    {"\\r\\run\\", 0, "/r/run/Summary_traits.csv"},
        {"\\r\\run", -2, "/r/run/Summary_traits_-2.csv"},
    };
    for (const auto& [runFolder, n, expected] : cases)
    {
        project->SetRunOutputFolder(runFolder);
        EXPECT_EQ(SummaryTraitsPath(project.get(), n), expected) << runFolder << " " << n;
    }
    EXPECT_EQ(SummaryTraitsPath(nullptr, 0), "");
}

TEST_F(ResultFoldersTest, CreateFolderPath)
{
    EXPECT_FALSE(CreateFolderPath(""));
    EXPECT_TRUE(CreateFolderPath(m_base));
    const std::string nested = m_base + "\\a\\b c/d";
    EXPECT_TRUE(CreateFolderPath(nested));
    EXPECT_TRUE(fs::is_directory(m_base + "/a/b c/d"));
    std::ofstream(m_base + "/file") << "x";
    EXPECT_FALSE(CreateFolderPath(m_base + "/file"));
    EXPECT_FALSE(CreateFolderPath(m_base + "/file/below"));
}

// A base folder in which nothing can be made. The tests run as root in CI, where a folder's
// permissions stop nobody, so the folder is one that a regular file stands in the way of.
TEST_F(ResultFoldersTest, AFolderThatCannotBeMade)
{
    const auto project = MakeProject(CProject::eSEA, {"North 2016", "South"});
    project->GetSEAPipeline()->traits.Append("Yield", true);
    const std::string blocked = m_base + "/blocked";
    std::ofstream(blocked) << "a file, not a folder";
    project->SetOutputFolder(blocked);
    const CEnvironment north("North 2016", "", true);

    EXPECT_EQ(TraitResultFolder(project.get(), north), "");
    EXPECT_EQ(ResultFilePath(project.get(), "csv", false, north), "");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Cannot create trait folder.", "Cannot create trait folder."}));
    m_shell.messages.clear();

    try
    {
        SwitchToOutputSubfolder(project.get(), blocked, "North 2016");
        ADD_FAILURE() << "switched";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(
            error.what(),
            "Cannot create output location folder.\nOutput will be written to the input location folder.");
    }
    EXPECT_EQ(project->GetOutputFolder(), blocked);

    SwitchToEnvironmentFolder(project.get(), "North 2016");
    EXPECT_EQ(
        Messages(),
        (std::vector<std::string>{
            "Cannot create output location folder.\nOutput will be written to the input location folder."}));
    EXPECT_EQ(project->GetOutputFolder(), blocked);
    EXPECT_EQ(GetPendingScript(), "");
}

TEST_F(ResultFoldersTest, SwitchingTheOutputFolderTellsTheEngine)
{
    const auto project = MakeProject(CProject::eSEA, {"North 2016", "South"});
    SwitchToEnvironmentFolder(project.get(), "North 2016");
    EXPECT_EQ(project->GetOutputFolder(), m_base + "/North 2016");
    EXPECT_TRUE(fs::is_directory(m_base + "/North 2016"));
    const std::string north = "SET [WORKINGDIRECTORY='" + m_base + "/North 2016']\n";
    EXPECT_EQ(GetPendingScript(), north);
    EXPECT_EQ(m_shell.inputEcho, north);

    SwitchToOutputSubfolder(project.get(), m_base + "\\other", "O'Hara");
    EXPECT_EQ(project->GetOutputFolder(), m_base + "/other/O'Hara");
    EXPECT_TRUE(fs::is_directory(m_base + "/other/O'Hara"));
    EXPECT_EQ(GetPendingScript(), north + "SET [WORKINGDIRECTORY='" + m_base + "/other/O''Hara']\n");

    // Nothing to do without a project, a base or a label.
    SwitchToOutputSubfolder(project.get(), "", "x");
    SwitchToOutputSubfolder(project.get(), m_base, "");
    SwitchToOutputSubfolder(nullptr, m_base, "x");
    SwitchToEnvironmentFolder(project.get(), "");
    SwitchToEnvironmentFolder(nullptr, "x");
    EXPECT_EQ(project->GetOutputFolder(), m_base + "/other/O'Hara");

    // Under R the folder changes and no statement is queued.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    const std::string before = GetPendingScript();
    SwitchToEnvironmentFolder(project.get(), "South");
    EXPECT_EQ(project->GetOutputFolder(), m_base + "/other/O'Hara/South");
    EXPECT_EQ(GetPendingScript(), before);
    EXPECT_TRUE(m_shell.messages.empty());
}

TEST_F(ResultFoldersTest, SendWorkingDirectoryGoesAtOnce)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    DispatchScript("PRINT 'pending'\n", true, kNoNodeType);
    SendWorkingDirectory("C:\\trials\\O'Hara");
    SendWorkingDirectory("");
    EXPECT_EQ(server.TakeScripts(),
              (std::vector<std::string>{"SET [WORKINGDIRECTORY='C:/trials/O''Hara']\n"}));
    EXPECT_EQ(GetPendingScript(), "PRINT 'pending'\n");
    EXPECT_EQ(m_shell.inputEcho, "");

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SendWorkingDirectory("/r");
    EXPECT_TRUE(server.TakeScripts().empty());
}

TEST_F(ResultFoldersTest, GraphAndFlapjackFilesInTheResultsFolder)
{
    EXPECT_EQ(NextGraphFilePath("FieldTrial", "Residuals"), "");
    CProject* project = CreateCurrentProject(CProject::eSEA);
    m_shell.resultsFolder = m_base + "\\results";
    fs::create_directory(m_base + "/results");
    const std::string first = m_base + "/results/FieldTrial_Residuals001.png";
    EXPECT_EQ(NextGraphFilePath("FieldTrial", "Residuals"), first);
    std::ofstream(first) << "png";
    EXPECT_EQ(NextGraphFilePath("FieldTrial", "Residuals"), m_base + "/results/FieldTrial_Residuals002.png");
    EXPECT_EQ(NextGraphFilePath("", "Residuals"), "");
    EXPECT_EQ(NextGraphFilePath("FieldTrial", ""), "");

    EXPECT_EQ(FlapjackQtlFilePath(project), m_base + "/results/FJQTLfile.txt");
    EXPECT_EQ(FlapjackTraitFilePath(project), m_base + "/results/FJTraitFile.txt");
    EXPECT_EQ(FlapjackQtlFilePath(nullptr), "");
    // Without a results folder there is no file: never one in the current folder.
    m_shell.resultsFolder.clear();
    EXPECT_EQ(FlapjackTraitFilePath(project), "");
    EXPECT_EQ(NextGraphFilePath("FieldTrial", "Residuals"), "");
}

} // namespace
