#pragma once

// What the shell's tests share: a recording implementation of the shell parts, and a fixture
// that gives each test its own settings, runtime and temporary folders and the program's main
// window, started as the program starts it.

#include "app/shell_parts.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/task_window.h"

#include <QPointer>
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

    std::unique_ptr<ProgramEnvironment> environment;
    RecordingModalHost host;
    RecordingShellParts parts;
    QPointer<toolkit::TaskWindow> frame;
};

} // namespace testsupport
