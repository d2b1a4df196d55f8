/*
 * Builds the main window's toolbar, runs its commands and keeps its buttons in step with the
 * project. Buttons come from the kToolbarButtons table; their commands go out through the function
 * table of Parts(), which also supplies the project state that UpdateToolbarButtons reads.
 * CreateToolbar has to succeed before the button updates have an effect.
 */
#include "app/toolbar.h"

#include "app/app_state.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "toolkit/task_window.h"
#include "toolkit/tool_bar.h"

#include <QPixmap>

namespace
{

const char* const kPictureStrip = ":/pictures/toolbar_93.xpm";
constexpr int kPictureSize = 32;

// Null while there is no main window, so callers check before use.
toolkit::ToolBar* Tools()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    return frame != nullptr ? frame->Tools() : nullptr;
}

} // namespace

bool CreateToolbar()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    toolkit::ToolBar* tools = frame != nullptr ? frame->CreateToolBar() : nullptr;
    if (tools == nullptr)
    {
        ShowMessage("Cannot create Toolbar.", kMessageError);
        return false;
    }
    // Loaded once per run, like the image list of the bar.
    static const QPixmap strip(kPictureStrip);
    // Entries without onToolbar stay in the table but get no button; image selects the button's
    // picture within the shared strip.
    for (const ToolbarButton& button : kToolbarButtons)
        if (button.onToolbar)
            tools->AddButton(button.commandId, button.label,
                             toolkit::PictureFromStrip(strip, button.image, kPictureSize));
    return true;
}

// Answers 0 without a toolbar, so a layout can subtract the height unconditionally.
int GetRebarHeight()
{
    const toolkit::ToolBar* tools = Tools();
    return tools != nullptr ? tools->Height() : 0;
}

long OnToolbarCommand(long id)
{
    ShellParts& parts = Parts();
    switch (id)
    {
    case kToolbarNewProject:
        parts.NewProjectCommand();
        break;
    case kToolbarOpenProject:
        parts.OpenProjectCommand();
        break;
    case kToolbarAddToProject:
        parts.AddData();
        break;
    case kToolbarSaveProject:
        parts.SaveProjectCommand(1009);
        break;
    case kToolbarUpload:
        parts.UploadResults();
        break;
    default:
        // An unknown id also answers 1, but skips the refresh below because no command ran.
        return 1;
    }
    // A command may have opened, made or closed the project.
    UpdateProjectCommands();
    return 1;
}

void UpdateToolbarButtons()
{
    toolkit::ToolBar* tools = Tools();
    if (tools == nullptr)
        return;
    const ProjectState project = Parts().CurrentProject();
    tools->EnableButton(kToolbarNewProject, true);
    tools->EnableButton(kToolbarOpenProject, true);
    tools->EnableButton(kToolbarAddToProject, project.open);
    tools->EnableButton(kToolbarSaveProject, project.open);
    // Upload needs an open project of kind 0 with tvxSession set and tvxOutputDefaulted clear; if
    // one condition fails, the button is disabled.
    tools->EnableButton(kToolbarUpload, project.open && project.tvxSession && !project.tvxOutputDefaulted &&
                                            project.kind == 0);
}
