/*
 * Turns the menu ids of every window into calls on the shell parts, and keeps menu items in step
 * with the program's state. SendCommandEvent builds a command event and hands it to a window;
 * DispatchMenuCommand runs the event's tag through RunMenuCommand and then refreshes the enabled
 * state through UpdateProjectCommands. LoadMenuBar parses the menus from a resource, while
 * KeepMenuTree and GetMenuTree share one tree, so the tree must be kept before anyone reads it.
 */
#include "app/menu_dispatch.h"

#include "app/app_state.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "app/termination.h"
#include "app/toolbar.h"
#include "toolkit/task_window.h"
#include "toolkit/window.h"

#include <QFile>
#include <stdexcept>

namespace
{

// Holds a default-constructed resource until KeepMenuTree assigns it.
toolkit::MenuResource g_menuTree;

void RunMenuCommand(long id)
{
    ShellParts& parts = Parts();
    switch (id)
    {
    case 1002:
        parts.NewProjectCommand();
        break;
    case 1003:
        parts.OpenProjectCommand();
        break;
    case 1007:
        parts.CloseProject();
        break;
    // Both ids share one command, which receives the id so that it can tell them apart.
    case 1009:
    case 1010:
        parts.SaveProjectCommand(id);
        break;
    case 1012:
        parts.ShowComponentManager();
        break;
    case 1013:
    {
        // The record is read when the command runs, and its window is checked before use, because
        // the window noted as active may no longer be valid.
        const ActiveWindowRecord active = GetActiveWindowRecord();
        if (active.kind == kWindowText && toolkit::IsValidWindow(active.window))
            parts.PrintOutput(active.window);
        break;
    }
    case 1014:
        parts.PrinterSetup();
        break;
    case 1016:
        ExitApplication(true);
        break;
    case 1018:
        parts.ShowDocumentTab("Analysis Pipeline");
        break;
    case 1019:
        parts.ShowDocumentTab("Output");
        break;
    case 1020:
        parts.ShowDocumentTab("Audit Trail");
        break;
    case 1023:
        parts.ShowDocumentTab("Graphs");
        break;
    case 1026:
        parts.AddData();
        break;
    case 1027:
        parts.ShowAboutBox();
        break;
    case 1030:
        parts.ShowProjectProperties();
        break;
    // Ids without a case fall through silently, for example 1001 and 32499, which EnableMenuItems
    // does enable.
    default:
        break;
    }
}

} // namespace

toolkit::MenuResource LoadMenuBar()
{
    QFile file(":/menus/menubar_1000.txt");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the menu bar resource is missing");
    // The string_view passed to the parser does not own its bytes, so this array has to live until
    // the parse returns.
    const QByteArray text = file.readAll();
    toolkit::MenuResource menus =
        toolkit::ParseMenuResource(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    // Print and Printer Setup are greyed unless a text window has the focus; their tips say why.
    for (long id : {1013L, 1014L})
        if (toolkit::MenuItem* item = toolkit::FindMenuItem(menus.menus, id))
            item->tip = kPrintNeedsATextWindowTip;
    return menus;
}

const toolkit::MenuResource& GetMenuTree()
{
    // The caller gets a reference to the shared tree, so a later KeepMenuTree changes what it
    // sees.
    return g_menuTree;
}

void KeepMenuTree(const toolkit::MenuResource& menus)
{
    g_menuTree = menus;
}

void DispatchMenuCommand(toolkit::Window* window, const toolkit::Event& event)
{
    // The refresh is inside the try as well, so an exception from it ends in the same error box. A
    // command that throws goes straight to the box and skips the refresh.
    try
    {
        (void)window; // every window's commands are the program's
        RunMenuCommand(event.tag);
        // A command may have opened, made or closed the project.
        UpdateProjectCommands();
    }
    catch (...)
    {
        ShowMessage(kUnexpectedErrorText, kMessageError);
    }
}

void EnableMenuItems(toolkit::Window* window)
{
    if (!toolkit::IsValidWindow(window) || !window->HasMenu())
        return;
    for (long id : {1001L, 1002L, 1003L, 1016L, 1018L, 1019L, 1020L, 32499L, 1027L})
        window->EnableMenuItem(id, true);
    // With no project open, 1007, 1009, 1010, 1026 and 1030 are all turned off here; the ids in
    // the list above stay on either way.
    const bool projectOpen = Parts().CurrentProject().open;
    for (long id : {1007L, 1009L, 1010L, 1026L, 1030L})
        window->EnableMenuItem(id, projectOpen);
    // Print and Printer Setup print the active text window, so they are offered while the Output
    // or the Input window has the focus; disabling them always would leave printing unreachable.
    const bool textWindowActive = GetActiveWindowRecord().kind == kWindowText;
    window->EnableMenuItem(1013, textWindowActive);
    window->EnableMenuItem(1014, textWindowActive);
    // The bar is redrawn once, after all the items have their new state.
    window->UpdateMenuBar();
}

void UpdateProjectCommands()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame == nullptr || !toolkit::IsValidWindow(frame))
        return;
    // The bar belongs to the frame's menu owner, which is why that window is passed and not the
    // frame itself.
    EnableMenuItems(frame->MenuOwner());
    UpdateToolbarButtons();
}

void SendCommandEvent(toolkit::Window* window, long tag, bool shift, bool control)
{
    if (!toolkit::IsValidWindow(window))
        return;
    window->Dispatch(toolkit::MakeCommandEvent(tag, shift, control));
}
