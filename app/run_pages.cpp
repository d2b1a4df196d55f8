#include "app/run_pages.h"

#include "app/message_boxes.h"
#include "engine/engine_run.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"

CRunPages::CRunPages()
    : m_project(GetCurrentProject()), m_graphsPage(GetShownPage(EPageTab::eGraphs)),
      m_reportPage(GetShownPage(EPageTab::eReport)),
      m_qualityAssurancePage(GetShownPage(EPageTab::eQualityAssurance)),
      m_errorsBefore(CountErrorMessagesShown())
{
    if (m_project != nullptr)
        m_graphs = m_project->GetGraphList().GetPaths();
}

void CRunPages::Settle() const
{
    if (IsQuarnelEngine() && IsEngineRunActive())
    {
        // The run goes on in the engine; its end says whether it completed.
        const CRunPages noted = *this;
        AddEngineRunTakeBack([noted] { noted.GiveBack(); });
        return;
    }
    // Under the engine a run that has ended within its command sent nothing or lost its server:
    // it has not completed. Under R it has ended, and an error box says it did not complete.
    if (IsQuarnelEngine() || CountErrorMessagesShown() != m_errorsBefore)
        GiveBack();
}

void CRunPages::GiveBack() const
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || project != m_project)
        return;
    if (project->GetGraphList().GetPaths() != m_graphs)
    {
        project->ClearGraphs();
        for (const std::string& path : m_graphs)
            project->AddGraph(path);
        // The page file is the project's one page of its graphs: it lists them again, and an open
        // tab shows it afresh.
        WriteGraphsPage();
        if (m_graphsPage.open)
            ShowGraphsPage();
    }
    ShowPageAgain(EPageTab::eGraphs, m_graphsPage);
    ShowPageAgain(EPageTab::eReport, m_reportPage);
    ShowPageAgain(EPageTab::eQualityAssurance, m_qualityAssurancePage);
}
