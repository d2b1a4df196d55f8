#pragma once

// Opening a project or session file into the current project, closing it, and saving the
// current project as a project file.

#include <cstddef>
#include <string>

// The results of ParseProjectFile and OpenProjectFile.
enum EProjectFileResult : int
{
    // The file was read into a new current project (and, when opened, prepared).
    eProjectFileRead = 0,
    // The file could not be loaded as XML; nothing is shown.
    eProjectFileNotXml = 1,
    // The root element is neither "Session" nor "MireltaProject" (nothing is shown), or reading
    // failed: the message has been shown and no project is open.
    eProjectFileRefused = 2,
};

// The largest project or session file that is opened. The files hold names and settings, a few
// kB each; the bound keeps a damaged or hostile file from taking the program's memory and time
// before any name in it is checked.
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t(16) << 20;

// Loads a project file ("MireltaProject") or a session file ("Session") into a new current
// project of kind 4, which replaces the old one. A file over kMaxProjectFileBytes is refused
// with a message naming it, before it is read. Names, labels and paths in it are held to the
// limits of core/xml_helpers.h, and refused with a message naming the element otherwise. For a
// session without an output directory the session file's folder becomes it, and bare data and summary
// statistics file names are taken as lying there. A QTL project under R is refused with "Project type cannot
// be used with R engine.". A failure is shown as an error ("Unknown exception" when it has no text) and
// closes the half-read project.
int ParseProjectFile(const std::string& path);

// ParseProjectFile; a file that names a data file that does not exist is then closed again after
// an error "Cannot open <path>: its data file cannot be found:\n<data file>" (eProjectFileRefused).
// Otherwise records the path as the project file, adds "@Generate" (inactive) to a
// GxE pipeline's mega-environments, fills the project tree, makes the file's folder the output
// folder and the engine's working directory, prepares the data and draws the pipeline diagram.
int OpenProjectFile(const std::string& path);

// Nothing when no project is open; otherwise the shell's windows let go of the project, its
// graph list page is deleted and the project is deleted.
void CloseProject();

// Writes the current project as a project file: through a new file beside the target that is
// renamed over it, so a failed save leaves an existing file as it was. A project that cannot
// be written, or a file that cannot be, is shown as an error. False without a current project
// and on any failure.
bool WriteProjectFile(const std::string& path);

// WriteProjectFile; when that succeeded, saves the engine's data store beside the project file
// (".qsv" under the engine language, ".Rdata" under R), where opening the project file finds it.
bool SaveProject(const std::string& path);
