#pragma once

// The scripts of the export of field trial results node (CExportFieldTrialResultsNode): one
// trait's means as CSV and XLSX, its raw and genetic summary rows and, in a TVX session, the TVX
// means and summary files; and the R script. The node class lives in pipeline/, below this
// library, so its builders are free functions that take the node.

#include "pipeline/sea_nodes.h"

#include <string>
#include <string_view>

// True for a decimal number without exponent: an optional sign or a leading digit or point,
// then digits with at most one point in the whole text. A one-character text must be a digit.
bool IsNumericText(std::string_view text);

// The workbook beside the node's CSV file: everything from the last "." replaced by ".xlsx".
std::string ExportWorkbookFile(const std::string& outputFile);

// The folder part of the output file up to and including its last "/" or "\", followed by the
// file name: the summary files go beside the environment's result table, where the combination
// of several environments reads them. The bare name only for an output file without a folder.
std::string ExportSummaryFile(const std::string& outputFile, const std::string& fileName);

// The engine script of one trait. Throws CQXException "Invalid data" when the excluded traits
// text is not a list of quoted headings each preceded by a comma (,'A','B'), since it is written
// into the script as it is.
std::string BuildExportFieldTrialScript(const CExportFieldTrialResultsNode& node, const std::string& trait,
                                        int traitIndex);

// The R script; the trait name is not used. dataStoreFile and workFolder with forward slashes.
std::string BuildExportFieldTrialScriptR(const CExportFieldTrialResultsNode& node, const std::string& trait,
                                         int traitIndex, const std::string& dataStoreFile,
                                         const std::string& workFolder);
