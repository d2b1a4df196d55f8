#include "app/program_data_services.h"

#include "app/document_tabs.h"
#include "app/html_pages.h"
#include "app/marker_loading_notice.h"
#include "app/pipeline_diagram.h"
#include "app/project_commands.h"
#include "app/project_tree.h"
#include "app/shell_parts.h"

void ProgramDataServices::ShowPipelineDiagram(int kind)
{
    ::ShowPipelineDiagram(kind);
}

void ProgramDataServices::SetEngineWorkingDirectory(const std::string& folder)
{
    ::SetEngineWorkingDirectory(folder);
}

void ProgramDataServices::FillProjectTree(CProject& project)
{
    ::FillProjectTree(&project);
}

void ProgramDataServices::RefreshTraitBranch()
{
    ::RefreshTraitBranch();
}

void ProgramDataServices::RefreshEnvironmentBranch()
{
    ::RefreshEnvironmentBranch();
}

// Closing through a project file (opening another one, or a file that fails to read) takes the
// same windows away as the Close command.
void ProgramDataServices::CloseProjectWindows()
{
    Parts().ClearTextWindows();
    RemoveTab(GetReportPage(), "Report");
    RemoveTab(GetGraphsPage(), "Graphs");
    RemoveTab(GetQualityAssurancePage(), "Quality Assurance");
    ClearProjectTree();
    ::ShowPipelineDiagram(4);
    Parts().ShowDocumentTab("Analysis Pipeline");
    StartFreshEngineJob();
}

void ProgramDataServices::ShowLoadingNotice(bool flag)
{
    ::ShowLoadingNotice(flag);
}
