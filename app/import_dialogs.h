#pragma once

// The pages of the Excel import wizard as dialogs: "Select Worksheet to Import" (978), "Selects
// Cell to Import" (977) with its preview, and "Select Columns to Import" (979). Each edits the
// reader's selection (sheet/formats/excel/import_wizard.h) and leaves its button in the wizard
// record. Controls are found by their ids.

struct Excel_Import_Wizard;

// Control ids of the pages.
enum Import_Dialog_Control : int
{
    kImportFinish = 1,
    kImportCancel = 2,
    kImportSheetList = 2862, // the worksheet list; on the column page the exclude list
    kImportIncludeList = 2377,
    kImportPreview = 2846,
    kImportAllCells = 2924,
    kImportCellRange = 2925,
    kImportRangeText = 3241,
    kImportBack = 3249,
    kImportNext = 3250,
    kImportInclude = 3251,    // "->"
    kImportExclude = 3252,    // "<-"
    kImportIncludeAll = 3253, // "All ->"
    kImportExcludeAll = 3254, // "<- All"
};

// Shows page `kind` (1 worksheets, 2 cells, 3 columns) modally over the main window.
bool ShowImportPage(Excel_Import_Wizard& wizard, int kind);

// Installs the pages for the Excel readers, and takes them away.
void InstallImportDialogs();
void RemoveImportDialogs();
