/*
 * Forwards the R report steps of IRunSteps to the free functions of the same names.
 */
#include "runs/run_side_steps.h"

#include "runs/r_reports.h"

// The leading :: is needed: without it the name finds this member first and the call recurses
// without end.
void CRunSideSteps::SendEnvironmentSummaryR(CProject& project, const CEnvironment& environment, bool severalTraits)
{
    ::SendEnvironmentSummaryR(project, environment, severalTraits);
}

void CRunSideSteps::SendCombinedResultsR(CProject& project)
{
    ::SendCombinedResultsR(project);
}

void CRunSideSteps::ShowFieldTrialReportPage(CProject& project, const std::string& environmentName)
{
    ::ShowFieldTrialReportPage(project, environmentName);
}

void CRunSideSteps::ShowCombinedFieldTrialResults(CProject& project, int environmentPosition)
{
    ::ShowCombinedFieldTrialResults(project, environmentPosition);
}
