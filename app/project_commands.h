#pragma once

// The commands that act on the current project as a whole (New, Open, Close, Save, Save As,
// Add Data, Properties, the two TVX commands) and the project services that other parts call
// (results folder, environment names written by the engine, removal of traits without data, the
// next TVX output number). The dialogs, the tree and the TVX hand-over are reached through
// CProjectCommandParts (project_command_parts.h).

#include <cstdint>
#include <string>
#include <vector>

class CProject;

// The project's output folder joined with its run time stamp, in forward slashes, created with
// its parents. Empty for no project; "Cannot create folder." and empty when it cannot be made.
std::string GetResultsFolder(CProject* project);

// For a single-environment or QTL project: when "tenvnames.csv" lies in its output folder, the
// environment list becomes its records (a record that starts with a double quote is the text up
// to the closing quote, doubled quotes read as one and line ends inside kept, as R's write.table
// writes it with qmethod="double"; any other is its line), each active with an empty trial, and
// the file is deleted. False when there is no such file (the list is untouched), for other kinds,
// and when the file cannot be read (it is deleted all the same). A name holding a control
// character (a level read exactly from the data) cannot be kept in a project file: the file is
// deleted, the list is untouched and CQXException says which column holds the level and why.
bool LoadEnvironmentNames(CProject& project);

// For a single-environment project: removes the named traits and covariates and keeps the means
// columns of the removed traits as the excluded-trait list of its TVX record.
void RemoveMissingTraits(const std::vector<std::string>& names);

// The serial for the next run of a TVX session: one above the stored serial (0xFFFF wraps to 0)
// whose "TVXOutput_<project id>_<serial in hex>.csv" is not in the output directory; after 65536
// tries the last one. 1 without a project or a session.
std::uint32_t NextTvxOutputNumber(const CProject* project);

// What Save As proposes: the output folder with a trailing separator and, for a named project,
// the name with each of \ / : * ? " < > | replaced by "_" and ".xml" appended.
std::string SaveAsProposal(const CProject& project);

// Under the engine language and for a non-empty folder: the folder becomes the application
// state's working folder, which an engine server started later is sent, and a running engine
// server is sent at once the statement that makes the folder its working directory; otherwise
// nothing.
void SetEngineWorkingDirectory(const std::string& folder);
// Under the engine language, sends a running engine server the job preamble at once, so that it
// starts a fresh job after a project has gone; otherwise nothing.
void StartFreshEngineJob();

// Asks about unsaved changes first (MayDiscardCurrentProject); Cancel ends.
void NewProjectCommand();
// Chooses a project file (Cancel ends), then OpenProjectInPlaceOfCurrent.
void OpenProjectCommand();
// What OpenProjectInPlaceOfCurrent gives when the user kept the current project.
inline constexpr int kProjectKept = -1;
// Opens a project file in place of the current project, as the Open command, a second start and a
// dropped file do: asks about unsaved changes (Cancel keeps the current project and gives
// kProjectKept), closes the current project, opens the file (ShellParts::OpenProjectFile, whose
// result it gives) and shows the "Analysis Pipeline" tab. A project file is never read into a
// project that is still open.
int OpenProjectInPlaceOfCurrent(const std::string& path);
// The data store that Save writes beside the project file and opening it brings back: the project
// file's path with the extension "Rdata" under R, "qsv" under the engine language; empty for a
// project without a file.
std::string SavedDataStorePath(const CProject& project);
// After a project file has been opened: when the project names no data file (it is not a
// session) and its saved data store is missing, says so and names Project > Add Data, the way
// to bring the data in; true when it did.
bool ShowMissingDataStoreNotice(const CProject* project);
// The Close Project command: asks about unsaved changes, then CloseProjectCommand unless
// cancelled.
void CloseProjectOnRequest();
// Empties the Output and Input windows (also without a project); with a project, empties the
// GxE report's sort trait of a GxE project, lets the windows go of the project and deletes it;
// in every case sets the pipeline stage to 0, clears the pipeline diagram and shows the
// "Analysis Pipeline" tab; when a project went, the engine starts a fresh job.
void CloseProjectCommand();
// 1009 Save: to the project file, or Save As for a project never saved; 1010 Save As. Without a
// project "Error saving project.".
// True when the project was saved (a cancelled choice of file or a failed save: false); a saved
// project counts as unchanged from then on.
bool SaveProjectCommand(long commandId);
bool SaveProjectAs(CProject& project);
void AddData();
void ShowProjectProperties();
// The TVX commands, for single-environment and QTL projects of a completed pipeline.
void SaveResultsForUpload();
void UploadResults();
// Exit's clean-up of the project: its graph list page is deleted, the list emptied and the
// "Graphs" tab removed.
void RemoveGraphListPage();
