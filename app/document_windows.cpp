/*
 * Moves the activation through the frame's document windows by their stacking order, and fits one
 * window to the client area. Both work directly on the QMdiArea and keep no state, so the order of
 * the windows is the only memory of the cycle.
 */
#include "app/document_windows.h"

#include "app/app_state.h"
#include "toolkit/document_window.h"
#include "toolkit/task_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace
{

bool CanTakeTheFocus(const QMdiSubWindow* child)
{
    return child != nullptr && child->isVisible() && !child->isMinimized();
}

} // namespace

int CycleDocumentWindows(bool forward)
{
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame == nullptr || frame->ClientArea() == nullptr)
        return 1;
    QMdiArea* area = frame->ClientArea();
    QMdiSubWindow* active = area->activeSubWindow();
    // Bottom-most first.
    QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    // With A, B, C from bottom to top and C active, forward raises A and leaves B, C, A; backward
    // lowers C and activates B, leaving C, A, B. Repeating either way visits all three.
    if (forward)
    {
        for (QMdiSubWindow* child : stack)
        {
            if (child == active)
                break;
            if (CanTakeTheFocus(child))
            {
                area->setActiveSubWindow(child);
                child->raise();
                return 1;
            }
        }
        return 1;
    }
    if (active == nullptr)
        return 1;
    stack.removeAll(active);
    for (auto child = stack.crbegin(); child != stack.crend(); ++child)
    {
        if (CanTakeTheFocus(*child))
        {
            active->lower();
            area->setActiveSubWindow(*child);
            return 1;
        }
    }
    return 1;
}

void FitWindowToClient(toolkit::DocumentWindow* window, bool normal)
{
    if (window == nullptr || window->Frame() == nullptr || window->SubWindow() == nullptr)
        return;
    QMdiArea* area = window->Frame()->ClientArea();
    QMdiSubWindow* before = area->activeSubWindow();
    QMdiSubWindow* child = window->SubWindow();
    // A minimised or maximised window returns to its normal state first, so that the geometry
    // applies to what is shown.
    child->showNormal();
    child->setGeometry(area->viewport()->rect());
    if (normal)
        window->Activate();
    else if (before != nullptr && before != child)
        area->setActiveSubWindow(before); // showing it must not take the focus from the active one
}
