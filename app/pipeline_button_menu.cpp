/*
 * Shows the menu of a module button in the pipeline diagram and carries out the chosen command.
 * The project kind, its active traits and environments and the engine decide the wording and which
 * entries are enabled. The button id is turned into a stage number for the run commands, or looked
 * up with the kind to find a settings dialog. Everything works on the current project, which is
 * fetched when the menu opens.
 */
#include "app/pipeline_button_menu.h"

#include "app/pipeline_stage.h"
#include "app/qtl_option_dialogs.h"
#include "app/run_pages.h"
#include "app/settings_dialogs.h"
#include "app/status_bar.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "runs/run_commands.h"
#include "toolkit/popup_menu.h"

namespace
{

// Kind 3 is a QTL project too; the menu runs nothing for it.
constexpr std::int32_t kSecondQtlKind = 3;

bool IsQtlKind(std::int32_t kind)
{
    return kind == CProject::eSEQTL || kind == kSecondQtlKind;
}

// Null for a kind not listed or a missing pipeline, which PipelineButtonMenu counts as no active
// traits.
const CTraits* TraitsOf(const CProject& project)
{
    switch (project.GetKind())
    {
    case CProject::eSEA:
        return project.GetSEAPipeline() != nullptr ? &project.GetSEAPipeline()->traits : nullptr;
    case CProject::eGxE:
        return project.GetGxEPipeline() != nullptr ? &project.GetGxEPipeline()->traits : nullptr;
    case CProject::eSEQTL:
        return project.GetSEQTLPipeline() != nullptr ? &project.GetSEQTLPipeline()->traits : nullptr;
    default:
        return nullptr;
    }
}

// The environments that choose the run: those of single-environment and QTL projects.
const CEnvironments* RunEnvironmentsOf(const CProject& project)
{
    switch (project.GetKind())
    {
    case CProject::eSEA:
        return project.GetSEAPipeline() != nullptr ? &project.GetSEAPipeline()->environments : nullptr;
    case CProject::eSEQTL:
        return project.GetSEQTLPipeline() != nullptr ? &project.GetSEQTLPipeline()->environments : nullptr;
    default:
        return nullptr;
    }
}

// Buttons whose Settings entry is greyed out. It is kept apart from the table of dialogs, so a
// module that gains settings needs a change in both places.
bool HasNoSettings(std::int32_t kind, int buttonId)
{
    return (IsQtlKind(kind) && buttonId == 109) || (kind == CProject::eSEA && buttonId == 105);
}

// The export of QTL results is taken out first, because the table gives it no dialog number. For
// other buttons a 0 from the table means that nothing opens.
void OpenModuleSettings(CProject& project, int buttonId, toolkit::Window* window)
{
    const std::int32_t kind = project.GetKind();
    if (IsQtlKind(kind) && buttonId == 107)
    {
        EditExportQtlResultsSettings(&project, window, window);
        return;
    }
    const int dialog = ModuleSettingsDialog(kind, buttonId);
    if (dialog != 0)
        GetSettingsDialogs().ShowSettingsDialog(dialog, window, &project);
}

} // namespace

// The same button can lead to different dialogs: 101 gives 922 for a single-environment project
// and 973 for a GxE one. An unlisted pair gives 0, which callers must not open.
int ModuleSettingsDialog(int kind, int buttonId)
{
    switch (kind)
    {
    case CProject::eSEA:
        switch (buttonId)
        {
        case 101:
            return 922;
        case 103:
            return 958;
        case 107:
            return 984;
        case 109:
            return 961;
        default:
            return 0;
        }
    case CProject::eGxE:
        switch (buttonId)
        {
        case 101:
            return 973;
        case 103:
            return 981;
        case 105:
            return 980;
        case 107:
            return 976;
        case 109:
            return 975;
        case 111:
            return 974;
        case 113:
            return 982;
        default:
            return 0;
        }
    case CProject::eSEQTL:
        switch (buttonId)
        {
        case 101:
            return 956;
        case 103:
            return 922;
        case 105:
            return 959;
        default:
            return 0;
        }
    case kSecondQtlKind:
        switch (buttonId)
        {
        case 101:
            return 973;
        case 105:
            return 959;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

std::int16_t PipelineButtonMenu(toolkit::Window* window, int screenX, int screenY, int buttonId)
{
    CProject* project = GetCurrentProject();
    if (window == nullptr || project == nullptr)
        return 0;
    const std::int32_t kind = project->GetKind();
    const CTraits* traits = TraitsOf(*project);
    const CEnvironments* environments = RunEnvironmentsOf(*project);
    // A missing pipeline counts as 0, and so do the environments of a GxE project, where the
    // traits alone decide below.
    const std::int32_t activeTraits = traits != nullptr ? traits->CountActive() : 0;
    const std::int32_t activeEnvironments = environments != nullptr ? environments->CountActive() : 0;

    toolkit::PopupMenu menu;
    menu.InsertMenuText(0, nullptr, kRunPipelineCommand,
                        activeEnvironments >= 2 ? "Run selected environment pipelines" : "Run pipeline");
    menu.InsertMenuText(1, nullptr, kRunModuleCommand, "Run module only");
    menu.InsertMenuText(2, nullptr, kModuleSettingsCommand, "Settings...");
    // A single module runs for one trait and one environment. With 1 trait and 3 environments the
    // first entry reads "Run selected environment pipelines" and this one is disabled.
    if (activeTraits > 1 || activeEnvironments > 1)
        menu.EnableItem(kRunModuleCommand, false);
    if (HasNoSettings(kind, buttonId))
        menu.EnableItem(kModuleSettingsCommand, false);
    const bool underR = IsREngine();
    // Under R all three entries are greyed out for QTL projects, though the menu still opens.
    if (underR && IsQtlKind(kind))
        for (long command : {kRunPipelineCommand, kRunModuleCommand, kModuleSettingsCommand})
            menu.EnableItem(command, false);

    const long command = menu.TrackAt(screenX, screenY);
    // Button ids are odd numbers from 101, so 101 gives stage 0, 105 gives 2 and 113 gives 6.
    // Kinds outside the range use stage 0.
    const int stage = kind >= CProject::eSEA && kind <= CProject::eSEQTL ? (buttonId - 101) / 2 : 0;
    // The engine's next fault or warning belongs to this run.
    if (!underR && (command == kRunPipelineCommand || command == kRunModuleCommand))
        project->ArmFaultStatus();

    // Before anything has run, a later module refuses with "Cannot run module as previous modules
    // have not been completed."; the status bar then says where to start.
    const bool refusedForEarlierModules = stage > 0 && GetPipelineStage() == 0;
    switch (command)
    {
    case kRunPipelineCommand:
    {
        // Created before the run starts and settled after it, so it spans the whole run.
        const CRunPages pages;
        RunPipelineFromButton(stage);
        pages.Settle();
        // The condition was worked out before the run, since the run itself may move the pipeline
        // stage. The hint is written last, after the pages have settled.
        if (refusedForEarlierModules)
            SetStatusText(kStartFromTheFirstModuleHint);
        break;
    }
    case kRunModuleCommand:
    {
        const CRunPages pages;
        // Runs this stage alone, with the same steps before and after as a pipeline run.
        RunModuleFromButton(stage);
        pages.Settle();
        if (refusedForEarlierModules)
            SetStatusText(kStartFromTheFirstModuleHint);
        break;
    }
    case kModuleSettingsCommand:
        OpenModuleSettings(*project, buttonId, window);
        break;
    // Closing the menu without a choice ends here too, and still returns 1 because the menu was
    // shown.
    default:
        break;
    }
    return 1;
}
