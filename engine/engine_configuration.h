#pragma once

// The component configuration file at start and at exit, and the choice of engine that follows
// from it. The file "QXConfig.xml" lives in the per-user application data folder
// ($XDG_CONFIG_HOME/Mirelta/1.7); a configuration installed with the program may lie in the
// folder above the program's folder instead.

#include <stdexcept>
#include <string>
#include <string_view>

// What the engine choice needs from the shell, installed by it at start-up.
class IEngineConfigurationShell
{
public:
    virtual ~IEngineConfigurationShell() = default;

    // Shows an error message box.
    virtual void ShowError(const std::string& text) = 0;
};

// Installs the shell (not owned; null restores the built-in one, which writes the text to
// standard error).
void SetEngineConfigurationShell(IEngineConfigurationShell* shell);

// The failure of GetApplicationDataFolder to create the folder. It is not a CHLCException:
// the handlers of analysis failures do not catch it.
class CApplicationDataFolderError : public std::runtime_error
{
public:
    CApplicationDataFolderError() : std::runtime_error("Unable to create application data folder.") {}
};

// The application data folder without a trailing separator; empty when no user configuration
// folder is known. With `create` set, a missing folder is created with its parents; when that
// fails, throws CApplicationDataFolderError.
std::string GetApplicationDataFolder(bool create);

// The configuration file installed with the program at `programPath`: "QXConfig.xml" in the
// folder above the program's folder ("/opt/mirelta/bin/mirelta" gives
// "/opt/mirelta/QXConfig.xml"). Empty when the program's folder has no folder above it.
std::string ConfigFileBesideProgram(std::string_view programPath);

// At start: clears the R installation path, loads "QXConfig.xml" from the application data
// folder, or when it is not there the one beside the program, completes the configuration with
// its defaults and makes the engine it names current (SetStatsEngine): the Quarnel engine for
// an active engine installation named exactly "Quarnel", otherwise R with the installation's
// Path as the R installation path. A missing or unreadable file leaves the defaults. When the
// application data folder cannot be created, "Unable to create application data folder." is
// shown and the engine is chosen as if the file were missing.
void LoadEngineConfiguration();
// The same, with the program taken to lie at `programPath`.
void LoadEngineConfiguration(std::string_view programPath);

// At exit: writes the saved configuration to "QXConfig.xml" in the application data folder,
// replacing the old file as a whole. When no application data folder is known, nothing is
// written and the Quarnel engine becomes current with an empty R installation path. When the
// folder cannot be created or the file cannot be written, the error is shown and the old file
// stays as it was. True when the file was written.
bool SaveEngineConfiguration();
