#pragma once

// The steps of a QTL run and the data handling around them. A QTL run works trait by trait
// through five steps: quality control of the marker data, quality control of the phenotypes,
// the QTL scan, the export of the QTL results for the Flapjack viewer (flapjack_export.h) and
// the report. Each step builds its node on the stack from the QTL pipeline's data configuration
// and runs it through the current engine; its answer is the engine's, or false without a QTL
// pipeline. Around the steps the engine writes the Flapjack work files and, after the last of
// several environments, combines the environments' results in the "Combined" folder.
//
// The data operations queue their engine scripts with echo (node-type code 12) unless said
// otherwise; a script that cannot be built (an empty name the builder refuses) makes them false
// with nothing queued. Paths go into the scripts in forward slashes and, where quoted, with their
// single quotes doubled. Everything runs on the GUI thread.

#include <string>

class CEnvironment;
class CProject;

// The engine structures of the marker data that a marker import leaves, in the order they are
// stored in the data store file.
inline constexpr const char* kMarkerStructureNames[] = {"m_linkage", "m_positions", "m_names",   "m_scores",
                                                        "m_id",      "m_parent",    "m_parentid"};

// The file of all traits of every environment, written beside the data store: the data store
// path with its file name "Datastore.qsv" replaced by "Fjtraitsall.csv". A data store of another
// name gets the file in its folder too, so the name never stands for the data store itself.
// Empty without a project or data store.
std::string TraitsAllCsvPath(const CProject* project);

// The five steps of one trait. The quality controls run with an empty environment, the scan and
// the report with the run's. The scan first names the pipeline's saved analyses "_qtl_save". The
// report is false also when the trait list is empty.
bool RunMarkerQualityControlStep(CProject* project, const std::string& trait, int number);
bool RunTraitQualityControlStep(CProject* project, const std::string& trait, int number);
bool RunQtlScanStep(CProject* project, const std::string& trait, int number, const CEnvironment& environment);
bool RunQtlReportStep(CProject* project, const std::string& trait, int number, bool perTrait,
                      const CEnvironment& environment);

// Lines the marker scores ("m_scores", ids "m_id") up with the genotypes of the phenotypic data
// for all traits. False also without a genotype factor or traits.
bool SortTraitsToMarkerScores(CProject* project);
// QFLAPJACK of the active traits by genotype into the file, no environments.
bool ExportFlapjackTraitFile(CProject* project, const std::string& path);
// EXPORT of the environment's genotypes and traits into TraitsAllCsvPath; appended unless the
// environment is the first active one of the pipeline's list (matched by label).
bool ExportEnvironmentTraitValues(CProject* project, const CEnvironment& environment);
// Appends the QTLs of the saved analysis number `index` to the Flapjack QTL file, naming the
// environment unless it is the pseudo-environment "Single environment".
bool AppendFlapjackQtlResults(CProject* project, const std::string& path, int index,
                              const CEnvironment& environment);

// Stores the marker structures (kMarkerStructureNames) in the data store file, sent to the engine
// at once. The status handler of the marker import's "qld" echo calls it. Nothing for an empty
// path or a project of another kind.
void StoreMarkerStructures(const std::string& dataStorePath, CProject& project);
// Retrieves every structure of the data store file: queued with echo when `queued`, else sent at
// once. False for an empty path or when the project has no QTL pipeline.
bool RetrieveDataStore(const std::string& dataStorePath, CProject* project, bool queued);

// The combined results after the last of several active environments, under the engine:
// the environments' "QTLPredictions.csv" into "Combined/QTLPredictions.csv" (the first
// overwrites, the others append), their "FJQTLfile.txt" into "Combined/FJQTLfile.tab", renamed
// to "FJQTLfile.txt" by FRENAME, and the Flapjack trait file "FJTraitsfile.txt" in "Combined"
// from TraitsAllCsvPath. False, queueing nothing, without a QTL pipeline or a "Combined" folder.
bool CombineQtlResults(CProject* project);
// The Flapjack export of the combined files, after the data store is retrieved again: trait and
// environment "Combined", the combined QTL and trait files, open allowed.
bool RunCombinedFlapjackExport(CProject* project);
// The summary page "Report.htm" in "Combined" (created when missing), linking the environments'
// pages, shown when the engine gets to it.
bool WriteCombinedQtlReport(CProject* project);
