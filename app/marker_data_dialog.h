#pragma once

// Dialog 928 "Open Marker and Map Data": the genotypic data of a QTL project from Flapjack
// genotype and map text files, an R/QTL comma-delimited file, or MapQTL locus and map files.
// Open checks the fields and the files (runs/marker_file_checks.h), sends the QIMPORT statement to
// the engine at once (ImportMarkerData of the project data services) and shows the loading
// notice; every refusal is an error box over the dialog, which stays open. The file kind, the
// genotype separator, the error choice and whether browsing starts in the working folder are
// kept from one opening to the next.

#include <string>

namespace toolkit
{
class Dialog;
}

// Control ids of dialog 928.
inline constexpr int kMarkerFileTypeList = 3143;
inline constexpr int kMarkerFirstFileLabel = 3144;
inline constexpr int kMarkerFirstFileField = 3145;
inline constexpr int kMarkerFirstFileBrowse = 3146;
inline constexpr int kMarkerMapLabel = 3147;
inline constexpr int kMarkerMapField = 3148;
inline constexpr int kMarkerMapBrowse = 3149;
inline constexpr int kMarkerSeparatorLabel = 3150;
inline constexpr int kMarkerTabRadio = 3151;
inline constexpr int kMarkerSpaceRadio = 3152;
inline constexpr int kMarkerOtherRadio = 3153;
inline constexpr int kMarkerOtherField = 3154;
inline constexpr int kMarkerAlleleLabel = 3155;
inline constexpr int kMarkerAlleleField = 3156;
inline constexpr int kMarkerMissingLabel = 3157;
inline constexpr int kMarkerMissingField = 3158;
inline constexpr int kMarkerErrorLabel = 3185;
inline constexpr int kMarkerErrorList = 2730;

// Runs dialog 928 modally over the main window for the current project; without a project it
// closes at once. Returns the dialog's result.
int OpenMarkerDataDialog();

// The kind-dependent layout: the map row hidden for R/QTL (3), the missing-data field enabled for
// Flapjack (6) and R/QTL, the separators and the error choice for Flapjack only.
void UpdateMarkerDialogLayout(toolkit::Dialog& dialog, int fileKind);

// The file chooser "Select file:" with the filter of the file kind (0 .. 12, see the .cpp),
// starting from the edit field's file, else the working folder until a file has been chosen,
// else the last folder. The chosen path goes into `chosen` when given, else into the edit field.
// False, without a chooser, for kinds without a filter, and when cancelled.
bool BrowseMarkerDataFile(toolkit::Dialog& dialog, int editId, int mode, std::string* chosen, int fileKind);

// The control's text, at most 255 characters.
std::string GetDialogItemString(const toolkit::Dialog& dialog, int itemId);

// A bare file name (no '/' or '\') is taken to lie in the working folder; other paths stay.
std::string ResolveInWorkingFolder(const std::string& path);

// The state kept between openings, for tests: back to Flapjack, no separator, "Abort data
// import", browsing from the working folder.
void ResetMarkerDialogState();
