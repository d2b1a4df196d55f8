#pragma once

// The scripts of the nodes that end a QTL pipeline: the QTL report (CQTLReportNode), the export
// of QTL results as a Flapjack project (CExportQTLResultsNode), and the export of each trait's
// predicted means for a QTL analysis (CExportForQTLAnalysisNode) under the engine and under R.
// Names and paths go into engine strings with their single quotes doubled, into R strings
// escaped.

#include "core/environments.h"
#include "pipeline/qtl_nodes.h"

#include <string>

// The report page "<resultFolder>/<trait>_Report.htm" of the trait's saved model when the node
// reports per trait, else "<resultFolder>/Report.htm" of all saved models. sequential: more than
// one active environment, so the page links back to the combined report.
std::string BuildQtlReportScript(const CQTLReportNode& node, const std::string& trait, int runIndex,
                                 const std::string& resultFolder, const std::string& timeStamp,
                                 const std::string& projectName, bool sequential,
                                 const CEnvironment& environment);

// The text shown, after "Unable to launch Flapjack:", when the shell cannot open the project and
// the direct start of the viewer is refused because the Flapjack folder or the project path
// holds a quote or a control character.
extern const char* const kFlapjackCommandRefused;

// Writes the marker data to temporary files in traitFolder, makes the Flapjack project
// "<trait>.flapjack" there from them (with the saved QTL model or the node's QTL file when there
// is one), deletes the temporary files and, when the node is allowed to, opens the project.
// savedModel: the name of the saved QTL structure, or empty.
std::string BuildExportQtlResultsScript(const CExportQTLResultsNode& node, const std::string& trait,
                                        const std::string& traitFolder, const std::string& savedModel);

// One QFLAPJACK statement. useSavedModel with the node having no QTL file adds the saved model
// "<savedModel>[1]"; noQtlFile leaves the node's QTL file out. Throws CQXException "Invalid data"
// when the folder or the project path is empty.
std::string BuildQFlapjackStatement(const CExportQTLResultsNode& node, const std::string& folder,
                                    bool useSavedModel, const std::string& savedModel,
                                    const std::string& projectPath, bool noQtlFile);

// The trait's predicted means and unit errors into the node's CSV file: the first trait (index
// 1) writes the file anew, later ones merge into it on environment and genotype.
std::string BuildExportForQtlScript(const CExportForQTLAnalysisNode& node, const std::string& trait,
                                    int index);

// The same export under R from the field trial results saved in the working folder.
std::string BuildExportForQtlRScript(const CExportForQTLAnalysisNode& node, const std::string& trait,
                                     int index, const std::string& workingFolder);
