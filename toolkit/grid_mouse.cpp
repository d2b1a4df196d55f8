/*
 * Turns mouse input on a list into events the program can refuse and into heading, row-label and
 * cell-range selections. In GridMouseFilter an event goes to the program as Before, a left press
 * is recorded by TrackPress, the widget gets the event by a second dispatch, TrackMouse follows a
 * move or release, and the program hears After. The record m_track links these steps: the press
 * fills it, DragCellsTo updates it, and the left release empties it and may report a selection.
 * Handlers run inside Deliver and may remove the list, so GridMouseFilter looks it up by id again
 * afterwards.
 */
#include "toolkit/grid_input.h"
#include "toolkit/grid_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

// Clicks and the mouse in a list: presses and double clicks as Before events, every mouse event
// handed to the program before and after the widget, and the heading, row-label and cell-range
// selections the list follows between the two.

namespace toolkit
{

namespace
{

// Turns presses on the cells and headings into Before events the program may refuse.
class PressFilter : public QObject
{
public:
    PressFilter(GridList* list, bool heading, QObject* parent)
        : QObject(parent), m_list(list), m_heading(heading)
    {
    }
    // Presses on another view of the list's model (its frozen columns).
    PressFilter(GridList* list, QTableView* view, bool heading, QObject* parent)
        : QObject(parent), m_list(list), m_heading(heading), m_view(view)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return QObject::eventFilter(watched, event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        GridEvent before;
        before.list = m_list;
        Take_Modifiers(&before, mouse);
        if (m_heading)
        {
            before.type = GridEventType::HeadingClick;
            before.column = Source()->horizontalHeader()->logicalIndexAt(at);
        }
        else
        {
            const QModelIndex index = Source()->indexAt(at);
            before.type = GridEventType::CellClick;
            before.row = index.row();
            before.column = index.column();
        }
        if (before.column < 0)
            return QObject::eventFilter(watched, event);
        // Both phases go out before the view has the press, since the filter runs ahead of it.
        // Refusing either one returns true, which keeps the press from the view.
        m_list->Interface().Deliver(before);
        if (before.refused)
            return true;
        GridEvent after = before;
        after.phase = GridPhase::After;
        m_list->Interface().Deliver(after);
        return after.refused;
    }

private:
    QTableView* Source() const { return m_view ? m_view : m_list->View(); }

    GridList* m_list;
    bool m_heading;
    QTableView* m_view = nullptr;
};

// Turns double clicks on cells into Before events; a refused one opens no editor.
class DoubleClickFilter : public ListViewFilter
{
public:
    // `view`: the view watched, when not the list's own (its fixed columns).
    DoubleClickFilter(GridList* list, QObject* parent, QTableView* view = nullptr)
        : ListViewFilter(list, parent, view)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = View()->indexAt(mouse->position().toPoint());
        if (!index.isValid())
            return QObject::eventFilter(watched, event);
        GridEvent before;
        before.type = GridEventType::CellDoubleClick;
        before.list = m_list;
        before.row = index.row();
        before.column = index.column();
        Take_Modifiers(&before, mouse);
        m_list->Interface().Deliver(before);
        return before.refused;
    }
};

// While a mouse event is handed to its widget again, the filters let it through.
int g_mouseRedispatch = 0;

int Button_Number(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return kGridLeftButton;
    case Qt::RightButton:
        return kGridRightButton;
    case Qt::MiddleButton:
        return kGridMiddleButton;
    default:
        return 3;
    }
}

// The button a move reports: the first one held.
Qt::MouseButton Held_Button(Qt::MouseButtons buttons)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & button)
            return button;
    return Qt::NoButton;
}

// Whether x (the header's viewport) lies on the border between two sections, where a press
// starts a resize.
bool On_Section_Border(const QHeaderView* header, int x)
{
    const int visual = header->visualIndexAt(x);
    if (visual < 0)
        return false;
    const int logical = header->logicalIndex(visual);
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int left = header->sectionViewportPosition(logical);
    const int right = left + header->sectionSize(logical);
    // With a grip of 4, a section from 100 to 150 has its borders at x 100 to 103 and 146 to 149.
    // The first visual section has no left border, as no section lies before it.
    return (visual > 0 && x - left < grip) || right - x <= grip;
}

// Delivers a Before event and, unless it is refused and while the list still lives, its After.
void Deliver_Both(GridInterface& owner, GridEvent& before)
{
    // The handler may delete the list, so its id is read first; afterwards the pointer is compared
    // with what the id finds and is not dereferenced here. Without a list the check is skipped.
    const long id = before.list ? before.list->Id() : 0;
    GridList* list = before.list;
    owner.Deliver(before);
    if (before.refused || (list && owner.FindList(id) != list))
        return;
    GridEvent after = before;
    after.phase = GridPhase::After;
    owner.Deliver(after);
}
} // namespace

QObject* Make_Press_Filter(GridList* list, bool heading, QTableView* view, QObject* parent)
{
    if (view)
        return new PressFilter(list, view, heading, parent);
    return new PressFilter(list, heading, parent);
}

QObject* Make_Double_Click_Filter(GridList* list, QTableView* view, QObject* parent)
{
    return new DoubleClickFilter(list, parent, view);
}

bool GridMouseFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool release = type == QEvent::MouseButtonRelease;
    // The counter lets the second dispatch below pass straight through; without it the event would
    // be sent again without end.
    if (g_mouseRedispatch > 0 || !m_owner || !(press || release || type == QEvent::MouseMove))
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A move carries no button of its own, so a held one stands in; a move with none held goes to
    // the widget without telling the program.
    const Qt::MouseButton button = press || release ? mouse->button() : Held_Button(mouse->buttons());
    if (!widget || button == Qt::NoButton)
        return QObject::eventFilter(watched, event);
    // Read before the widget has the event: passing it to the parents moves its position.
    const QPoint local = mouse->position().toPoint();
    // mapTo needs the watched widget to lie inside the interface's widget. The program gets x and
    // y in that widget's coordinates, while cells are looked up with the local position.
    const QPoint at = widget->mapTo(m_owner->Widget(), local);
    const Qt::MouseButtons held = mouse->buttons();
    const Qt::KeyboardModifiers modifiers = mouse->modifiers();

    GridEvent before;
    before.type = GridEventType::Mouse;
    before.list = List();
    before.mouse = press ? GridMouseAction::Down : release ? GridMouseAction::Up : GridMouseAction::Move;
    before.button = Button_Number(button);
    before.x = at.x();
    before.y = at.y();
    before.shift = (modifiers & Qt::ShiftModifier) != 0;
    before.control = (modifiers & Qt::ControlModifier) != 0;
    QTableView* view = m_watched ? m_watched.data() : before.list ? before.list->View() : nullptr;
    if (view && m_area == Area::Headings)
        before.column = view->horizontalHeader()->logicalIndexAt(local);
    else if (view && m_area == Area::Cells)
    {
        const QModelIndex index = view->indexAt(local);
        before.row = index.row();
        before.column = index.column();
    }
    QPointer<GridInterface> owner = m_owner;
    QPointer<QWidget> alive = widget;
    // The handler may delete the interface or the widget; the guards turn null then and the event
    // is dropped.
    owner->Deliver(before);
    if (!owner || !alive)
        return true;
    if (before.refused)
    {
        // A refused event also ends the tracking, so a later release does not complete a selection
        // from the old press.
        if (GridList* list = List())
            list->CancelMouseTracking();
        return true;
    }

    // The grid acts: the list starts to follow a press, the widget has the event, the list
    // follows the release or the move.
    bool moves_focus = true;
    const bool headings = m_area == Area::Headings;
    if (GridList* pressed = List(); pressed && press && m_area != Area::Other)
        moves_focus = pressed->TrackPress(headings, button, modifiers, local, m_watched.data());
    GridList* list = List();
    const QModelIndex focus = list ? list->View()->currentIndex() : QModelIndex();
    {
        // A press the view must not take as a focus move still reaches its other filters.
        const QSignalBlocker quiet(moves_focus || !list ? nullptr : list->View()->selectionModel());
        ++g_mouseRedispatch;
        QCoreApplication::sendEvent(widget, event);
        --g_mouseRedispatch;
    }
    if (!owner || !alive)
        return true;
    // Puts the focus back after a row-label press, as blocked signals do not stop the current
    // index from moving. NoUpdate leaves the selection alone, and the repaint is explicit because
    // the view heard nothing of the change.
    if (!moves_focus && List() == list && list)
    {
        const QSignalBlocker quiet(list->View()->selectionModel());
        list->View()->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        list->View()->viewport()->update();
    }
    if (GridList* followed = List(); followed && !press && m_area != Area::Other)
        followed->TrackMouse(headings, release, button, held, modifiers, local);
    if (!owner)
        return true;
    GridEvent after = before;
    after.phase = GridPhase::After;
    after.list = List();
    owner->Deliver(after);
    // The widget already had the event above; returning false would give it the same event twice.
    return true;
}

GridList* GridMouseFilter::List() const
{
    if (!m_owner || !m_list)
        return nullptr;
    // m_list may point to a deleted list, so it is handed out only while the interface still finds
    // this very pointer under the stored id.
    return m_owner->FindList(m_listId) == m_list ? m_list : nullptr;
}

bool GridList::DragSelecting() const
{
    return m_track.kind == MouseTrack::Cell;
}

void GridList::CancelMouseTracking()
{
    // Cells a drag has marked so far stay marked: the saved attributes are dropped, not put back.
    m_track = MouseTrack{};
}

// Records where a left press began and what it hit, for TrackMouse to finish, and returns whether
// the view may move its focus. Other buttons leave a running left drag untouched.
bool GridList::TrackPress(bool headings, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          const QPoint& at, QTableView* pressed)
{
    if (button != Qt::LeftButton)
        return true;
    m_track = MouseTrack{};
    QTableView* view = pressed ? pressed : m_view.data();
    m_track.view = view;
    m_track.startX = at.x();
    m_track.startY = at.y();
    if (headings)
    {
        const QHeaderView* header = view->horizontalHeader();
        const int index = header->logicalIndexAt(at);
        if (index < 0)
            return true;
        m_track.kind = MouseTrack::Heading;
        m_track.column = index;
        m_track.border = On_Section_Border(header, at.x());
        return true;
    }
    const QModelIndex index = view->indexAt(at);
    if (!index.isValid())
        return true;
    m_track.row = index.row();
    m_track.column = index.column();
    if (m_rowLabels && index.column() == 0)
    {
        // A row label is no cell: the focus stays where it is.
        m_track.kind = MouseTrack::RowLabel;
        return false;
    }
    m_track.kind = MouseTrack::Cell;
    // Shift or Ctrl makes a drag add to the cells already selected instead of replacing them.
    m_track.keep = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    return true;
}

// Marks the rectangle between the pressed cell and the one under the mouse, rebuilt from the saved
// attributes at each move. Pressed at row 2, column 3, a move to row 5, column 1 marks rows 2 to 5
// and columns 1 to 3; moving back to row 3, column 2 leaves rows 2 to 3 and columns 2 to 3.
void GridList::DragCellsTo(const QPoint& at)
{
    QTableView* view = m_track.view ? m_track.view.data() : m_view.data();
    const QWidget* viewport = view->viewport();
    // Beyond the viewport the edge cell counts: at height 200, a y of 350 reads as 199. Empty
    // space below the last row gives -1 and then the last row.
    int row = view->rowAt(std::clamp(at.y(), 0, std::max(viewport->height() - 1, 0)));
    if (row < 0)
        row = RowCount() - 1;
    int column = view->columnAt(std::clamp(at.x(), 0, std::max(viewport->width() - 1, 0)));
    if (column < 0)
        column = ColumnCount() - 1;
    if (m_rowLabels)
        column = std::max(column, 1);
    // Catches a list without rows or columns, and one whose single column holds the row labels:
    // there the column becomes 1 while ColumnCount() is 1.
    if (row < 0 || column < 0 || column >= ColumnCount())
        return;
    if (!m_track.dragged)
    {
        // Staying in the pressed cell is still a click; once dragged is set, coming back marks
        // that one cell.
        if (row == m_track.row && column == m_track.column)
            return;
        m_track.dragged = true;
        m_track.before = m_cellAttributes;
        if (!m_track.keep)
            for (auto cell = m_track.before.begin(); cell != m_track.before.end();)
            {
                // Clears the selection bit and keeps the others; an entry left at zero is erased.
                cell->second &= ~kGridSelected;
                cell = cell->second ? std::next(cell) : m_track.before.erase(cell);
            }
    }
    m_cellAttributes = m_track.before;
    const int first_column = std::max(std::min(column, m_track.column), m_rowLabels ? 1 : 0);
    for (int r = std::min(row, m_track.row); r <= std::max(row, m_track.row); ++r)
        for (int c = first_column; c <= std::max(column, m_track.column); ++c)
            m_cellAttributes[{r, c}] |= kGridSelected;
    view->viewport()->update();
    if (view != m_view.data())
        m_view->viewport()->update();
}

void GridList::TrackMouse(bool headings, bool release, Qt::MouseButton button, Qt::MouseButtons held,
                          Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    if (m_track.kind == MouseTrack::None)
        return;
    if (!release)
    {
        if (!(held & Qt::LeftButton))
            return;
        // On a heading or row label the sum of both distances decides: with a drag distance of 10,
        // a move by 6 and 4 pixels makes it a drag, and the release then selects nothing.
        if (m_track.kind == MouseTrack::Cell)
            DragCellsTo(at);
        else if ((at - QPoint(m_track.startX, m_track.startY)).manhattanLength() >=
                 QApplication::startDragDistance())
            m_track.dragged = true;
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // The track is taken out and reset before the event goes out, so that a press tracked while
    // the handler runs is not wiped afterwards.
    const MouseTrack track = std::move(m_track);
    m_track = MouseTrack{};
    QTableView* view = track.view ? track.view.data() : m_view.data();
    GridEvent before;
    before.list = this;
    before.shift = (modifiers & Qt::ShiftModifier) != 0;
    before.control = (modifiers & Qt::ControlModifier) != 0;
    if (headings && track.kind == MouseTrack::Heading && !track.dragged && !track.border && !track.resized)
    {
        before.type = GridEventType::ColumnSelect;
        before.column = track.column;
        if (const GridColumnDef* def = ColumnAt(track.column))
            before.objectId = def->id;
    }
    else if (!headings && track.kind == MouseTrack::RowLabel && !track.dragged)
    {
        before.type = GridEventType::RowSelect;
        before.row = track.row;
        before.column = 0;
    }
    else if (!headings && track.kind == MouseTrack::Cell && track.dragged)
    {
        const QWidget* viewport = view->viewport();
        before.type = GridEventType::CellsSelect;
        // Reports the cell of the release; the range itself is in the cell attributes. With 10
        // rows, a release above the viewport gives -1 and one below the last row gives 10. Columns
        // work alike, but x is first held inside the viewport's right edge.
        before.row = at.y() < 0 ? -1 : view->rowAt(at.y());
        if (before.row < 0 && at.y() >= 0)
            before.row = RowCount();
        before.column = at.x() < 0 ? -1 : view->columnAt(std::min(at.x(), viewport->width() - 1));
        if (before.column < 0 && at.x() >= 0)
            before.column = ColumnCount();
    }
    else
        return;
    // Kept last, since a handler may delete this list.
    Deliver_Both(m_owner, before);
}

} // namespace toolkit
