#pragma once

// The docked project window on the main window's left edge: one tab, "Project", whose page is a
// tree of the current project (its name, kind and design or population, environments, for GxE
// projects its mega-environments, its traits and, for single-environment projects, its
// covariates). Images tell active items from inactive ones; right clicks open the menus of
// project_tree_items.h. The window's right edge is a splitter that sets its width, and the
// document area of the main window keeps clear of it (TaskWindow::SetClientLeftInset).

#include "toolkit/tree_view.h"

#include <string>

class CEnvironments;
class CProject;
class QTabBar;
class QWidget;

// Positions of the tree's image list.
enum ProjectTreeImage : int
{
    kImageFolder = 0,      // group items, "< no project >"
    kImageInformation = 1, // kind, design or population, "Line-by-tester analysis"
    kImageActive = 2,      // active trait, covariate or mega-environment
    kImageInactive = 3,    // inactive trait or covariate, "< no traits >"
    kImageEnvironment = 4, // environment of the first fill, inactive environment or mega-environment
    kImageActiveEnvironment = 5,
};

inline constexpr int kProjectTreeId = 1002;

// The project window's state, one for the process. Every stored item handle names an existing
// item or is null.
struct ProjectTreeState
{
    QWidget* dockWindow = nullptr;
    QTabBar* tabControl = nullptr;
    toolkit::TreeView* tree = nullptr;

    toolkit::TreeItem projectItem = nullptr; // the first root item
    toolkit::TreeItem kindItem = nullptr;
    toolkit::TreeItem descriptionItem = nullptr;      // design type or population
    toolkit::TreeItem testerItem = nullptr;           // single environment: "Line-by-tester analysis"
    toolkit::TreeItem qtlEnvironmentItem = nullptr;   // QTL: the first environment
    toolkit::TreeItem firstEnvironmentItem = nullptr; // single environment: the first environment
    toolkit::TreeItem traitDataItem = nullptr;
    toolkit::TreeItem environmentItem = nullptr;
    toolkit::TreeItem megaEnvironmentItem = nullptr;
    toolkit::TreeItem covariatesItem = nullptr;

    // The splitter: dragging, the size cursor shown, the last point of the drag (the docked
    // window's client coordinates).
    bool dragging = false;
    bool sizeCursorShown = false;
    int dragX = 0;
    int dragY = 0;
};

ProjectTreeState& GetProjectTreeState();

// Window and layout.
// Creates the docked window in the main window's client area, unless it exists or there is no
// application state or main window. Its creation adds the tab and the tree when the project
// window is to be shown.
void CreateDockWindow();
// Shows or closes the docked window by the application state's "dock shown" flag.
void ShowProjectWindow();
// Keeps the docked window's place and width and gives it the client area's height.
void LayoutDockWindow();
// Sets the left inset of the main window's client area (0 without a main window).
void SetClientLeftInset(int pixels);
// Adds the "Project" tab and the tree with its image list and the "< no project >" item. False
// when the tab cannot be added or the image list has no images.
bool CreateProjectTree(QTabBar* tabControl);
// Index of the first tab whose text equals the name without regard to case; -1 when none.
int FindTabByName(const QTabBar* tabControl, const std::string& name);
// Shows the tree when the tab at the index is "Project" and returns 0; otherwise -1.
int ShowTabPage(QTabBar* tabControl, int index);
// Gives the tree the keyboard focus when the tab at the index is "Project".
void FocusProjectTab(QTabBar* tabControl, int index);
// Loads picture <resource> (":/pictures/bitmap_<resource>.xpm") into the tree's image list;
// false when it cannot be loaded. The new index when asked.
bool AddBitmapToImageList(toolkit::TreeView& tree, int resource, int* index);

// The splitter, in the docked window's client coordinates.
void TrackDockResize(int x, int y);
void BeginDockResize(int x, int y);
void EndDockResize();
// Ctrl+Tab: the next tab (wrapping); Ctrl+F6 (Shift: backwards): the next document window.
// True when the key was one of them.
bool HandleDockKey(int key, int modifiers);
// A right button press on the tree: the menus of project_tree_items.h in their order. True
// when one of the data menus handled it, so that the tree does not see the press.
bool ProjectTreeProc(int x, int y);

// Content.
// Removes every item and puts "< no project >" as the project item; all handles are cleared.
void ClearProjectTree();
// Builds or updates the tree for the project; nothing without a project or project item.
void FillProjectTree(CProject* project);
void RefreshEnvironmentBranch();
void RefreshTraitBranch();
void RefreshMegaEnvironmentBranch();
// Appends one item per environment under the parent: its label (at most 199 characters), image
// 5 when active, 4 when not.
void FillEnvironmentItems(toolkit::TreeView& tree, toolkit::TreeItem parent,
                          const CEnvironments& environments);
// The first-environment step of the fill for the slot (see FillProjectTree).
void SetFirstEnvironmentItem(toolkit::TreeView& tree, const CEnvironments& environments,
                             toolkit::TreeItem& slot);
// Replaces the item's text by at most `length` characters of the text; nothing for a null item.
void SetTreeItemText(toolkit::TreeView* tree, toolkit::TreeItem item, const std::string& text,
                     std::size_t length);
