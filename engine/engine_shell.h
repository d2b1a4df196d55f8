#pragma once

// The services of the application shell (and, through it, of the run side) that the engine link
// calls: the engine's text windows, message boxes, the status bar, the document tabs, the
// pipeline diagram and the current project's pages. The shell installs its implementation at
// start-up; tests install a recording one. Until one is installed, a silent implementation
// answers: nothing is shown and every query gives its empty answer.

#include <cstdint>
#include <string>
#include <vector>

class CProject;

// The icon of a message box that the engine asks for (message 9010).
enum class EEngineBoxIcon
{
    eNone,
    eInformation,
    eWarning,
    eError,
    eQuestion,
};

class CEngineShell
{
public:
    virtual ~CEngineShell() = default;

    // The engine Input window: appends the text and marks the window as changed; nothing when
    // the window does not exist.
    virtual void EchoToInputWindow(const std::string& text) = 0;
    // Text the engine sends for the Input window: appended at the end, recoloured, caret at the
    // end.
    virtual void AppendToInputWindow(const std::string& text) = 0;
    // Streams a server output file (plain text or RTF) into the Output window at its end, keeping
    // the user's view and selection unless the caret stood on the last line. True once the file's
    // text is in the window: only then may the server delete the file.
    virtual bool AppendServerOutput(const std::string& filePath) = 0;
    // Recolours every engine text window after the engine's keywords changed.
    virtual void RecolourEngineWindows() = 0;

    virtual void ShowBusyCursor() = 0;
    // A message box of the kind: 0 information, 1 warning, 2 error, 3 information without a beep.
    virtual int ShowMessage(const std::string& text, int kind) = 0;
    // A box with only an OK button over the active window; nothing when no window is active.
    virtual void ShowEngineMessageBox(EEngineBoxIcon icon, const std::string& caption,
                                      const std::string& message) = 0;
    // The modeless notice of an engine fault (true) or warning (false).
    virtual void ShowCommandErrorNotice(bool isFault) = 0;

    // The first pane of the status bar.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void ShowDocumentTab(const std::string& tabName) = 0;
    // Stores the pipeline stage and redraws the diagram's arrows (300: complete).
    virtual void SetPipelineStage(std::int32_t stage) = 0;
    // Stores the pipeline stage without redrawing.
    virtual void StorePipelineStage(std::int32_t stage) = 0;
    // Clears the GxE module flags, so that every module must be run again.
    virtual void ClearModuleFlags() {}
    virtual void ShowReportPage(const std::string& reportPath) = 0;
    // Writes the current project's graph list page and shows it in the Graphs tab.
    virtual void ShowGraphsPage() = 0;
    virtual void RefreshEnvironmentBranch() = 0;

    // The results folder of the current run, created when missing; empty when there is none.
    virtual std::string GetResultsFolder(CProject* project) = 0;
    virtual void SaveResultsForUpload() = 0;
    // Drops the traits that hold no values from the current project.
    virtual void RemoveMissingTraits(const std::vector<std::string>& names) = 0;
    virtual bool IsStartedFromTvx() = 0;
    // Reads the environment names that the engine exported; true when they were read.
    virtual bool LoadEnvironmentNames(CProject& project) = 0;

    // The engine's working folder as the engine reports it (message 5901); the shell keeps it.
    virtual void SetEngineWorkingFolder(const std::string& folder) = 0;
    // Sends the kept working folder to a newly started engine server.
    virtual void SendWorkingDirectory() = 0;

    // Run-side services that status lines trigger.
    virtual void StoreMarkerStructures(const std::string& dataStoreFile, CProject& project) = 0;
    virtual void CloseLoadingNotice() = 0;
    // The engine reported a fault (message 9015 of kind 0): a marker import that still waits for
    // its "qld" echo has failed, which the shell tells the user, closing the loading notice.
    virtual void NoteEngineFault() {}
    // Whether the marker import whose "qld" echo has come failed, so that none of it is taken for
    // loaded marker data.
    virtual bool MarkerImportFailed() { return false; }
    virtual void UpdateQAReport(CProject& project, const std::string& folder,
                                const std::string& environmentLabel, bool mergeOutliers,
                                bool mergeResiduals) = 0;
    virtual void WriteQAReport(CProject& project, const std::string& folder) = 0;
    // The engine found no results of the environment to combine (echo code "qxlo"): the Output
    // window says it is left out.
    virtual void ReportEnvironmentLeftOut(const std::string& environmentLabel) = 0;
};

// Does nothing and gives every query its empty answer: what answers until a shell is installed,
// and the base of a shell that has only some of the windows yet.
class CSilentEngineShell : public CEngineShell
{
public:
    void EchoToInputWindow(const std::string&) override {}
    void AppendToInputWindow(const std::string&) override {}
    bool AppendServerOutput(const std::string&) override { return false; }
    void RecolourEngineWindows() override {}
    void ShowBusyCursor() override {}
    int ShowMessage(const std::string&, int) override { return 0; }
    void ShowEngineMessageBox(EEngineBoxIcon, const std::string&, const std::string&) override {}
    void ShowCommandErrorNotice(bool) override {}
    void SetStatusText(const std::string&) override {}
    void ShowDocumentTab(const std::string&) override {}
    void SetPipelineStage(std::int32_t) override {}
    void StorePipelineStage(std::int32_t) override {}
    void ShowReportPage(const std::string&) override {}
    void ShowGraphsPage() override {}
    void RefreshEnvironmentBranch() override {}
    std::string GetResultsFolder(CProject*) override { return std::string(); }
    void SaveResultsForUpload() override {}
    void RemoveMissingTraits(const std::vector<std::string>&) override {}
    bool IsStartedFromTvx() override { return false; }
    bool LoadEnvironmentNames(CProject&) override { return false; }
    void SetEngineWorkingFolder(const std::string&) override {}
    void SendWorkingDirectory() override {}
    void StoreMarkerStructures(const std::string&, CProject&) override {}
    void CloseLoadingNotice() override {}
    void UpdateQAReport(CProject&, const std::string&, const std::string&, bool, bool) override {}
    void WriteQAReport(CProject&, const std::string&) override {}
    void ReportEnvironmentLeftOut(const std::string&) override {}
};

// Installs the shell (not owned; null restores the silent one).
void SetEngineShell(CEngineShell* shell);
// The installed shell, or the silent one.
CEngineShell& GetEngineShell();
