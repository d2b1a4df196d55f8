/*
 * Brings an opened project's data into the engine and settles where its output goes.
 * PrepareProjectData points the project at its data store, then either restores the saved store or
 * runs the imports of the project's kind, with PrepareTVXOutputFolder before or after them
 * depending on the engine. The services do the actual importing, and their true or false answers
 * are not looked at here. The steps communicate through the project's output folder and data store
 * path, so their order matters.
 */
#include "project_files/project_data_preparation.h"

#include "core/file_helpers.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "engine/data_store_file.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/project.h"
#include "project_files/project_data_services.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

constexpr int kFlapjackMarkerFiles = 6;

// Replaces the file `target` by a copy of `source`; nothing when the source does not exist.
void CopyFileOver(const std::string& source, const std::string& target)
{
    // This overload reports trouble through the error code instead of throwing, so a missing
    // source or an unwritable target passes silently and the caller carries on.
    std::error_code ignored;
    std::filesystem::copy_file(ToForwardSlashes(source), ToForwardSlashes(target),
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

void SendScriptNow(const std::string& script, bool quiet)
{
    // An empty script is the services' way of saying that there is nothing to send.
    if (!script.empty())
        DispatchScriptNow(script, quiet, kNoNodeType);
}

void ImportSessionDataUnderEngineLanguage(CProject& project)
{
    CProjectDataServices& services = GetProjectDataServices();
    switch (project.GetKind())
    {
    case CProject::eSEA:
        services.ImportPhenotypicData(project);
        break;
    case CProject::eGxE:
        services.ImportGxEData(project);
        services.ImportGxESummaryStatistics(project);
        break;
    case CProject::eSEQTL:
        services.ImportQtlPhenotypicData(project);
        ImportSessionMarkerData(&project);
        services.ShowLoadingNotice(true);
        // The store script follows both imports, since it names the columns to store from the
        // loaded data, and it is sent only when the project has a QTL pipeline to take those names
        // from.
        if (const CSEQTLPipeline* pipeline = project.GetSEQTLPipeline())
            SendScriptNow(services.BuildStoreScript(project.GetDataStoreFile(),
                                                    pipeline->GetUsedColumnNames(), std::string()),
                          false);
        break;
    default:
        break;
    }
}

// Only two kinds import anything here; an eSEQTL session loads nothing under R.
void ImportSessionDataUnderR(CProject& project)
{
    CProjectDataServices& services = GetProjectDataServices();
    if (project.GetKind() == CProject::eSEA)
        services.ImportFieldTrialData(project);
    else if (project.GetKind() == CProject::eGxE)
        services.ImportGxEData(project);
}

} // namespace

void PrepareProjectData(CProject* project)
{
    if (project == nullptr)
        return;
    // This comes first because the restore and the store script below both read the path it sets.
    SetDataStoreFile(project);
    if (project->GetDataFile().empty())
    {
        RestoreDataStore(project);
        return;
    }
    if (IsREngine())
    {
        // With the folder settled first, the imports already see the final output folder and data
        // store path, including the fallback used when the folder cannot be made.
        PrepareTVXOutputFolder(project);
        ImportSessionDataUnderR(*project);
        return;
    }
    ImportSessionDataUnderEngineLanguage(*project);
    PrepareTVXOutputFolder(project);
}

// True means only that there was a project: it is returned even when no saved file was found or no
// data store path is set.
bool RestoreDataStore(CProject* project)
{
    if (project == nullptr)
        return false;
    const bool underR = IsREngine();
    // For a project file "/work/trial.prj" this gives "/work/trial.qsv" under the engine language
    // and "/work/trial.Rdata" under R.
    const std::string saved =
        ChangeExtension(ToForwardSlashes(project->GetProjectFile()), underR ? "Rdata" : "qsv");
    const std::string dataStore = project->GetDataStoreFile();
    const std::int32_t kind = project->GetKind();

    if (kind == CProject::eSEA || kind == CProject::eSEQTL)
    {
        if (dataStore.empty())
            return true;
        CopyFileOver(saved, dataStore);
        // The check must follow the copy, because its script is built for the store file that was
        // just replaced.
        if (!underR && kind == CProject::eSEQTL)
            SendScriptNow(GetProjectDataServices().BuildMarkerDataCheckScript(dataStore), true);
        return true;
    }
    if (!underR)
    {
        // Here the summary is taken straight from the saved file, so the data store file itself is
        // not overwritten.
        if (kind == CProject::eGxE)
            GetProjectDataServices().RetrieveBlueSummary(saved, *project);
        return true;
    }
    if (!dataStore.empty())
        CopyFileOver(saved, dataStore);
    return true;
}

void ImportSessionMarkerData(CProject* project)
{
    if (project == nullptr || project->GetKind() != CProject::eSEQTL)
        return;
    const CSEQTLPipeline* pipeline = project->GetSEQTLPipeline();
    const std::string genotypeFile = project->GetGenotypeFile();
    const std::string mapFile = project->GetMapFile();
    // The pipeline is tested along with the files because its population is dereferenced below. If
    // either file is missing, the session goes on without marker data.
    if (pipeline == nullptr || genotypeFile.empty() || mapFile.empty() || !FileExists(genotypeFile) ||
        !FileExists(mapFile))
        return;
    GetProjectDataServices().ImportMarkerData(genotypeFile, mapFile, kFlapjackMarkerFiles,
                                              pipeline->population, '-', '\t', "/", 1);
}

void PrepareTVXOutputFolder(CProject* project)
{
    if (project == nullptr || !project->IsTVXSession())
        return;
    // Kept so that the project can go back to it when the new folder cannot be made.
    const std::string old = project->GetOutputFolder();
    std::string folder = project->GetTVXInformation().GetOutputDirectory();
    // The result is not judged here; the check further down tests the folder finally chosen, which
    // may lie one level deeper.
    CreateFolders(folder);

    const CSEAPipeline* pipeline = project->GetSEAPipeline();
    // The emptiness test protects the front() below, which needs at least one environment. With
    // the directory "/out" and the folder name "SiteA", the output goes to "/out/SiteA".
    if (project->GetKind() == CProject::eSEA && pipeline != nullptr && !pipeline->environments.IsEmpty())
    {
        // The folder a run uses for the environment: the label's (name and trial).
        const std::string name =
            pipeline->environments.GetFolderName(pipeline->environments.GetAll().front().GetLabel());
        if (!name.empty())
            folder = CombinePath(folder, name);
    }

    project->SetOutputFolder(folder);
    // Creation is tried only when the folder is absent, so one left by an earlier run is accepted
    // as it is.
    if (!DirectoryExists(folder) && !CreateFolders(folder))
    {
        GetEngineShell().ShowMessage(
            "Cannot create output location folder.\nOutput will be written to the input location folder.", 2);
        project->SetOutputFolder(old);
        // The data store goes where the message says the output goes, not into the unmade folder.
        project->SetDataStoreFile(ToForwardSlashes(CombinePath(old, DataStoreFileName())));
    }
    // The folder is read back from the project because after a failure `folder` still holds the
    // path that could not be made.
    GetProjectDataServices().SetEngineWorkingDirectory(project->GetOutputFolder());
}
