/*
 * Keeps the three document-tab pages, each a file-level HtmlPage record that pairs a toolkit
 * window with the HTML view inside it. One shared event function fills a record on Create and
 * empties it on Destroy, so the getters and the show functions test the window first and do
 * nothing, or give null, while a tab is closed. To show something, the tab is opened first and
 * then its view is given either a URL or HTML text. The record remembers which of the two it was,
 * and GetShownPage and ShowPageAgain use that to note a tab's state and bring it back.
 */
#include "app/html_pages.h"

#include "app/app_state.h"
#include "app/document_tabs.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "app/shell_parts.h"
#include "core/file_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "toolkit/window.h"

#include <QPalette>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace
{

constexpr const char* kQAFormMarker = "QAReport.html?";
constexpr const char* kRunAgainText = "Click on the Analysis Pipeline tab and run the pipeline again.";
// "Mirelta" with the OK button only: no icon, the default sound.
constexpr int kPlainMessage = -1;

// At most one of url and html is non-empty, because Navigate and ShowHtml each clear the other's
// field. Both are empty for a tab that was given nothing yet.
struct HtmlPage
{
    toolkit::Window* window = nullptr;
    std::unique_ptr<toolkit::HtmlView> view;
    toolkit::Window* previous = nullptr; // active before the page, for the focus bookkeeping
    // Owned here because the view gets only a raw pointer to it. It stays null for pages created
    // without a handler.
    std::unique_ptr<CXVTHtmlEventHandler> handler;
    // What the page was last asked to show: a URL, or a text of its own.
    std::string url;
    std::string html;
};

HtmlPage g_graphs;
HtmlPage g_report;
HtmlPage g_qualityAssurance;

// The stored pointer is checked on each use, so a window that is no longer valid counts as a
// closed tab.
toolkit::Window* PageWindow(const HtmlPage& page)
{
    return toolkit::IsValidWindow(page.window) ? page.window : nullptr;
}

// Without an open window and a view the request is dropped and not remembered, so callers open the
// tab first.
void Navigate(HtmlPage& page, const std::string& url)
{
    if (PageWindow(page) == nullptr || !page.view)
        return;
    page.url = url;
    page.html.clear();
    page.view->Navigate(url);
}

void ShowHtml(HtmlPage& page, const std::string& html)
{
    if (PageWindow(page) == nullptr || !page.view)
        return;
    page.url.clear();
    page.html = html;
    page.view->SetHtml(html, std::string());
}

HtmlPage& PageOf(EPageTab tab)
{
    switch (tab)
    {
    case EPageTab::eGraphs:
        return g_graphs;
    case EPageTab::eReport:
        return g_report;
    case EPageTab::eQualityAssurance:
    default:
        return g_qualityAssurance;
    }
}

// The events of the three pages; they differ in their title, their view's control id, the
// Graphs page's background and the Quality Assurance page's navigation handler.
long HtmlPageEvent(HtmlPage& page, const char* title, int controlId, bool withHandler,
                   toolkit::Window* window, const toolkit::Event& event)
{
    try
    {
        switch (event.type)
        {
        case toolkit::EventType::Create:
        {
            page.window = window;
            // Read before SetActiveWindowRecord overwrites it below; afterwards the record would
            // name this page and the window active before it would be lost.
            const ActiveWindowRecord active = GetActiveWindowRecord();
            if (active.window != window)
                page.previous = active.window;
            window->SetTitle(title);
            SetActiveWindowRecord(window, kWindowHtmlTab);
            QWidget* widget = window->Widget();
            auto* layout = new QVBoxLayout(widget);
            layout->setContentsMargins(0, 0, 0, 0);
            page.view = std::make_unique<toolkit::HtmlView>(widget);
            page.view->Widget()->setObjectName(QString::number(controlId));
            layout->addWidget(page.view->Widget());
            if (withHandler)
            {
                page.handler = std::make_unique<CXVTHtmlEventHandler>();
                page.view->SetEventHandler(page.handler.get());
            }
            window->Show();
            page.view->Widget()->setFocus();
            break;
        }
        case toolkit::EventType::Destroy:
            RemoveWindowFromList(window);
            // The view is detached from the handler before the handler is destroyed, so it never
            // holds a dangling pointer.
            if (page.view)
                page.view->SetEventHandler(nullptr);
            page.handler.reset();
            page.view.reset();
            page.window = nullptr;
            page.previous = nullptr;
            // The records outlive their windows, so the old content is cleared here; otherwise a
            // reopened tab would report a page it does not show.
            page.url.clear();
            page.html.clear();
            break;
        case toolkit::EventType::Focus:
            if (event.active)
                SetActiveDocument(window, &page.previous, kWindowHtmlTab);
            break;
        case toolkit::EventType::Close:
            toolkit::DestroyWindow(window);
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
        // Exceptions end here as a message box and do not reach the toolkit's event loop; the
        // event still returns 0.
        ShowMessage(kUnexpectedErrorText, kMessageError);
    }
    return 0;
}

// Whether the graph list page groups its graphs under "Environment:" headings.
bool GraphsByEnvironment(const CProject& project)
{
    // Kind 0 groups for a TVX session or, with the R engine, for more than one active environment.
    // Failing those, it needs a run output folder and an environment count other than 1, so 3
    // environments with 1 active still group once there is a folder. Kinds 2 and 3 count all
    // environments, active or not.
    switch (project.GetKind())
    {
    case 0:
    {
        if (project.IsTVXSession())
            return true;
        const CSEAPipeline* pipeline = project.GetSEAPipeline();
        if (Parts().IsREngine() && pipeline != nullptr && pipeline->environments.CountActive() > 1)
            return true;
        if (project.GetRunOutputFolder().empty())
            return false;
        return pipeline == nullptr || pipeline->environments.GetCount() != 1;
    }
    case 2:
    case 3:
    {
        const CSEQTLPipeline* pipeline = project.GetSEQTLPipeline();
        return project.IsTVXSession() || (pipeline != nullptr && pipeline->environments.GetCount() > 1);
    }
    default:
        return false;
    }
}

} // namespace

bool CXVTHtmlEventHandler::OnBeforeNavigate(const std::string& url)
{
    const std::size_t marker = url.find(kQAFormMarker);
    if (marker == std::string::npos)
        return false;
    CProject* project = GetCurrentProject();
    if (project != nullptr && project->GetKind() == 0 && project->GetSEAPipeline() != nullptr)
    {
        project->GetSEAPipeline()->ApplyQAFormSelection(std::string_view(url).substr(marker));
        ShowMessage(kRunAgainText, kPlainMessage);
    }
    // True also when no project could take the form, so a submitted form is not followed in that
    // case either.
    return true;
}

toolkit::Window* GetQualityAssurancePage()
{
    return PageWindow(g_qualityAssurance);
}

toolkit::Window* GetGraphsPage()
{
    return PageWindow(g_graphs);
}

toolkit::Window* GetReportPage()
{
    return PageWindow(g_report);
}

toolkit::HtmlView* GetQualityAssuranceView()
{
    return GetQualityAssurancePage() != nullptr ? g_qualityAssurance.view.get() : nullptr;
}

toolkit::HtmlView* GetGraphsView()
{
    return GetGraphsPage() != nullptr ? g_graphs.view.get() : nullptr;
}

toolkit::HtmlView* GetReportView()
{
    return GetReportPage() != nullptr ? g_report.view.get() : nullptr;
}

void ShowQualityAssurancePage(const std::string& url)
{
    Navigate(g_qualityAssurance, url);
}

void SetGraphsPageUrl(const std::string& url)
{
    Navigate(g_graphs, url);
}

void SetReportPageUrl(const std::string& url)
{
    Navigate(g_report, url);
}

std::string FileUrlOfPath(const std::string& path)
{
    // Full encoding turns "#" into "%23", for example, so the browser does not read the rest of a
    // file name as a fragment.
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

void WriteGraphsPage()
{
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    WriteTextFile(project->WriteGraphList(GraphsByEnvironment(*project)), project->GetGraphListPath());
}

void ShowGraphsPage()
{
    const CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    // The file is written before the view loads it, and the tab is opened before the URL is set,
    // since Navigate does nothing on a closed page.
    WriteGraphsPage();
    OpenGraphsTab();
    SetGraphsPageUrl(FileUrlOfPath(ToForwardSlashes(project->GetGraphListPath())));
    if (toolkit::Window* page = GetGraphsPage())
        page->Widget()->update();
}

void ResetGraphsPage(CProject* project)
{
    if (project == nullptr || GetGraphsPage() == nullptr)
        return;
    // This empties the list of the project passed in, while ShowGraphsPage writes the page from
    // the current project; the two are expected to be the same.
    project->ClearGraphs();
    ShowGraphsPage();
}

void ShowReportPage(const std::string& name)
{
    if (name.empty())
        return;
    std::string path = name;
    if (name.find('/') == std::string::npos)
        path = MakeScriptPath(GetResultsFolder(GetCurrentProject()), name, "");
    OpenReportTab();
    // A page that was not written is not left to the browser's error page.
    if (!FileExists(path))
    {
        ShowHtml(g_report, MissingReportPageHtml(path));
        return;
    }
    SetReportPageUrl(FileUrlOfPath(path));
}

std::string MissingReportPageHtml(const std::string& path)
{
    // Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole path serves as
    // the name. Both name and path are escaped because they are placed into markup.
    const std::string name = EscapeHtml(path.substr(path.find_last_of('/') + 1));
    return "<html><head><meta charset=\"utf-8\"><title>" + name +
           "</title></head><body style=\"font-family: sans-serif\"><h3>The report page " + name +
           " does not exist</h3><p>" + EscapeHtml(path) +
           " was not written: the run that writes it did not reach it or did not complete. The Output window "
           "shows what the engine reported.</p></body></html>";
}

long GraphsPageEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    return HtmlPageEvent(g_graphs, "Graphs", 1003, false, window, event);
}

long ReportPageEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    return HtmlPageEvent(g_report, "Report", 1002, false, window, event);
}

long QualityAssurancePageEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    return HtmlPageEvent(g_qualityAssurance, "Quality Assurance", 1004, true, window, event);
}

ShownPage GetShownPage(EPageTab tab)
{
    const HtmlPage& page = PageOf(tab);
    // A closed tab gives the default record, so two closed states compare equal.
    if (PageWindow(page) == nullptr)
        return ShownPage();
    return ShownPage{true, page.url, page.html};
}

void ShowPageAgain(EPageTab tab, const ShownPage& shown)
{
    // An unchanged tab is left alone, which avoids a needless reload.
    if (GetShownPage(tab) == shown)
        return;
    // Indexed by the EPageTab value, so the order must match the enum, and the texts must match
    // the titles the event handlers set.
    static constexpr const char* kTitles[] = {"Graphs", "Report", "Quality Assurance"};
    HtmlPage& page = PageOf(tab);
    if (!shown.open)
    {
        RemoveTab(PageWindow(page), kTitles[static_cast<int>(tab)]);
        return;
    }
    if (tab == EPageTab::eGraphs)
        OpenGraphsTab();
    else if (tab == EPageTab::eReport)
        OpenReportTab();
    else
        OpenQualityAssuranceTab();
    if (!shown.html.empty())
        ShowHtml(page, shown.html);
    else if (!shown.url.empty())
        Navigate(page, shown.url);
    else if (PageWindow(page) != nullptr && page.view)
    {
        // Open but given nothing yet: an empty page, as a tab just opened shows.
        page.url.clear();
        page.html.clear();
        page.view->SetHtml(std::string(), std::string());
    }
}
