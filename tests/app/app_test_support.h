#pragma once

// What the shell's tests share: a recording implementation of the shell parts, and a fixture
// that gives each test its own settings, runtime and temporary folders and the program's main
// window, started as the program starts it.

#include "app/program_parts.h"
#include "app/project_command_parts.h"
#include "app/shell_parts.h"
#include "app/text_windows.h"
#include "core/tvx_information.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/task_window.h"

#include <QPointer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport
{

// Records each call as one line ("OpenProjectFile /a/b.xml", "SaveProjectCommand 1009").
class RecordingShellParts : public ShellParts
{
public:
    RecordingShellParts() { InstallShellParts(this); }
    ~RecordingShellParts() override { InstallShellParts(nullptr); }

    std::vector<std::string> calls;
    ProjectState project;
    int openProjectFileAnswer = 1;
    long serverProcess = -1;
    bool throwOnNewProject = false;

    void Clear() { calls.clear(); }
    bool Called(const std::string& call) const;

    void InitSpreadsheetSupport() override { calls.push_back("InitSpreadsheetSupport"); }
    void LoadEngineConfiguration() override { calls.push_back("LoadEngineConfiguration"); }
    void OpenTabContainer() override { calls.push_back("OpenTabContainer"); }
    void OpenOutputWindowTab() override { calls.push_back("OpenOutputWindowTab"); }
    void OpenAnalysisPipelineTab() override { calls.push_back("OpenAnalysisPipelineTab"); }
    void ResetFaultId() override { calls.push_back("ResetFaultId"); }
    ProjectState CurrentProject() override { return project; }
    int OpenProjectFile(const std::string& path) override
    {
        calls.push_back("OpenProjectFile " + path);
        return openProjectFileAnswer;
    }
    void NewProjectCommand() override
    {
        calls.push_back("NewProjectCommand");
        if (throwOnNewProject)
            throw std::runtime_error("broken command");
    }
    void OpenProjectCommand() override { calls.push_back("OpenProjectCommand"); }
    void CloseProject() override { calls.push_back("CloseProject"); }
    void SaveProjectCommand(long id) override { calls.push_back("SaveProjectCommand " + std::to_string(id)); }
    void ShowComponentManager() override { calls.push_back("ShowComponentManager"); }
    void PrintOutput(toolkit::Window*) override { calls.push_back("PrintOutput"); }
    void PrinterSetup() override { calls.push_back("PrinterSetup"); }
    void ShowDocumentTab(const std::string& name) override { calls.push_back("ShowDocumentTab " + name); }
    void AddData() override { calls.push_back("AddData"); }
    void ShowAboutBox() override { calls.push_back("ShowAboutBox"); }
    void ShowProjectProperties() override { calls.push_back("ShowProjectProperties"); }
    void UploadResults() override { calls.push_back("UploadResults"); }
    bool engineStartRequested = false;
    bool IsEngineServerProcess(long processId) override { return processId == serverProcess; }
    long DispatchEngineMessage(long sender, long code, const std::string& data) override
    {
        calls.push_back("DispatchEngineMessage " + std::to_string(sender) + " " + std::to_string(code) + " " +
                        data);
        return 1;
    }
    bool serverOutputShown = true;
    bool AppendServerOutputFile(long number) override
    {
        calls.push_back("AppendServerOutputFile " + std::to_string(number));
        return serverOutputShown;
    }
    void PostToEngineServer(int message, long, long) override
    {
        calls.push_back("PostToEngineServer " + std::to_string(message));
    }
    bool IsEngineStartRequested() override { return engineStartRequested; }
    void OnEngineServerReady() override
    {
        engineStartRequested = false;
        calls.push_back("OnEngineServerReady");
    }
    void SendWorkingDirectory(const std::string& folder) override
    {
        calls.push_back("SendWorkingDirectory " + folder);
    }
    void PrepareExit() override { calls.push_back("PrepareExit"); }
    void CloseTextWindows() override { calls.push_back("CloseTextWindows"); }
    void ClearTextWindows() override { calls.push_back("ClearTextWindows"); }
};

// Records the project commands' dialogs, tree refreshes and TVX hand-over, one line a call.
class RecordingCommandParts : public CProjectCommandParts
{
public:
    RecordingCommandParts() { SetProjectCommandParts(this); }
    ~RecordingCommandParts() override { SetProjectCommandParts(nullptr); }

    std::vector<std::string> calls;
    std::string chosen; // empty: the chooser is cancelled
    bool traitMeansChanged = false;
    long uploadStatus = 200;
    std::string uploadResponse;

    bool ChooseProjectFile(bool save, const std::string& proposal, std::string& path) override
    {
        calls.push_back(std::string(save ? "Save " : "Open ") + proposal);
        path = chosen;
        return !chosen.empty();
    }
    void RunNewProjectDialog() override { calls.push_back("NewProject"); }
    void RunPropertiesDialog(CProject&) override { calls.push_back("Properties"); }
    void AddFieldTrialData() override { calls.push_back("AddFieldTrialData"); }
    bool AddTraitMeansData() override
    {
        calls.push_back("AddTraitMeansData");
        return traitMeansChanged;
    }
    void RunAddToProjectDialog() override { calls.push_back("AddToProject"); }
    void RefreshTraitBranch() override { calls.push_back("Traits"); }
    void RefreshEnvironmentBranch() override { calls.push_back("Environments"); }
    void RefreshMegaEnvironmentBranch() override { calls.push_back("MegaEnvironments"); }
    void CreateUploadPackage(CTVXInformation&, const std::string& main, const std::string& summary,
                             const std::string& outlier, const std::string&) override
    {
        calls.push_back("Package " + main + "|" + summary + "|" + outlier);
    }
    long SendResultFiles(CTVXInformation&, const std::string& main, const std::string& summary,
                         const std::string& outlier, long timeout, const std::atomic<bool>&) override
    {
        calls.push_back("Send " + main + "|" + summary + "|" + outlier + "|" + std::to_string(timeout));
        return uploadStatus;
    }
    void PipelineButtonMenu(int id, int, int) override { calls.push_back("Menu " + std::to_string(id)); }
    std::string FlapjackQtlFilePath(const CProject&) override { return "/results/FJQTLfile.txt"; }
};

// Points the settings store, the runtime folder and the temporary folder at a fresh folder,
// and the settings library and engine version at the built programs.
class ProgramEnvironment
{
public:
    ProgramEnvironment();
    ~ProgramEnvironment();
    const TemporaryFolder& Folder() const { return m_folder; }
    std::string ProgramTempFolder() const;

private:
    TemporaryFolder m_folder;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// A test with the program's main window started as the program starts it.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // In the test's folders, before the program starts: what the user's settings hold then.
    virtual void BeforeProgramStart() {}

    std::unique_ptr<ProgramEnvironment> environment;
    RecordingModalHost host;
    RecordingShellParts parts;
    QPointer<toolkit::TaskWindow> frame;
};

// A test with the program's main window and the program's own shell parts, as the program
// starts it; an engine server the program started during the test is ended after it.
class ProgramWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the stand-in server the program started: with the quit message, then by force.
    static void StopServer();

    TextWindow& Output();
    // The Audit Trail, opened when it is not open yet.
    TextWindow& Input();

    std::unique_ptr<ProgramEnvironment> environment;
    RecordingModalHost host;
    ProgramShellParts parts;
    QPointer<toolkit::TaskWindow> frame;
};

} // namespace testsupport
