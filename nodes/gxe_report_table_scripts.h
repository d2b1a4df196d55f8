#pragma once

// The tables that the engine's GxE report prints into its page: the summary statistics of the
// traits by environment, the best genotypes of one stability coefficient, and the chosen
// variance-covariance model of each trait. The report (nodes/gxe_report_scripts.h) reaches them
// through CGxEReportTableBuilders, its CGxEReportStatements. They only return text.

#include "nodes/gxe_report_scripts.h"

#include <string>

// For each of the traitCount traits, a minor caption with the trait's name and the matrix of its
// summary values by environment (the environments sorted by their mean when the summary has a
// "Mean" column), under the major caption "Summary statistics". The names are engine
// identifiers. Throws CQXException "Invalid data" when either name is empty.
std::string BuildSummaryStatisticsTableScript(const std::string& summaryName, int traitCount,
                                              const std::string& environmentLabelName);

// The numberBest best genotypes of one stability coefficient: under a major caption (none for
// an empty caption, which is plain text and goes into the engine string with its quotes
// doubled) and the note that smaller values are more stable. With several traits the tables
// <tableName>[1...traitCount] are combined, classified by trait, and sorted by the table at
// index; with one trait the first table is sorted. Throws CQXException "Invalid data" for an
// empty table name.
std::string BuildBestGenotypesTableScript(const std::string& caption, const std::string& tableName, int index,
                                          int traitCount, bool ascending, int numberBest);

// The variance-covariance model chosen for each trait, printed with readable names; the shorter
// names of the covariance part are kept in _tmod2 for the report's "Model: " captions. Throws
// CQXException "Invalid data" for an empty name.
std::string BuildBestVcovModelScript(const std::string& selectedModelName, int traitCount);

// The report's table statements made by the builders above.
class CGxEReportTableBuilders final : public CGxEReportStatements
{
public:
    std::string BuildBestModelScript(const std::string& selectedModelName, int traitCount) override;
    std::string BuildStabilityTableScript(const std::string& caption, const std::string& tableName,
                                          int traitPosition, int traitCount, bool ascending,
                                          int numberBest) override;
    std::string BuildSummaryStatisticsScript(const std::string& summaryName, int traitCount,
                                             const std::string& environmentLabelName) override;
};
