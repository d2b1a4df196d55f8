/*
 * Shows lists and buttons on a page of Qt widgets and turns what the user does there into
 * GridEvents for one handler supplied by the program. GridInterface owns the lists and controls
 * under a shared set of ids, and events raised here go out through its Deliver. GridList drives a
 * QTableView over a GridModel, with a second view, m_frozen, for the fixed columns. A click, focus
 * move or column resize is delivered first so the handler can refuse it, and again with phase
 * After once it stands. Changes the program makes to focus and widths are kept from coming back as
 * events by a blocked signal or the m_applyingWidth flag.
 */
#include "toolkit/grid.h"

#include "toolkit/fonts.h"
#include "toolkit/grid_editing.h"
#include "toolkit/grid_input.h"
#include "toolkit/grid_model.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <functional>

namespace toolkit
{

namespace
{

// One handler serves the whole process. It is a local static, so it exists from the first call,
// whatever the order in which other statics are set up.
GridErrorHandler& Error_Handler()
{
    static GridErrorHandler handler;
    return handler;
}

GridFont& Default_Font()
{
    static GridFont font;
    return font;
}

// With no handler set the error is dropped; the caller learns of the failure from the null or
// false it gets back.
void Report_Error(long code)
{
    // A copy keeps the handler alive when it replaces itself while running.
    if (GridErrorHandler handler = Error_Handler())
        handler(code, false);
}

} // namespace

void SetGridErrorHandler(GridErrorHandler handler)
{
    Error_Handler() = std::move(handler);
}

// The GridList constructor reads this font once, so a change reaches lists created afterwards and
// leaves existing views as they are. A size of zero or less keeps Qt's own font.
void SetGridDefaultFont(const GridFont& font)
{
    Default_Font() = font;
}

GridFont GridDefaultFont()
{
    return Default_Font();
}

namespace
{

// Lays the frozen columns out again when the main view's viewport changes size.
class FrozenGeometry : public QObject
{
public:
    FrozenGeometry(std::function<void()> changed, QObject* parent)
        : QObject(parent), m_changed(std::move(changed))
    {
    }

protected:
    // The callback runs before the viewport handles the resize, because filters come first. The
    // event is then passed on, as swallowing it would keep the viewport from adjusting itself. The
    // callback must not be empty: calling an empty std::function throws.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

// In pixels; it holds until SetRowHeight replaces it.
constexpr int kDefaultRowHeight = 20;

// The page, its controls and the list views carry their id in decimal as the Qt object name, so id
// 1001 can be looked up as "1001".
QString IdName(long id)
{
    return QString::number(id);
}

} // namespace

// ---- GridInterface -------------------------------------------------------------------------

GridInterface::GridInterface(long id, QWidget* parent, GridEventHandler handler)
    : m_id(id), m_widget(new QWidget(parent)), m_handler(std::move(handler))
{
    m_widget->setObjectName(IdName(id));
    // A plain child widget does not paint its background by itself; without this the colour given
    // to SetBackground would not show.
    m_widget->setAutoFillBackground(true);
    // The size is taken once, here. Nothing in the constructor makes the page follow later resizes
    // of its parent.
    if (parent)
        m_widget->resize(parent->size());
    m_widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, m_widget));
}

// The lists go first, while the page that parents their views still exists. Each list only queues
// its view for deletion; deleting the page then destroys those child views at once, and Qt drops
// the queued deletions with them.
GridInterface::~GridInterface()
{
    m_lists.clear();
    delete m_widget.data();
}

// Takes the colour as 0xRRGGBB and ignores the top byte: 0xFFFFB0 gives red 255, green 255 and
// blue 176.
void GridInterface::SetBackground(uint32_t rgb)
{
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
    m_widget->setPalette(palette);
}

// Never less than 1, so a caller can divide a pixel width by it.
int GridInterface::CharWidth() const
{
    return std::max(1, QFontMetrics(m_widget->font()).averageCharWidth());
}

int GridInterface::ClientWidth() const
{
    return m_widget->width();
}

int GridInterface::ClientHeight() const
{
    return m_widget->height();
}

// The id must be free among lists and controls alike; a taken one is reported and gives null. The
// pointer returned stays owned by m_lists and ends with DeleteObject or with the page.
GridList* GridInterface::CreateList(long id, const GridRect& rect)
{
    if (HasObject(id))
    {
        Report_Error(kGridErrorIdTaken);
        return nullptr;
    }
    auto list = std::make_unique<GridList>(*this, id, rect);
    GridList* made = list.get();
    m_lists.emplace(id, std::move(list));
    // The map finds a list by id, m_listOrder gives Redraw its order, and m_creation lets
    // FirstObjectId name the oldest object. DeleteObject has to undo all three.
    m_listOrder.push_back(made);
    m_creation.push_back(id);
    return made;
}

GridList* GridInterface::FindList(long id) const
{
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : found->second.get();
}

bool GridInterface::CreateControl(GridControlKind kind, long id, const GridRect& rect,
                                  const std::string& text, long containerId)
{
    if (HasObject(id))
    {
        Report_Error(kGridErrorIdTaken);
        return false;
    }
    QWidget* parent = m_widget;
    // A tab is placed inside its container's widget, so the container must be created first and
    // the tab's rect is measured from the container's corner. The check comes before a widget is
    // built, so a failure leaves nothing to undo.
    if (kind == GridControlKind::Tab)
    {
        const auto container = m_controls.find(containerId);
        if (container == m_controls.end() || container->second.kind != GridControlKind::Container)
        {
            Report_Error(kGridErrorNoContainer);
            return false;
        }
        parent = container->second.widget;
    }
    QWidget* widget = nullptr;
    if (kind == GridControlKind::Container)
    {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::NoFrame);
        widget = frame;
    }
    else
    {
        auto* button = new QPushButton(QString::fromStdString(text), parent);
        // A press leaves the keyboard focus where it is, so clicking a button does not by itself
        // take the focus from a list.
        button->setFocusPolicy(Qt::NoFocus);
        if (kind == GridControlKind::Tab)
        {
            button->setCheckable(true);
            button->setStyleSheet("QPushButton { background: #FFFFB0; border: 1px solid gray; padding: 0px; }"
                                  "QPushButton:checked { background: white; font-weight: bold; }");
        }
        // Qt runs the filter installed last first, so the GridMouseFilter added further down sees
        // a tab's mouse events ahead of this drag filter.
        if (kind == GridControlKind::Tab)
            button->installEventFilter(Make_Tab_Drag_Filter(this, id, button));
        // The program decides what a press changes: a tab's checked state is its to set.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, id, button](bool)
                         {
                             // Qt has already toggled a checkable button when clicked arrives, so
                             // this toggles it back. An unchecked tab is checked by Qt, unchecked
                             // here, and stays so until the handler calls SetControlChecked.
                             // Calling setChecked does not emit clicked, so there is no recursion.
                             if (button->isCheckable())
                                 button->setChecked(!button->isChecked());
                             ClickControl(id);
                         });
        widget = button;
    }
    widget->setObjectName(IdName(id));
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    // Qt leaves a child hidden when it is added to a parent that is already visible, so it needs
    // an explicit show.
    widget->show();
    widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, widget));
    m_controls.emplace(id, Control{kind, widget, containerId});
    m_creation.push_back(id);
    return true;
}

// Lists and controls share one set of ids; the create methods rely on this check to keep an id
// from naming two objects.
bool GridInterface::HasObject(long id) const
{
    return m_controls.count(id) != 0 || m_lists.count(id) != 0;
}

// Removes a list or a control, and returns false for an unknown id. Deleting a container takes its
// tabs along.
bool GridInterface::DeleteObject(long id)
{
    if (const auto list = m_lists.find(id); list != m_lists.end())
    {
        // This must come before the erase, which destroys the list: m_listOrder holds bare
        // pointers, and Redraw would otherwise follow a dead one.
        ForgetList(list->second.get());
        m_lists.erase(list);
        std::erase(m_creation, id);
        return true;
    }
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    QWidget* widget = control->second.widget;
    // The tabs are child widgets of the container and are destroyed with it by Qt. Only their
    // records are dropped here, since they would otherwise point to deleted widgets and keep the
    // tab ids taken.
    if (control->second.kind == GridControlKind::Container)
    {
        for (auto tab = m_controls.begin(); tab != m_controls.end();)
        {
            if (tab->second.kind == GridControlKind::Tab && tab->second.containerId == id)
            {
                std::erase(m_creation, tab->first);
                tab = m_controls.erase(tab);
            }
            else
                ++tab;
        }
    }
    m_controls.erase(id);
    std::erase(m_creation, id);
    // The press that led here may still be running inside the widget.
    widget->hide();
    // Deletion waits for the event loop, but the records are already gone, so the id can be used
    // again at once.
    widget->deleteLater();
    return true;
}

// True means that the control exists. A container has no text, so for it the call changes nothing
// and still returns true.
bool GridInterface::SetControlText(long id, const std::string& text)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    if (auto* button = qobject_cast<QPushButton*>(control->second.widget))
        button->setText(QString::fromStdString(text));
    return true;
}

std::string GridInterface::ControlText(long id) const
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return {};
    if (auto* button = qobject_cast<QPushButton*>(control->second.widget))
        return button->text().toStdString();
    return {};
}

// Works on checkable buttons, which CreateControl makes for tabs; a container or a plain button
// gives false. It raises no ControlClick, because setChecked does not emit clicked.
bool GridInterface::SetControlChecked(long id, bool checked)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    if (!button || !button->isCheckable())
        return false;
    button->setChecked(checked);
    return true;
}

bool GridInterface::IsControlChecked(long id) const
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    return button && button->isChecked();
}

bool GridInterface::SetControlPictures(long id, const QPixmap& normal, const QPixmap& pressed)
{
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    auto* button = qobject_cast<QPushButton*>(control->second.widget);
    if (!button)
        return false;
    QIcon icon(normal);
    // The second picture belongs to the checked state, so a tab shows it while checked, and a
    // plain button, which cannot be checked, keeps the first.
    icon.addPixmap(pressed, QIcon::Active, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(normal.size());
    // The picture replaces the caption, so ControlText returns an empty string from here on.
    button->setText(QString());
    return true;
}

// An unknown id gives a default rect. A tab's position is relative to its container, other
// objects' to the page.
GridRect GridInterface::ObjectRect(long id) const
{
    if (const GridList* list = FindList(id))
        return list->Rect();
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return {};
    const QRect rect = control->second.widget->geometry();
    // GridRect starts with top and then left, the reverse of QRect's x and y; swapping them
    // compiles without complaint.
    return {rect.top(), rect.left(), rect.width(), rect.height()};
}

bool GridInterface::MoveObject(long id, const GridRect& rect)
{
    if (GridList* list = FindList(id))
    {
        list->SetRect(rect);
        return true;
    }
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    control->second.widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    return true;
}

// Covers buttons, tabs and containers; the ids of lists are left out.
std::vector<long> GridInterface::ControlIds() const
{
    std::vector<long> ids;
    for (const auto& [id, control] : m_controls)
        ids.push_back(id);
    return ids;
}

// The oldest object still present, since DeleteObject removes ids from m_creation. The answer is 0
// when there is none, so an object with id 0 cannot be told from an empty page.
long GridInterface::FirstObjectId() const
{
    return m_creation.empty() ? 0 : m_creation.front();
}

// Delivers the click twice: first as a question, then with phase After unless the handler refused.
// An id that is not a control is ignored.
void GridInterface::ClickControl(long id)
{
    if (!m_controls.count(id))
        return;
    GridEvent event;
    event.type = GridEventType::ControlClick;
    event.objectId = id;
    Deliver(event);
    if (event.refused)
        return;
    event.phase = GridPhase::After;
    Deliver(event);
}

// The event goes by reference so that the handler's answers, such as refused and answeredWidth,
// get back to the caller. With no handler it returns unanswered.
void GridInterface::Deliver(GridEvent& event)
{
    event.interface = this;
    if (m_handler)
    {
        // A copy keeps the handler alive when it replaces itself while running.
        GridEventHandler handler = m_handler;
        handler(event);
    }
}

void GridInterface::Redraw()
{
    for (GridList* list : m_listOrder)
        list->Redraw();
}

void GridInterface::ForgetList(GridList* list)
{
    std::erase(m_listOrder, list);
}

// ---- GridList ------------------------------------------------------------------------------

GridList::GridList(GridInterface& owner, long id, const GridRect& rect)
    : m_owner(owner), m_id(id), m_view(new QTableView(owner.Widget())), m_model(new GridModel(this))
{
    m_view->setObjectName(IdName(id));
    if (const GridFont& font = Default_Font(); font.size > 0)
        m_view->setFont(MakeFont(font.family, font.size, font.style));
    // The view gets its selection model from setModel, so this has to come before the connection
    // to currentChanged below.
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this, m_view));
    // Nothing is ever selected by the user; the focus cell is the view's current index, which is
    // why it is moved with NoUpdate.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    // Per-item scrolling makes the scroll bars count columns and rows instead of pixels.
    // ScrollColumns, ScrollToRow and ScrollRows pass such counts straight to the bars and would go
    // wrong in pixel mode.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The row count may run into millions: rows are of one fixed height and never measured.
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    // The style's own minimum could otherwise overrule a small height given to SetRowHeight.
    rows->setMinimumSectionSize(1);
    QHeaderView* headings = m_view->horizontalHeader();
    headings->setSectionResizeMode(QHeaderView::Interactive);
    headings->setMinimumSectionSize(1);
    headings->setHighlightSections(false);
    headings->setDefaultAlignment(Qt::AlignCenter);
    m_view->viewport()->installEventFilter(Make_Press_Filter(this, false, nullptr, m_view));
    headings->viewport()->installEventFilter(Make_Press_Filter(this, true, nullptr, m_view));
    // Headings and rows are dragged by the user; the program answers where they go.
    QObject* headingDrags = Make_Heading_Drag_Filter(this, nullptr, m_view);
    QObject* rowDrags = Make_Row_Drag_Filter(this, nullptr, m_view);
    headings->viewport()->installEventFilter(headingDrags);
    m_view->viewport()->installEventFilter(rowDrags);
    // Kept so that the destructor can delete these two at once, ahead of the view, whose deletion
    // is delayed.
    m_dragFilters = {headingDrags, rowDrags};
    m_view->viewport()->installEventFilter(Make_Double_Click_Filter(this, nullptr, m_view));
    // Key events reach the view itself and not its viewport, so this filter sits on the view,
    // unlike the mouse filters.
    m_view->installEventFilter(new GridKeyFilter(this, false, m_view));
    // Installed last, so they see every mouse event first (headings do not move the focus).
    headings->setSectionsClickable(false);
    m_view->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Cells, m_view));
    headings->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Headings, m_view));
    for (QScrollBar* bar : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()})
        bar->installEventFilter(new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Other, m_view));
    // Notes that a press on a heading has turned into a resize. Widths set by ApplyColumnWidth are
    // left out through m_applyingWidth.
    QObject::connect(headings, &QHeaderView::sectionResized, m_view,
                     [this](int, int, int)
                     {
                         if (!m_applyingWidth && m_track.kind == MouseTrack::Heading)
                             m_track.resized = true;
                     });

    // Asks the handler about a focus move that Qt has already made: during the first delivery
    // FocusRow and FocusColumn give the new cell. A refusal moves the focus back to the previous
    // one.
    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view,
                     [this](const QModelIndex& current, const QModelIndex& previous)
                     {
                         static bool restoring = false;
                         // Moving the focus back fires this signal again, and the flag keeps that
                         // from being delivered as a new move. A cleared focus has no valid index
                         // and is not reported.
                         if (restoring || !current.isValid())
                             return;
                         GridEvent before;
                         before.type = GridEventType::CellFocus;
                         before.list = this;
                         before.row = current.row();
                         before.column = current.column();
                         m_owner.Deliver(before);
                         if (before.refused)
                         {
                             restoring = true;
                             m_view->selectionModel()->setCurrentIndex(previous,
                                                                       QItemSelectionModel::NoUpdate);
                             restoring = false;
                             return;
                         }
                         GridEvent after = before;
                         after.phase = GridPhase::After;
                         m_owner.Deliver(after);
                     });
    QObject::connect(headings, &QHeaderView::sectionResized, m_view,
                     [this](int index, int, int width)
                     {
                         // Only the user's resizes are events; the program's own come through
                         // ApplyColumnWidth.
                         if (m_applyingWidth || index < 0 || index >= ColumnCount())
                             return;
                         if (m_resizesHeld)
                             return; // the border is still held: the handler answers when it is let go
                         GridColumnDef& column = m_columns[static_cast<size_t>(index)];
                         // The column still holds the width from before the drag. If it is 80 and
                         // the user drags to 120, the handler is offered 120; a refusal applies 80
                         // to the view again, otherwise 120 is stored and the After event follows.
                         if (column.width == width)
                             return;
                         GridEvent before;
                         before.type = GridEventType::ColumnResize;
                         before.list = this;
                         before.column = index;
                         before.objectId = column.id;
                         before.width = width;
                         m_owner.Deliver(before);
                         if (before.refused)
                         {
                             ApplyColumnWidth(index);
                             return;
                         }
                         column.width = width;
                         GridEvent after = before;
                         after.phase = GridPhase::After;
                         m_owner.Deliver(after);
                     });
    // The list has already scrolled, so there is only an After event and nothing to refuse. It
    // also comes when the program moves the bar, for example through ScrollToRow.
    QObject::connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_view,
                     [this](int)
                     {
                         GridEvent after;
                         after.type = GridEventType::Scroll;
                         after.phase = GridPhase::After;
                         after.list = this;
                         after.row = FirstShownRow();
                         m_owner.Deliver(after);
                     });
    // The fixed columns stay at the left while the list scrolls sideways.
    QObject::connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_view,
                     [this](int) { LayOutFrozen(); });
    // A reset, insertion or removal changes which columns lie in the fixed part, so it is laid out
    // again after each.
    QObject::connect(m_model, &QAbstractItemModel::modelReset, m_view, [this] { LayOutFrozen(); });
    QObject::connect(m_model, &QAbstractItemModel::columnsInserted, m_view, [this] { LayOutFrozen(); });
    QObject::connect(m_model, &QAbstractItemModel::columnsRemoved, m_view, [this] { LayOutFrozen(); });
    m_view->viewport()->installEventFilter(new FrozenGeometry([this] { LayOutFrozen(); }, m_view));
    SetRect(rect);
    m_view->show();
}

GridList::~GridList()
{
    // The view may be inside one of its own events (a press that closes the page).
    for (const QPointer<QObject>& filter : m_dragFilters)
        delete filter.data();
    // The model and the view live on until the event loop deletes them, so Forget has to run while
    // the list's members still exist.
    m_model->Forget();
    m_model->deleteLater();
    if (m_view)
    {
        m_view->hide();
        m_view->deleteLater();
    }
}

GridRect GridList::Rect() const
{
    const QRect rect = m_view->geometry();
    return {rect.top(), rect.left(), rect.width(), rect.height()};
}

void GridList::SetRect(const GridRect& rect)
{
    // An empty or negative size becomes 1 by 1 pixel, and Rect then reports that size, not the one
    // asked for.
    m_view->setGeometry(rect.left, rect.top, std::max(rect.width, 1), std::max(rect.height, 1));
}

void GridList::Show(bool shown)
{
    m_view->setVisible(shown);
}

// Tells whether the list itself was hidden. On a page that is not visible it still counts as
// shown, which isVisible would deny.
bool GridList::IsShown() const
{
    return !m_view->isHidden();
}

void GridList::TakeFocus()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

void GridList::ReleaseFocus()
{
    // An open cell editor hands its text over as it loses the focus.
    m_view->clearFocus();
}

void GridList::SetCellSource(GridCellSource source)
{
    m_model->m_source = std::move(source);
    Redraw();
}

void GridList::SetColourSource(GridColourSource source)
{
    m_model->m_colours = std::move(source);
    Redraw();
}

// Puts the focus cell back after the row count changes, provided its row still exists: focus on
// row 5 is restored with 6 rows but not with 5. SetFocusCell does this without an event.
void GridList::SetRowCount(int rows)
{
    const int focusRow = FocusRow();
    const int focusColumn = FocusColumn();
    m_model->SetRows(rows);
    if (focusRow >= 0 && focusRow < rows)
        SetFocusCell(focusRow, focusColumn);
}

int GridList::RowCount() const
{
    return m_model->m_rows;
}

int GridList::ColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

// Refuses an id that is already present. The index is clamped, so -1 inserts at the front and a
// large value appends.
bool GridList::InsertColumn(int index, const GridColumnDef& column)
{
    if (ColumnIndex(column.id) >= 0)
        return false;
    index = std::clamp(index, 0, ColumnCount());
    // Qt requires the column data to change between the begin and end calls; the view learns of
    // the new section at the end call, so the width can only be applied after it.
    m_model->BeginInsertColumn(index);
    m_columns.insert(m_columns.begin() + index, column);
    m_model->EndInsertColumn();
    ApplyColumnWidth(index);
    return true;
}

bool GridList::RemoveColumn(long id)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_model->BeginRemoveColumn(index);
    m_columns.erase(m_columns.begin() + index);
    // Without this a later column with the same id would inherit the old font.
    m_columnFonts.erase(id);
    m_model->EndRemoveColumn();
    return true;
}

void GridList::RemoveAllColumns()
{
    m_columns.clear();
    m_columnFonts.clear();
    m_model->ColumnsChanged();
}

// A linear search that gives -1 for an unknown id. InsertColumn refuses duplicates, so at most one
// column matches.
int GridList::ColumnIndex(long id) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into m_columns and must not be kept across an insertion or removal of columns.
const GridColumnDef* GridList::ColumnAt(int index) const
{
    return index < 0 || index >= ColumnCount() ? nullptr : &m_columns[static_cast<size_t>(index)];
}

const GridColumnDef* GridList::Column(long id) const
{
    const int index = ColumnIndex(id);
    return index < 0 ? nullptr : &m_columns[static_cast<size_t>(index)];
}

// Brings the view in line with the stored width; the caller must pass a valid index. A width of
// zero hides the column, because the smallest section is 1 pixel.
void GridList::ApplyColumnWidth(int index)
{
    const GridColumnDef& column = m_columns[static_cast<size_t>(index)];
    // Hiding and resizing both emit sectionResized before they return, so the flag has to cover
    // both calls; otherwise the program's own width would go out as a user's resize.
    m_applyingWidth = true;
    m_view->setColumnHidden(index, column.width <= 0);
    if (column.width > 0)
        m_view->setColumnWidth(index, column.width);
    m_applyingWidth = false;
    if (m_frozenShown)
        LayOutFrozen();
}

bool GridList::SetColumnWidth(long id, int pixels)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    // Negative widths become 0, which hides the column. The program's own change raises no
    // ColumnResize event.
    m_columns[static_cast<size_t>(index)].width = std::max(pixels, 0);
    ApplyColumnWidth(index);
    return true;
}

bool GridList::SetColumnHeading(long id, const std::string& heading)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].heading = heading;
    emit m_model->headerDataChanged(Qt::Horizontal, index, index);
    return true;
}

bool GridList::SetColumnTextLimit(long id, int characters)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].textLimit = characters;
    return true;
}

bool GridList::SetColumnFont(long id, const GridFont& font)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    // A size of zero or less removes the column's own font, and ColumnFont then returns a default
    // GridFont.
    if (font.size > 0)
        m_columnFonts[id] = font;
    else
        m_columnFonts.erase(id);
    RedrawColumn(id);
    return true;
}

GridFont GridList::ColumnFont(long id) const
{
    const auto found = m_columnFonts.find(id);
    return found == m_columnFonts.end() ? GridFont{} : found->second;
}

bool GridList::SetColumnIcon(long id, int icon)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].icon = icon;
    emit m_model->headerDataChanged(Qt::Horizontal, index, index);
    return true;
}

bool GridList::SetColumnAttributes(long id, uint32_t attributes)
{
    const int index = ColumnIndex(id);
    if (index < 0)
        return false;
    m_columns[static_cast<size_t>(index)].attributes = attributes;
    m_model->ColumnChanged(index);
    return true;
}

// Gives the left edge in pixels, or returns false and leaves *left untouched when the column is
// unknown or hidden. Fixed columns are measured in m_frozen, since in the main view they scroll
// away; other columns can have a negative position when scrolled off to the left.
bool GridList::ColumnLeft(long id, int* left) const
{
    if (const int fixed = ColumnIndex(id); m_frozenShown && fixed >= 0 && fixed < FrozenCount())
    {
        if (m_frozen->isColumnHidden(fixed))
            return false;
        *left = m_frozen->x() + m_frozen->viewport()->x() + m_frozen->columnViewportPosition(fixed);
        return true;
    }
    const int index = ColumnIndex(id);
    if (index < 0 || m_view->isColumnHidden(index))
        return false;
    *left = m_view->columnViewportPosition(index) + m_view->viewport()->x();
    return true;
}

void GridList::SetFixedColumns(int count)
{
    // The count is limited to the columns present, so asking for 5 with 3 columns gives 3; insert
    // the columns first. The loop rewrites each flag, so a lower count also frees columns that
    // were fixed before.
    m_fixedColumns = std::clamp(count, 0, ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i)
        m_columns[static_cast<size_t>(i)].fixed = i < m_fixedColumns;
    LayOutFrozen();
}

// Counts columns, with positive values moving to the right; the scroll bar stops at its ends by
// itself.
void GridList::ScrollColumns(int count)
{
    QScrollBar* bar = m_view->horizontalScrollBar();
    bar->setValue(bar->value() + count);
}

void GridList::SetHeadingHeight(int pixels)
{
    m_view->horizontalHeader()->setFixedHeight(std::max(pixels, 1));
    if (m_frozenShown)
        LayOutFrozen();
}

int GridList::HeadingHeight() const
{
    return m_view->horizontalHeader()->height();
}

void GridList::SetRowHeight(int pixels)
{
    m_view->verticalHeader()->setDefaultSectionSize(std::max(pixels, 1));
    // Both views need the same height, or the fixed columns would not line up with their rows.
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(std::max(pixels, 1));
}

int GridList::RowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

// Gives -1 for an empty list. When rowAt finds no row at the top edge although rows exist, 0 is
// used.
int GridList::FirstShownRow() const
{
    if (RowCount() == 0)
        return -1;
    const int row = m_view->rowAt(0);
    return row < 0 ? 0 : row;
}

int GridList::ShownRowCount() const
{
    const int first = FirstShownRow();
    if (first < 0)
        return 0;
    const int last = m_view->rowAt(m_view->viewport()->height() - 1);
    // Counts partly visible rows too: first 10 and last 14 give 5. When the rows end above the
    // bottom edge rowAt gives -1, and the final row is used: 3 rows from 0 give 2 - 0 + 1 = 3.
    return (last < 0 ? RowCount() - 1 : last) - first + 1;
}

// The rows that fit in the viewport, whatever the row count, with a partial one counted: a height
// of 205 with rows of 20 gives (205 + 19) / 20 = 11.
int GridList::RowsHeld() const
{
    const int height = m_view->viewport()->height();
    return std::max(1, (height + RowHeight() - 1) / RowHeight());
}

void GridList::ScrollToRow(int row)
{
    if (row < 0 || row >= RowCount() || ColumnCount() == 0)
        return;
    // The bar counts rows, so its value is the row to put at the top. Near the end the bar stops
    // at its maximum, and the row then appears further down.
    m_view->verticalScrollBar()->setValue(row);
}

void GridList::ScrollToTop()
{
    m_view->scrollToTop();
}

void GridList::ScrollToEnd()
{
    m_view->scrollToBottom();
}

void GridList::ScrollRows(int count)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + count);
}

// A cell outside the list clears the focus. That does emit currentChanged, but with an invalid
// index, which the constructor's connection ignores.
void GridList::SetFocusCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
    {
        m_view->selectionModel()->clearCurrentIndex();
        return;
    }
    // The program moves the focus itself: no focus event goes back to it.
    const QSignalBlocker quiet(m_view->selectionModel());
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    // The blocked signal would also have told the view to repaint the old and new focus cells, so
    // the repaint is asked for here.
    m_view->viewport()->update();
}

int GridList::FocusRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int GridList::FocusColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.column() : -1;
}

// Asks the handler about a width the user chose, with the column still holding its old one. Unlike
// the sectionResized connection, it lets the handler answer with a width of its own.
void GridList::DeliverColumnResize(int index, int width)
{
    if (index < 0 || index >= ColumnCount())
        return;
    GridEvent before;
    before.type = GridEventType::ColumnResize;
    before.list = this;
    before.column = index;
    before.objectId = m_columns[static_cast<size_t>(index)].id;
    before.width = width;
    m_owner.Deliver(before);
    // The handler may have rebuilt the columns.
    if (index >= ColumnCount() || m_columns[static_cast<size_t>(index)].id != before.objectId)
        return;
    // If the user proposes 120 and the handler answers 100, 100 is stored; an answer of 0 or less
    // accepts the 120.
    if (!before.refused)
        m_columns[static_cast<size_t>(index)].width = before.answeredWidth > 0 ? before.answeredWidth : width;
    // Needed after a refusal too: the stored width is then still the old one, and this returns the
    // view to it.
    ApplyColumnWidth(index);
    if (before.refused)
        return;
    GridEvent after = before;
    after.phase = GridPhase::After;
    m_owner.Deliver(after);
}

void GridList::ScrollColumnsToStart()
{
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
}

void GridList::ScrollColumnsToEnd()
{
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
}

// Only the sign of direction counts, and zero goes forward. The page step is in columns, as the
// bar scrolls per item.
void GridList::ScrollColumnPage(int direction)
{
    QScrollBar* bar = m_view->horizontalScrollBar();
    bar->setValue(bar->value() + (direction < 0 ? -bar->pageStep() : bar->pageStep()));
}

// Works like ScrollColumnPage but in rows; a move of the vertical bar also raises the Scroll
// event.
void GridList::ScrollRowPage(int direction)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + (direction < 0 ? -bar->pageStep() : bar->pageStep()));
}

} // namespace toolkit
