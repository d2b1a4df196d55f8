/*
 * Builds and runs the docked pane from one process-wide state of borrowed widget pointers and tree
 * item handles. ShowProjectWindow opens it through CreateDockWindow, which makes the tab row and
 * lets CreateProjectTree add the tree. FillProjectTree then adds group items only where their
 * handle is still null, so a handle doubles as the mark that its item exists, and the Refresh
 * functions empty one branch and fill it again from the current project. Mouse events on the
 * window drive the splitter, which takes a new width only on release, while right clicks and keys
 * on the tree arrive through hooks. Destroying the window resets the whole state, so a reopened
 * pane starts with "< no project >" and has to be filled again.
 */
#include "app/project_tree.h"

#include "app/app_state.h"
#include "app/document_windows.h"
#include "app/project_tree_items.h"
#include "core/environments.h"
#include "core/mega_environments.h"
#include "core/qtl_population.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "toolkit/task_window.h"

#include <QEvent>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>
#include <memory>

namespace
{

// These limits count characters the way CutTreeText does, so a UTF-8 text may take more bytes than
// the number says.
constexpr std::size_t kProjectNameLength = 255;
constexpr std::size_t kDesignTextLength = 99;
constexpr std::size_t kFirstEnvironmentLength = 299;
constexpr std::size_t kNameLength = 199;
// This text is also how the tab is recognised: FindTabByName, ShowTabPage and FocusProjectTab
// compare tab texts, not positions.
const char* const kProjectTabName = "Project";
// ProjectMenu compares the item's text with the same words to refuse its menu while no project is
// open, so the two literals must stay equal.
const char* const kNoProject = "< no project >";

// The bitmaps of the image list, in the order of their positions.
constexpr int kTreeBitmaps[] = {417, 522, 520, 521, 523, 524};

// The docked window: it lays out its tab row and tree, hears the splitter in the margins the tree
// leaves, and follows the height of the client area it lies in.
class DockWindow : public QWidget
{
public:
    // A child of the frame laid over the client area's left strip, not a child of the client
    // area: the client area takes Ctrl+Tab from every widget inside it for its own windows.
    DockWindow(QWidget* frame, QWidget* clientArea) : QWidget(frame), m_clientArea(clientArea)
    {
        setObjectName("DockWindow");
        // Without tracking, Qt sends move events only while a button is down, and the size cursor
        // could not appear when the pointer merely passes over the edge.
        setMouseTracking(true);
        // The window lies over another widget, so it has to fill its own background in the margins
        // around the tree.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        // The client area is not the parent, so its size changes are heard through a filter. Qt
        // removes the filter when this object is destroyed.
        clientArea->installEventFilter(this);
    }
    // Defined below g_state, which it resets.
    ~DockWindow() override;

    // Owns the tree view; ProjectTreeState::tree only borrows it. As a member it is destroyed
    // after the destructor body has cleared the state and before the QWidget base deletes the
    // child widgets.
    std::unique_ptr<toolkit::TreeView> tree;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // While a drag holds the mouse, the point may lie outside the window: x can be negative or
        // larger than the width, and TrackDockResize limits it.
        const QPoint at = event->position().toPoint();
        TrackDockResize(at.x(), at.y());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons neither start nor end a drag, so a right click during one leaves it
        // running.
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->position().toPoint();
        BeginDockResize(at.x(), at.y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            EndDockResize();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter serves two objects, the client area and the tab row. A geometry change is
        // only listened to and still reaches the client area.
        if (watched == m_clientArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            LayoutDockWindow();
        else if (event->type() == QEvent::KeyPress && watched == GetProjectTreeState().tabControl)
        {
            // Keys pressed in the tab row come this way, those pressed in the tree through the
            // hook set in CreateProjectTree; both end in HandleDockKey. True keeps the key from
            // the tab row.
            auto* key = static_cast<QKeyEvent*>(event);
            if (HandleDockKey(key->key(), static_cast<int>(key->modifiers())))
                return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Turns null by itself when the client area is destroyed, so the filter does not compare with
    // a dangling pointer.
    QPointer<QWidget> m_clientArea;
};

ProjectTreeState g_state;

DockWindow::~DockWindow()
{
    // The tree goes with the window: forget it and every item handle.
    ProjectTreeState& state = g_state;
    // The comparison keeps a window that is not the registered one from wiping the handles of the
    // one that is.
    if (state.dockWindow == this)
        state = ProjectTreeState();
}

// The height of the first tab stands for the row; without a tab there is nothing to measure and
// the result is 0.
int TabRowHeight(const QTabBar* tabs)
{
    if (tabs == nullptr || tabs->count() == 0)
        return 0;
    return tabs->tabRect(0).height();
}

// The tab row along the bottom, the tree above it with a margin of 4 pixels, 6 on the right
// where the splitter is.
void LayOutDockChildren(QWidget* dock)
{
    QTabBar* tabs = g_state.tabControl;
    if (dock == nullptr || tabs == nullptr)
        return;
    const int w = dock->width();
    const int h = dock->height();
    // The size hint gives the row a height while it has no tab yet, when TabRowHeight is 0.
    const int row = std::max(TabRowHeight(tabs), tabs->sizeHint().height());
    tabs->setGeometry(0, h - row, w, row);
    // For a window of 200 by 400 with a row of 20 the tree gets 190 by 372 at (4, 4). The 6 pixels
    // left free on the right must stay clear of child widgets, since a child there would receive
    // the mouse events the splitter needs.
    if (g_state.tree != nullptr)
        g_state.tree->Widget()->setGeometry(4, 4, w - 10, h - row - 8);
}

void DockWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Runs for every change of size, so code that sets the geometry need not place the children
    // itself. Before the tab row exists the call does nothing.
    LayOutDockChildren(this);
}

DockWindow* Dock()
{
    // The cast is unchecked and relies on CreateDockWindow being what stores the pointer. Null
    // stays null.
    return static_cast<DockWindow*>(g_state.dockWindow);
}

QMdiArea* ClientArea()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    return frame != nullptr ? frame->ClientArea() : nullptr;
}

// The width of the whole frame, not of the document area, as the right limit of a drag; 0 without
// a main window.
int MainClientWidth()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    return frame != nullptr && frame->Frame() != nullptr ? frame->Frame()->width() : 0;
}

// A null parent makes a root item, and a negative selectedImage means the same picture in both
// states. The tree must exist: callers check g_state.tree or have just set it.
toolkit::TreeItem AddItem(toolkit::TreeItem parent, const std::string& text, int image,
                          int selectedImage = -1)
{
    return g_state.tree->InsertItem(parent, text, image, selectedImage < 0 ? image : selectedImage);
}

// An unknown type gives an empty text, so the population item is still made but stays blank.
std::string PopulationName(std::int32_t type)
{
    switch (type)
    {
    case CQTLPopulation::eF2:
        return "F2";
    case CQTLPopulation::eDH1:
        return "DH1";
    case CQTLPopulation::eBC1:
        return "BC1";
    case CQTLPopulation::eRIL:
        return "RIL";
    case CQTLPopulation::eCP:
        return "CP";
    case CQTLPopulation::eAMP:
        return "Association mapping";
    default:
        return std::string();
    }
}

std::string FirstEnvironmentName(const CEnvironments& environments)
{
    // Taking the front of an empty list would be undefined, so no environments give an empty name.
    return environments.IsEmpty() ? std::string() : environments.GetAll().front().GetLabel();
}

// The window goes first and the document area then gets its strip back. The application's
// dockWidth is left alone, so a reopened window has its old width, while the tab choice starts
// again at 0.
void CloseDockWindow()
{
    if (QWidget* dock = g_state.dockWindow)
    {
        dock->hide();
        delete dock; // clears the state
    }
    SetClientLeftInset(0);
    if (AppState* app = GetAppState())
        app->dockTab = 0;
}

} // namespace

ProjectTreeState& GetProjectTreeState()
{
    return g_state;
}

// Changes the inset alone. The window's own geometry and the application's dockWidth are separate,
// and callers that change the width must keep all three equal.
void SetClientLeftInset(int pixels)
{
    if (toolkit::TaskWindow* frame = GetMainWindow())
        frame->SetClientLeftInset(pixels);
}

// Does not set the client area's left inset; ShowProjectWindow does that once it sees that the
// window exists.
void CreateDockWindow()
{
    AppState* app = GetAppState();
    QMdiArea* area = ClientArea();
    if (g_state.dockWindow != nullptr || app == nullptr || area == nullptr)
        return;
    auto* dock = new DockWindow(GetMainWindow()->Frame(), area);
    // Stored before the tab is made, because CreateProjectTree finds the window through the state
    // and fails without it.
    g_state.dockWindow = dock;
    // At the client area's left edge, below the tool bar, as high as the client area.
    const QRect client = area->geometry();
    dock->setGeometry(0, client.top(), app->dockWidth, client.height());

    auto* tabs = new QTabBar(dock);
    tabs->setObjectName("DockTabs");
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setExpanding(false);
    QFont font("MS Sans Serif");
    font.setPixelSize(10);
    tabs->setFont(font);
    tabs->installEventFilter(dock);
    g_state.tabControl = tabs;
    // The tab row is the sender, so the connection ends with it and the captured pointer cannot
    // outlive the widget.
    QObject::connect(tabs, &QTabBar::currentChanged,
                     [tabs](int index)
                     {
                         if (AppState* state = GetAppState())
                             state->dockTab = index;
                         ShowTabPage(tabs, index);
                     });

    if (app->dockShown)
        CreateProjectTree(tabs);
    // A remembered index may exceed the tabs there are: 3 with one tab becomes 0. With no tab it
    // becomes 0 as well, which the calls below ignore as out of range.
    if (app->dockTab >= tabs->count())
        app->dockTab = std::max(tabs->count() - 1, 0);
    tabs->setCurrentIndex(app->dockTab);
    // Called directly because setCurrentIndex signals nothing when the index is unchanged, and the
    // signal sent when the first tab was added came before the tree existed.
    ShowTabPage(tabs, app->dockTab);
    FocusProjectTab(tabs, app->dockTab);
    // The geometry was set before there was a tab row, so the children are placed explicitly
    // before the first show.
    LayOutDockChildren(dock);
    dock->show();
    // The window overlaps the client area and has to be above it in the stacking order to be seen
    // and clicked.
    dock->raise();
}

bool AddBitmapToImageList(toolkit::TreeView& tree, int resource, int* index)
{
    const QPixmap picture(QString(":/pictures/bitmap_%1.xpm").arg(resource));
    const int added = tree.AddImage(picture);
    if (added < 0)
        return false;
    // Written only on success; after a failure the caller's variable keeps its value.
    if (index != nullptr)
        *index = added;
    return true;
}

bool CreateProjectTree(QTabBar* tabControl)
{
    DockWindow* dock = Dock();
    if (tabControl == nullptr || dock == nullptr)
        return false;
    if (tabControl->addTab(kProjectTabName) < 0)
        return false;
    // The tree is made once per window; a later call for the same window reuses it together with
    // its pictures.
    if (!dock->tree)
    {
        dock->tree = std::make_unique<toolkit::TreeView>(dock, kProjectTreeId);
        QTreeWidget* widget = dock->tree->Widget();
        widget->setAccessibleName("Tree View");
        widget->setFrameShape(QFrame::StyledPanel);
        widget->setFocusPolicy(Qt::StrongFocus);
        // Stays hidden until ShowTabPage finds its tab.
        widget->hide();
        // The order must agree with ProjectTreeImage: the first picture, 417, takes position 0,
        // which is kImageFolder.
        for (int resource : kTreeBitmaps)
            AddBitmapToImageList(*dock->tree, resource, nullptr);
    }
    // Has to be set before AddItem, which inserts into the tree of the state.
    g_state.tree = dock->tree.get();
    if (g_state.tree->ImageCount() == 0)
        return false;
    g_state.tree->DeleteChildren(nullptr);
    g_state.projectItem = AddItem(nullptr, kNoProject, kImageFolder);
    // The tree widget takes the keyboard focus itself, so its keys do not pass through the tab
    // row's filter and need this second way to HandleDockKey.
    g_state.tree->SetHooks(toolkit::TreeViewHooks{[](int x, int y) { return ProjectTreeProc(x, y); },
                                                  [](int key, int modifiers)
                                                  { return HandleDockKey(key, modifiers); }});
    LayOutDockChildren(dock);
    return true;
}

// Brings the window in line with the flag and can be called repeatedly: it closes an unwanted
// window, creates one that is lacking, or checks the tab of one that is there.
void ShowProjectWindow()
{
    AppState* app = GetAppState();
    if (app == nullptr)
        return;
    if (!app->dockShown)
    {
        if (g_state.dockWindow != nullptr)
            CloseDockWindow();
        return;
    }
    if (g_state.dockWindow == nullptr)
    {
        CreateDockWindow();
        // CreateDockWindow may refuse, and an inset without a window would leave an empty strip
        // beside the documents.
        if (g_state.dockWindow != nullptr)
            SetClientLeftInset(app->dockWidth);
        return;
    }
    QTabBar* tabs = g_state.tabControl;
    if (FindTabByName(tabs, kProjectTabName) < 0)
        CreateProjectTree(tabs);
    if (tabs->count() == 0)
    {
        // A window without any tab has nothing to show, so it is closed even though the flag asks
        // for it.
        CloseDockWindow();
        return;
    }
    // QTabBar reports -1 when no tab is current; the first one is taken then.
    const int current = tabs->currentIndex() < 0 ? 0 : tabs->currentIndex();
    tabs->setCurrentIndex(current);
    app->dockTab = current;
    ShowTabPage(tabs, current);
    tabs->update();
}

// The event filter calls this whenever the client area moves or changes size. Keeping x and width
// means that only the splitter changes the width.
void LayoutDockWindow()
{
    QWidget* dock = g_state.dockWindow;
    QMdiArea* area = ClientArea();
    if (dock == nullptr || area == nullptr)
        return;
    const QRect client = area->geometry();
    dock->setGeometry(dock->x(), client.top(), dock->width(), client.height());
}

int FindTabByName(const QTabBar* tabControl, const std::string& name)
{
    if (tabControl == nullptr)
        return -1;
    // Both texts are cut to 99 before they are compared, so names that differ only further on
    // count as the same tab, and the first match wins.
    const QString wanted = QString::fromStdString(CutTreeText(name, 99));
    for (int i = 0; i < tabControl->count(); ++i)
        if (tabControl->tabText(i).left(99).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Also gives -1 while the tree does not exist, which happens when the first tab announces itself
// in the middle of CreateProjectTree.
int ShowTabPage(QTabBar* tabControl, int index)
{
    if (tabControl == nullptr || index < 0 || index >= tabControl->count() ||
        tabControl->tabText(index) != kProjectTabName || g_state.tree == nullptr)
        return -1;
    g_state.tree->Widget()->show();
    return 0;
}

// Refreshing an open window through ShowProjectWindow does not call this, so the keyboard focus
// stays where the user left it.
void FocusProjectTab(QTabBar* tabControl, int index)
{
    if (tabControl != nullptr && index >= 0 && index < tabControl->count() &&
        tabControl->tabText(index) == kProjectTabName && g_state.tree != nullptr)
        g_state.tree->Widget()->setFocus(Qt::OtherFocusReason);
}

// Has two modes: without a drag it only switches the cursor near the edge, during one it records
// the width the release will take.
void TrackDockResize(int x, int y)
{
    QWidget* dock = g_state.dockWindow;
    AppState* app = GetAppState();
    if (dock == nullptr || app == nullptr)
        return;
    if (!g_state.dragging)
    {
        // With a dockWidth of 200, x from 196 to 204 counts as the edge. The test uses the
        // application's value, which EndDockResize keeps equal to the real width.
        const bool onEdge = std::abs(x - app->dockWidth) <= 4 && y >= 0 && y <= dock->height();
        if (onEdge && !g_state.sizeCursorShown)
        {
            // The size cursor replaces only the plain arrow, so a different cursor already set on
            // the window is left as it is.
            if (dock->cursor().shape() == Qt::ArrowCursor)
            {
                dock->setCursor(Qt::SizeHorCursor);
                g_state.sizeCursorShown = true;
            }
        }
        else if (!onEdge && g_state.sizeCursorShown)
        {
            dock->setCursor(Qt::ArrowCursor);
            g_state.sizeCursorShown = false;
        }
        return;
    }
    if (!g_state.sizeCursorShown)
        return;
    // Nothing is drawn while dragging; the width is taken when the button goes up.
    int width = std::min(x, MainClientWidth() - 4);
    // With a frame 1000 wide, x = 1200 gives 996 and x = -10 gives 4, so a strip of 4 pixels to
    // grab remains at either end.
    if (x <= 3)
        width = 4;
    g_state.dragX = width;
    g_state.dragY = y;
}

void BeginDockResize(int x, int y)
{
    QWidget* dock = g_state.dockWindow;
    if (dock == nullptr)
        return;
    // The docked window spans the height between the tool bar and the status bar.
    if (x >= dock->width() - 4 && x <= dock->width() + 2 && y >= 0 && y <= dock->height())
    {
        // Grabbing the mouse brings moves and the release here even when the pointer leaves the
        // window; EndDockResize must release it again.
        dock->grabMouse();
        // The drag starts from the pressed point, so a release without movement takes this x as
        // the width.
        g_state.dragX = x;
        g_state.dragY = y;
        g_state.dragging = true;
        return;
    }
    g_state.dragging = false;
}

void EndDockResize()
{
    QWidget* dock = g_state.dockWindow;
    if (!g_state.dragging || dock == nullptr)
        return;
    g_state.dragging = false;
    // The lower limit is applied again because the upper one can be smaller still: without a main
    // window the frame width counts as 0 and an x of 100 was recorded as -4.
    const int width = std::max(g_state.dragX, 4);
    SetClientLeftInset(width);
    dock->releaseMouse();
    // TrackDockResize looks for the edge at this value and the next CreateDockWindow opens with
    // it.
    if (AppState* app = GetAppState())
        app->dockWidth = width;
    // Comes after the inset, because a resize of the client area runs LayoutDockWindow, which
    // keeps the window's old width. This call has the last word and also lays out the children.
    dock->setGeometry(0, dock->y(), width, dock->height());
}

bool HandleDockKey(int key, int modifiers)
{
    const bool control = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const bool alt = (modifiers & Qt::AltModifier) != 0;
    // Qt reports Ctrl+Shift+Tab as Backtab.
    if (key == Qt::Key_Tab && control && !shift && !alt)
    {
        QTabBar* tabs = g_state.tabControl;
        // The key counts as handled even with no tab, so Ctrl+Tab goes no further.
        if (tabs == nullptr || tabs->count() == 0)
            return true;
        // With three tabs and the last one current, (2 + 1) % 3 gives 0. With no current tab, -1 +
        // 1 gives 0 too.
        const int next = (tabs->currentIndex() + 1) % tabs->count();
        tabs->setCurrentIndex(next);
        // Set here as well as in the signal handler, which does not run when a single tab leads
        // back to itself.
        if (AppState* app = GetAppState())
            app->dockTab = next;
        FocusProjectTab(tabs, next);
        tabs->update();
        return true;
    }
    if (key == Qt::Key_F6 && control && !alt)
    {
        CycleDocumentWindows(!shift);
        return true;
    }
    return false;
}

bool ProjectTreeProc(int x, int y)
{
    toolkit::TreeView* tree = g_state.tree;
    if (tree == nullptr)
        return false;
    // The project menu reports true when it was shown, yet the answer here is false, so the tree
    // still gets the press and the data menus are not asked.
    if (ProjectMenu(*tree, g_state.projectItem, x, y))
        return false;
    // A data menu accepts only direct children of its own branch, so one press opens at most one
    // of them.
    if (TraitMenu(*tree, g_state.traitDataItem, g_state.covariatesItem, x, y))
        return true;
    if (CovariateMenu(*tree, g_state.covariatesItem, x, y))
        return true;
    if (EnvironmentMenu(*tree, g_state.environmentItem, x, y))
        return true;
    return MegaEnvironmentMenu(*tree, g_state.megaEnvironmentItem, x, y);
}

// The handles must be cleared together with the items: FillProjectTree takes a handle that is not
// null for an existing item and would neither add it again nor avoid the deleted one.
void ClearProjectTree()
{
    toolkit::TreeView* tree = g_state.tree;
    if (tree == nullptr)
        return;
    tree->DeleteChildren(nullptr);
    g_state.projectItem = nullptr;
    g_state.kindItem = nullptr;
    g_state.descriptionItem = nullptr;
    g_state.testerItem = nullptr;
    g_state.qtlEnvironmentItem = nullptr;
    g_state.firstEnvironmentItem = nullptr;
    g_state.traitDataItem = nullptr;
    g_state.environmentItem = nullptr;
    g_state.megaEnvironmentItem = nullptr;
    g_state.covariatesItem = nullptr;
    // FillProjectTree does nothing without a project item, so the cleared tree gets one at once.
    g_state.projectItem = AddItem(nullptr, kNoProject, kImageFolder);
}

void SetTreeItemText(toolkit::TreeView* tree, toolkit::TreeItem item, const std::string& text,
                     std::size_t length)
{
    if (tree == nullptr || item == nullptr)
        return;
    tree->SetItemText(item, CutTreeText(text, length));
}

// The slot refers to a handle in the state, so assigning it registers the new item there. Only the
// first call makes the branch and its child; later ones at most rename that child.
void SetFirstEnvironmentItem(toolkit::TreeView& tree, const CEnvironments& environments,
                             toolkit::TreeItem& slot)
{
    const std::string name = CutTreeText(FirstEnvironmentName(environments), kFirstEnvironmentLength);
    if (g_state.environmentItem != nullptr)
    {
        // After RefreshEnvironmentBranch the branch exists but the slot is null, so a new fill
        // leaves the refreshed list untouched.
        if (slot != nullptr && tree.ItemText(slot) != name)
            tree.SetItemText(slot, name);
        return;
    }
    g_state.environmentItem = AddItem(nullptr, "Environment", kImageFolder);
    if (environments.IsEmpty())
        return;
    if (slot != nullptr)
        tree.SetItemText(slot, name);
    else
        slot = AddItem(g_state.environmentItem, name, kImageEnvironment);
}

// Only appends. The caller empties the branch first, as RefreshEnvironmentBranch does, or the
// items would appear twice.
void FillEnvironmentItems(toolkit::TreeView& tree, toolkit::TreeItem parent,
                          const CEnvironments& environments)
{
    for (const CEnvironment& environment : environments.GetAll())
    {
        const int image = environment.IsActive() ? kImageActiveEnvironment : kImageEnvironment;
        tree.InsertItem(parent, CutTreeText(environment.GetLabel(), kNameLength), image, image);
    }
}

// Can be called again for the same project: the name is set each time, while group items are added
// only where their handle is null. Switching to another project needs ClearProjectTree first, or
// items of the old kind remain.
void FillProjectTree(CProject* project)
{
    toolkit::TreeView* tree = g_state.tree;
    if (project == nullptr || tree == nullptr || g_state.projectItem == nullptr)
        return;
    toolkit::TreeItem root = g_state.projectItem;
    SetTreeItemText(tree, root, project->GetName(), kProjectNameLength);

    switch (project->GetKind())
    {
    case CProject::eSEA:
    {
        const CSEAPipeline* sea = project->GetSEAPipeline();
        // Design and tester items are considered only when the kind item is made, so later fills
        // do not change them, unlike the population text below.
        if (g_state.kindItem == nullptr)
        {
            g_state.kindItem = AddItem(root, "Field trial", kImageInformation);
            if (g_state.descriptionItem == nullptr)
            {
                const std::string design = sea != nullptr ? sea->design.GetTypeText() : std::string();
                g_state.descriptionItem =
                    AddItem(root, CutTreeText(design, kDesignTextLength), kImageInformation);
            }
            if (g_state.testerItem == nullptr && sea != nullptr && !sea->genotypes.GetTester().empty())
                g_state.testerItem = AddItem(root, "Line-by-tester analysis", kImageInformation);
        }
        // Without a pipeline an empty list stands in, and the branch appears without children.
        SetFirstEnvironmentItem(*tree, sea != nullptr ? sea->environments : CEnvironments(),
                                g_state.firstEnvironmentItem);
        tree->Expand(root);
        tree->Expand(g_state.environmentItem);
        break;
    }
    case CProject::eGxE:
        if (g_state.kindItem == nullptr)
            g_state.kindItem = AddItem(root, "GxE analysis", kImageInformation);
        if (g_state.environmentItem == nullptr)
        {
            g_state.environmentItem = AddItem(nullptr, "Environment", kImageFolder);
            // A placeholder until RefreshEnvironmentBranch replaces it with the real list.
            AddItem(g_state.environmentItem, "< no environments >", kImageEnvironment);
        }
        if (g_state.megaEnvironmentItem == nullptr)
            g_state.megaEnvironmentItem = AddItem(nullptr, "Mega environment", kImageFolder);
        // Works on the current project, not on the argument, so the project must already be the
        // current one when it is filled.
        RefreshMegaEnvironmentBranch();
        tree->Expand(root);
        tree->Expand(g_state.environmentItem);
        tree->Expand(g_state.megaEnvironmentItem);
        break;
    case CProject::eSEQTL:
    {
        const CSEQTLPipeline* qtl = project->GetSEQTLPipeline();
        if (g_state.kindItem == nullptr)
            g_state.kindItem = AddItem(root, "Single Environment", kImageInformation);
        const std::string population = PopulationName(qtl != nullptr ? qtl->population.GetType() : 0);
        if (g_state.descriptionItem == nullptr)
            g_state.descriptionItem = AddItem(root, population, kImageInformation, kImageFolder);
        else
            tree->SetItemText(g_state.descriptionItem, population);
        SetFirstEnvironmentItem(*tree, qtl != nullptr ? qtl->environments : CEnvironments(),
                                g_state.qtlEnvironmentItem);
        tree->Expand(root);
        tree->Expand(g_state.environmentItem);
        break;
    }
    default:
        break;
    }

    // Stands after the switch because trait data belongs to all kinds. Only a placeholder goes in
    // here; RefreshTraitBranch lists the traits.
    if (g_state.traitDataItem == nullptr)
    {
        g_state.traitDataItem = AddItem(nullptr, "Trait data", kImageFolder);
        AddItem(g_state.traitDataItem, "< no traits >", kImageInactive);
    }
    tree->Expand(g_state.traitDataItem);
}

void RefreshEnvironmentBranch()
{
    toolkit::TreeView* tree = g_state.tree;
    if (tree == nullptr || g_state.environmentItem == nullptr)
        return;
    DeleteTreeChildren(*tree, g_state.environmentItem);
    // Both handles named children that have just been deleted.
    g_state.firstEnvironmentItem = nullptr;
    g_state.qtlEnvironmentItem = nullptr;
    FillEnvironmentBranch(*tree, g_state.environmentItem);
    tree->Expand(g_state.environmentItem);
}

void RefreshTraitBranch()
{
    toolkit::TreeView* tree = g_state.tree;
    if (tree == nullptr || g_state.traitDataItem == nullptr)
        return;
    DeleteTreeChildren(*tree, g_state.traitDataItem);
    // The covariates item was a child of this branch and is gone. FillTraitBranch makes a new one
    // only when it finds the handle null.
    g_state.covariatesItem = nullptr;
    FillTraitBranch(*tree, g_state.traitDataItem, g_state.covariatesItem);
    tree->Expand(g_state.traitDataItem);
    tree->Expand(g_state.covariatesItem);
}

void RefreshMegaEnvironmentBranch()
{
    toolkit::TreeView* tree = g_state.tree;
    CProject* project = GetCurrentProject();
    if (tree == nullptr || g_state.megaEnvironmentItem == nullptr || project == nullptr ||
        project->GetKind() != CProject::eGxE || project->GetGxEPipeline() == nullptr)
        return;
    DeleteTreeChildren(*tree, g_state.megaEnvironmentItem);
    const CMegaEnvironments& list = project->GetGxEPipeline()->megaEnvironments;
    for (std::int32_t i = 0; i < list.GetCount(); ++i)
    {
        // The list's internal name for the generated entry is shown as "Generate";
        // MegaEnvironmentMenu turns the text back before it looks in the list.
        const CMegaEnvironment& item = list.GetItem(i);
        const std::string text = item.GetName() == kGenerateMegaEnvironment
                                     ? std::string("Generate")
                                     : CutTreeText(item.GetName(), kNameLength);
        AddItem(g_state.megaEnvironmentItem, text, item.IsActive() ? kImageActive : kImageEnvironment,
                kImageEnvironment);
    }
    tree->Expand(g_state.megaEnvironmentItem);
}
