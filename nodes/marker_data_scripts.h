#pragma once

// The scripts of a QTL project's marker data and of the files for the Flapjack viewer: lining the
// marker scores up with the genotypes of the phenotypic data, asking whether a data store holds
// marker scores, and writing the Flapjack trait and QTL files through the engine's QFLAPJACK and
// %FJQTLEXPORT. Paths arrive with forward slashes and without quotes; they go into the engine
// strings with their single quotes doubled. Names of structures are engine identifiers and are
// written as they come. Each builder only returns text.

#include <string>
#include <vector>

// Sorts the phenotypic units by genotype, drops the genotypes that only the phenotypic or only
// the marker data hold, and puts the marker genotypes (idMarkerGenotypes) and their scores into
// the genotype order of the phenotypic data. The traits are joined by ",". Throws CQXException
// "Invalid data" when a name is empty or there is no trait.
std::string BuildMarkerScoresSortScript(const std::string& markerScores, const std::string& genotypes,
                                        const std::string& idMarkerGenotypes,
                                        const std::vector<std::string>& traits);

// Reports the catalogue line of the subfile m_scores in the data store file as the status line
// "@qxgd id=<line>" (0 when there is none). Throws "Invalid data" for an empty path.
std::string BuildMarkerDataCheckScript(const std::string& dataStoreFile);

// Reads the trait CSV file (environment, genotype, then one column per trait), writes it as a
// Flapjack trait file and deletes the CSV. Throws "Invalid filename." when either path is empty.
std::string BuildFlapjackTraitFileScript(const std::string& csvFile, const std::string& flapjackTraitFile);

// Appends the QTL positions selected in the analysis qtlSave[index] to the Flapjack QTL file,
// naming the environment when one is given; nothing happens in the engine when no position was
// selected. Throws "Invalid data" when the path or the save name is empty.
std::string BuildFlapjackQtlAppendScript(const std::string& flapjackQtlFile, const std::string& qtlSave,
                                         int index, const std::string& environmentName);

// QFLAPJACK of the traits (comma-separated) by genotype, and by environment when an environment
// factor is named, into the Flapjack trait file. Throws "Invalid data" when the path, the
// genotype factor or the traits are empty.
std::string BuildFlapjackExportScript(const std::string& flapjackTraitFile, const std::string& genotypes,
                                      const std::string& traits, const std::string& environments);
