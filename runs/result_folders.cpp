/*
 * Works out where a run's results go, creates those folders and points the project and the engine
 * at them. A path grows in layers: BaseFolder picks the root, EnvironmentOutputFolder adds the
 * cleaned label, ResultPath adds the time stamp and ResultFilePath adds a file name. An empty text
 * from a lower layer comes out as an empty result, so callers test for that instead of an error.
 * Some of the path functions also create folders. The two switch functions write the project's
 * output folder, which BaseFolder reads back when no run output folder is set.
 */
#include "runs/result_folders.h"

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/text_conversion.h"
#include "engine/engine_shell.h"
#include "engine/graph_files.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"

#include <filesystem>
#include <system_error>

namespace
{

// Message box kind of an error (CEngineShell::ShowMessage).
constexpr int kErrorMessage = 2;

// In a TVX session the output directory is returned as it is, even when empty, with no fallback to
// the project's folders. While a run output folder is set it wins over the output folder, so
// switching the output folder to an environment does not move the base.
std::string BaseFolder(const CProject& project)
{
    if (project.IsTVXSession())
        return project.GetTVXInformation().GetOutputDirectory();
    const std::string runFolder = project.GetRunOutputFolder();
    return runFolder.empty() ? project.GetOutputFolder() : runFolder;
}

bool HasSeveralEnvironments(const CProject& project)
{
    // What counts is the length of the environment list; whether its environments are active is
    // not looked at here.
    if (project.GetKind() == CProject::eSEA && project.GetSEAPipeline() != nullptr)
        return project.GetSEAPipeline()->environments.GetCount() > 1;
    if (project.GetKind() == CProject::eSEQTL && project.GetSEQTLPipeline() != nullptr)
        return project.GetSEQTLPipeline()->environments.GetCount() > 1;
    return false;
}

// Replaces character for character, so the length stays: "North 2016/A" with blank, "/" and "\"
// replaced by '_' gives "North_2016_A".
std::string ReplaceAny(std::string text, std::string_view characters, char by)
{
    for (char& c : text)
    {
        if (characters.find(c) != std::string_view::npos)
            c = by;
    }
    return text;
}

// Queued, so that the engine changes folder in its turn among the run's other scripts;
// SendWorkingDirectory is the immediate counterpart.
void QueueWorkingDirectory(const std::string& folder)
{
    if (IsQuarnelEngine())
        DispatchScript(BuildSetWorkingDirectoryScript(folder), false, kNoNodeType);
}

} // namespace

std::string MakeFolderName(const CProject* project, const std::string& label)
{
    // This empty list stands in when there is no fitting pipeline, so the label still goes through
    // the rules of GetFolderName, with no other environment to collide with.
    static const CEnvironments kNoEnvironments;
    const CEnvironments* environments = &kNoEnvironments;
    if (project != nullptr && project->GetKind() == CProject::eSEA && project->GetSEAPipeline() != nullptr)
        environments = &project->GetSEAPipeline()->environments;
    else if (project != nullptr && project->GetKind() == CProject::eSEQTL &&
             project->GetSEQTLPipeline() != nullptr)
        environments = &project->GetSEQTLPipeline()->environments;
    return environments->GetFolderName(label);
}

std::string CannotCreateFolderText(const std::string& folder)
{
    return "Cannot create output location folder.\n" + folder;
}

bool UsesEnvironmentFolders(const CProject& project)
{
    return project.IsTVXSession() || HasSeveralEnvironments(project);
}

std::string EnvironmentOutputFolder(const CProject* project, const std::string& label)
{
    if (project == nullptr)
        return std::string();
    // Without any folder, results would land in the process's current folder.
    const std::string base = ToForwardSlashes(BaseFolder(*project));
    // The empty label names the run itself, not an environment.
    if (base.empty() || label.empty() || !UsesEnvironmentFolders(*project))
        return base;
    // With base "/out" and several environments, "North/A" gives "/out/North_A". A refused label
    // such as ".." ends in the empty text, not in the base, where its results would mix with the
    // run's own.
    const std::string folderName = MakeFolderName(project, label);
    if (folderName.empty())
        return std::string();
    return MakeScriptPath(base, folderName, "");
}

std::string ResultPath(const CProject* project, const std::string& label)
{
    // A null project gives an empty folder here, so the lines after the test can use the project
    // without checking it again.
    const std::string folder = EnvironmentOutputFolder(project, label);
    if (folder.empty())
        return std::string();
    // The outcome is ignored: this function only names the path. TraitResultFolder creates the
    // whole path, time stamp included, and reports a failure.
    if (!label.empty() && (project->IsTVXSession() ||
                           (project->GetKind() == CProject::eSEA && HasSeveralEnvironments(*project))))
        CreateFolderPath(folder);
    return MakeScriptPath(folder, project->GetTimeStamp(), "");
}

std::string CombinedResultPath(const CProject* project)
{
    if (project == nullptr)
        return std::string();
    const std::string base = ToForwardSlashes(BaseFolder(*project));
    if (base.empty())
        return std::string();
    return MakeScriptPath(MakeScriptPath(base, kCombinedFolderName, ""), project->GetTimeStamp(), "");
}

std::string TraitResultFolder(const CProject* project, const CEnvironment& environment)
{
    if (project == nullptr)
        return std::string();
    const std::string path = ResultPath(project, environment.GetLabel());
    // An empty path also counts as a failure, so a project without a base folder gets the same
    // message as a folder that cannot be made.
    if (CreateFolderPath(path))
        return path;
    GetEngineShell().ShowMessage(kCannotCreateTraitFolder, kErrorMessage);
    return std::string();
}

std::string ResultFileName(const CProject* project, const std::string& extension, bool forQtlAnalysis,
                           const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr || extension.empty())
        return std::string();
    const CTraits& traits = project->GetSEAPipeline()->traits;
    // The neutral word covers several active traits and none, so GetFirstActive is asked only when
    // there is exactly one to return.
    const std::string trait =
        traits.CountActive() == 1 ? traits.GetFirstActive()->GetName() : std::string("trait");
    // The name is enough here, although it may repeat between environments, because the folder
    // made from the label keeps the files apart.
    const std::string environmentPart = ReplaceAny(environment.GetName(), " /\\", '_');
    std::string name = forQtlAnalysis ? std::string() : std::string("Results_");
    if (!environmentPart.empty())
        name += environmentPart + "_";
    name += trait;
    name += forQtlAnalysis ? "_means_for_qtl_analysis." : "_means.";
    return name + extension;
}

std::string ResultFilePath(const CProject* project, const std::string& extension, bool forQtlAnalysis,
                           const CEnvironment& environment)
{
    if (project == nullptr || project->GetSEAPipeline() == nullptr || extension.empty())
        return std::string();
    // Creates the folder and may show a message, unlike ResultFileName. The tests above come first
    // so that a call that cannot yield a file name has no such effect.
    const std::string folder = TraitResultFolder(project, environment);
    if (folder.empty())
        return std::string();
    return folder + "/" + ResultFileName(project, extension, forQtlAnalysis, environment);
}

// A run output folder "C:\runs" with n 2 gives "C:/runs/Summary_traits_2.csv"; n 0 names the file
// of all environments together.
std::string SummaryTraitsPath(const CProject* project, long n)
{
    if (project == nullptr || project->GetRunOutputFolder().empty())
        return std::string();
    std::string path = project->GetRunOutputFolder();
    if (path.back() != '\\' && path.back() != '/')
        path += '/';
    path += n != 0 ? FormatString("Summary_traits_%ld.csv", n) : std::string("Summary_traits.csv");
    return ToForwardSlashes(path);
}

void SwitchToEnvironmentFolder(CProject* project, const std::string& label)
{
    if (project == nullptr || label.empty())
        return;
    const std::string folder = EnvironmentOutputFolder(project, label);
    // The folder must exist before the project and the engine are pointed at it; on failure both
    // keep their previous folder.
    if (!CreateFolderPath(folder))
    {
        GetEngineShell().ShowMessage(kCannotCreateOutputFolder, kErrorMessage);
        return;
    }
    project->SetOutputFolder(folder);
    QueueWorkingDirectory(folder);
}

void SwitchToOutputSubfolder(CProject* project, const std::string& base, const std::string& label)
{
    if (project == nullptr || base.empty() || label.empty())
        return;
    const std::string folderName = MakeFolderName(project, label);
    const std::string path = MakeScriptPath(base, folderName, "");
    // The name is tested first, so a refused label creates nothing. Unlike
    // SwitchToEnvironmentFolder, this one does not ask whether the project uses environment
    // folders.
    if (folderName.empty() || !CreateFolderPath(path))
        throw CQXException(kCannotCreateOutputFolder);
    project->SetOutputFolder(path);
    QueueWorkingDirectory(path);
}

bool CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return false;
    const std::filesystem::path folder(ToForwardSlashes(path));
    // The overloads with an error code keep the file system calls from throwing on a failure such
    // as a denied access.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    std::filesystem::create_directories(folder, error);
    // The folder itself is tested again because create_directories returns false when it had
    // nothing to create, which is no failure here.
    return !error && std::filesystem::is_directory(folder, error);
}

void SendWorkingDirectory(const std::string& folder)
{
    if (folder.empty() || !IsQuarnelEngine())
        return;
    DispatchScriptNow(BuildSetWorkingDirectoryScript(folder), true, kNoNodeType);
}

std::string NextGraphFilePath(const std::string& name, const std::string& graphName)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || name.empty() || graphName.empty())
        return std::string();
    // Without a results folder the numbered name would be taken in the current folder.
    if (GetEngineShell().GetResultsFolder(project).empty())
        return std::string();
    std::string path;
    if (MakeGraphFileName(project, &path, name, graphName, 1) == -1)
        return std::string();
    return ToForwardSlashes(path);
}

namespace
{

// Uses the engine shell's results folder, not ResultPath, and stops on an empty one so that no
// bare file name reaches the engine's or the process's current folder.
std::string ResultsFolderFile(CProject* project, const char* fileName)
{
    if (project == nullptr)
        return std::string();
    const std::string folder = GetEngineShell().GetResultsFolder(project);
    if (folder.empty())
        return std::string();
    return MakeScriptPath(folder, fileName, "");
}

} // namespace

std::string FlapjackQtlFilePath(CProject* project)
{
    return ResultsFolderFile(project, "FJQTLfile.txt");
}

std::string FlapjackTraitFilePath(CProject* project)
{
    return ResultsFolderFile(project, "FJTraitFile.txt");
}
