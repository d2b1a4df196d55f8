#pragma once

// The shell parts of the running program: the start-up, the menus and the main frame's hook reach
// the engine link, the engine choice and the current project through this implementation. main
// installs it for the whole run; the parts that are not built yet keep the defaults of ShellParts.

#include "app/program_data_services.h"
#include "app/program_run_shell.h"
#include "app/program_spreadsheet_shell.h"
#include "app/shell_parts.h"
#include "runs/program_run_steps.h"

#include <memory>

class ProgramShellParts : public ShellParts
{
public:
    ProgramShellParts();
    ~ProgramShellParts() override;

    void InitSpreadsheetSupport() override;
    void LoadEngineConfiguration() override;
    void InitKeywordLists() override;
    void InitAnalysisOptions() override;
    void ResetFaultId() override;
    void GreetRunningEngineServer() override;
    bool IsREngine() override;
    void OpenTabContainer() override;
    void OpenAnalysisPipelineTab() override;
    void ShowProjectWindow() override;
    void LayoutDockWindow() override;
    void ShowDocumentTab(const std::string& name) override;

    ProjectState CurrentProject() override;
    int OpenProjectFile(const std::string& path) override;
    void NewProjectCommand() override;
    void OpenProjectCommand() override;
    void CloseProject() override;
    void SaveProjectCommand(long commandId) override;
    void AddData() override;
    void ShowProjectProperties() override;
    void UploadResults() override;
    void InitPrintSetup() override;
    void PrintOutput(toolkit::Window* textWindow) override;
    void PrinterSetup() override;
    void ShowAboutBox() override;
    void ShowComponentManager() override;

    bool IsEngineServerProcess(long processId) override;
    void WatchEngineServer() override;
    long DispatchEngineMessage(long sender, long code, const std::string& data) override;
    bool IsEngineStartRequested() override;
    void OnEngineServerReady() override;
    bool AppendServerOutputFile(long fileNumber) override;
    void PostToEngineServer(int message, long wParam, long lParam) override;
    void SendWorkingDirectory(const std::string& folder) override;

    void OpenOutputWindowTab() override;
    void UsePlainTextWindows() override;
    void CloseTextWindows() override;
    void ClearTextWindows() override;

    void PrepareExit() override;
    void FreeKeywordLists() override;

private:
    class EngineShell;
    std::unique_ptr<EngineShell> m_engineShell;
    ProgramDataServices m_dataServices;
    ProgramRunShell m_runShell;
    CProgramRunSteps m_runSteps;
    ProgramSpreadsheetShell m_spreadsheetShell;
    ProgramSheetWindowShell m_sheetWindowShell;
};
