#pragma once

// The three HTML pages of the document tabs: "Graphs" (the project's graph list page), "Report"
// (a report page of the results folder) and "Quality Assurance" (the quality-assurance pages of a
// single-environment run, whose form submissions are caught and handed to the pipeline instead of
// being followed). Paths become file URLs through Qt, so blanks, "#" and "%" in folder names stay
// part of the path, and no address is cut at any length.

#include "toolkit/event.h"
#include "toolkit/html_view.h"

#include <string>

class CProject;

namespace toolkit
{
class Window;
}

// The Quality Assurance view's navigation handler. A URL that holds "QAReport.html?" is a
// submitted outlier form: it is never followed; in a single-environment project the query from
// "QAReport.html?" on goes to the pipeline and the user is told to run the pipeline again.
class CXVTHtmlEventHandler : public toolkit::IHtmlEventHandler
{
public:
    bool OnBeforeNavigate(const std::string& url) override;
};

// The page windows; null while their tab is closed.
toolkit::Window* GetQualityAssurancePage();
toolkit::Window* GetGraphsPage();
toolkit::Window* GetReportPage();
// The views of the open pages, for what reads them back; null while the tab is closed.
toolkit::HtmlView* GetQualityAssuranceView();
toolkit::HtmlView* GetGraphsView();
toolkit::HtmlView* GetReportView();

// Let the page's view go to the URL (or local path) when the page exists.
void ShowQualityAssurancePage(const std::string& url);
void SetGraphsPageUrl(const std::string& url);
void SetReportPageUrl(const std::string& url);

// Writes the current project's graph list page (nothing without a project), with "Environment:"
// headings where the project's kind and run call for them.
void WriteGraphsPage();
// Writes the page, opens the Graphs tab when it is closed and shows the page.
void ShowGraphsPage();
// At the start of a run: with a project and an open Graphs tab, empties the graph list and shows
// the page again.
void ResetGraphsPage(CProject* project);
// A name without "/" is a file of the current project's results folder; a name with "/" is the
// path itself. Opens the Report tab when it is closed and shows the page; nothing for "". A page
// that does not exist is not navigated to: the tab shows MissingReportPageHtml instead.
void ShowReportPage(const std::string& name);
// The short page that says which report page is missing and why.
std::string MissingReportPageHtml(const std::string& path);
// The file: URL of a local path, made by Qt.
std::string FileUrlOfPath(const std::string& path);

// What a page tab shows: whether it is open, and the URL or the text of its own it was last given
// (both empty for a tab opened and given nothing yet).
struct ShownPage
{
    bool open = false;
    std::string url;
    std::string html;
    bool operator==(const ShownPage&) const = default;
};
enum class EPageTab
{
    eGraphs,
    eReport,
    eQualityAssurance,
};
ShownPage GetShownPage(EPageTab tab);
// Shows the page again as it was noted: the tab opened and given its URL or text, or closed when
// it was closed. Nothing when the tab shows that already.
void ShowPageAgain(EPageTab tab, const ShownPage& page);

long GraphsPageEventHandler(toolkit::Window* window, const toolkit::Event& event);
long ReportPageEventHandler(toolkit::Window* window, const toolkit::Event& event);
long QualityAssurancePageEventHandler(toolkit::Window* window, const toolkit::Event& event);
