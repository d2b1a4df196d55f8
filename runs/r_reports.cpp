#include "runs/r_reports.h"

#include "core/environments.h"
#include "core/file_helpers.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "core/tvx_information.h"
#include "engine/engine_shell.h"
#include "engine/script_dispatch.h"
#include "nodes/r_report_scripts.h"
#include "nodes/script_values.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/missing_trait_check.h"
#include "runs/module_steps.h"
#include "runs/qa_collection.h"
#include "runs/result_folders.h"
#include "runs/result_workbooks.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

std::string& JreProgramPathOverride()
{
    static std::string path;
    return path;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The file that the data import listed the traits without values in, as the missing-trait check
// reads it: the one named after the project file, or "missingtraits.txt" in the output folder
// before the project has a file.
std::string MissingTraitsFileOf(const CProject& project)
{
    const std::string named = MissingTraitFile(project);
    if (!named.empty() || project.GetOutputFolder().empty())
        return named;
    return ToForwardSlashes(CombinePath(project.GetOutputFolder(), "missingtraits.txt"));
}

RReportTVXFiles SessionFiles(const CProject& project)
{
    const CTVXInformation tvx = project.GetTVXInformation();
    return {tvx.GetResultFilePath(0, 0), tvx.GetResultFilePath(1, 0), tvx.GetResultFilePath(2, 0)};
}

// The folder with its last two components removed; a trailing separator ends an empty
// component. The folder itself when it has fewer than two separators; the root when only the
// root is left.
std::string WithoutLastTwoComponents(const std::string& folder)
{
    const std::size_t last = folder.find_last_of("/\\");
    if (last == std::string::npos || last == 0)
        return folder;
    const std::size_t before = folder.find_last_of("/\\", last - 1);
    if (before == std::string::npos)
        return folder;
    return before == 0 ? folder.substr(0, 1) : folder.substr(0, before);
}

bool SendNow(const std::string& script)
{
    return DispatchScriptNow(script, false, kNoNodeType);
}

} // namespace

void SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment, bool severalTraits)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    if (sea == nullptr)
        return;
    const bool environmentFolders = project.IsTVXSession() || sea->environments.GetCount() > 1;
    const std::string folder =
        ToForwardSlashes(ResultPath(&project, environmentFolders ? environment.GetLabel() : std::string()));
    if (folder.empty())
        return;

    std::string fileName;
    RReportTVXFiles tvx;
    if (project.IsTVXSession() && sea->environments.CountActive() == 1)
    {
        fileName = ToForwardSlashes(ResultFilePath(&project, "csv", true, environment));
        tvx = SessionFiles(project);
    }
    SendNow(BuildFieldTrialReportScriptR(project, folder, fileName, tvx, GetTVXJavaHome(&project),
                                         MissingTraitsFileOf(project), environment, severalTraits));
}

void SendCombinedResultsR(CProject& project)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    if (sea == nullptr)
        return;
    const std::string combined = ToForwardSlashes(CombinedResultPath(&project));
    if (combined.empty())
        return;
    const std::string workingFolder = ToForwardSlashes(WithoutLastTwoComponents(combined));

    // Only the environments whose results are there: one whose traits held no values wrote none,
    // and the combination would fail on its missing files. The environments are named by their
    // labels, as the pages show them; their files are named by their whole paths, since a label's
    // folder need not have the label's name ("X_Y - A" for "X/Y - A").
    std::vector<std::string> labels;
    std::vector<std::string> predictions;
    std::vector<std::string> qtlFiles;
    for (const CEnvironment& environment : sea->environments.GetAll())
    {
        if (!environment.IsActive())
            continue;
        const std::string folder = ResultPath(&project, environment.GetLabel());
        const std::string prediction = ResultFileName(&project, "csv", false, environment);
        // The means for QTL analysis are read where the export wrote them; the combination takes
        // each file by its path from the environment's result folder, which leads out of it to a
        // file chosen for the means.
        const std::string qtlPath = ExportMeansPath(&project, environment);
        const std::string qtlFile = std::filesystem::path(ToForwardSlashes(qtlPath))
                                        .lexically_relative(ToForwardSlashes(folder))
                                        .generic_string();
        if (folder.empty() || !FileExists(CombinePath(folder, prediction)) || !FileExists(qtlPath) ||
            qtlFile.empty())
        {
            ReportEnvironmentLeftOut(environment.GetLabel());
            continue;
        }
        labels.push_back(environment.GetLabel());
        predictions.push_back(ToForwardSlashes(CombinePath(folder, prediction)));
        qtlFiles.push_back(ToForwardSlashes(CombinePath(folder, qtlFile)));
    }
    if (labels.empty())
        return;
    // A folder that cannot be made shows nothing here: the job then fails with its own error.
    CreateFolderPath(combined);

    std::string fileName;
    std::string summaryName;
    RReportTVXFiles tvx;
    if (project.IsTVXSession())
    {
        fileName = CombinePath(combined, "Results_trait_means_for_qtl_analysis.csv");
        summaryName = CombinePath(combined, "summary.csv");
        tvx = SessionFiles(project);
    }
    SendNow(BuildCombinedReportScriptR(project, workingFolder, fileName, summaryName, FormatRNameList(labels),
                                       FormatRNameList(predictions), FormatRNameList(qtlFiles), tvx,
                                       GetTVXJavaHome(&project), MissingTraitsFileOf(project)));
}

void ShowFieldTrialReportPage(CProject& project, const std::string& environmentLabel)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    const int active = sea != nullptr ? sea->environments.CountActive() : 0;
    if (active >= 2 && environmentLabel.empty())
        return;
    const std::string folder = ToForwardSlashes(ResultPath(&project, environmentLabel));
    // Without a result folder the page would be looked for at the root of the file system.
    if (folder.empty())
        return;
    GetEngineShell().ShowReportPage(folder + "/" + kFieldTrialReportPageName);
}

void ShowCombinedFieldTrialResults(CProject& project, int environmentPosition)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    if (sea == nullptr)
        return;
    const bool environmentFolders = project.IsTVXSession() || sea->environments.GetCount() > 1;
    CEnvironment environment("", "", true);
    if (environmentFolders)
        environment = sea->environments.GetEnvironment(environmentPosition, true);
    const int active = sea->environments.CountActive();
    if (active < 2)
    {
        // A position out of range names no environment, and so no page.
        if (!environmentFolders || !environment.GetLabel().empty())
            ShowFieldTrialReportPage(project, environment.GetLabel());
        return;
    }
    const std::string combined = ToForwardSlashes(CombinedResultPath(&project));
    if (combined.empty())
        return;
    GetEngineShell().ShowReportPage(combined + "/" + kFieldTrialReportPageName);
    WriteCombinedQAReport(&project, combined);
}

std::string GetTVXJavaHome(const CProject* project)
{
    if (project == nullptr || !project->IsTVXSession())
        return std::string();
    const std::string folder = GetJreFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return std::string();
    return ToForwardSlashes(folder);
}

std::string GetJreFolder()
{
    const std::string& override = JreProgramPathOverride();
    return JreFolderOfProgram(override.empty() ? GetExecutablePath() : override);
}

std::string JreFolderOfProgram(const std::string& programPath)
{
    const std::string root = ProgramRootFolderOf(programPath);
    return root.empty() ? root : root + "jre";
}

std::string ProgramRootFolderOf(const std::string& programPath)
{
    std::size_t end = programPath.size();
    for (int found = 0; found < 4; ++found)
    {
        std::size_t at = end;
        while (at > 0 && !IsSeparator(programPath[at - 1]))
            --at;
        if (at == 0)
            return std::string();
        end = at - 1;
    }
    return ToForwardSlashes(programPath.substr(0, end)) + "/";
}

void SetJreProgramPath(const std::string& programPath)
{
    JreProgramPathOverride() = programPath;
}
