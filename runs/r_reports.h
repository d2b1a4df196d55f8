#pragma once

// The end of a single-environment run under R: the report of one environment (and, in a TVX
// session with one active environment, the TVX result files), the combination of the results of
// all environments when several are active, and the display of the field-trial report page.
// The two R steps send their script at once (DispatchScriptNow, echoed, code 12), which under R
// queues a job; the run commands then run the queue (RunDispatchList). The code belongs to no
// node, so the node completion shows no result page for these jobs. No step reports a failure:
// a failed job comes back through its exit code, and its page is simply absent.
//
// The report page of one environment and of the combination has one name,
// "FieldTrial_Report.html", in the scripts and in the display.

#include <string>

class CEnvironment;
class CProject;

inline constexpr const char* kFieldTrialReportPageName = "FieldTrial_Report.html";

// The report of one environment: in the environment's result folder (ResultPath of its label)
// in a TVX session or when the project lists several environments, else in the run's folder
// without a label. In a TVX session with exactly one active environment the script also exports
// the TVX files from the environment's means file for QTL analysis. Nothing without a
// single-environment pipeline or a result folder.
void SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment, bool severalTraits);

// The combination of the active environments that produced results (both their means files are
// in their result folder): creates CombinedResultPath and runs the combining script in the folder
// two levels above it, which holds the environments' result folders, naming each environment by
// its folder. Each active environment left out is named in the Output window; nothing is sent
// when none is left. Nothing without a single-environment pipeline or a result folder.
void SendCombinedResultsR(CProject& project);

// Shows ResultPath(project, environmentLabel) + "/FieldTrial_Report.html" in the Report tab when
// fewer than two environments are active or a label is given. The file is not tested here;
// nothing when the project has no result folder for the label.
void ShowFieldTrialReportPage(CProject& project, const std::string& environmentLabel);

// The display at the end of a run: the page of the active environment at the position (an empty
// label without environment folders, and when the position is out of range) when exactly one is
// active, else the combined page and the combined quality-assurance page in CombinedResultPath.
// Nothing without a single-environment pipeline.
void ShowCombinedFieldTrialResults(CProject& project, int environmentPosition);

// The runtime folder handed to the R reports: in a TVX session the GetJreFolder folder when it
// exists, with forward slashes; otherwise empty.
std::string GetTVXJavaHome(const CProject* project);

// The folder "jre" three levels above the program's folder ("/A/jre" for "/A/B/C/D/prog"),
// with forward slashes; empty when the program's path has fewer than four separators.
std::string GetJreFolder();

// The same for the program at programPath ("\" counts as a separator).
std::string JreFolderOfProgram(const std::string& programPath);

// The folder three levels above the folder of the program at programPath, with forward slashes
// and a trailing "/" ("/A/" for "/A/B/C/D/prog", "/" for "/B/C/D/prog"; "\" counts as a
// separator), under which the outside programs shipped with the program live; empty when the
// path has fewer than four separators.
std::string ProgramRootFolderOf(const std::string& programPath);

// Makes GetJreFolder read this path instead of the running program's; empty restores it. For
// tests, which cannot put a runtime folder above their own program.
void SetJreProgramPath(const std::string& programPath);
