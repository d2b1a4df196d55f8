#pragma once

// How a single-environment run under the engine gathers its results: after each environment a
// summary workbook of that environment, after the last environment of a run over several the
// combination of every environment's result files into the "Combined" folder, a combined report
// page and, in a TVX session, the TVX outlier file; and the request that makes the engine report
// the field-trial graphs back. The scripts are built from the run's file names
// (runs/result_folders.h) and queued; the engine writes the files when it runs the flushed input.
// Paths go into the scripts single-quoted, with inner quotes doubled and forward slashes.

#include <cstdint>
#include <string>

class CEnvironment;
class CProject;

// Queues with echo the definitions of 'QXAPPENDFILE' and 'QXMXLSXFILE', then the summary sheets
// of the current project's workbook "Results_<E>_<T>_means.xlsx" in the environment's result
// folder, copied first to "BLUPsToCombine.xlsx" beside it, from the means table
// "Results_<E>_<T>_means.csv"; with entry numbers when the genotypes have an entry factor. The
// copy is a work file of the combination (forCombination), which deletes it once read; without
// one the script deletes it at once. Nothing without a current single-environment project;
// CQXException when a path is empty.
void SendBlueSummaryWorkbookScript(const CEnvironment& environment, bool forCombination);

// The script that combines the active environments' results (n the position in the whole list):
// the per-environment summary files (and in a TVX session the TVX output files) into the
// combined ones, which it deletes first and the script deletes once combined; the means files
// for QTL analysis, the means tables, the raw and genetic summaries into the "Combined" folder,
// which it creates; the environments' "BLUPsToCombine.xlsx" into the sheet 'BLUPs' of
// "Results_trait_means.xlsx" (deleted once appended), the '_Means_BLUEs' columns of the means
// tables into its sheet 'BLUEs' and the combined genetic summary into 'Summary BLUPs'. Empty
// without a single-environment project; CQXException "Invalid data" when the project has no
// base folder for the combined files. Failures of its own deletions and of the folder creation
// are ignored. It begins with the check of each environment's two means files: the engine sends
// back "@qxlo ='<label>'" for an environment that lacks one (its traits held no values, or its
// analysis failed), and the combination takes the files that are there.
std::string CombineEnvironmentResults(CProject* project);

// Under both engines: the Output window says that the environment produced no results and is
// left out of the combined results.
void ReportEnvironmentLeftOut(const std::string& environmentLabel);

// Queues with echo the combined page "FieldTrial_report.htm" of the current project's "Combined"
// folder, linking every active environment's page, and asks for it to be shown when the engine
// gets there. Nothing without a current single-environment project.
void SendCombinedFieldTrialReport();

// In a TVX session of a single-environment project, queues with echo the script that retrieves
// the pipeline's columns and rewrites the TVX outlier file for the active traits. Nothing
// otherwise.
void SendTVXOutlierFileScript(CProject* project);

// Asks the engine to send back, once it gets there, "Traits_blups_biplot.png" (more than two
// traits) and "ResidualPlot<i>.png" for i from 1 to the trait count in the project's results
// folder, so that the status handler lists and shows them. Nothing without a results folder.
void SendFieldTrialGraphs(CProject* project, std::int32_t traitCount);
