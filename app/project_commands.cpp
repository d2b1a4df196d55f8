#include "app/project_commands.h"

#include "app/app_state.h"
#include "app/document_tabs.h"
#include "app/html_pages.h"
#include "app/message_boxes.h"
#include "app/pipeline_diagram.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "app/shell_parts.h"
#include "app/status_bar.h"
#include "app/unsaved_changes.h"
#include "app/upload_notice.h"
#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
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
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// The names of "tenvnames.csv", one record each. The engine writes each name plain on its line;
// R's write.table (qmethod="double") writes it in double quotes with its own double quotes
// doubled, and a line end inside the quotes belongs to the name. A quoted name ends at its closing
// quote (anything after it on the line is dropped); a plain one at its line's end, less a final
// carriage return.
std::vector<std::string> EnvironmentNames(std::string_view text)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::string name;
        std::size_t lineEnd = std::string_view::npos;
        if (text[at] == '"')
        {
            std::size_t next = at + 1;
            for (; next < text.size(); ++next)
            {
                if (text[next] != '"')
                    name += text[next];
                else if (next + 1 < text.size() && text[next + 1] == '"')
                    name += text[++next];
                else
                    break;
            }
            lineEnd = text.find('\n', next);
        }
        else
        {
            lineEnd = text.find('\n', at);
            name = std::string(text.substr(at, lineEnd == std::string_view::npos ? lineEnd : lineEnd - at));
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
        }
        names.push_back(std::move(name));
        at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    return names;
}

// A level of the data becomes an environment name that the project file holds, and a project
// file whose names hold a control character is refused on opening: such a level is refused here,
// before the list changes, so that a saved project always opens again.
void RefuseLevelsThatCannotBeNames(const std::vector<std::string>& levels, const std::string& column)
{
    for (const std::string& level : levels)
        if (HoldsControlCharacter(level))
            throw CQXException("The environment column '" + VisibleText(column) + "' holds the level '" +
                               VisibleText(level) +
                               "', which has a control character: a project cannot keep it as an environment "
                               "name. Change the level in the data file and add the data again.");
}

bool IsUploadKind(const CProject* project)
{
    return project != nullptr &&
           (project->GetKind() == CProject::eSEA || project->GetKind() == CProject::eSEQTL);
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
    std::ifstream file(path, std::ios::binary);
    const bool read = static_cast<bool>(file);
    const std::string text =
        read ? std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())
             : std::string();
    file.close();
    RemoveFile(path);
    if (!read)
        return false;
    const std::vector<std::string> names = EnvironmentNames(text);
    RefuseLevelsThatCannotBeNames(names, environments->GetEnvironmentFactor());
    // The names are the levels of the environment column alone. The trials of a site that the
    // project lists stay its environments, each analysed apart; an empty level (a unit without
    // an environment) is no environment.
    const std::vector<CEnvironment> listed = environments->GetAll();
    environments->Clear();
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        bool trialsKept = false;
        for (const CEnvironment& environment : listed)
            if (environment.GetName() == name && !environment.GetTrial().empty())
            {
                environments->Add(environment);
                trialsKept = true;
            }
        if (!trialsKept)
            environments->Add(CEnvironment(name, "", true));
    }
    return true;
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
        const std::string name =
            folder + FormatString("TVXOutput_%ld_%x.csv", static_cast<long>(record.GetProjectId()),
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
    if (MayDiscardCurrentProject())
        GetProjectCommandParts().RunNewProjectDialog();
}

void OpenProjectCommand()
{
    // The chooser starts in the current project's folder, where the projects beside it are;
    // without one it starts where its last choice was made.
    const CProject* current = GetCurrentProject();
    const std::string start = current != nullptr ? GetFolderPart(current->GetProjectFile()) : std::string();
    std::string path;
    if (!GetProjectCommandParts().ChooseProjectFile(false, start, path))
        return;
    OpenProjectInPlaceOfCurrent(path);
}

int OpenProjectInPlaceOfCurrent(const std::string& path)
{
    if (!MayDiscardCurrentProject())
        return kProjectKept;
    CloseProjectCommand();
    const int result = Parts().OpenProjectFile(path);
    Parts().ShowDocumentTab("Analysis Pipeline");
    return result;
}

std::string SavedDataStorePath(const CProject& project)
{
    if (project.GetProjectFile().empty())
        return std::string();
    return ChangeExtension(ToForwardSlashes(project.GetProjectFile()), IsREngine() ? "Rdata" : "qsv");
}

bool ShowMissingDataStoreNotice(const CProject* project)
{
    // A session names its data file, which the opening imports; a project file has only the data
    // store saved beside it.
    if (project == nullptr || !project->GetDataFile().empty())
        return false;
    const std::string saved = SavedDataStorePath(*project);
    if (saved.empty() || FileExists(saved))
        return false;
    ShowMessage(
        "The project's data were not found: there is no " + GetFileName(saved) +
            " beside its project file.\nAdd the data with Project > Add Data before running the pipeline.",
        kMessageInformation);
    return true;
}

void CloseProjectOnRequest()
{
    if (MayDiscardCurrentProject())
        CloseProjectCommand();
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
    if (!IsQuarnelEngine() || folder.empty())
        return;
    // A server started later is sent the working folder it was last given (RequestEngineServer),
    // so it begins in the project's folder, not in the one the program started in.
    if (AppState* state = GetAppState())
        state->workingFolder = folder;
    if (EngineServerRunning())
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

bool SaveProjectCommand(long commandId)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
    {
        ShowMessage("Error saving project.", kMessageError);
        return false;
    }
    if (commandId != 1009 || project->GetProjectFile().empty())
        return SaveProjectAs(*project);
    if (!SaveProject(project->GetProjectFile()))
        return false;
    MarkCurrentProjectSaved();
    return true;
}

bool SaveProjectAs(CProject& project)
{
    std::string path;
    if (!GetProjectCommandParts().ChooseProjectFile(true, SaveAsProposal(project), path))
        return false;
    project.SetProjectFile(path);
    if (!SaveProject(path))
        return false;
    MarkCurrentProjectSaved();
    return true;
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
            throw CQXException(
                "A pipeline must be completed before results can be saved to upload to the TVX.");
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
        ShowMessage("A pipeline must be completed before results can be uploaded to the TVX.",
                    kMessageInformation);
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
        {
            return parts.SendResultFiles(record, files.main, files.summary, files.outlier,
                                         kTVXUploadTimeoutMs, cancel);
        });
    if (!answer)
        return;
    const long status = *answer;
    if (status == 200)
    {
        ShowMessage("Upload of results to TVX successful.", kMessageInformation);
        return;
    }
    ShowMessage(FormatUploadFailure(static_cast<std::int32_t>(status), record.GetResponseText()),
                kMessageError);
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
