#pragma once

// The document tabs: one document window titled "Tabs" fills the frame's client area, and its
// notebook holds the program's documents as pages: "Analysis Pipeline" (always first), "Output",
// "Audit Trail", "Quality Assurance" (right after "Output"), "Graphs" (just before "Report") and
// "Report" (last). A page is a toolkit window whose widget is the tab's page; its tab goes when the
// window is removed from the notebook.

#include "toolkit/event.h"

#include <string>

class QTabWidget;

namespace toolkit
{
class DocumentWindow;
class Window;
} // namespace toolkit

inline constexpr int kNotebookControlId = 1001;
inline constexpr long kHideAuditTrailCommand = 1001;

// Makes the container the first time (the box "Cannot open tab container.\nPlease close another
// window or application." and null when it cannot be made), shows it when hidden and gives it the
// focus. Without a container every other tab operation does nothing.
toolkit::DocumentWindow* OpenTabContainer();
// The notebook and the container window; null while there is no container.
QTabWidget* GetTabContainer();
toolkit::DocumentWindow* GetTabContainerWindow();

// Puts a page the caller made (a text window, the diagram) under a tab with the title at the
// position (clamped to the tabs there are), makes it the front page and keeps the window as the
// tab's page. False without a container or window.
bool InsertTabPage(const std::string& title, toolkit::Window* page, int position);
// Makes a page window with the handler (it gets the create event), inserts it as above and enters
// it in the window list as an HTML tab with the title. Null without a container.
toolkit::Window* AddTabPage(const std::string& title, toolkit::EventHandler handler, int position);

// The diagram as the first tab; it is the window list's pipeline tab.
void OpenAnalysisPipelineTab();
// Each does nothing when its page exists.
void OpenGraphsTab();
void OpenReportTab();
void OpenQualityAssuranceTab();

// The tab with exactly this title; -1 or false without a container or for an empty title.
int FindTabIndex(const std::string& title);
bool HasTab(const std::string& title);
// The page window of the tab with the title, or null.
toolkit::Window* GetTabWindow(const std::string& title);

// Brings the tab to the front and gives its window the focus; a closed "Graphs", "Audit Trail" or
// "Quality Assurance" tab is opened instead; any other title does nothing.
void ShowDocumentTab(const std::string& title);
void FocusTabWindow(const std::string& title);
// Nothing for a null page; else removes the tab with the title (its window is destroyed), makes
// the first tab the front page and gives the diagram the focus.
void RemoveTab(toolkit::Window* page, const std::string& title);
// Removes the tab whose page is the window; the window stays the caller's (a text window that
// closes itself).
void RemoveTabOfWindow(toolkit::Window* page);

// The container's context menu: "Hide Audit Trail" is offered only while that tab exists. The
// command shows the tab, asks its window to close, and shows "Analysis Pipeline".
bool OffersHideAuditTrail();
void HideAuditTrail();

// Size of the container: it fills the frame's client area, its frame outside the visible area.
void LayoutTabContainer();

long TabContainerEventHandler(toolkit::Window* window, const toolkit::Event& event);
