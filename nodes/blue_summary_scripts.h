#pragma once

// The summaries of the best linear unbiased estimates (BLUEs) and predictions (BLUPs) of a
// single-environment run. Two engine procedures that the program defines do the work:
// 'QXBLUESUMMARYSTATISTICS' computes thirteen statistics of a trait's REML fit and adds them to
// a pointer of thirteen variates (one value per trait, labelled 'Mean reps' to 'Wald p-value'),
// and 'QXMXLSXFILE' adds the BLUP summary rows (Min, Mean, Max) under the 'BLUPs' sheet of the
// environment's result workbook and writes the 'BLUEs' sheet: the key columns and the
// '_Means_BLUEs' columns of the result CSV file with the BLUE statistics under them. Both
// procedures return without writing when a file is missing.
//
// Paths arrive already enclosed in single quotes, with inner quotes doubled and forward slashes.

#include <string>

// The definition of 'QXBLUESUMMARYSTATISTICS' (option LSDLEVEL; parameters GENOTYPES, SAVE,
// BLUESUMMARYSTATISTICS, SED, HERITABILITY, LINE, TESTER). A single-environment run under the
// engine sends it at its start; the field-trial results export calls it per trait.
std::string QxBlueSummaryStatisticsProcedure();

// The definition of 'QXMXLSXFILE' (option HASENTRYNO; parameters XLSXFILENAME, CSVBLUEFILENAME,
// BLUPSUMMARYSTATISTICS, BLUESUMMARYSTATISTICS).
std::string QxMxlsxFileProcedure();

// Three lines: the labels of the engine's BlueSummary pointer, a pointer of eleven of its
// statistics (all but 'CV' and 'Wald p-value'), and the call of 'QXMXLSXFILE' for the workbook
// and the BLUE CSV file, with [HASENTRYNO=yes] when the genotypes have entry numbers. Throws
// CQXException "Invalid data" when a path is empty.
std::string BuildBlueSummaryXlsxScript(const std::string& workbook, const std::string& bluesCsv,
                                       bool hasEntry);

// The summary sheets of an environment's workbook, guarded so that they are written only when at
// least one trait has values and still has exit code 0 (the engine's bTraitVal and _exit): the
// workbook is first copied to the copy path (the BLUPs to combine across environments), then the
// script of BuildBlueSummaryXlsxScript adds the summaries. Throws CQXException
// "Invalid file names" when any path is empty.
std::string BuildBlueSummaryWorkbookScript(const std::string& workbook, const std::string& copy,
                                           const std::string& bluesCsv, bool hasEntry);
