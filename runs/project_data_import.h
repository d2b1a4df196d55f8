#pragma once

// The imports of a project's data into the current engine: the data file of an opened project
// or session, and the columns that the user picked in the data-selection dialogs. Each builds
// an import node (nodes/project_import_nodes.h), runs it through the current engine (RunNode
// with no trait, run index 0 and an empty active environment) and drops it. Under R the job
// queue then runs at once: a job that fails shows the queue's text in an error box ("Failed to
// run the data import node.") and makes the import false. The imports show no message of their
// own; the node's failures come back as false.

#include "project_files/project_data_services.h"

#include <cstdint>
#include <string>

class CProject;
struct Book_Sheet_List;

// The data-selection dialogs' file-kind code of an Excel workbook: its import names the sheet.
inline constexpr std::int32_t kExcelWorkbookDataFileKind = 9;
// The data-selection dialogs' file-kind code of a CSV file, which the R imports read themselves.
inline constexpr std::int32_t kCsvDataFileKind = 3;

// The imports of the project's data file (CProject::GetDataFile). Each gives false, running
// nothing, for a null project, an empty data file name, a project of another kind or without
// that kind's pipeline, and a data file that does not exist.
//
// A single-environment project under the engine language (MakePhenotypicImportNode).
bool ImportPhenotypicData(CProject* project);
// A single-environment project under R (MakeFieldTrialImportNode).
bool ImportFieldTrialData(CProject* project);
// A GxE project under either engine (MakeGxEImportNode).
bool ImportGxEData(CProject* project);
// The phenotypic data of a QTL project (MakeQtlPhenotypicImportNode).
bool ImportQtlPhenotypicData(CProject* project);

// Imports the chosen sheet (an index into the list from 0) of a data file with the columns the
// user chose. Every column of the sheet keeps its place in the import: a chosen one under its
// name, in single-environment projects a factor when IsFactorColumn says so and in the other
// kinds when its type is a factor (2); a column left out as "_C<its position from 1>", a
// variate, not selected. An Excel workbook (kExcelWorkbookDataFileKind) names the sheet, in
// single quotes with its own quotes doubled; any other kind of file names none. The import of a
// CSV file (kCsvDataFileKind) lists every column of the file (CImportNode::ListsEveryFileColumn),
// so that R reads the file's columns under the program's names. Under R a failed import leaves
// the project's data store file as it was (or absent, as it was). Under the engine
// language the pending engine input is flushed, so that the import runs at once. False, running
// nothing, for a null project, an empty file name, a null list or a sheet outside it.
bool ImportSelectedColumns(CProject* project, const std::string& dataFile, std::int32_t fileKind,
                           const Book_Sheet_List* sheets, std::int32_t chosenSheet);

// The data services of the run side: the imports that opening a project or session makes run
// the imports above, those of runs/data_store.h and the marker import (runs/marker_import.h),
// and saving a project copies the data store beside it (runs/data_store_copy.h, which defines
// those two); the marker data check is the builder's (nodes/marker_data_scripts.h). What the run
// side does not provide yet keeps the silent answers. The shell derives its services from this
// class and adds the loading notice.
class CRunProjectDataServices : public CSilentProjectDataServices
{
public:
    bool ImportPhenotypicData(CProject& project) override;
    bool ImportFieldTrialData(CProject& project) override;
    bool ImportGxEData(CProject& project) override;
    bool ImportQtlPhenotypicData(CProject& project) override;
    void CopyDataStoreToProject(const std::string& projectFile, CProject& project) override;
    void CopyRDataStoreToProject(CProject& project, const std::string& projectFile, int restore) override;
    bool ImportGxESummaryStatistics(CProject& project) override;
    bool RetrieveBlueSummary(const std::string& savedDataStore, CProject& project) override;
    bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                          const CQTLPopulation& population, char missingValue, char columnSeparator,
                          const std::string& alleleSeparator, int flag) override;
    std::string BuildMarkerDataCheckScript(const std::string& dataStoreFile) override;
};
