#pragma once

// Two statements of the work across environments: the import of a file of per-environment
// summary statistics into a nested engine pointer (through the program's own procedure
// 'GXEIMPORTSUMMARYSTATISTICS', nodes/gxe_mean_tables_procedures.h), and the VGESELECT statement
// that fits a set of variance-covariance models for one trait and picks the best by an
// information criterion. Both only return text.

#include <cstdint>
#include <string>

// GXEIMPORTSUMMARYSTATISTICS '<path>'; SUMMARYSTATISTICS=<pointer>. The path (forward slashes)
// goes inside the engine string with its single quotes doubled; the pointer name is an engine
// identifier. Throws CQXException "Invalid data" when either is empty.
std::string BuildImportSummaryStatisticsScript(const std::string& filePath, const std::string& pointerName);

// VGESELECT over identity, diagonal, cs, hcs, outside and unstructured, plus fa when
// factorAnalyticOrder is above 0 and fa2 when it is above 1 (a negative order behaves as 0), by
// the criterion "aic" (useAIC) or "sic"; it prints the summary and the best model, keeps the
// selected model's name in selectedModelName and saves its fit in saveName. The names are engine
// identifiers and are written as they come; nothing is checked.
std::string BuildModelSelectScript(const std::string& trait, const std::string& genotypes,
                                   const std::string& environments, const std::string& saveName,
                                   const std::string& selectedModelName, std::int32_t factorAnalyticOrder,
                                   bool useAIC);
