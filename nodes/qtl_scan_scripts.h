#pragma once

// The scripts of the QTL detection node (CQTLScanNode): the genetic predictors, the genome scan
// with its candidate selection and profile plot, and the whole scan script of one trait; the
// population keywords and threshold method names these share with the node's settings; and two
// readers of "Property" values shared by the node settings readers.
//
// Population codes are those of CQTLPopulation: 1 F2, 2 DH1, 3 BC1, 4 RIL, 5 CP, 6 AMP.

#include "pipeline/analysis_options.h"
#include "pipeline/qtl_nodes.h"

#include <cstdint>
#include <pugixml.hpp>
#include <string>

// "f2", "dh1", "bc1", "ril", "cp", "amp" for the codes 1 to 6; "*" for any other code.
std::string PopulationTypeKeyword(std::int32_t populationType);

// The node XML name of a threshold method: 0 "bonferroni", 1 "liji", 2 "user defined"; the
// empty text for any other code (which reads back as 0).
std::string ThresholdMethodName(std::int32_t method);
// The code of a node XML name: "bonferroni" 0, "liji" 1, "user defined" 2; the empty text 0 and
// any other text 1.
std::int32_t ThresholdMethodCode(const std::string& name);

// True when the text is not empty and the node's attribute equals it exactly (case included).
// A missing attribute throws CXMLException.
bool IsPropertyValue(pugi::xml_node node, const char* attribute, const std::string& text);
// The attribute's text read as a decimal number like atof: 0 for a text that is no number. A
// missing attribute throws CXMLException.
double GetPropertyReal(pugi::xml_node node, const char* attribute);

// The QIBDPROBABILITIES statement that computes the genetic predictors from the marker data,
// laid out to width 500.
std::string BuildIBDProbabilitiesScript(const CQTLScanNode& node, double stepSize, bool haldane,
                                        std::int32_t populationType);

// The scan statement and the candidate selection. Pass 1 is the simple scan; pass 0 scans with
// the cofactors "_cofactors" of the surrounding script. Throws CQXException "Invalid member
// data" without settings, or with an empty trait or genotypes name.
std::string BuildQtlScanStatementScript(const CQTLScanNode& node, const QTLScanOptions* settings,
                                        std::int32_t populationType, const std::string& trait,
                                        const std::string& genotypes, int pass);

// The profile plot of a scan into the file named by _dfilename, announced with a "qxg" status
// line. Throws CQXException "Invalid member data" without settings.
std::string BuildQtlScanPlotScript(const CQTLScanNode& node, const QTLScanOptions* settings,
                                   std::int32_t populationType);

// The whole scan of one trait: predictors (when the node generates them), the simple scan, the
// cofactor rounds, backward selection, the final model and its fitted values merged into the QTL
// file. graphFileBase is the path of the first free graph file without its number and ".png",
// graphNumber that number: the simple scan's plot is graphFileBase + "%03d" of graphNumber +
// ".png", and round i's plot uses graphNumber + i the same way. Throws CQXException "Invalid
// member data" without settings.
std::string BuildQtlScanScript(const CQTLScanNode& node, const std::string& trait, int runIndex,
                               const std::string& graphFileBase, int graphNumber, const std::string& qtlFile,
                               const std::string& environmentName);
