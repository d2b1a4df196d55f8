#pragma once

// The scripts of the field trial report node (CFieldTrialReportNode): the HTML report page of
// one environment with its per-trait predictions block, and the R script. The node class lives
// in pipeline/, below this library, so its builders are free functions that take the node; they
// read its field trial report settings.

#include "core/covariates.h"
#include "core/environments.h"
#include "core/genotypes.h"
#include "pipeline/sea_nodes.h"

#include <string>
#include <vector>

// The 1-based position of the last trait whose name equals the sort trait exactly; 0 when the
// sort trait is empty or names none of them.
int ReportSortTraitPosition(const std::vector<std::string>& traitNames, const std::string& sortTrait);

// The report page script. Throws CQXException "Invalid member data" without settings or
// without traits.
std::string BuildReportScript(const CFieldTrialReportNode& node, const std::string& workFolder,
                              const std::string& timeStamp, const std::string& designText,
                              const std::string& projectName, const CGenotypes& genotypes, bool sequential,
                              const CEnvironment& environment, const CCovariates& covariates);

// The predicted means of trait i, run inside the report's loop over the traits. Throws
// CQXException "Invalid member data" without settings.
std::string BuildPredictionsScript(const CFieldTrialReportNode& node, bool hasEntryNumbers);

// The R script; workFolder with forward slashes. Throws CQXException "Invalid member data"
// without settings.
std::string BuildReportScriptR(const CFieldTrialReportNode& node, int traitIndex,
                               const std::string& workFolder, bool sequential);
