#pragma once

// Three builders of the QTL side: the QIMPORT statement that reads a genotype (marker score)
// file and its map into the engine's marker structures, the EXPORT of one environment's genotype
// and trait columns into a CSV file, and the engine list value of a list the user typed. Each
// only returns text.

#include <cstdint>
#include <string>

class CTraits;

// The layouts of marker files that QIMPORT reads.
inline constexpr std::int32_t kMarkerFormFlapjack = 0; // Flapjack genotype and map text files
inline constexpr std::int32_t kMarkerFormRqtl = 1;     // an R/QTL comma-delimited file, map included
inline constexpr std::int32_t kMarkerFormMapQtl = 2;   // MapQTL locus genotype and map files

// QIMPORT of the genotype file (and the map file when one is named) into m_scores, m_names and
// m_id, with the linkage groups and positions when there is a map (always for R/QTL) and the
// parents unless the population code is 6 (AMP). The population code (1 F2 .. 6 AMP) becomes its
// engine keyword. Flapjack files name their missing-value character, genotype separator and
// allele separator only where they differ from '-', tab and "/", and MKREMOVE=yes with
// removeErrorMarkers; R/QTL files name their missing-value character unless it is '-'; MapQTL
// files name none of these. A missing-value or separator character of 0 names none. Paths get
// forward slashes; paths and characters go into engine strings with their single quotes doubled.
// Nothing is checked.
std::string BuildMarkerImportScript(const std::string& genotypeFile, const std::string& mapFile,
                                    std::int32_t form, std::int32_t populationCode, char missingValue,
                                    char separator, const std::string& alleleSeparator,
                                    bool removeErrorMarkers);

// EXPORT of the units' environment name, genotype and active traits into the CSV file, appending
// or overwriting. Throws CQXException "Invalid data" when the path, the genotype factor or the
// environment name is empty.
std::string BuildExportCsvScript(const std::string& csvFile, const std::string& genotypes,
                                 const std::string& environmentName, const CTraits& traits, bool append);

// A list typed by the user as an engine list value: the empty text and a text without a comma
// unchanged, "!(" + text + ")" when it holds only digits, commas and blanks, else
// "!T(" + text + ")".
std::string FormatListValue(const std::string& text);
