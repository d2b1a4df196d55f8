#pragma once

// The program's side of the quality-assurance loop of a single-environment run. The engine
// writes the outliers it finds per environment into "QAReport.csv" (quartile fences, after the
// quality control) and "QAReportResidual.csv" (large residuals, after the field-trial analysis)
// in the environment's result folder; an echo request tells the program when an environment's
// files are complete. UpdateQAReport then reads them into the pipeline's outlier sets, deletes
// them and writes the environment's "QAReport.html" with the pipeline's page writer;
// WriteCombinedQAReport writes the page that links the environments' pages. Both show the page
// in the Quality Assurance tab.
//
// The status-line handler reaches UpdateQAReport and WriteCombinedQAReport through the engine
// shell (CEngineShell::UpdateQAReport and WriteQAReport, echo codes "qxqa", "qxqr", "qxqb",
// "qxqc"); the R completion hook and the R whole run call UpdateQAReport directly.

#include <cstdint>
#include <string>

class CEnvironment;
class CProject;

// Queues with echo the quartile-outlier script of a trait of the current single-environment
// project, writing "QAReport.csv" in the environment's result folder. Nothing without such a
// project or when the folder cannot be made (TraitResultFolder has said so).
void SendOutlierDetectionScript(const std::string& trait, std::int32_t traitNumber,
                                const CEnvironment& environment);

// The same for the residual-outlier script ("QAReportResidual.csv"); traitNumber is the 1-based
// index of the trait that the caption and analysis scripts used.
void SendResidualOutlierScript(const std::string& trait, std::int32_t traitNumber,
                               const CEnvironment& environment);

// Queues the echo request of the code with the label and the folder of the label's results:
// ResultPath(project, label) in a TVX session or with more than one environment in the list,
// else ResultPath(project, "") (the folder without environment label). Nothing without a
// project, folder or label.
void RequestQAEcho(CProject* project, const std::string& label, std::int32_t environmentCount,
                   const std::string& code);

// For a single-environment project: the QA report path becomes folder + "/QAReport.html". With
// readQuartile, the environment's outliers that the user has not selected are dropped and
// "QAReport.csv" of the folder is read and deleted; with readResidual, "QAReportResidual.csv".
// Missing files are skipped. The page lists the box plots of the active traits whose files
// exist in the folder, links back to the combined page when more than one environment is active,
// and is shown once written. Nothing for other projects.
void UpdateQAReport(CProject* project, const std::string& folder, const std::string& label, bool readQuartile,
                    bool readResidual);

// For a single-environment project: writes the combined page of the run to
// folder + "/QAReport.html" (the folder is made when missing), makes it the QA report path and
// shows it; a page that could not be written is not shown.
void WriteCombinedQAReport(CProject* project, const std::string& folder);

// For a current single-environment project: its QA report path becomes the page on show and the
// Quality Assurance tab is shown.
void ShowQAReport();

// The path of the quality-assurance page on show, for the Quality Assurance window.
const std::string& GetShownQAReportPath();
