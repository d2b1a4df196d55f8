/*
 * Passes each request of a run on to the free function or toolkit routine that does the work; the
 * object keeps no data of its own between calls. The leading :: is needed where a member shares
 * its function's name: an unqualified call would find the member instead.
 */
#include "app/program_run_shell.h"

#include "app/gxe_option_dialogs.h"
#include "app/html_pages.h"
#include "app/pipeline_stage.h"
#include "app/project_commands.h"
#include "app/text_windows.h"
#include "core/command_line.h"
#include "toolkit/application.h"

std::int32_t ProgramRunShell::GetPipelineStage()
{
    return ::GetPipelineStage();
}

void ProgramRunShell::SetStageButtonState(std::int16_t value, int index)
{
    ::SetStageButtonState(value, index);
}

std::int16_t ProgramRunShell::GetStageButtonState(int index)
{
    // An index outside 0 to kGxEModuleFlagCount - 1 reads as 0. The test comes before the cast,
    // which would turn -1 into a huge index.
    if (index < 0 || index >= kGxEModuleFlagCount)
        return 0;
    return ::GetStageButtonStates()[static_cast<std::size_t>(index)];
}

bool ProgramRunShell::ResolveTargetTrait(CProject* project)
{
    return ::ResolveTargetTrait(project);
}

void ProgramRunShell::ResetGraphsPage(CProject* project)
{
    ::ResetGraphsPage(project);
}

void ProgramRunShell::SetInputColouring(bool on)
{
    ::SetInputColouring(on);
}

std::uint32_t ProgramRunShell::NextTvxOutputNumber(const CProject* project)
{
    return ::NextTvxOutputNumber(project);
}

void ProgramRunShell::AppendToOutput(const std::string& text)
{
    ::AppendToOutput(text);
}

void ProgramRunShell::InsertFileIntoOutput(const std::string& path)
{
    ::InsertFileIntoOutput(path, true, false);
}

void ProgramRunShell::ProcessPendingEvents()
{
    toolkit::Application::ProcessPendingEvents();
}

void ProgramRunShell::LoadQualityAssurancePage(const std::string& path)
{
    // An empty path leaves the page as it is.
    if (!path.empty())
        ShowQualityAssurancePage(FileUrlOfPath(path));
}

std::string ProgramRunShell::GetFlapjackOption()
{
    return ::GetFlapjackOption();
}
