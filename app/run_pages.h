#pragma once

// The Graphs, Report and Quality Assurance tabs show the pages of the last run that completed. A
// run shows its pages as they arrive (the engine's status lines, the R completion hook); one that
// does not complete (a refused setting, a fault, a lost engine server, missing results) leaves
// pages that were never written or that say nothing of the failure. So a run's button command
// notes what the tabs show before the run, and when the run does not complete the tabs are put
// back: the project's graph list and its page, the pages shown and the tabs that were open then.
//
// Whether the run completed: under R the run has ended when its command returns, and it did not
// complete when it showed an error box (every early end says why in one); under the engine the
// run goes on after its command, and its end gives back what only its completion makes good
// (engine/engine_run.h, AddEngineRunTakeBack), which here includes the pages.

#include "app/html_pages.h"

#include <string>
#include <vector>

class CProject;

class CRunPages
{
public:
    // Notes the pages the tabs show now and the current project's graph list.
    CRunPages();
    // The run's command has returned: a run that did not complete gets its pages given back now,
    // one that goes on under the engine when it ends without completing.
    void Settle() const;

private:
    // Puts the tabs back as noted, for the same project only.
    void GiveBack() const;

    CProject* m_project = nullptr;
    std::vector<std::string> m_graphs;
    ShownPage m_graphsPage;
    ShownPage m_reportPage;
    ShownPage m_qualityAssurancePage;
    unsigned long m_errorsBefore = 0;
};
