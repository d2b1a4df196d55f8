#pragma once

// The engine script of the combined field trial page of a single-environment run over several
// environments: "FieldTrial_report.htm" in the run's "Combined" folder. The page names the
// project and the run's time stamp, links the combined workbook of predicted means when it lies
// beside the page ("Results_trait_means.xlsx"), links each environment's report page, and prints
// the heritability column of the summary file (its first two columns and the one named with
// 'Heritability'), or 'No values'.
//
// Paths go into engine strings with their single quotes doubled; the project name, the time
// stamp and the environments' labels and links, which the engine writes into the page, are also
// converted to UTF-8 and HTML-escaped. Plain names come out unchanged.

#include <string>
#include <vector>

// All paths with forward slashes and without quotes. An empty project name leaves out the
// "Project:" caption; an empty summary path gives 'No values'. Throws CQXException
// "Invalid data" when an environment's page path is empty.
std::string BuildFieldTrialReportPageScript(const std::string& summaryFile, const std::string& pagePath,
                                            const std::vector<std::string>& environmentPages,
                                            const std::string& timeStamp, const std::string& projectName);
