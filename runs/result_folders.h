#pragma once

// Where a run's results go. A run writes into folders named after the environment and the run's
// time stamp ("%04d-%02d-%02dT%02d-%02d-%02d", CProject::MakeTimeStamp):
//
//   base folder     the TVX output directory in a TVX session; otherwise the run output folder
//                   when it is set, else the output folder;
//   environment     base "/" label, used in a TVX session and by single-environment and QTL
//                   projects whose environment list holds more than one environment;
//   results         environment folder (or base) "/" time stamp; the empty label names the
//                   run's own folder, base "/" time stamp;
//   combined        base "/Combined/" time stamp (CombinedResultPath).
//
// An environment label that becomes a folder is made a safe path component: "/" and "\" become
// "_", and the empty label, "." and ".." are refused, so that no label leads out of the base
// folder; blanks stay ("North 2016"). An environment whose folder would be "Combined" (in any
// case), or another environment's, gets "_" added (then "_2", ...), so that the combined results
// never land in an environment's folder and no two environments share one
// (CEnvironments::GetFolderName). The label itself is unchanged in scripts and pages. Every
// caller takes an environment's folder from its label (name and trial), never from its name
// alone, through MakeFolderName.
//
// Nothing here holds state: the operations read the project's folders, time stamp and TVX
// record and write its output folder. Messages go through the engine shell's ShowMessage;
// scripts go through the dispatcher. All paths are returned with forward slashes.

#include <string>

class CEnvironment;
class CProject;

// "Cannot create trait folder."
inline constexpr const char* kCannotCreateTraitFolder = "Cannot create trait folder.";
// "Cannot create output location folder.\nOutput will be written to the input location folder."
inline constexpr const char* kCannotCreateOutputFolder =
    "Cannot create output location folder.\nOutput will be written to the input location folder.";

// "Cannot create output location folder.\n" and the folder: a run that cannot make a folder
// stops with it.
std::string CannotCreateFolderText(const std::string& folder);

// The folder of the combined results below the base folder.
inline constexpr const char* kCombinedFolderName = "Combined";

// The label's folder name among the environments of the project's single-environment or QTL
// pipeline (CEnvironments::GetFolderName): "/" and "\" replaced by "_", "_" added to "Combined"
// and to a name another environment has; empty for the empty label, "." and "..", which cannot
// name a folder of their own. Without such a pipeline the label alone decides.
std::string MakeFolderName(const CProject* project, const std::string& label);

// True in a TVX session, and for a single-environment or QTL project whose environment list
// holds more than one environment.
bool UsesEnvironmentFolders(const CProject& project);

// The base folder, joined with the label's folder name when environment folders are used and
// the label is not empty. Empty without a project or base folder, and when the label cannot
// name a folder there.
std::string EnvironmentOutputFolder(const CProject* project, const std::string& label);

// EnvironmentOutputFolder joined with the run time stamp: for the empty label the run's own
// folder, base "/" time stamp. In a TVX session, or for a single-environment project of several
// environments, an environment's folder is created (not the time-stamp folder). Empty without a
// project or when EnvironmentOutputFolder is empty.
std::string ResultPath(const CProject* project, const std::string& label);

// The folder of the combined results of several environments, base "/Combined/" time stamp; not
// created. Empty without a project or base folder.
std::string CombinedResultPath(const CProject* project);

// ResultPath of the environment's label, created with its missing parents. When it cannot be
// made, shows the error "Cannot create trait folder." and gives the empty text.
std::string TraitResultFolder(const CProject* project, const CEnvironment& environment);

// The result file of an environment, with E the environment's name with every blank, "/" and
// "\" made "_", T "trait" or the name of the only active trait, X the extension:
// "Results_E_T_means.X", "E_T_means_for_qtl_analysis.X", and without a name
// "Results_T_means.X", "T_means_for_qtl_analysis.X". Empty without a project, its
// single-environment pipeline or an extension.
std::string ResultFileName(const CProject* project, const std::string& extension, bool forQtlAnalysis,
                           const CEnvironment& environment);

// TraitResultFolder + "/" + ResultFileName. Empty when either is empty: a step never writes a
// result file anywhere but in its environment's folder.
std::string ResultFilePath(const CProject* project, const std::string& extension, bool forQtlAnalysis,
                           const CEnvironment& environment);

// The run output folder + "Summary_traits.csv" (n 0) or "Summary_traits_<n>.csv", with one
// separator between them. Empty without a project or run output folder.
std::string SummaryTraitsPath(const CProject* project, long n);

// Makes the label's environment folder the output folder, created when missing; under the
// engine language the working-directory statement for it is then queued with echo. When the
// folder cannot be made, shows the error kCannotCreateOutputFolder and leaves the output folder.
// Nothing without a project or with an empty label.
void SwitchToEnvironmentFolder(CProject* project, const std::string& label);

// The same with an explicit base: base "/" the label's folder name. Throws CQXException
// kCannotCreateOutputFolder, changing nothing, when it cannot be made. Nothing without a
// project or with an empty base or label.
void SwitchToOutputSubfolder(CProject* project, const std::string& base, const std::string& label);

// True when the folder exists or was created with its missing parents; false for the empty path
// and when something other than a folder stands in its place. "\" counts as a separator.
bool CreateFolderPath(const std::string& path);

// Under the engine language, sends the statement that sets the engine's working directory to the
// folder at once, without echo. Nothing for an empty folder or under R, which has no such
// statement.
void SendWorkingDirectory(const std::string& folder);

// The next free numbered graph file "<name>_<graph name><nnn>.png" in the current project's
// results folder (MakeGraphFileName from 1). Empty without a current project or results folder,
// with an empty argument, or when no number is free.
std::string NextGraphFilePath(const std::string& name, const std::string& graphName);

// "FJQTLfile.txt" and "FJTraitFile.txt", the Flapjack work files of a QTL run, in the project's
// results folder. Empty without a project or results folder.
std::string FlapjackQtlFilePath(CProject* project);
std::string FlapjackTraitFilePath(CProject* project);
