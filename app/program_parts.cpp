/*
 * Joins the program's shell to the engine link, the run code and the spreadsheet. The constructor
 * registers members of this object with them and the destructor withdraws them. Calls then run
 * both ways: the engine link calls into EngineShell, which passes them on to the program's free
 * functions, while the shell calls the ProgramShellParts methods, which forward to the engine,
 * project and window functions, some after checking or converting arguments. The registered
 * addresses point into this object, so it has to live as long as they are in use.
 */
#include "app/program_parts.h"

#include "app/about_box.h"
#include "app/app_state.h"
#include "app/component_manager.h"
#include "app/document_tabs.h"
#include "app/html_pages.h"
#include "app/marker_loading_notice.h"
#include "app/message_boxes.h"
#include "app/pipeline_stage.h"
#include "app/project_commands.h"
#include "app/project_tree.h"
#include "app/sheet_file_readers.h"
#include "app/status_bar.h"
#include "app/termination.h"
#include "app/text_printing.h"
#include "app/text_windows.h"
#include "app/unsaved_changes.h"
#include "engine/audit_trail.h"
#include "engine/engine_configuration.h"
#include "engine/engine_messages.h"
#include "engine/engine_server.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/fault_counter.h"
#include "engine/keyword_lists.h"
#include "engine/r_job_queue.h"
#include "engine/server_watch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_files.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/qa_collection.h"
#include "runs/qtl_steps.h"
#include "runs/result_workbooks.h"
#include "sheet/files/engine_update/table_engine_requests.h"
#include "sheet/formats/csv/paste_text.h"
#include "sheet/formats/dde/dde_link.h"
#include "sheet/formats/sheet_file_writers.h"
#include "sheet/model/records/spreadsheet_options_reading.h"
#include "sheet/window/sheet_windows.h"

#include <limits>
#include <unistd.h>

namespace
{

// An engine box with the engine's caption and icon; it sounds like the program's box of the
// same weight, and information and question boxes are quiet.
toolkit::MessageBoxRequest EngineBoxRequest(EEngineBoxIcon icon, const std::string& caption,
                                            const std::string& message)
{
    // These values stay for eNone and for an icon value outside the cases, giving a box without an
    // icon.
    int kind = -1;
    toolkit::BoxIcon boxIcon = toolkit::BoxIcon::None;
    switch (icon)
    {
    case EEngineBoxIcon::eInformation:
        kind = kMessageQuiet;
        boxIcon = toolkit::BoxIcon::Information;
        break;
    case EEngineBoxIcon::eWarning:
        kind = kMessageWarning;
        boxIcon = toolkit::BoxIcon::Warning;
        break;
    case EEngineBoxIcon::eError:
        kind = kMessageError;
        boxIcon = toolkit::BoxIcon::Error;
        break;
    case EEngineBoxIcon::eQuestion:
        kind = kMessageQuiet;
        boxIcon = toolkit::BoxIcon::Question;
        break;
    case EEngineBoxIcon::eNone:
        break;
    }
    // The request is made first and then given the caption and icon, which replace whatever title
    // and icon it came with.
    toolkit::MessageBoxRequest request = MakeMessageRequest(message, kind);
    request.title = caption;
    request.icon = boxIcon;
    return request;
}

// The first `count` characters of a text, never splitting a UTF-8 character.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    // Each round takes one leading byte and then the continuation bytes that belong to it. With
    // count 1, "éa" gives the two bytes of "é"; a text shorter than count comes back whole.
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
    {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

} // namespace

// What the engine link asks of the shell: the text windows, the document tabs, boxes, the status
// bar, the pipeline stage and the project services are the program's own.
class ProgramShellParts::EngineShell : public CSilentEngineShell, public IEngineConfigurationShell
{
public:
    // The leading :: picks the program's free function. Without it these methods would call
    // themselves without end, as the member name hides the global one.
    void EchoToInputWindow(const std::string& text) override { ::EchoToInputWindow(text); }
    void AppendToInputWindow(const std::string& text) override
    {
        // Without an input window record the text is dropped; no window is opened for it.
        if (TextWindow* record = FindTextWindowRecord(kInputWindow))
            AppendTextAndScroll(*record, text);
    }
    bool AppendServerOutput(const std::string& filePath) override { return ::AppendServerOutput(filePath); }
    void RecolourEngineWindows() override { ::RecolourEngineWindows(); }
    void ShowCommandErrorNotice(bool isFault) override { ::ShowCommandErrorNotice(isFault ? 1 : 0); }
    void SetEngineWorkingFolder(const std::string& folder) override
    {
        // Kept so that SendWorkingDirectory can pass it to the next server. Without an app state
        // nothing is stored.
        if (AppState* state = GetAppState())
            state->workingFolder = FirstCharacters(folder, 256);
    }
    // A server the program has just started is told the folder the last one reported.
    void SendWorkingDirectory() override
    {
        if (const AppState* state = GetAppState())
            ::SetEngineWorkingDirectory(state->workingFolder);
    }

    int ShowMessage(const std::string& text, int kind) override { return ::ShowMessage(text, kind); }
    // Unlike ShowMessage, this hands no answer back to the engine link, even for a question box.
    void ShowEngineMessageBox(EEngineBoxIcon icon, const std::string& caption,
                              const std::string& message) override
    {
        toolkit::ShowMessageBox(EngineBoxRequest(icon, caption, message));
    }
    void SetStatusText(const std::string& text) override { ::SetStatusText(text); }
    bool IsStartedFromTvx() override
    {
        // Without an open project the answer is false.
        const CProject* project = GetCurrentProject();
        return project != nullptr && project->IsTVXSession();
    }

    void ShowDocumentTab(const std::string& tabName) override { ::ShowDocumentTab(tabName); }
    void ShowReportPage(const std::string& reportPath) override { ::ShowReportPage(reportPath); }
    void ShowGraphsPage() override { ::ShowGraphsPage(); }
    // Also repaints the arrows, while StorePipelineStage below changes the number without drawing.
    void SetPipelineStage(std::int32_t stage) override { ::SetPipelineStage(stage); }
    void ClearModuleFlags() override
    {
        // Clearing the flags does not repaint, so arrows already green stay so on screen until the
        // next redraw.
        for (int index = 0; index < kGxEModuleFlagCount; ++index)
            SetStageButtonState(0, index);
    }
    void StorePipelineStage(std::int32_t stage) override { ::StorePipelineStage(stage); }
    std::string GetResultsFolder(CProject* project) override { return ::GetResultsFolder(project); }
    void SaveResultsForUpload() override { ::SaveResultsForUpload(); }
    void RemoveMissingTraits(const std::vector<std::string>& names) override { ::RemoveMissingTraits(names); }
    bool LoadEnvironmentNames(CProject& project) override { return ::LoadEnvironmentNames(project); }
    void RefreshEnvironmentBranch() override { ::RefreshEnvironmentBranch(); }
    void CloseLoadingNotice() override { ::CloseLoadingNotice(); }
    void NoteEngineFault() override { ::FailWaitingMarkerImport(); }
    bool MarkerImportFailed() override { return ::WaitingMarkerImportFailed(); }
    void StoreMarkerStructures(const std::string& dataStoreFile, CProject& project) override
    {
        ::StoreMarkerStructures(dataStoreFile, project);
    }

    // The kind is fixed to error here, while ShowMessage leaves it to the caller.
    void ShowError(const std::string& text) override { ::ShowMessage(text, kMessageError); }

    void UpdateQAReport(CProject& project, const std::string& folder, const std::string& environmentLabel,
                        bool mergeOutliers, bool mergeResiduals) override
    {
        ::UpdateQAReport(&project, folder, environmentLabel, mergeOutliers, mergeResiduals);
    }
    void WriteQAReport(CProject& project, const std::string& folder) override
    {
        ::WriteCombinedQAReport(&project, folder);
    }
    void ReportEnvironmentLeftOut(const std::string& environmentLabel) override
    {
        ::ReportEnvironmentLeftOut(environmentLabel);
    }
};

// The engine shell is made in the initialiser list because its address is handed out at once in
// the body. It implements two interfaces, so the same object is registered twice, once for each.
ProgramShellParts::ProgramShellParts() : m_engineShell(std::make_unique<EngineShell>())
{
    SetEngineShell(m_engineShell.get());
    SetEngineConfigurationShell(m_engineShell.get());
    SetProjectDataServices(&m_dataServices);
    SetRunShell(&m_runShell);
    SetRunSteps(&m_runSteps);
    Set_Spreadsheet_Shell(&m_spreadsheetShell);
    Set_Sheet_Window_Shell(&m_sheetWindowShell);
    InstallSheetFileWriters();
    InstallSheetFileReaders();
    Install_Table_Engine_Requests();
    Install_Clipboard_Text_Import();
    // The engines run the nodes through these from the first command on, and the R job queue
    // writes its scripts into the run's results folder and reports each finished job.
    InstallNodeRuns();
    InstallRJobServices();
}

// Withdraws the registrations in the reverse of the order in which they were made. The members are
// destroyed only after this body ends, so the pointers to them are taken back while the objects
// still exist.
ProgramShellParts::~ProgramShellParts()
{
    SetRJobServices(nullptr);
    Remove_Clipboard_Text_Import();
    Remove_Table_Engine_Requests();
    RemoveSheetFileReaders();
    RemoveSheetFileWriters();
    // Undoes InitSpreadsheetSupport, not a step of the constructor, and runs even if that method
    // was not called.
    Install_Sheet_Windows(nullptr);
    Set_Sheet_Window_Shell(nullptr);
    Set_Spreadsheet_Shell(nullptr);
    SetRunSteps(nullptr);
    SetRunShell(nullptr);
    SetProjectDataServices(nullptr);
    SetEngineConfigurationShell(nullptr);
    SetEngineShell(nullptr);
}

// The task window's create event: the spreadsheet's options from the settings, its limits and
// its memory failure message; Book windows open in the main frame from here on.
void ProgramShellParts::InitSpreadsheetSupport()
{
    Init_Spreadsheet_Options();
    // The programs the user named for the DDE services that do not answer.
    Read_DDE_Server_Programs();
    // The main window is looked up at this moment, so the frame has to exist by now; a null here
    // would be the same call the destructor uses to withdraw it.
    Install_Sheet_Windows(GetMainWindow());
}

void ProgramShellParts::LoadEngineConfiguration()
{
    ::LoadEngineConfiguration();
}

void ProgramShellParts::InitKeywordLists()
{
    ::InitKeywordLists();
}

void ProgramShellParts::FreeKeywordLists()
{
    ::FreeKeywordLists();
}

void ProgramShellParts::InitAnalysisOptions()
{
    ::InitAnalysisOptions();
}

void ProgramShellParts::ResetFaultId()
{
    std::int32_t record = 0;
    SetFaultId(record, true);
}

void ProgramShellParts::GreetRunningEngineServer()
{
    // An empty result means no server window was found, so there is nobody to greet.
    if (FindEngineWindow(eEngineServerWindow).empty())
        return;
    ::GreetEngineServer();
}

void ProgramShellParts::OpenTabContainer()
{
    ::OpenTabContainer();
}

void ProgramShellParts::OpenAnalysisPipelineTab()
{
    ::OpenAnalysisPipelineTab();
}

void ProgramShellParts::ShowProjectWindow()
{
    ::ShowProjectWindow();
}

void ProgramShellParts::LayoutDockWindow()
{
    ::LayoutDockWindow();
}

void ProgramShellParts::ShowDocumentTab(const std::string& name)
{
    ::ShowDocumentTab(name);
}

bool ProgramShellParts::IsREngine()
{
    return ::IsREngine();
}

// Gives a snapshot of the project at the time of the call. Without a project the default state is
// returned, and the project fields are not read.
ProjectState ProgramShellParts::CurrentProject()
{
    ProjectState state;
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return state;
    state.open = true;
    state.kind = project->GetKind();
    state.tvxSession = project->IsTVXSession();
    state.tvxOutputDefaulted = project->GetTVXInformation().IsOutputDirectoryDefaulted();
    return state;
}

int ProgramShellParts::OpenProjectFile(const std::string& path)
{
    const int result = ::OpenProjectFile(path);
    // Runs whatever the result was; only the notice below depends on a file that was read. The
    // result goes back to the caller unchanged.
    MarkCurrentProjectSaved();
    if (result == eProjectFileRead)
        ShowMissingDataStoreNotice(GetCurrentProject());
    return result;
}

void ProgramShellParts::NewProjectCommand()
{
    ::NewProjectCommand();
}

void ProgramShellParts::OpenProjectCommand()
{
    ::OpenProjectCommand();
}

void ProgramShellParts::CloseProject()
{
    CloseProjectOnRequest();
}

void ProgramShellParts::SaveProjectCommand(long commandId)
{
    ::SaveProjectCommand(commandId);
}

void ProgramShellParts::AddData()
{
    ::AddData();
}

void ProgramShellParts::ShowProjectProperties()
{
    ::ShowProjectProperties();
}

void ProgramShellParts::UploadResults()
{
    ::UploadResults();
}

void ProgramShellParts::InitPrintSetup()
{
    ::InitPrintSetup();
}

// The kind is fixed to a text window, whichever window the caller passes.
void ProgramShellParts::PrintOutput(toolkit::Window* textWindow)
{
    ::PrintOutput(textWindow, kWindowText);
}

void ProgramShellParts::PrinterSetup()
{
    ShowPrinterSetup();
}

void ProgramShellParts::ShowComponentManager()
{
    ::ShowComponentManager();
}

void ProgramShellParts::ShowAboutBox()
{
    ::ShowAboutBox();
}

// This is more than a query: a match is also noted as a sign of activity from the server, so call
// it only for a process that has just been heard from.
bool ProgramShellParts::IsEngineServerProcess(long processId)
{
    // The test for a positive id keeps a sender of 0 or below from matching, whatever the server
    // id is at that moment.
    const bool fromServer = processId > 0 && processId == static_cast<long>(EngineServerProcessId());
    if (fromServer)
        NoteEngineServerActivity();
    return fromServer;
}

void ProgramShellParts::WatchEngineServer()
{
    // A server lost while the program ends is no news; the exit goes on.
    if (IsShuttingDown() || IsExitInProgress())
        return;
    CheckEngineServer();
}

long ProgramShellParts::DispatchEngineMessage(long sender, long code, const std::string& data)
{
    // A negative code is dropped because the cast below would turn it into a huge one: -1 would
    // become 18446744073709551615.
    if (code < 0)
        return 0;
    // The frame's endpoint takes connections of our own user only, so the sender is ours.
    platform::EndpointPeer peer;
    // The peer record is built from the sender's process id and this process's own effective user
    // id.
    peer.processId = static_cast<pid_t>(sender);
    peer.userId = ::geteuid();
    return ::DispatchEngineMessage(peer, static_cast<std::uint64_t>(code), data);
}

bool ProgramShellParts::IsEngineStartRequested()
{
    return ::IsEngineStartRequested();
}

void ProgramShellParts::OnEngineServerReady()
{
    ::OnEngineServerReady();
}

bool ProgramShellParts::AppendServerOutputFile(long fileNumber)
{
    // Checked before narrowing to 32 bits. 4294967295 still passes, but 4294967296 would wrap to 0
    // and name a different file.
    if (fileNumber < 0 || fileNumber > static_cast<long>(std::numeric_limits<std::uint32_t>::max()))
        return false;
    // Only a negative result counts as failure; zero is a success.
    return ::AppendServerOutputFile(static_cast<std::uint32_t>(fileNumber)) >= 0;
}

void ProgramShellParts::PostToEngineServer(int message, long wParam, long lParam)
{
    // The message number becomes unsigned below, so a negative one is dropped without notice; the
    // two parameters are passed on unchanged.
    if (message < 0)
        return;
    ::PostToEngineServer(static_cast<std::uint32_t>(message), wParam, lParam);
}

// Sends the caller's folder. The engine shell's method of the same name sends the one stored in
// the app state instead.
void ProgramShellParts::SendWorkingDirectory(const std::string& folder)
{
    ::SetEngineWorkingDirectory(folder);
}

void ProgramShellParts::OpenOutputWindowTab()
{
    // The start of the program's text windows: the Audit Trail has seen no script yet.
    ClearAuditTrail();
    OpenTextWindowTab(kOutputWindow);
}

// Turns off both rich text in the output window and colouring in the input window.
void ProgramShellParts::UsePlainTextWindows()
{
    SetOutputRtfMode(false);
    SetInputColouring(false);
}

void ProgramShellParts::CloseTextWindows()
{
    ::CloseTextWindows();
}

// Empties the Output and Audit Trail windows but names no other text window. ProgramDataServices
// calls this when a project's windows are taken away.
void ProgramShellParts::ClearTextWindows()
{
    ClearTextWindow(kOutputWindow);
    ClearTextWindow(kInputWindow);
}

// Runs while the shells are still registered, since only the destructor withdraws them, so these
// steps can still call back into the program.
void ProgramShellParts::PrepareExit()
{
    RemoveGraphListPage();
    SaveEngineConfiguration();
    Release_Spreadsheet();
}
