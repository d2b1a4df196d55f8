#pragma once

// The scripts of the GxE report node (CGxEReportNode): the engine script that writes the
// report page "GxE_report.htm" of a whole run, the box plot statements of one trait, and the R
// script run after every trait, which at the last trait writes the workbooks and
// "GxE_report.html". They read what the other GxE nodes left in the engine session or in the
// data store (see nodes/ammi_gge_scripts.h).

#include "pipeline/gxe_nodes.h"

#include <string>

// The report statements built by the run side.
class CGxEReportStatements
{
public:
    virtual ~CGxEReportStatements() = default;
    // The table of the best variance-covariance models of the traits.
    virtual std::string BuildBestModelScript(const std::string& selectedModelName, int traitCount) = 0;
    // One stability table of all traits, sorted by the trait at traitPosition (1-based).
    virtual std::string BuildStabilityTableScript(const std::string& caption, const std::string& tableName,
                                                  int traitPosition, int traitCount, bool ascending,
                                                  int numberBest) = 0;
    // The summary statistics by environment.
    virtual std::string BuildSummaryStatisticsScript(const std::string& summaryName, int traitCount,
                                                     const std::string& environmentLabelName) = 0;
};

// The 1-based position of the report's "Sort trait" among the node's traits; 1 when it is
// empty or names no trait of the list.
int ReportSortTraitPosition(const CGxEReportNode& node);

// The engine report. folder: the run's result folder; timeStamp: the run's time stamp. trait is
// empty when the report runs for a whole pipeline; with one trait in the run the box plot is
// then drawn for that trait. Throws CQXException "Invalid member data" without settings and
// "Invalid data" when the node has no traits.
std::string BuildGxEReportScript(const CGxEReportNode& node, CGxEReportStatements& statements,
                                 const std::string& trait, int index, const std::string& folder,
                                 const std::string& timeStamp, const std::string& projectName);

// One trait's box plot; window numbers below 5 title it "Boxplot for " and the name. An empty
// dataStructure plots the trait itself. Throws CQXException "Invalid data" for an empty trait.
std::string BuildTraitBoxplotScript(const std::string& trait, const std::string& dataStructure,
                                    const std::string& groupsStructure, int window, bool clear);

// The R report of one trait; the report itself is written at the last trait (index equal to
// the number of traits). javaFolder: empty gives JAVA_HOME=NA. workFolder and dataStoreFile
// with forward slashes. Throws CQXException "Invalid member data" without settings and
// "Invalid data" when the node has no traits.
std::string BuildGxEReportScriptR(const CGxEReportNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile,
                                  const std::string& projectName, const std::string& javaFolder);
