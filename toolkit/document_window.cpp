/*
 * Ties a QMdiSubWindow to the task window that frames it. Construction places the content, adds
 * the subwindow to the client area and registers with the frame; Invalidate and the destructor
 * both take the registration back, so RemoveDocument can run twice for one document. The frame is
 * held by a QPointer, which turns null if the frame is destroyed first, hence the checks on
 * m_frame.
 */
#include "toolkit/document_window.h"

#include "toolkit/task_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace toolkit
{

DocumentWindow::DocumentWindow(TaskWindow& frame, const std::string& title, QWidget* content,
                               EventHandler handler, std::optional<MenuResource> menus)
    : Window(new QMdiSubWindow, std::move(handler)), m_frame(&frame)
{
    QMdiSubWindow* subWindow = SubWindow();
    subWindow->setWidget(content);
    subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    frame.ClientArea()->addSubWindow(subWindow);
    subWindow->hide();
    SetTitle(title);
    frame.AddDocument(this);
    if (menus)
        SetMenu(std::move(*menus));
}

DocumentWindow::~DocumentWindow()
{
    if (m_frame)
        m_frame->RemoveDocument(this);
}

void DocumentWindow::SendCreate()
{
    Dispatch(MakeCreateEvent());
}

QMdiSubWindow* DocumentWindow::SubWindow() const
{
    return static_cast<QMdiSubWindow*>(Widget());
}

QWidget* DocumentWindow::Content() const
{
    return SubWindow() != nullptr ? SubWindow()->widget() : nullptr;
}

void DocumentWindow::Activate()
{
    if (!m_frame)
        return;
    SubWindow()->show();
    m_frame->ClientArea()->setActiveSubWindow(SubWindow());
}

void DocumentWindow::Invalidate()
{
    Window::Invalidate();
    if (m_frame)
        m_frame->RemoveDocument(this);
}

// Another document's menus may be on the bar; a refresh is needed only while this one owns it.
void DocumentWindow::MenusChanged()
{
    if (m_frame && m_frame->MenuOwner() == this)
        m_frame->RefreshMenuBar();
}

} // namespace toolkit
