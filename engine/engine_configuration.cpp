/*
 * Chooses the statistics engine from the component configuration at start and writes that
 * configuration back at exit. Loading tries the per-user file, then the installed one, adds
 * defaults, and only then asks which installation is active. Errors in both directions go through
 * one replaceable shell.
 */
#include "engine/engine_configuration.h"

#include "core/component_config.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "platform/special_folders.h"

#include <cstdio>
#include <memory>

namespace
{

constexpr const char* kConfigFileName = "QXConfig.xml";

class StandardErrorShell : public IEngineConfigurationShell
{
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

IEngineConfigurationShell*& InstalledShell()
{
    // Null stands for the built-in shell, so messages have somewhere to go before one is
    // installed.
    static IEngineConfigurationShell* shell = nullptr;
    return shell;
}

void ShowError(const std::string& text)
{
    static StandardErrorShell builtIn;
    IEngineConfigurationShell* shell = InstalledShell();
    (shell != nullptr ? *shell : builtIn).ShowError(text);
}

// The application data folder, created when missing; empty, after the error has been shown,
// when it cannot be created.
std::string ApplicationDataFolderOrReport()
{
    try
    {
        // The exception ends here so that start-up can continue: the empty result makes
        // LoadComponentConfigFrom turn to the file beside the program.
        return GetApplicationDataFolder(true);
    }
    catch (const CApplicationDataFolderError& error)
    {
        ShowError(error.what());
        return std::string();
    }
}

void LoadComponentConfigFrom(const std::string& applicationDataFolder, std::string_view programPath)
{
    if (!applicationDataFolder.empty())
    {
        const std::string path = CombinePath(applicationDataFolder, kConfigFileName);
        if (FileExists(path))
        {
            LoadComponentConfig(path);
            // A per-user file that exists ends the search, whatever loading it yields; the two
            // files are not merged.
            return;
        }
    }
    const std::string besideProgram = ConfigFileBesideProgram(programPath);
    if (!besideProgram.empty() && FileExists(besideProgram))
        LoadComponentConfig(besideProgram);
}

} // namespace

void SetEngineConfigurationShell(IEngineConfigurationShell* shell)
{
    InstalledShell() = shell;
}

std::string GetApplicationDataFolder(bool create)
{
    const std::string folder = platform::ApplicationDataFolder();
    if (folder.empty())
        return std::string();
    // Without `create` the path is returned even if no such folder exists.
    if (create && !CreateFolders(folder))
        throw CApplicationDataFolderError();
    return folder;
}

std::string ConfigFileBesideProgram(std::string_view programPath)
{
    const std::string programFolder = GetParentFolder(programPath);
    if (programFolder.empty())
        return std::string();
    const std::string folderAbove = GetFolderPart(programFolder);
    if (folderAbove.empty())
        return std::string();
    // The plain concatenation relies on GetFolderPart keeping the trailing separator.
    return folderAbove + kConfigFileName;
}

void LoadEngineConfiguration()
{
    LoadEngineConfiguration(GetExecutablePath());
}

void LoadEngineConfiguration(std::string_view programPath)
{
    // Cleared first because the Quarnel branch below returns without setting it; a path from an
    // earlier load would otherwise remain.
    SetRInstallationPath(std::string());
    LoadComponentConfigFrom(ApplicationDataFolderOrReport(), programPath);
    // Must come before the active installation is asked for, so that a missing file still leads to
    // a choice.
    EnsureDefaultComponents();

    if (GetActiveEngineInstallationName() == kQuarnelInstallation)
    {
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        return;
    }
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SetRInstallationPath(GetActiveInstallationPath(kStatisticalEngineComponent));
}

bool SaveEngineConfiguration()
{
    std::string folder;
    try
    {
        // Unlike at start, the exception is caught here directly, because a folder that could not
        // be created and one that is not known need different handling: the first only reports,
        // the second also resets the engine.
        folder = GetApplicationDataFolder(true);
    }
    catch (const CApplicationDataFolderError& error)
    {
        ShowError(error.what());
        return false;
    }
    if (folder.empty())
    {
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath(std::string());
        return false;
    }
    const std::string path = CombinePath(folder, kConfigFileName);
    // SaveComponentConfig returns zero for success.
    if (SaveComponentConfig(path) == 0)
        return true;
    ShowError(FormatString("Unable to write the configuration file %s.", path.c_str()));
    return false;
}
