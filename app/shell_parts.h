#pragma once

// The program's commands, windows and engine link that the start-up, the menu dispatcher, the
// tool bar and the main frame's hook call but that live elsewhere (project commands, document
// tabs, the project window, printing, the engine server link, the component configuration).
// The shell reaches all of them through this one interface; until a part is built, its default
// does nothing (UnbuiltShellParts), and tests install a recording implementation.

#include <string>

namespace toolkit
{
class Window;
}

// What the menus and the tool bar need to know of the current project.
struct ProjectState
{
    bool open = false;
    int kind = 4;                    // 0 single environment, 1 GxE, 2 and 3 QTL, 4 none
    bool tvxSession = false;         // the project came from a TVX session file
    bool tvxOutputDefaulted = false; // its TVX output directory was defaulted
};

class ShellParts
{
public:
    virtual ~ShellParts() = default;

    // Start-up, in the order the initialisation calls them.
    virtual void InitSpreadsheetSupport() {}
    virtual void LoadEngineConfiguration() {}
    virtual void InitKeywordLists() {}
    virtual void InitAnalysisOptions() {}
    virtual void OpenTabContainer() {}
    virtual void ShowProjectWindow() {}
    virtual void OpenOutputWindowTab() {}
    virtual void OpenAnalysisPipelineTab() {}
    // Sets the fault counter shared with the engine server to 1 (start and exit).
    virtual void ResetFaultId() {}
    // Tells a running engine server that the program started (messages 1029 and 1030).
    virtual void GreetRunningEngineServer() {}
    virtual void InitPrintSetup() {}
    virtual bool IsREngine() { return false; }
    // Under R the Output window shows plain text and the Input window is not coloured.
    virtual void UsePlainTextWindows() {}
    virtual void LayoutDockWindow() {}
    // When the application state goes at the end.
    virtual void FreeKeywordLists() {}
    virtual void FreeSpreadsheetSupport() {}

    // The current project.
    virtual ProjectState CurrentProject() { return ProjectState(); }
    // Opens a project or session file; reports its own failures. 4 means the data could not be
    // located in the project's data file.
    virtual int OpenProjectFile(const std::string& /*path*/) { return 0; }

    // Menu and tool bar commands.
    virtual void NewProjectCommand() {}
    virtual void OpenProjectCommand() {}
    virtual void CloseProject() {}
    virtual void SaveProjectCommand(long /*commandId*/) {}
    virtual void ShowComponentManager() {}
    virtual void PrintOutput(toolkit::Window* /*textWindow*/) {}
    virtual void PrinterSetup() {}
    virtual void ShowDocumentTab(const std::string& /*name*/) {}
    virtual void AddData() {}
    virtual void ShowAboutBox() {}
    virtual void ShowProjectProperties() {}
    virtual void UploadResults() {}

    // The engine server link.
    // Whether a process is the engine server the program found or started; only its messages
    // 1125 and 1126 are heard.
    virtual bool IsEngineServerProcess(long /*processId*/) { return false; }
    // Looks whether the engine server the program is connected to was lost (called by a timer of
    // the frame's endpoint and when a connection to it closes).
    virtual void WatchEngineServer() {}
    // A data message from the engine server's process; 1 when it was handled.
    virtual long DispatchEngineMessage(long /*sender*/, long /*code*/, const std::string& /*data*/)
    {
        return 0;
    }
    // Whether the program started the engine server and is waiting for it to say it is ready.
    virtual bool IsEngineStartRequested() { return false; }
    // Message 1125: the engine server is ready.
    virtual void OnEngineServerReady() {}
    // Appends the engine's output file of that number to the Output window. True when the server
    // may delete the file: its text is in the Output window, or the file is gone.
    virtual bool AppendServerOutputFile(long /*fileNumber*/) { return false; }
    // Posts a message to the engine server's window when it runs (1026 taken, 1027 quit).
    virtual void PostToEngineServer(int /*message*/, long /*wParam*/, long /*lParam*/) {}
    // Tells a running engine server the working folder (a server that another program started
    // and that greets this one).
    virtual void SendWorkingDirectory(const std::string& /*folder*/) {}

    // Exit: the clean-up before the program ends (graph list page of the project, temporary data
    // store, saving the engine configuration), and closing the text windows.
    virtual void PrepareExit() {}
    virtual void CloseTextWindows() {}
    // Empties the Output and Input windows (closing the project does it, with or without one).
    virtual void ClearTextWindows() {}
};

// Does nothing at all: what runs before the program installs its own parts (app/program_parts.h).
class UnbuiltShellParts : public ShellParts
{
};

// The parts in use; UnbuiltShellParts until another is installed. The caller keeps ownership
// of what it installs and puts null back before destroying it.
ShellParts& Parts();
void InstallShellParts(ShellParts* parts);
