/*
 * Tests how the current statistical engine, Quarnel or R, is chosen, replaced and saved, and what
 * depends on it: the rule for names, the running of pipeline nodes and the project's data store
 * file. The engine, the R path, the open project and the saved configuration are global, so the
 * tests that change them share a fixture that resets them before and after each test and points
 * the configuration folder into a scratch folder. LoadEngineConfiguration reads a configuration
 * file and sets the engine from it; SaveEngineConfiguration writes the file back. Errors meant for
 * the user are collected by a recording shell and compared as text.
 */
#include "core/component_config.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/structure_name.h"
#include "core/tvx_information.h"
#include "engine/data_store_file.h"
#include "engine/engine_configuration.h"
#include "engine/node_run_dispatch.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "tests/case_names.h"
#include "tests/core/scratch_folder.h"
#include "tests/core/unprivileged_child.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Engines and identifiers

struct IdentifierCase
{
    std::string name;
    // The two expected answers are independent: a name can suit both engines, one of them or
    // neither.
    bool quarnel;
    bool r;
};

// The table pins down two rules. Quarnel takes letters, digits, '_' and '%', at most 32
// characters; R takes letters, digits, '_' and '.', and even 100 characters pass. Neither accepts
// a leading digit or an empty name.
TEST(IsValidIdentifier, FollowsEachEngineLanguage)
{
    // Exactly 32 characters: 26 small letters, 3 capitals, '_', '%' and '9'. It sits on Quarnel's
    // length limit, while R refuses it because of the '%'.
    const std::string allowed32 = "abcdefghijklmnopqrstuvwxyzABC_%9";
    // Accented letters in UTF-8 are refused by both engines. The name with a zero byte is built
    // with its length of 3, so the check has to look past that byte instead of stopping after the
    // valid "a".
    const IdentifierCase cases[] = {
        {"abc_1%", true, false},
        {"1abc", false, false},
        {"", false, false},
        {allowed32, true, false},
        {std::string(32, 'x'), true, true},
        {std::string(33, 'x'), false, true},
        {std::string(100, 'y'), false, true},
        {"a.b", false, true},
        {"%x", true, false},
        {".x", false, true},
        {"_x", true, true},
        {"Yield2020", true, true},
        {"a b", false, false},
        {"x-y", false, false},
        {"x!", false, false},
        {"\xc3\xa9t\xc3\xa9", false, false},
        {std::string("a\0b", 3), false, false},
    };
    const CQuarnelStatsEngine quarnel;
    const CRStatsEngine r;
    for (const IdentifierCase& item : cases)
    {
        // The quotes in the failure text make an empty name or one with a blank recognisable.
        EXPECT_EQ(quarnel.IsValidIdentifier(item.name), item.quarnel) << "'" << item.name << "'";
        EXPECT_EQ(r.IsValidIdentifier(item.name), item.r) << "'" << item.name << "'";
    }
}

TEST(StatsEngine, EachEngineSaysWhatItIs)
{
    EXPECT_TRUE(CQuarnelStatsEngine().IsQuarnel());
    EXPECT_FALSE(CQuarnelStatsEngine().IsR());
    EXPECT_FALSE(CRStatsEngine().IsQuarnel());
    EXPECT_TRUE(CRStatsEngine().IsR());
}

// Run operations that record how they were called.
struct RecordingNodeRuns final : INodeRuns
{
    // Project and node are kept as addresses, so a test can check identity. Trait and environment
    // label are copies and stay valid after the run's arguments are gone.
    struct Call
    {
        ENodeRunOperation operation;
        CProject* project;
        CPipelineNode* node;
        std::string trait;
        std::int32_t runIndex;
        std::string environment;
    };

    // Constructing the object installs it and destroying it leaves no run operations installed, so
    // its scope decides which RunNode calls it sees. Two of them must not overlap: the end of
    // either one uninstalls both.
    RecordingNodeRuns() { SetNodeRuns(this); }
    ~RecordingNodeRuns() override { SetNodeRuns(nullptr); }

    bool Run(ENodeRunOperation operation, CProject& project, CPipelineNode& node, const std::string& trait,
             std::int32_t runIndex, const CEnvironment& environment) override
    {
        calls.push_back({operation, &project, &node, trait, runIndex, environment.GetLabel()});
        return result;
    }

    // The answer given to the engine for the following runs; a test changes it to see that RunNode
    // passes a failure on.
    bool result = true;
    std::vector<Call> calls;
};

// One call goes through each engine, with a run index that is negative and then the largest 32-bit
// value, to show that the number arrives unchanged.
TEST(RunNode, CallsTheRunOperationOfTheEngineWithItsArguments)
{
    CProject project(0, "p");
    const CEnvironment environment("Wageningen", "T1", true);
    RecordingNodeRuns runs;
    CVarCovarModellingNode node;
    // An array that can be written to, so that the name can be altered after the first run.
    char trait[] = "Yield";

    EXPECT_TRUE(CQuarnelStatsEngine().RunNode(&project, &node, trait, -7, environment));
    trait[0] = 'F'; // The run got its own copy of the name.
    runs.result = false;
    EXPECT_FALSE(CRStatsEngine().RunNode(&project, &node, "", 2147483647, environment));

    // Stops the test here if a call is absent, because the lines below index into the list.
    ASSERT_EQ(runs.calls.size(), 2u);
    EXPECT_EQ(runs.calls[0].operation, ENodeRunOperation::eQuarnel);
    EXPECT_EQ(runs.calls[0].project, &project);
    EXPECT_EQ(runs.calls[0].node, &node);
    EXPECT_EQ(runs.calls[0].trait, "Yield");
    EXPECT_EQ(runs.calls[0].runIndex, -7);
    EXPECT_EQ(runs.calls[0].environment, "Wageningen - T1");
    EXPECT_EQ(runs.calls[1].operation, ENodeRunOperation::eR);
    EXPECT_EQ(runs.calls[1].trait, "");
    EXPECT_EQ(runs.calls[1].runIndex, 2147483647);
}

// RunNode takes the trait as a C string, but the run operation takes a std::string, which cannot
// be built from a null pointer. The check therefore has to come before the call.
TEST(RunNode, RefusesMissingArgumentsWithoutCallingTheRuns)
{
    CProject project(0, "p");
    const CEnvironment environment("E", "", true);
    CVarCovarModellingNode node;
    {
        // The inner block ends the life of the recorder, so that the last expectation of this test
        // meets an engine with no run operations installed.
        RecordingNodeRuns runs;
        EXPECT_FALSE(CQuarnelStatsEngine().RunNode(nullptr, &node, "Yield", 1, environment));
        EXPECT_FALSE(CRStatsEngine().RunNode(&project, &node, nullptr, 1, environment));
        EXPECT_FALSE(CRStatsEngine().RunNode(&project, nullptr, "Yield", 1, environment));
        EXPECT_TRUE(runs.calls.empty());
    }
    // Without run operations installed no node runs.
    EXPECT_FALSE(CQuarnelStatsEngine().RunNode(&project, &node, "Yield", 1, environment));
}

// The current engine and the data store

// Restores the global state that these tests change: the current engine, the R path, the
// current project, the saved configuration, the shell and the environment variables that
// decide the application data folder.
class EngineState : public testing::Test
{
protected:
    // Keeps error texts in the order shown, so a test can compare the whole list and notice a
    // second message as well as a wrong one.
    class RecordingShell : public IEngineConfigurationShell
    {
    public:
        void ShowError(const std::string& text) override { errors.push_back(text); }
        std::vector<std::string> errors;
    };

    // The old variables are read before XDG_CONFIG_HOME is replaced; otherwise TearDown would put
    // the scratch path back as the original value.
    void SetUp() override
    {
        m_savedHome = Variable("HOME");
        m_savedConfigHome = Variable("XDG_CONFIG_HOME");
        ::setenv("XDG_CONFIG_HOME", m_scratch.PathOf("config").c_str(), 1);
        // Done here as well as in TearDown, because tests outside this fixture may have left
        // global state behind.
        ResetGlobals();
        SetEngineConfigurationShell(&m_shell);
    }

    void TearDown() override
    {
        // Runs while XDG_CONFIG_HOME still leads into the scratch folder, so that nothing done by
        // the reset can reach the real configuration of the user.
        ResetGlobals();
        // The shell is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        SetEngineConfigurationShell(nullptr);
        Restore("HOME", m_savedHome);
        Restore("XDG_CONFIG_HOME", m_savedConfigHome);
    }

    static void ResetGlobals()
    {
        // The project goes first: setting an engine renames the open project's data store and
        // deletes an existing file of the new name.
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        GetSavedComponentConfig().Clear();
    }

    // Follows from XDG_CONFIG_HOME, which SetUp sets to <scratch>/config; the program adds the
    // rest of the path itself.
    std::string AppDataFolder() const { return m_scratch.PathOf("config/Mirelta/1.7"); }
    std::string AppDataConfigFile() const { return AppDataFolder() + "/QXConfig.xml"; }
    // The program is taken to lie in <scratch>/opt/bin, so its own configuration is
    // <scratch>/opt/QXConfig.xml.
    std::string ProgramPath() const { return m_scratch.PathOf("opt/bin/mirelta"); }
    std::string ProgramConfigFile() const { return m_scratch.PathOf("opt/QXConfig.xml"); }

    // ASSERT_EQ needs a function returning void, and a failure leaves this helper but not the
    // calling test, which goes on without the file.
    static void WriteConfiguration(const std::string& path, const CComponentList& list)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(list.Save(path), 0);
    }

    // Builds a list with one installation under "Statistical engine", the component whose
    // installation decides the engine at start. The name of the installation selects Quarnel or R,
    // and the path becomes the R path if R is selected.
    static CComponentList EngineConfiguration(const char* name, const char* path)
    {
        CComponentList list;
        list.AddComponent("Statistical engine");
        list.AddInstallationToComponent("Statistical engine", CInstallation(name, path, true, 1));
        return list;
    }

    ScratchFolder m_scratch;
    RecordingShell m_shell;

private:
    // An empty optional means the variable was not set, which differs from set but empty. The text
    // is copied because a later setenv may invalidate the pointer from getenv.
    static std::optional<std::string> Variable(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    // A variable that did not exist before is removed again, since an empty HOME is not the same
    // as none.
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> m_savedHome;
    std::optional<std::string> m_savedConfigHome;
};

using CurrentEngine = EngineState;

// Files of both names exist at first. Each switch must delete the file of the engine that becomes
// current and leave the other one, so the .qsv file survives the switch to R and goes with the
// switch back.
TEST_F(CurrentEngine, ReplacingTheEngineRenamesTheOpenProjectsDataStore)
{
    const std::string folder = m_scratch.PathOf("project");
    std::filesystem::create_directories(folder);
    ScratchFolder::WriteBytes(folder + "/Datastore.rData", "stale");
    ScratchFolder::WriteBytes(folder + "/Datastore.qsv", "stale");
    CProject* project = CreateCurrentProject(1);
    // The folder is set before the switch because the data store path is put together from it when
    // the engine changes.
    project->SetOutputFolder(folder);

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_TRUE(IsREngine());
    EXPECT_FALSE(IsQuarnelEngine());
    EXPECT_EQ(project->GetDataStoreFile(), folder + "/Datastore.rData");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Datastore.rData"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Datastore.qsv"));

    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    EXPECT_TRUE(IsQuarnelEngine());
    EXPECT_EQ(project->GetDataStoreFile(), folder + "/Datastore.qsv");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Datastore.qsv"));

    // A null engine is refused; the data store stays as it is.
    SetStatsEngine(nullptr);
    ASSERT_NE(GetStatsEngine(), nullptr);
    EXPECT_TRUE(IsQuarnelEngine());
}

// ValidateStructureName has no engine argument. The same names are therefore tried under both
// engines: "plant.height" passes under R and throws under Quarnel.
TEST_F(CurrentEngine, DataConfigurationNamesAreCheckedByTheCurrentEnginesRule)
{
    // With 40 characters the name is beyond Quarnel's limit of 32 but allowed in R.
    const std::string longName(40, 'a');
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_NO_THROW(ValidateStructureName("plant.height", "trait"));
    EXPECT_NO_THROW(ValidateStructureName(longName, "trait"));
    EXPECT_NO_THROW(ValidateStructureName("a.b", "trait"));
    try
    {
        ValidateStructureName("a%", "trait");
        // Reached only when no exception was thrown; without it the test would pass silently in
        // that case.
        ADD_FAILURE() << "R names take no '%'";
    }
    catch (const CQXException& e)
    {
        // The whole text is compared, because it names the kind of structure and the refused name
        // and states the rule of the current engine.
        EXPECT_STREQ(e.what(), "Illegal characters in trait data structure name: a%\n\n"
                               "A name must start with a non-numeric character.\n"
                               "It can include alpha-numeric characters plus the '_' and '.' characters.");
    }

    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    EXPECT_THROW(ValidateStructureName(std::string(33, 'a'), "trait"), CQXException);
    EXPECT_THROW(ValidateStructureName("1abc", "genotype"), CQXException);
    EXPECT_NO_THROW(ValidateStructureName(std::string(32, 'a'), "trait"));
    EXPECT_THROW(ValidateStructureName("plant.height", "trait"), CQXException);
    EXPECT_THROW(ValidateStructureName(longName, "trait"), CQXException);
    EXPECT_NO_THROW(ValidateStructureName("plant_height", "trait"));
}

// A session's output directory takes precedence over the project's own output folder, which points
// elsewhere here so that the two cannot be confused.
TEST_F(CurrentEngine, TheDataStoreOfASessionLiesInItsOutputDirectory)
{
    const std::string output = m_scratch.PathOf("session");
    std::filesystem::create_directories(output);
    ScratchFolder::WriteBytes(output + "/Datastore.rData", "stale");
    CProject* project = CreateCurrentProject(0);
    project->SetOutputFolder(m_scratch.PathOf("elsewhere"));
    // Written with the other platform's separators, as a session file may hold it.
    std::string written = output + "\\";
    // The directory ends in a backslash, yet the expected path has one '/' before the file name,
    // so the trailing separator must be converted or dropped and not doubled.
    project->SetTVXInformation(CTVXInformation("http://tvx", written, "", 42, 1, true));

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_EQ(project->GetDataStoreFile(), output + "/Datastore.rData");
    EXPECT_FALSE(std::filesystem::exists(output + "/Datastore.rData"));
}

// Without a folder the data store is the bare name "Datastore.qsv", which refers to whatever
// directory the process happens to be in. A file of that name there need not belong to the
// project, so it must survive.
TEST_F(CurrentEngine, AProjectWithoutAFolderDeletesNothing)
{
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(m_scratch.Path());
    ScratchFolder::WriteBytes("Datastore.qsv", "someone else's");
    CProject* project = CreateCurrentProject(0);

    SetDataStoreFile(project);
    // A null project is accepted and does nothing.
    SetDataStoreFile(nullptr);
    EXPECT_EQ(project->GetDataStoreFile(), "Datastore.qsv");
    EXPECT_TRUE(std::filesystem::exists("Datastore.qsv"));
    // The working directory belongs to the whole process and would carry over into later tests.
    // The expectations above do not return early on failure, so this line is still reached.
    std::filesystem::current_path(before);
}

// Choosing the engine at start

using EngineChoice = EngineState;

TEST_F(EngineChoice, WithoutAnyConfigurationTheDefaultsChooseQuarnel)
{
    // Starts from R with a leftover path, so the test fails if loading leaves either of them as it
    // was.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SetRInstallationPath("/left/over");
    LoadEngineConfiguration(ProgramPath());

    EXPECT_TRUE(IsQuarnelEngine());
    EXPECT_EQ(GetRInstallationPath(), "");
    CComponentList defaults;
    defaults.EnsureDefaultComponents();
    EXPECT_EQ(GetSavedComponentConfig(), defaults);
    // The folder is made at start, so that the configuration can be saved there at exit.
    EXPECT_TRUE(std::filesystem::is_directory(AppDataFolder()));
    EXPECT_TRUE(m_shell.errors.empty());
}

using case_names::operator<<;

// One start of the program: the installation named in each of the two possible files, and the
// engine and R path that must result.
struct ChoiceCase
{
    const char* description;
    const char* appDataInstallation; // nullptr: no file in the application data folder
    const char* programInstallation; // nullptr: no file beside the program
    bool expectR;
    // Empty when Quarnel is chosen, even though the file gives a path for that installation too.
    const char* expectedRPath;
};

class EngineChoiceByFile : public EngineState, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(EngineChoiceByFile, TheActiveEngineInstallationDecides)
{
    const ChoiceCase& item = GetParam();
    // The two files carry different paths, so the resulting R path also tells which file was read.
    if (item.appDataInstallation != nullptr)
        WriteConfiguration(AppDataConfigFile(),
                           EngineConfiguration(item.appDataInstallation, "/from/app/data"));
    if (item.programInstallation != nullptr)
        WriteConfiguration(ProgramConfigFile(),
                           EngineConfiguration(item.programInstallation, "/from/program"));

    LoadEngineConfiguration(ProgramPath());
    EXPECT_EQ(IsREngine(), item.expectR);
    EXPECT_EQ(IsQuarnelEngine(), !item.expectR);
    EXPECT_EQ(GetRInstallationPath(), item.expectedRPath);
    EXPECT_TRUE(m_shell.errors.empty());
}

// Only the spellings "Quarnel" and "QuarNel" select the built-in engine; "quarnel" in small
// letters counts as the name of an R installation. In the last case both files exist and the one
// in the application data folder wins, so R beside the program is ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, EngineChoiceByFile,
    testing::Values(ChoiceCase{"an R installation", "R 4.3", nullptr, true, "/from/app/data"},
                    ChoiceCase{"lower-case quarnel is not the built-in engine", "quarnel", nullptr, true,
                               "/from/app/data"},
                    ChoiceCase{"the built-in engine", "Quarnel", nullptr, false, ""},
                    ChoiceCase{"the older spelling", "QuarNel", nullptr, false, ""},
                    ChoiceCase{"beside the program", nullptr, "R", true, "/from/program"},
                    ChoiceCase{"the user's file first", "Quarnel", "R", false, ""}));

// An empty name is not one of the built-in spellings, so it falls to R like other names, and its
// path is used.
TEST_F(EngineChoice, AnInstallationWithAnEmptyNameSelectsR)
{
    WriteConfiguration(AppDataConfigFile(), EngineConfiguration("", "/opt/R"));
    LoadEngineConfiguration(ProgramPath());
    EXPECT_TRUE(IsREngine());
    EXPECT_EQ(GetRInstallationPath(), "/opt/R");
}

TEST_F(EngineChoice, AnUnreadableFileLeavesTheDefaults)
{
    std::filesystem::create_directories(AppDataFolder());
    // The XML breaks off before its elements are closed, so it cannot be parsed.
    ScratchFolder::WriteBytes(AppDataConfigFile(), "<Components><Component name='Statistical engine'>");
    // A valid file that would select R. If loading fell back to it, the engine would not be
    // Quarnel.
    WriteConfiguration(ProgramConfigFile(), EngineConfiguration("R", "/from/program"));
    LoadEngineConfiguration(ProgramPath());
    // The file in the application data folder counts even when it cannot be read.
    EXPECT_TRUE(IsQuarnelEngine());
}

// The failure is reported once and loading then goes on to the file beside the program, which
// selects R here.
TEST_F(EngineChoice, AnApplicationDataFolderThatCannotBeMadeIsReportedAndTheProgramGoesOn)
{
    // The configuration folder's place is taken by a file, so no folder can be made under it.
    ScratchFolder::WriteBytes(m_scratch.PathOf("config"), "");
    WriteConfiguration(ProgramConfigFile(), EngineConfiguration("R", "/from/program"));
    LoadEngineConfiguration(ProgramPath());

    EXPECT_EQ(m_shell.errors, std::vector<std::string>{"Unable to create application data folder."});
    EXPECT_TRUE(IsREngine());
    EXPECT_EQ(GetRInstallationPath(), "/from/program");
    // With true the folder is to be created, which throws here; with false the path is merely
    // worked out, and that still succeeds.
    EXPECT_THROW(GetApplicationDataFolder(true), CApplicationDataFolderError);
    EXPECT_EQ(GetApplicationDataFolder(false), AppDataFolder());
}

// Two levels are removed from the program path: "/opt/mirelta/bin/mirelta" gives "/opt/mirelta",
// whatever the inner folder is called. A program directly in the root, a relative path or an empty
// one gives an empty result, meaning there is no such file.
TEST(ConfigFileBesideProgram, IsInTheFolderAboveTheProgramsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/mirelta/bin/mirelta", "/opt/mirelta/QXConfig.xml"},
        {"/opt/mirelta/programs/mirelta", "/opt/mirelta/QXConfig.xml"},
        {"/bin/mirelta", "/QXConfig.xml"},
        {"/mirelta", ""},
        {"bin/mirelta", ""},
        {"mirelta", ""},
        {"", ""},
    };
    for (const auto& [program, expected] : cases)
        EXPECT_EQ(ConfigFileBesideProgram(program), expected) << program;
}

// Saving at exit

using EngineSave = EngineState;

TEST_F(EngineSave, WritesTheSavedConfigurationIntoTheApplicationDataFolder)
{
    LoadEngineConfiguration(ProgramPath());
    // Adds something the defaults lack, so that the comparison after reading would notice a file
    // written from the defaults alone.
    AddInstallationToComponent("Flapjack", CInstallation("Flapjack", "/opt/flapjack", true, 0));
    ASSERT_TRUE(SaveEngineConfiguration());

    CComponentList read;
    ASSERT_EQ(read.Load(AppDataConfigFile()), 0);
    EXPECT_EQ(read, GetSavedComponentConfig());

    // The next start reads what this one saved.
    GetSavedComponentConfig().Clear();
    // The configuration in memory was just cleared, so the path found below can only come from the
    // file.
    LoadEngineConfiguration(ProgramPath());
    EXPECT_EQ(GetActiveInstallationPath("Flapjack"), "/opt/flapjack");
}

// With neither variable set there is no place for the folder. That is not reported as an error,
// but saving returns false and also puts Quarnel and an empty R path in place.
TEST_F(EngineSave, WithoutAnApplicationDataFolderNothingIsWrittenAndQuarnelIsCurrent)
{
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SetRInstallationPath("/usr/lib/R/bin");
    EnsureDefaultComponents();

    EXPECT_FALSE(SaveEngineConfiguration());
    EXPECT_TRUE(IsQuarnelEngine());
    EXPECT_EQ(GetRInstallationPath(), "");
    EXPECT_TRUE(m_shell.errors.empty());
    EXPECT_FALSE(std::filesystem::exists(m_scratch.PathOf("config")));
}

// Here the place of the folder is known but taken by a file. Unlike the case with no folder at
// all, the user gets a message and the engine stays R.
TEST_F(EngineSave, AFolderThatCannotBeMadeIsReported)
{
    ScratchFolder::WriteBytes(m_scratch.PathOf("config"), "");
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_FALSE(SaveEngineConfiguration());
    EXPECT_EQ(m_shell.errors, std::vector<std::string>{"Unable to create application data folder."});
    EXPECT_TRUE(IsREngine());
}

TEST_F(EngineSave, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays)
{
    WriteConfiguration(AppDataConfigFile(), EngineConfiguration("R", "/old"));
    // The bytes are taken before the failed save, so that a truncated or partly written file would
    // show up.
    const std::string before = ScratchFolder::ReadBytes(AppDataConfigFile());
    // Everyone may pass through the folders; only the last one is closed for writing.
    for (const std::string& folder :
         {m_scratch.Path(), m_scratch.PathOf("config"), m_scratch.PathOf("config/Mirelta"), AppDataFolder()})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Read and enter remain allowed but write does not, so no file can be created or replaced by
    // renaming inside the folder.
    ASSERT_EQ(::chmod(AppDataFolder().c_str(), 0555), 0);
    EnsureDefaultComponents();

    const std::string expectedError = "Unable to write the configuration file " + AppDataConfigFile() + ".";
    // The superuser is not held back by permission bits, so the save has to run without privileges
    // to fail. The lambda does its checks itself and returns 0 for success or 1, which is the
    // status compared below.
    const int status = RunUnprivileged(
        [this, &expectedError]
        {
            const bool written = SaveEngineConfiguration();
            return !written && m_shell.errors == std::vector<std::string>{expectedError} ? 0 : 1;
        });
    ::chmod(AppDataFolder().c_str(), 0755);
    // Checked after the folder has its write permission back, so a failure here does not leave a
    // folder that cannot be cleaned up.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ScratchFolder::ReadBytes(AppDataConfigFile()), before);
}

} // namespace
