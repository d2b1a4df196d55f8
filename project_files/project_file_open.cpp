#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/xml_file.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/pipeline.h"
#include "project_files/project_data_preparation.h"
#include "project_files/project_data_services.h"
#include "project_files/project_files.h"
#include "project_files/project_xml.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace
{

// A path that names its place itself: from the root ("/" or "\\") or with a drive ("C:").
bool IsAbsoluteSessionPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A relative path of a session file is taken relative to the session file's folder, never to the
// folder the program was started in; an empty path stays empty.
std::string InSessionFolder(const std::string& sessionFolder, const std::string& path)
{
    if (path.empty() || sessionFolder.empty() || IsAbsoluteSessionPath(path))
        return path;
    return CombinePath(sessionFolder, path);
}

// A session without an output directory writes beside the session file; relative data files,
// marker files and output directory lie relative to the session file's folder.
void ResolveSessionPaths(CProject& project, const std::string& sessionPath)
{
    const std::string sessionFolder = GetFolderPart(sessionPath);
    CTVXInformation record = project.GetTVXInformation();
    record.SetOutputDirectory(InSessionFolder(sessionFolder, record.GetOutputDirectory()));
    project.SetTVXInformation(record);
    project.DefaultTVXOutputDirectory(sessionPath);
    project.SetDataFile(InSessionFolder(sessionFolder, project.GetDataFile()));
    project.SetSummaryStatsFile(InSessionFolder(sessionFolder, project.GetSummaryStatsFile()));
    project.SetGenotypeFile(InSessionFolder(sessionFolder, project.GetGenotypeFile()));
    project.SetMapFile(InSessionFolder(sessionFolder, project.GetMapFile()));
}

// Settings of a module type that this program does not read would be gone after the next save
// without a word: say which types they were.
void WarnOfUnknownModuleSettings(pugi::xml_node projectElement)
{
    std::vector<std::string> types;
    for (pugi::xml_node pipeline = projectElement.child("Pipelines").child("Pipeline"); pipeline;
         pipeline = pipeline.next_sibling("Pipeline"))
    {
        for (const std::string& type : UnknownModuleEntryTypes(pipeline))
        {
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
    }
    if (!types.empty())
        GetEngineShell().ShowMessage(
            "Unknown PipelineNode type\n" + JoinStrings(types, ", ") +
                "\nThe settings of this node type were not read and will not be saved.",
            1);
}

void ReadIntoCurrentProject(pugi::xml_node root, bool isSession, const std::string& path)
{
    CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
    if (isSession)
    {
        ReadSessionXml(*project, root);
        ResolveSessionPaths(*project, path);
    }
    else
        ReadProjectXml(*project, root);
    WarnOfUnknownModuleSettings(isSession ? root.child("MireltaProject") : root);

    if (IsREngine() && project->GetKind() == CProject::eSEQTL)
    {
        CloseProject();
        throw CQXException("Project type cannot be used with R engine.");
    }
}

// The folder of the project file, in forward slashes, without its final "/"; empty (the current
// folder) for a bare file name.
std::string ProjectFileFolder(const std::string& path)
{
    const std::string forward = ToForwardSlashes(path);
    const std::size_t slash = forward.rfind('/');
    return slash == std::string::npos ? std::string() : forward.substr(0, slash);
}

} // namespace

int ParseProjectFile(const std::string& path)
{
    pugi::xml_document document;
    bool tooLarge = false;
    if (!LoadXmlFile(document, path, kMaxProjectFileBytes, &tooLarge))
    {
        if (!tooLarge)
            return eProjectFileNotXml;
        GetEngineShell().ShowMessage(
            FormatString(
                "Project file %s is larger than %zu MB, more than any project or session holds; it is not "
                "opened.",
                path.c_str(), kMaxProjectFileBytes >> 20),
            2);
        return eProjectFileRefused;
    }
    const pugi::xml_node root = document.document_element();
    if (!root)
        return eProjectFileRefused;
    const bool isSession = std::strcmp(root.name(), "Session") == 0;
    if (!isSession && std::strcmp(root.name(), "MireltaProject") != 0)
        return eProjectFileRefused;

    try
    {
        ReadIntoCurrentProject(root, isSession, path);
    }
    catch (const CHLCException& exception)
    {
        GetEngineShell().ShowMessage(exception.what(), 2);
        // Nothing may go on with a project whose pipelines were read only in part.
        CloseProject();
        return eProjectFileRefused;
    }
    return eProjectFileRead;
}

int OpenProjectFile(const std::string& path)
{
    const int result = ParseProjectFile(path);
    if (result != eProjectFileRead)
        return result;
    CProject* project = GetCurrentProject();
    // Without its data file the project has nothing to import or run on: it is not opened, so
    // that no half-made project is left, and the message names the file.
    const std::string dataFile = project->GetDataFile();
    if (!dataFile.empty() && !FileExists(dataFile))
    {
        CloseProject();
        GetEngineShell().ShowMessage("Cannot open " + path + ": its data file cannot be found:\n" + dataFile,
                                     2);
        return eProjectFileRefused;
    }
    project->SetProjectFile(path);
    if (project->GetKind() == CProject::eGxE && project->GetGxEPipeline() != nullptr)
        project->GetGxEPipeline()->megaEnvironments.AddGenerate(false);

    CProjectDataServices& services = GetProjectDataServices();
    services.FillProjectTree(*project);
    services.RefreshTraitBranch();
    services.RefreshEnvironmentBranch();

    project->SetOutputFolder(ProjectFileFolder(path));
    services.SetEngineWorkingDirectory(project->GetOutputFolder());
    PrepareProjectData(project);

    services.ShowPipelineDiagram(CProject::eNoSinglePipeline);
    services.ShowPipelineDiagram(project->GetKind());
    return eProjectFileRead;
}

void CloseProject()
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    GetProjectDataServices().CloseProjectWindows();
    // A page path without a folder would name a file in the program's current folder, which is
    // not the project's.
    const std::string graphListPage = project->GetGraphListPath();
    if (GetFileName(graphListPage) != graphListPage)
        RemoveFile(graphListPage);
    project->ClearGraphs();
    // What the project queued for the engine and never sent (a session's data import, when its
    // run was refused before anything went) belongs to it: the next project's first flush must not
    // send it into that project's session.
    TruncatePendingScript(0);
    DeleteCurrentProject();
}
