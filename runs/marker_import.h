#pragma once

// The import of a QTL project's genotypic data into the engine: the marker data dialog and the
// opening of a TVX session with marker files send the QIMPORT statement at once; the engine, not
// the program, reads the marker scores.

#include <cstdint>
#include <string>

class CQTLPopulation;

// The marker dialog's file kinds (its file-type list positions 0, 1 and 2 in that order).
inline constexpr int kFlapjackMarkerFileKind = 6;
inline constexpr int kRqtlMarkerFileKind = 3;
inline constexpr int kMapQtlMarkerFileKind = 0;

// The population's code in the engine scripts: F2 1, DH1 2, BC1 3, RIL 4, CP 5, AMP 6, else 0.
std::int32_t PopulationCode(const CQTLPopulation& population);

// Builds the QIMPORT statement (nodes/marker_import_scripts.h) for the file kind (R/QTL form 1,
// MapQTL form 2, anything else Flapjack form 0) and sends it to the engine at once; false, sending
// nothing, when the genotype file name is empty or the statement cannot be built.
bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                      const CQTLPopulation& population, char missingValue, char separator,
                      const std::string& alleleSeparator, bool removeErrorMarkers);
