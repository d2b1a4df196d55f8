#pragma once

// The export of a QTL run's results for the Flapjack viewer: where Flapjack is installed, and the
// step that fills the QTL pipeline's export node and runs it. Flapjack is an outside program; a
// folder counts as its installation when it holds the project maker "createproject" (a regular
// file). Without an installation the export is skipped, which is not a failure.

#include <string>
#include <vector>

class CEnvironment;
class CExportQTLResultsNode;
class CProject;

// The project maker that marks a Flapjack installation.
inline constexpr const char* kFlapjackProjectMaker = "createproject";

// The first of these folders that holds the project maker, as it is written (forward slashes):
// the folder of the start option "-flapjack=" (IRunShell::GetFlapjackOption) when one is given,
// "/opt/Flapjack", "/usr/local/Flapjack", and "infrastructure/flapjack" in the folder three
// levels above the program's own (ProgramRootFolderOf). The empty text when none holds it.
std::string FindFlapjackFolder();

// For tests, which can neither install into the system's folders nor put a folder above their own
// program: the folders searched in place of "/opt/Flapjack" and "/usr/local/Flapjack", and the
// program path whose root is searched. Resetting gives the real places back.
void SetFlapjackSearchPlaces(const std::vector<std::string>& installFolders, const std::string& programPath);
void ResetFlapjackSearchPlaces();

// The QTL pipeline's first node of class CExportQTLResultsNode, a default one added when it has
// none; a node of another class at the front of the list is never taken for it. Null when the
// project has no QTL pipeline.
CExportQTLResultsNode* FindOrAddExportQtlResultsNode(CProject& project);

// The export step of a trait: the Flapjack folder is the path of the active installation of the
// component "Flapjack", else FindFlapjackFolder; without one the export is skipped and the step
// answers true. Otherwise the pipeline's export node (FindOrAddExportQtlResultsNode) gets the
// folder, the population code (PopulationCode) and generations, the traits file, the QTL file
// and "open allowed" := single, and runs through the current engine with the trait, run index 1
// and the environment; the engine's answer is returned. False for a null project or one without a QTL
// pipeline.
bool RunFlapjackExport(CProject* project, const std::string& trait, const std::string& qtlFile,
                       const std::string& traitsFile, const CEnvironment& environment, bool single);
