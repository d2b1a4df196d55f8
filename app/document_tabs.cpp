/*
 * Keeps the program's documents as pages of one notebook inside a single document window, and
 * keeps tabs, page windows and the active-window record in step. The container and notebook are
 * held in guarded pointers that turn null when the objects die, and g_pages maps a tab's widget
 * back to its toolkit window. Pages come in through InsertTabPage and leave through RemoveTab,
 * through RemoveTabOfWindow or with the container. A change of the front tab comes back as a
 * signal, which records the active document and moves the focus. OpenTabContainer has to run
 * before the other operations have an effect.
 */
#include "app/document_tabs.h"

#include "app/app_state.h"
#include "app/document_windows.h"
#include "app/html_pages.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/pipeline_diagram.h"
#include "app/text_windows.h"
#include "toolkit/document_window.h"
#include "toolkit/task_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <algorithm>
#include <vector>

namespace
{

constexpr const char* kContainerFailedText =
    "Cannot open tab container.\nPlease close another window or application.";

QPointer<toolkit::DocumentWindow> g_container;
QPointer<QTabWidget> g_notebook;
// The page windows of the tabs, in no particular order; a tab's page is its window's widget.
std::vector<QPointer<toolkit::Window>> g_pages;

// Finds the toolkit window behind a tab by comparing widgets, since the notebook knows only the
// widget. Entries whose window has died or is no longer valid are skipped, so callers get a usable
// window or null.
toolkit::Window* PageWindowOf(const QWidget* page)
{
    if (page == nullptr)
        return nullptr;
    for (const QPointer<toolkit::Window>& window : g_pages)
        if (window && window->Widget() == page && window->IsValid())
            return window.data();
    return nullptr;
}

// Also drops the entries whose windows have died meanwhile, so the list cleans itself on each
// insert and removal. A null page removes just those dead entries.
void ForgetPage(const toolkit::Window* page)
{
    g_pages.erase(std::remove_if(g_pages.begin(), g_pages.end(),
                                 [page](const QPointer<toolkit::Window>& window)
                                 { return window.isNull() || window.data() == page; }),
                  g_pages.end());
}

// The result points into the application's window list, so use it at once and do not keep it
// across a change of that list.
const WindowListEntry* FindListEntry(const toolkit::Window* window)
{
    AppState* state = GetAppState();
    if (state == nullptr || window == nullptr)
        return nullptr;
    for (const WindowListEntry& entry : state->windowList)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

// A page brought to the front becomes the active document and gets the focus.
void OnFrontPageChanged(int index)
{
    if (!g_notebook || index < 0)
        return;
    // A page that is not in the window list yet has no kind to record, so nothing happens for it.
    // That is the case while AddTabPage inserts a new page, because it enters the page in the list
    // only after the insertion.
    toolkit::Window* window = PageWindowOf(g_notebook->widget(index));
    const WindowListEntry* entry = FindListEntry(window);
    if (entry == nullptr)
        return;
    SetActiveWindowRecord(window, entry->kind);
    window->TakeFocus();
}

// The container's context menu and the client area's size changes reach the tabs through this.
class ContainerFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu && watched == g_notebook.data())
        {
            if (OffersHideAuditTrail())
            {
                const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                QMenu menu;
                QAction* hide = menu.addAction("Hide Audit Trail");
                hide->setData(static_cast<qlonglong>(kHideAuditTrailCommand));
                // The menu blocks until it closes and returns null when it is dismissed, so only a
                // real choice of the entry hides the tab.
                if (menu.exec(menuEvent->globalPos()) == hide)
                    HideAuditTrail();
            }
            // The event ends here even when there was nothing to offer, so no other handler opens
            // a menu for the notebook.
            return true;
        }
        // The viewport is the client area's visible part, and its resize is what the container
        // must follow. The frame is tested before the comparison because the container may already
        // be gone while the viewport still sends events.
        if (event->type() == QEvent::Resize && g_container && g_container->Frame() != nullptr &&
            watched == g_container->Frame()->ClientArea()->viewport())
            LayoutTabContainer();
        return false;
    }
};

ContainerFilter* Filter()
{
    // One filter serves the notebook and the viewport, and every later container. Qt does not
    // register the same filter twice on an object, so reopening the container does not make the
    // viewport's resize run the layout twice. The application object owns it.
    static ContainerFilter* filter = new ContainerFilter(QCoreApplication::instance());
    return filter;
}

// The text windows' pages go on tabs of their titles at the end; a page's tab goes when its
// window is destroyed.
toolkit::Window* PutTextPageOnTab(const std::string& title, QWidget* page, toolkit::EventHandler handler)
{
    QTabWidget* notebook = GetTabContainer();
    if (notebook == nullptr || page == nullptr)
        return nullptr;
    // The window gets a wrapper around the caller's handler. On destruction the tab is removed
    // first, because it is looked up by the window's widget, and only then does the caller's
    // handler see the event. A missing handler counts as 0.
    auto* window = new toolkit::Window(page,
                                       [handler](toolkit::Window* self, const toolkit::Event& event) -> long
                                       {
                                           if (event.type == toolkit::EventType::Destroy)
                                               RemoveTabOfWindow(self);
                                           return handler ? handler(self, event) : 0;
                                       });
    InsertTabPage(title, window, notebook->count());
    return window;
}

int TabPosition(int position)
{
    // With three tabs, position 9 becomes 3, which appends, and -1 becomes 0, which puts the page
    // first.
    return std::clamp(position, 0, g_notebook ? g_notebook->count() : 0);
}

} // namespace

toolkit::DocumentWindow* OpenTabContainer()
{
    if (!g_container)
    {
        toolkit::TaskWindow* frame = GetMainWindow();
        if (frame == nullptr || frame->ClientArea() == nullptr)
        {
            ShowMessage(kContainerFailedText, kMessageError);
            return nullptr;
        }
        auto* notebook = new QTabWidget;
        notebook->setObjectName("Notebook");
        // No menus of its own: the frame's menu bar shows the program's menus while it is active.
        auto* container = new toolkit::DocumentWindow(*frame, "Tabs", notebook, TabContainerEventHandler);
        // Both pointers are set before the create event is sent, because its handler asks
        // GetTabContainer for the notebook to install the filter and connect the signal. Set
        // later, the container would have no context menu and no reaction to a change of tab.
        g_notebook = notebook;
        g_container = container;
        container->SendCreate();
        // From here on the text windows can put their pages on tabs; the container's destruction
        // takes this host away again.
        SetTextTabHost(PutTextPageOnTab);
    }
    else if (!g_container->IsShown())
    {
        g_container->Show();
    }
    g_container->Activate();
    return g_container.data();
}

QTabWidget* GetTabContainer()
{
    // The container decides: once it is gone the result is null, even if the notebook object
    // should still exist for a moment.
    return g_container ? g_notebook.data() : nullptr;
}

toolkit::DocumentWindow* GetTabContainerWindow()
{
    return g_container.data();
}

void LayoutTabContainer()
{
    if (!g_container || g_container->Frame() == nullptr)
        return;
    QMdiArea* area = g_container->Frame()->ClientArea();
    if (area == nullptr || g_container->SubWindow() == nullptr)
        return;
    g_container->SubWindow()->setGeometry(area->viewport()->rect());
}

bool InsertTabPage(const std::string& title, toolkit::Window* page, int position)
{
    QTabWidget* notebook = GetTabContainer();
    if (notebook == nullptr || page == nullptr || page->Widget() == nullptr)
        return false;
    // An earlier entry of the same window goes first, so a page is listed once. The new entry must
    // be there before insertTab, because the first tab of an empty notebook becomes current during
    // the insertion and the signal's handler looks the page up in this list.
    ForgetPage(page);
    g_pages.emplace_back(page);
    const int index =
        notebook->insertTab(TabPosition(position), page->Widget(), QString::fromStdString(title));
    notebook->setCurrentIndex(index);
    return true;
}

toolkit::Window* AddTabPage(const std::string& title, toolkit::EventHandler handler, int position)
{
    if (GetTabContainer() == nullptr)
        return nullptr;
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromStdString(title));
    auto* window = new toolkit::Window(widget, std::move(handler));
    InsertTabPage(title, window, position);
    // The handler gets its create event when the page already sits in the notebook. It may destroy
    // the window in answer, so validity is tested before the window is entered in the list.
    window->Dispatch(toolkit::MakeCreateEvent());
    if (!window->IsValid())
        return nullptr;
    AddWindowToList(window, kWindowHtmlTab, title);
    return window;
}

void OpenAnalysisPipelineTab()
{
    if (GetTabContainer() == nullptr || HasTab("Analysis Pipeline"))
        return;
    toolkit::Window* window = CreatePipelineDiagramWindow(nullptr);
    InsertTabPage("Analysis Pipeline", window, 0);
    SetPipelineWindow(window);
    g_notebook->setCurrentIndex(0);
    AddWindowToList(window, kWindowPipelineTab, "Analysis Pipeline");
}

void OpenGraphsTab()
{
    if (GetGraphsPage() != nullptr || GetTabContainer() == nullptr)
        return;
    // The report stays last. With four tabs and the report among them the position is 3, which
    // pushes the report to 4; without a report the position is 4, the end.
    const int count = g_notebook->count();
    AddTabPage("Graphs", GraphsPageEventHandler, HasTab("Report") ? count - 1 : count);
}

void OpenReportTab()
{
    if (GetReportPage() != nullptr || GetTabContainer() == nullptr)
        return;
    AddTabPage("Report", ReportPageEventHandler, g_notebook->count());
}

void OpenQualityAssuranceTab()
{
    if (GetQualityAssurancePage() != nullptr || GetTabContainer() == nullptr)
        return;
    // Found at index 1, "Output" gives position 2, directly behind it. Without that tab the page
    // goes to the end.
    const int output = FindTabIndex("Output");
    AddTabPage("Quality Assurance", QualityAssurancePageEventHandler,
               output >= 0 ? output + 1 : g_notebook->count());
}

int FindTabIndex(const std::string& title)
{
    QTabWidget* notebook = GetTabContainer();
    if (notebook == nullptr || title.empty())
        return -1;
    const QString wanted = QString::fromStdString(title);
    // The comparison is exact and respects case. If two tabs share a title, the leftmost one is
    // found.
    for (int i = 0; i < notebook->count(); ++i)
        if (notebook->tabText(i) == wanted)
            return i;
    return -1;
}

bool HasTab(const std::string& title)
{
    return FindTabIndex(title) >= 0;
}

toolkit::Window* GetTabWindow(const std::string& title)
{
    const int index = FindTabIndex(title);
    return index >= 0 ? PageWindowOf(g_notebook->widget(index)) : nullptr;
}

void ShowDocumentTab(const std::string& title)
{
    const int index = FindTabIndex(title);
    if (index >= 0)
    {
        // Setting the index raises the signal only when the front page really changes, so a tab
        // that is already in front would not get the focus from it. The explicit call covers that
        // case.
        g_container->Activate();
        g_notebook->setCurrentIndex(index);
        FocusTabWindow(title);
        return;
    }
    if (title == "Graphs")
        OpenGraphsTab();
    else if (title == "Audit Trail")
        OpenTextWindowTab(kInputWindow);
    else if (title == "Quality Assurance")
        OpenQualityAssuranceTab();
}

void FocusTabWindow(const std::string& title)
{
    if (toolkit::Window* window = GetTabWindow(title))
        window->TakeFocus();
}

void RemoveTab(toolkit::Window* page, const std::string& title)
{
    if (page == nullptr)
        return;
    const int index = FindTabIndex(title);
    if (index >= 0)
    {
        // The tab is chosen by title; the page argument is only tested for null. The window has to
        // be looked up before removeTab, after which the index belongs to another page.
        toolkit::Window* window = PageWindowOf(g_notebook->widget(index));
        g_notebook->removeTab(index);
        ForgetPage(window);
        if (window != nullptr)
        {
            // Qt leaves a removed page as a child of the notebook's inner stack, so it is detached
            // before its window is destroyed. With the tab and list entry already gone, a text
            // page's own destroy handling finds nothing left to remove.
            window->Widget()->setParent(nullptr);
            toolkit::DestroyWindow(window);
        }
        g_notebook->setCurrentIndex(0);
    }
    if (toolkit::Window* pipeline = GetPipelineWindow())
        pipeline->TakeFocus();
}

void RemoveTabOfWindow(toolkit::Window* page)
{
    QTabWidget* notebook = GetTabContainer();
    if (notebook == nullptr || page == nullptr)
        return;
    const int index = notebook->indexOf(page->Widget());
    if (index >= 0)
        notebook->removeTab(index);
    ForgetPage(page);
}

bool OffersHideAuditTrail()
{
    return HasTab("Audit Trail");
}

void HideAuditTrail()
{
    toolkit::Window* input = FindTextWindow(kInputWindow);
    if (!toolkit::IsValidWindow(input))
        return;
    // The "Audit Trail" tab holds the Input text window. The tab is brought to the front before
    // the close, so anything the window's handler shows while closing appears with its page in
    // view.
    ShowDocumentTab("Audit Trail");
    // The Input window's own close ends it; its tab goes with it.
    input->Dispatch(toolkit::MakeCloseEvent());
    ShowDocumentTab("Analysis Pipeline");
}

long TabContainerEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    try
    {
        switch (event.type)
        {
        case toolkit::EventType::Create:
        {
            window->SetTitle("Tabs");
            auto* document = static_cast<toolkit::DocumentWindow*>(window);
            // The frame is taken off before the window is fitted and shown, so that the pages get
            // the whole client area.
            document->SubWindow()->setWindowFlags(Qt::FramelessWindowHint);
            if (QTabWidget* notebook = GetTabContainer())
            {
                notebook->installEventFilter(Filter());
                QObject::connect(notebook, &QTabWidget::currentChanged, notebook, OnFrontPageChanged);
            }
            if (document->Frame() != nullptr)
                document->Frame()->ClientArea()->viewport()->installEventFilter(Filter());
            // Fitted without activation, the new container leaves a document window that was
            // active before as the active one; OpenTabContainer activates the container
            // afterwards.
            FitWindowToClient(document, false);
            SetActiveWindowRecord(window, kWindowTabContainer);
            window->Show();
            break;
        }
        case toolkit::EventType::Close:
            toolkit::DestroyWindow(window);
            break;
        case toolkit::EventType::Destroy:
            // The pages go with the container.
            for (const QPointer<toolkit::Window>& page : std::vector<QPointer<toolkit::Window>>(g_pages))
                if (page && page->IsValid())
                    toolkit::DestroyWindow(page.data());
            g_pages.clear();
            // An empty host replaces PutTextPageOnTab, so text windows are no longer directed to a
            // notebook that is going away.
            SetTextTabHost(TextTabHost());
            break;
        case toolkit::EventType::Command:
            DispatchMenuCommand(window, event);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        // Exceptions from a menu command or the set-up end here as a message, and do not travel on
        // into the toolkit's event delivery.
        ShowMessage(kUnexpectedErrorText, kMessageError);
    }
    return 0;
}
