#include "app/project_commands.h"

#include "app/document_tabs.h"
#include "app/html_pages.h"
#include "app/message_boxes.h"
#include "app/pipeline_diagram.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "app/shell_parts.h"
#include "app/status_bar.h"
#include "app/upload_notice.h"
#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/engine_windows.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "project_files/project_files.h"
#include "runs/tvx_handover.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace
{

constexpr std::int32_t kGxEReportOptionsId = 7;

CEnvironments* EnvironmentsOf(CProject& project)
{
    switch (project.GetKind())
    {
    case CProject::eSEA:
        return project.GetSEAPipeline() != nullptr ? &project.GetSEAPipeline()->environments : nullptr;
    case CProject::eSEQTL:
        return project.GetSEQTLPipeline() != nullptr ? &project.GetSEQTLPipeline()->environments : nullptr;
    default:
        return nullptr;
    }
}

// A line of "tenvnames.csv": written by the engine or by R's write.table, so a name may stand in
// double quotes.
std::string EnvironmentName(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty() && line.front() == '"')
    {
        const std::size_t last = line.rfind('"');
        return last > 0 ? line.substr(1, last - 1) : line.substr(1);
    }
    return line;
}

bool IsUploadKind(const CProject* project)
{
    return project != nullptr && (project->GetKind() == CProject::eSEA || project->GetKind() == CProject::eSEQTL);
}

struct UploadFiles
{
    std::string main;
    std::string summary;
    std::string outlier;
};

UploadFiles FilesForUpload(const CProject& project)
{
    UploadFiles files;
    if (project.GetKind() == CProject::eSEQTL)
    {
        files.main = GetProjectCommandParts().FlapjackQtlFilePath(project);
        return files;
    }
    const CTVXInformation record = project.GetTVXInformation();
    files.main = record.GetResultFilePath(CTVXInformation::eOutput, 0);
    files.summary = record.GetResultFilePath(CTVXInformation::eSummary, 0);
    files.outlier = record.GetResultFilePath(CTVXInformation::eOutlier, 0);
    if (!FileExists(files.outlier))
        files.outlier.clear();
    return files;
}

void ShowErrorText(const char* text)
{
    const std::string message = text != nullptr ? text : "";
    ShowMessage(message.empty() ? "Unknown exception" : message, kMessageError);
}

} // namespace

std::string GetResultsFolder(CProject* project)
{
    if (project == nullptr)
        return std::string();
    const std::string folder = MakeScriptPath(project->GetOutputFolder(), project->GetTimeStamp(), "");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        return folder;
    ShowMessage("Cannot create folder.", kMessageError);
    return std::string();
}

bool LoadEnvironmentNames(CProject& project)
{
    CEnvironments* environments = EnvironmentsOf(project);
    if (environments == nullptr)
        return false;
    const std::string path = CombinePath(project.GetOutputFolder(), "tenvnames.csv");
    if (!FileExists(path))
        return false;
    std::ifstream file(path);
    bool read = false;
    if (file)
    {
        environments->Clear();
        std::string line;
        while (std::getline(file, line))
            environments->Add(CEnvironment(EnvironmentName(line), "", true));
        read = true;
    }
    file.close();
    RemoveFile(path);
    return read;
}

void RemoveMissingTraits(const std::vector<std::string>& names)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || project->GetKind() != CProject::eSEA || project->GetSEAPipeline() == nullptr)
        return;
    CSEAPipeline& pipeline = *project->GetSEAPipeline();
    // Formatted before anything is removed: only names that are traits get columns.
    const std::string excluded = pipeline.traits.FormatMeansColumns(names);
    pipeline.traits.RemoveNames(names);
    pipeline.covariates.RemoveNames(names);
    CTVXInformation record = project->GetTVXInformation();
    record.SetExcludedTraits(excluded);
    project->SetTVXInformation(record);
    GetProjectCommandParts().RefreshTraitBranch();
}

std::uint32_t NextTvxOutputNumber(const CProject* project)
{
    if (project == nullptr || !project->IsTVXSession())
        return 1;
    const CTVXInformation record = project->GetTVXInformation();
    std::uint32_t serial = static_cast<std::uint32_t>(record.GetOutputSerial());
    const std::string folder = AddTrailingSeparator(ToForwardSlashes(record.GetOutputDirectory()));
    for (int tries = 0; tries < 0x10000; ++tries)
    {
        serial = serial == 0xFFFF ? 0 : serial + 1;
        const std::string name = folder + FormatString("TVXOutput_%ld_%x.csv", static_cast<long>(record.GetProjectId()),
                                                       static_cast<unsigned>(serial));
        if (!FileExists(name))
            break;
    }
    return serial;
}

std::string SaveAsProposal(const CProject& project)
{
    std::string proposal = AddTrailingSeparator(project.GetOutputFolder());
    std::string name = project.GetName();
    if (name.empty())
        return proposal;
    for (char& c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return proposal + name + ".xml";
}

void NewProjectCommand()
{
    GetProjectCommandParts().RunNewProjectDialog();
}

void OpenProjectCommand()
{
    std::string path;
    if (!GetProjectCommandParts().ChooseProjectFile(false, std::string(), path))
        return;
    CloseProjectCommand();
    Parts().OpenProjectFile(path);
    Parts().ShowDocumentTab("Analysis Pipeline");
}

namespace
{

// Opening or closing a project never starts the engine server: a server started later begins in
// a fresh job, and every run sets its own working folder.
bool EngineServerRunning()
{
    return IsQuarnelEngine() && !FindEngineWindow(eEngineServerWindow).empty();
}

} // namespace

void SetEngineWorkingDirectory(const std::string& folder)
{
    if (EngineServerRunning() && !folder.empty())
        DispatchScriptNow(BuildSetWorkingDirectoryScript(folder), false, kNoNodeType);
}

void StartFreshEngineJob()
{
    if (EngineServerRunning())
        DispatchScriptNow(MakeJobPreamble(), false, kNoNodeType);
}

void CloseProjectCommand()
{
    Parts().ClearTextWindows();
    const bool hadProject = GetCurrentProject() != nullptr;
    if (CProject* project = GetCurrentProject())
    {
        if (project->GetKind() == CProject::eGxE)
            if (GxEReportOptions* report = FindAnalysisSettings<GxEReportOptions>(kGxEReportOptionsId))
                report->SortTrait.Clear();
        // The graph list page goes with the project.
        ::CloseProject();
    }
    // The pages of the project's results go with it; the diagram and the text tabs stay.
    RemoveTab(GetReportPage(), "Report");
    RemoveTab(GetGraphsPage(), "Graphs");
    RemoveTab(GetQualityAssurancePage(), "Quality Assurance");
    SetPipelineStage(0);
    // A run's status line belongs to the project that ran.
    SetStatusText("Ready");
    ShowPipelineDiagram(4);
    Parts().ShowDocumentTab("Analysis Pipeline");
    if (hadProject)
        StartFreshEngineJob();
}

void SaveProjectCommand(long commandId)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
    {
        ShowMessage("Error saving project.", kMessageError);
        return;
    }
    if (commandId == 1009 && !project->GetProjectFile().empty())
        SaveProject(project->GetProjectFile());
    else
        SaveProjectAs(*project);
}

void SaveProjectAs(CProject& project)
{
    std::string path;
    if (!GetProjectCommandParts().ChooseProjectFile(true, SaveAsProposal(project), path))
        return;
    project.SetProjectFile(path);
    SaveProject(path);
}

void AddData()
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    CProjectCommandParts& parts = GetProjectCommandParts();
    switch (project->GetKind())
    {
    case CProject::eSEA:
        parts.AddFieldTrialData();
        parts.RefreshEnvironmentBranch();
        break;
    case CProject::eGxE:
        if (parts.AddTraitMeansData())
        {
            SetPipelineStage(0);
            parts.RefreshTraitBranch();
            parts.RefreshEnvironmentBranch();
            parts.RefreshMegaEnvironmentBranch();
        }
        break;
    case CProject::eSEQTL:
        parts.RunAddToProjectDialog();
        parts.RefreshEnvironmentBranch();
        break;
    default:
        break;
    }
}

void ShowProjectProperties()
{
    if (CProject* project = GetCurrentProject())
        GetProjectCommandParts().RunPropertiesDialog(*project);
}

void SaveResultsForUpload()
{
    CProject* project = GetCurrentProject();
    if (!IsUploadKind(project))
        return;
    try
    {
        if (GetPipelineStage() != kPipelineComplete)
            throw CQXException("A pipeline must be completed before results can be saved to upload to the TVX.");
        CTVXInformation record = project->GetTVXInformation();
        if (!project->IsTVXSession() || !record.IsOutputDirectoryDefaulted())
            return;
        const UploadFiles files = FilesForUpload(*project);
        GetProjectCommandParts().CreateUploadPackage(record, files.main, files.summary, files.outlier,
                                                     project->GetTimeStamp());
    }
    catch (const std::exception& exception)
    {
        ShowErrorText(exception.what());
    }
}

void UploadResults()
{
    CProject* project = GetCurrentProject();
    if (!IsUploadKind(project))
        return;
    if (GetPipelineStage() != kPipelineComplete)
    {
        ShowMessage("A pipeline must be completed before results can be uploaded to the TVX.", kMessageInformation);
        return;
    }
    if (!project->IsTVXSession())
        return;
    const UploadFiles files = FilesForUpload(*project);
    CTVXInformation record = project->GetTVXInformation();
    // The server may take up to the time-out to answer: the window goes on meanwhile, and the
    // user may cancel, which shows nothing more.
    CProjectCommandParts& parts = GetProjectCommandParts();
    const std::optional<long> answer = RunBehindUploadNotice(
        [&](const std::atomic<bool>& cancel)
        { return parts.SendResultFiles(record, files.main, files.summary, files.outlier, kTVXUploadTimeoutMs, cancel); });
    if (!answer)
        return;
    const long status = *answer;
    if (status == 200)
    {
        ShowMessage("Upload of results to TVX successful.", kMessageInformation);
        return;
    }
    ShowMessage(FormatUploadFailure(static_cast<std::int32_t>(status), record.GetResponseText()), kMessageError);
}

void RemoveGraphListPage()
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    // A page path without a folder would name a file in the program's current folder.
    const std::string page = project->GetGraphListPath();
    if (GetFileName(page) != page)
        RemoveFile(page);
    project->ClearGraphs();
    RemoveTab(GetGraphsPage(), "Graphs");
}
