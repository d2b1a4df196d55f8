#pragma once

// The engine scripts of the combined report page of a run over several environments. Result
// folders nest as base, environment label, time stamp, so a page in the time-stamp folder of
// "Combined" reaches an environment's page through "../../" and the last three components of
// that page's path. Labels, paths and names that the engine writes into the HTML page are
// converted to UTF-8 and HTML-escaped, and their single quotes doubled for the engine string.

#include <string>
#include <vector>

// One line of the page: the environment's label (the folder between the third-last and the
// second-last "/"), ": " and a link to "../../" + the last three components. With fewer than
// three "/" the label and the target are empty. Throws CQXException "Invalid data" for an empty
// path.
std::string BuildEnvironmentLinkScript(const std::string& reportPath);

// The whole combined page of a multi-environment QTL run written to pagePath: its captions
// ("Project:" only with a project name), then one link line per report path in order, then the
// channel closed. Throws CQXException "Invalid data" when a report path is empty.
std::string BuildSummaryPageScript(const std::string& pagePath, const std::vector<std::string>& reportPaths,
                                   const std::string& timeStamp, const std::string& projectName);
