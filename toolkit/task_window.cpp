/*
 * Runs the main frame: its client area, bars, menus and the list of document windows. Resizing,
 * activation, dropped files, tool bar commands and the end of the session become native messages,
 * which DeliverNativeMessage shows to the hook before the toolkit acts on them. The menu bar
 * follows the active document: activation changes it, MenuOwner picks whose menus apply and
 * RefreshMenuBar rebuilds the bar. RemoveDocument must run for each document that goes away, since
 * it clears the references to it.
 */
#include "toolkit/task_window.h"

#include "toolkit/document_window.h"
#include "toolkit/menu_bar.h"
#include "toolkit/status_panes.h"
#include "toolkit/termination_signal.h"
#include "toolkit/tool_bar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace toolkit
{
namespace
{

std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    // Web links and other remote addresses are skipped; the rest keep the order of the drop.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

// The client area, whose viewport margins keep the document windows out of a docked strip.
class ClientAreaWidget : public QMdiArea
{
public:
    explicit ClientAreaWidget(QWidget* parent) : QMdiArea(parent) {}
    // Qt keeps setViewportMargins protected, so it takes a subclass to offer it to the task
    // window.
    void SetLeftMargin(int pixels) { setViewportMargins(pixels, 0, 0, 0); }
};

} // namespace

TaskWindow::TaskWindow(const std::string& title, MenuResource menus, EventHandler handler)
    : Window(new QMainWindow, std::move(handler))
{
    QMainWindow* frame = Frame();
    frame->setObjectName("TaskWindow");
    m_clientArea = new ClientAreaWidget(frame);
    m_clientArea->setObjectName("ClientArea");
    m_clientArea->setBackground(frame->palette().brush(QPalette::Dark));
    frame->setCentralWidget(m_clientArea);
    QObject::connect(m_clientArea, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* subWindow) { OnSubWindowActivated(subWindow); });
    // The session manager's request and the watcher below lead to the same message, so the hook
    // has one case to handle for both.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                     [this] { DeliverNativeMessage(MakeNativeMessage(kMessageEndSession, 1)); });
    m_sessionEnd = std::make_unique<TerminationSignalWatcher>(
        [this] { DeliverNativeMessage(MakeNativeMessage(kMessageEndSession, 1)); });
    SetTitle(title);
    SetMenu(std::move(menus));
}

TaskWindow::~TaskWindow() = default;

void TaskWindow::SendCreate()
{
    Dispatch(MakeCreateEvent());
}

QMainWindow* TaskWindow::Frame() const
{
    // The cast relies on the constructor having handed a QMainWindow to the base class.
    return static_cast<QMainWindow*>(Widget());
}

// Returns 0 when the hook consumed the message and 1 otherwise. A hook that answers 0 stops all
// further handling, including the exit at the end of the session.
long TaskWindow::DeliverNativeMessage(const NativeMessage& message)
{
    if (m_hook && m_hook(this, message) == 0)
        return 0;
    // Checked after the hook, which may have destroyed the window's widget while it ran.
    if (!IsValid())
        return 1;
    switch (message.message)
    {
    case kMessageSize:
        Dispatch(MakeSizeEvent(message.width, message.height));
        break;
    case kMessageSetFocus:
        Dispatch(MakeFocusEvent(true));
        break;
    case kMessageEndSession:
        // Whatever the hook did, the session is over.
        QCoreApplication::exit(0);
        break;
    // Commands, dropped files and copied data end here: only the hook acts on them.
    default:
        break;
    }
    return 1;
}

void TaskWindow::SetClientLeftInset(int pixels)
{
    m_leftInset = pixels > 0 ? pixels : 0;
    static_cast<ClientAreaWidget*>(m_clientArea)->SetLeftMargin(m_leftInset);
}

StatusPanes* TaskWindow::CreateStatusBar()
{
    // A second call gets null, not the existing panes.
    if (m_statusPanes != nullptr)
        return nullptr;
    QStatusBar* bar = Frame()->statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(true);
    m_statusPanes = new StatusPanes(bar);
    m_statusPanes->setObjectName("StatusPanes");
    // The stretch factor lets the panes take the bar's whole width, which an edge of -1 reaches
    // to.
    bar->addWidget(m_statusPanes, 1);
    return m_statusPanes;
}

int TaskWindow::StatusBarHeight() const
{
    if (m_statusPanes == nullptr)
        return 0;
    const QStatusBar* bar = Frame()->statusBar();
    // A bar not yet on screen has no settled height, so its size hint stands in.
    return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

ToolBar* TaskWindow::CreateToolBar()
{
    if (m_toolBar)
        return nullptr;
    QToolBar* bar = Frame()->addToolBar("Tools");
    bar->setObjectName("ToolBar");
    bar->setIconSize(QSize(32, 32));
    // A button's command id travels as wParam and reaches the hook like any other native message.
    m_toolBar = std::make_unique<ToolBar>(bar, [this](long id)
                                          { DeliverNativeMessage(MakeNativeMessage(kMessageCommand, id)); });
    return m_toolBar.get();
}

void TaskWindow::AcceptFileDrops(bool accept)
{
    Frame()->setAcceptDrops(accept);
}

bool TaskWindow::IsMinimized() const
{
    return Frame()->isMinimized();
}

bool TaskWindow::IsMaximized() const
{
    return Frame()->isMaximized();
}

void TaskWindow::RestoreAndRaise()
{
    QMainWindow* frame = Frame();
    // showNormal would also undo a maximised state, so it is called only for a minimised frame.
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->raise();
    frame->activateWindow();
}

// The active document owns the menu bar only if it has a menu; in every other case the frame's own
// menus are used.
Window* TaskWindow::MenuOwner() const
{
    if (m_activeDocument != nullptr && m_activeDocument->HasMenu())
        return m_activeDocument;
    return const_cast<TaskWindow*>(this);
}

void TaskWindow::RefreshMenuBar()
{
    Window* owner = MenuOwner();
    // Remembered so that later activations and removals can tell whether the bar has to be
    // rebuilt.
    m_shownMenuOwner = owner;
    // The menu actions can outlive the owner; the guarded pointer lets a late command be dropped
    // instead of reaching a destroyed window.
    QPointer<Window> target(owner);
    BuildMenuBar(Frame()->menuBar(), owner->Menus(),
                 [target](long id, bool shift, bool control)
                 {
                     if (target && IsValidWindow(target.data()))
                         target->Dispatch(MakeCommandEvent(id, shift, control));
                 });
}

DocumentWindow* TaskWindow::ActiveDocument() const
{
    return m_activeDocument;
}

DocumentWindow* TaskWindow::FindDocument(const QMdiSubWindow* subWindow) const
{
    for (DocumentWindow* document : m_documents)
        if (document->SubWindow() == subWindow)
            return document;
    return nullptr;
}

void TaskWindow::DestroyChildren()
{
    // Destroying a document removes it from the list.
    const std::vector<DocumentWindow*> documents = m_documents;
    for (DocumentWindow* document : documents)
        DestroyWindow(document);
}

// Returning true keeps the event from the frame, false lets Qt handle it as well. Events of other
// objects, and all events once the window is invalid, go to the base class.
bool TaskWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Widget() || !IsValid())
        return Window::eventFilter(watched, event);
    switch (event->type())
    {
    case QEvent::Resize:
    {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        NativeMessage message = MakeNativeMessage(kMessageSize);
        message.width = size.width();
        message.height = size.height();
        DeliverNativeMessage(message);
        return false; // Qt still lays the frame out
    }
    case QEvent::WindowActivate:
        DeliverNativeMessage(MakeNativeMessage(kMessageSetFocus));
        return false;
    case QEvent::WindowDeactivate:
        // Losing activation is dispatched directly, so unlike gaining it, it does not pass the
        // hook.
        Dispatch(MakeFocusEvent(false));
        return false;
    case QEvent::DragEnter:
    {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // A drag without local files is not accepted, yet it is still kept from the frame.
        if (!LocalFiles(drag->mimeData()).empty())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop:
    {
        auto* drop = static_cast<QDropEvent*>(event);
        NativeMessage message = MakeNativeMessage(kMessageDropFiles);
        message.files = LocalFiles(drop->mimeData());
        drop->acceptProposedAction();
        DeliverNativeMessage(message);
        return true;
    }
    default:
        return Window::eventFilter(watched, event);
    }
}

void TaskWindow::MenusChanged()
{
    // Rebuilds when no owner is recorded yet; otherwise a change to the frame's menus matters only
    // while no document's menus take precedence.
    if (m_shownMenuOwner == nullptr || MenuOwner() == this)
        RefreshMenuBar();
}

void TaskWindow::AddDocument(DocumentWindow* document)
{
    m_documents.push_back(document);
}

void TaskWindow::RemoveDocument(DocumentWindow* document)
{
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document), m_documents.end());
    // Cleared before the refresh below, so that MenuOwner falls back to the frame and not to the
    // document being removed.
    if (m_activeDocument == document)
        m_activeDocument = nullptr;
    if (m_shownMenuOwner == document)
    {
        m_shownMenuOwner = nullptr;
        if (IsValid())
            RefreshMenuBar();
    }
}

void TaskWindow::OnSubWindowActivated(QMdiSubWindow* subWindow)
{
    // Null when no sub-window is active or it belongs to no listed document.
    DocumentWindow* now = FindDocument(subWindow);
    if (now == m_activeDocument)
        return;
    DocumentWindow* before = m_activeDocument;
    // Set before any event goes out, so a handler that asks for the active document already gets
    // the new one.
    m_activeDocument = now;
    if (before != nullptr && IsValidWindow(before))
        before->Dispatch(MakeFocusEvent(false));
    // Switching between two documents without menus leaves the frame as owner, and the bar is not
    // rebuilt.
    if (MenuOwner() != m_shownMenuOwner)
        RefreshMenuBar();
    // Checked only now, because the handler of the losing document may have destroyed this one.
    if (now != nullptr && IsValidWindow(now))
        now->Dispatch(MakeFocusEvent(true));
}

} // namespace toolkit
