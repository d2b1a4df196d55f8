#include "toolkit/grid.h"

#include "toolkit/fonts.h"
#include "toolkit/grid_editing.h"
#include "toolkit/grid_model.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTableView>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_set>

namespace toolkit
{

std::map<int, QPixmap>& Grid_Icon_Pictures()
{
    static std::map<int, QPixmap> pictures;
    return pictures;
}

void SetGridIconPicture(int icon, const QPixmap& picture)
{
    if (picture.isNull())
        Grid_Icon_Pictures().erase(icon);
    else
        Grid_Icon_Pictures()[icon] = picture;
}

namespace
{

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

// The Shift and Control keys held with a mouse event.
void Take_Modifiers(GridEvent* event, const QMouseEvent* mouse)
{
    event->shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
    event->control = (mouse->modifiers() & Qt::ControlModifier) != 0;
}

// Only mouse presses, double clicks, moves and releases: a filter that reads its view looks at
// no other event, since others come while the watched view is being destroyed.
bool Is_Mouse_Event(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
           type == QEvent::MouseButtonRelease;
}

// A filter on the events of a list's view: the list's own, or another view of its model (its
// fixed columns).
class ListViewFilter : public QObject
{
public:
    ListViewFilter(GridList* list, QObject* parent, QTableView* view) : QObject(parent), m_list(list), m_watched(view) {}

protected:
    QTableView* View() const { return m_watched ? m_watched.data() : m_list->View(); }

    GridList* m_list;
    QPointer<QTableView> m_watched;
};

// Turns presses on the cells and headings into Before events the program may refuse.
class PressFilter : public QObject
{
public:
    PressFilter(GridList* list, bool heading, QObject* parent) : QObject(parent), m_list(list), m_heading(heading) {}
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

// Lays the frozen columns out again when the main view's viewport changes size.
class FrozenGeometry : public QObject
{
public:
    FrozenGeometry(std::function<void()> changed, QObject* parent) : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

// Turns double clicks on cells into Before events; a refused one opens no editor.
class DoubleClickFilter : public ListViewFilter
{
public:
    // `view`: the view watched, when not the list's own (its fixed columns).
    DoubleClickFilter(GridList* list, QObject* parent, QTableView* view = nullptr) : ListViewFilter(list, parent, view)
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

bool g_scroll_lock = false;

// The key code of a key press: a navigation or function key's code, else the character
// (Latin-1, 1 to 254); 0 for keys without one.
int Key_Code(const QKeyEvent* key)
{
    const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
    switch (key->key())
    {
    case Qt::Key_Backspace: return kGridKeyBackspace;
    case Qt::Key_Tab: return kGridKeyTab;
    case Qt::Key_Backtab: return kGridKeyBackTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kGridKeyEnter;
    case Qt::Key_Escape: return kGridKeyEscape;
    case Qt::Key_Delete: return kGridKeyDelete;
    case Qt::Key_Up: return kGridKeyUp;
    case Qt::Key_Down: return kGridKeyDown;
    case Qt::Key_Right: return control ? kGridKeyWordRight : kGridKeyRight;
    case Qt::Key_Left: return control ? kGridKeyWordLeft : kGridKeyLeft;
    case Qt::Key_PageUp: return kGridKeyPageUp;
    case Qt::Key_PageDown: return kGridKeyPageDown;
    case Qt::Key_Home: return control ? kGridKeyFirstRow : kGridKeyLineStart;
    case Qt::Key_End: return control ? kGridKeyLastRow : kGridKeyLineEnd;
    default: break;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12)
        return kGridKeyFunction + 1 + (key->key() - Qt::Key_F1);
    const QString text = key->text();
    if (text.size() == 1 && text[0].unicode() >= 1 && text[0].unicode() <= 254)
        return text[0].unicode();
    if (control && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return 'a' + (key->key() - Qt::Key_A);
    return 0;
}

constexpr int kDefaultRowHeight = 20;

QString IdName(long id)
{
    return QString::number(id);
}

} // namespace

namespace
{

// How near a section's right edge a press counts as a press on its border.
constexpr int kBorderSlack = 4;

bool Far_Enough(const QPoint& from, const QPoint& to)
{
    return (to - from).manhattanLength() >= QApplication::startDragDistance();
}

// The heading row's drags, which the grid follows itself: a border pressed, dragged and let go
// (a resize, or a click on it without a change), and a heading dropped on another place of the
// heading row (a column move) or off its list.
class HeadingDragFilter : public ListViewFilter
{
public:
    // `view`: the view watched, when not the list's own (its fixed columns).
    HeadingDragFilter(GridList* list, QObject* parent, QTableView* view = nullptr) : ListViewFilter(list, parent, view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Is_Mouse_Event(event))
            return QObject::eventFilter(watched, event);
        QHeaderView* header = View()->horizontalHeader();
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const QPoint at = mouse->position().toPoint();
            m_pressAt = at;
            m_dragging = false;
            m_border = Border_At(header, at.x());
            m_column = m_border >= 0 ? -1 : header->logicalIndexAt(at);
            if (m_border < 0)
                break;
            m_startWidth = header->sectionSize(m_border);
            m_list->HoldResizes(true);
            return true; // a border press is no press on a heading
        }
        case QEvent::MouseMove:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton))
                break;
            const QPoint at = mouse->position().toPoint();
            if (m_border >= 0)
            {
                header->resizeSection(m_border, std::max(1, m_startWidth + at.x() - m_pressAt.x()));
                return true;
            }
            if (m_column >= 0 && Far_Enough(m_pressAt, at))
                m_dragging = true;
            break;
        }
        case QEvent::MouseButtonRelease:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const int border = m_border;
            const int column = m_column;
            const bool dragging = m_dragging;
            m_border = -1;
            m_column = -1;
            m_dragging = false;
            if (border >= 0)
            {
                // The handler answers once, with the width the drag left.
                m_list->HoldResizes(false);
                m_list->DeliverColumnResize(border, header->sectionSize(border));
                return true;
            }
            if (!dragging || column < 0)
                break;
            const QPoint global = mouse->globalPosition().toPoint();
            QTableView* view = m_list->View();
            if (QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(global))
            {
                // Dropped on the fixed columns or on the list's own headings.
                QTableView* fixed = m_watched.data();
                QHeaderView* onto = fixed && QRect(fixed->mapToGlobal(QPoint(0, 0)), fixed->size()).contains(global)
                                        ? fixed->horizontalHeader()
                                        : view->horizontalHeader();
                Move_To(column, onto->logicalIndexAt(onto->mapFromGlobal(global).x()));
            }
            else
                Drop_Off(column, mouse, global);
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The section whose right border lies under x.
    static int Border_At(QHeaderView* header, int x)
    {
        for (int visual = 0; visual < header->count(); ++visual)
        {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            const int right = header->sectionViewportPosition(logical) + header->sectionSize(logical);
            if (std::abs(x - right) <= kBorderSlack)
                return logical;
        }
        return -1;
    }

    void Move_To(int column, int to)
    {
        if (to < 0)
            to = m_list->ColumnCount() - 1;
        if (to == column)
            return;
        GridEvent before;
        before.type = GridEventType::ColumnMove;
        before.list = m_list;
        before.column = column;
        before.toColumn = to;
        if (const GridColumnDef* def = m_list->ColumnAt(column))
            before.objectId = def->id;
        m_list->Interface().Deliver(before);
    }

    void Drop_Off(int column, QMouseEvent* mouse, const QPoint& global)
    {
        QWidget* top = m_list->View()->window();
        const bool inside_program = QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).contains(global);
        GridEvent before;
        before.type = inside_program ? GridEventType::HeadingDragOut : GridEventType::ColumnDelete;
        before.list = m_list;
        before.column = column;
        if (const GridColumnDef* def = m_list->ColumnAt(column))
            before.objectId = def->id;
        const QPoint local = m_list->Interface().Widget()->mapFromGlobal(global);
        before.x = local.x();
        before.y = local.y();
        Take_Modifiers(&before, mouse);
        m_list->Interface().Deliver(before);
    }

    QPoint m_pressAt;
    int m_column = -1;
    int m_border = -1;
    int m_startWidth = 0;
    bool m_dragging = false;
};

// Rows are dragged by their label (the list's first column): dropped on another row, below the
// last row, on the heading row (before the first) or off the list (a delete request).
class RowDragFilter : public ListViewFilter
{
public:
    // `view`: the view watched, when not the list's own (its fixed columns).
    RowDragFilter(GridList* list, QObject* parent, QTableView* view = nullptr) : ListViewFilter(list, parent, view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Is_Mouse_Event(event))
            return QObject::eventFilter(watched, event);
        QTableView* view = View();
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            m_row = mouse->button() == Qt::LeftButton && index.isValid() && index.column() == 0 ? index.row() : -1;
            m_pressAt = mouse->position().toPoint();
            m_dragging = false;
            break;
        }
        case QEvent::MouseMove:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_row >= 0 && (mouse->buttons() & Qt::LeftButton) && Far_Enough(m_pressAt, mouse->position().toPoint()))
                m_dragging = true;
            if (m_dragging)
                return true; // the row is being dragged: no cell selection meanwhile
            break;
        }
        case QEvent::MouseButtonRelease:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = m_row;
            const bool dragging = m_dragging;
            m_row = -1;
            m_dragging = false;
            if (!dragging || mouse->button() != Qt::LeftButton)
                break;
            Drop(row, mouse, watched);
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Drop(int row, QMouseEvent* mouse, QObject* watched)
    {
        QTableView* view = View();
        auto* viewport = static_cast<QWidget*>(watched);
        const QPoint at = mouse->position().toPoint();
        GridEvent before;
        before.type = GridEventType::RowMove;
        before.list = m_list;
        before.row = row;
        before.column = 0;
        Take_Modifiers(&before, mouse);
        const QPoint in_view = viewport->mapTo(view, at);
        if (!view->rect().contains(in_view))
            before.offList = true;
        else if (at.y() < 0)
            before.beforeFirst = true;
        else if (const QModelIndex index = view->indexAt(at); index.isValid())
            before.toRow = index.row();
        else
            before.afterLast = true;
        m_list->Interface().Deliver(before);
    }

    QPoint m_pressAt;
    int m_row = -1;
    bool m_dragging = false;
};

// A tab of a container dragged and let go: on another tab of its container, on the container
// left or right of its tabs, or away from it. A drag ends without the press of the tab.
class TabDragFilter : public QObject
{
public:
    TabDragFilter(GridInterface* owner, long id, QObject* parent) : QObject(parent), m_owner(owner), m_id(id) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button)
            return QObject::eventFilter(watched, event);
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
            m_pressAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            m_pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            m_dragging = false;
            break;
        case QEvent::MouseMove:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_pressed && (mouse->buttons() & Qt::LeftButton) && Far_Enough(m_pressAt, mouse->globalPosition().toPoint()))
                m_dragging = true;
            break;
        }
        case QEvent::MouseButtonRelease:
        {
            const bool dragging = m_dragging;
            m_pressed = false;
            m_dragging = false;
            if (!dragging)
                break;
            button->setDown(false);
            Drop(button, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Drop(QPushButton* button, const QPoint& global)
    {
        QWidget* strip = button->parentWidget();
        GridEvent before;
        before.type = GridEventType::TabDrag;
        before.objectId = m_id;
        before.x = global.x();
        before.y = global.y();
        before.dropId = kTabDropAway;
        const QPoint at = strip->mapFromGlobal(global);
        if (strip->rect().contains(at))
        {
            int leftmost = INT_MAX;
            int rightmost = INT_MIN;
            before.dropId = 0;
            for (QPushButton* tab : strip->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            {
                if (tab->isHidden())
                    continue;
                leftmost = std::min(leftmost, tab->geometry().left());
                rightmost = std::max(rightmost, tab->geometry().right());
                if (tab->geometry().contains(at))
                    before.dropId = tab->objectName().toLong();
            }
            if (before.dropId == 0)
                before.dropId = at.x() < leftmost ? kTabDropLeftEnd : at.x() > rightmost ? kTabDropRightEnd : kTabDropAway;
        }
        m_owner->Deliver(before);
    }

    GridInterface* m_owner;
    long m_id;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace
// Key presses in a list and in its cell editor: first a Key event (the window's key, before
// the grid acts), then, in the editor, a CellCharacter event for what would go into the text.
// A refused event swallows the key; a changed character is typed instead of the key's own.
class GridKeyFilter : public QObject
{
public:
    GridKeyFilter(GridList* list, bool editor, QObject* parent) : QObject(parent), m_list(list), m_editor(editor) {}

    bool Take(QObject* watched, QEvent* event)
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride)
        {
            // The function keys belong to the grid while it has the focus (Control+F4 would
            // otherwise close the window, not the page).
            if (Key_Code(key) > kGridKeyFunction)
                key->accept();
            return false;
        }
        if (key->key() == Qt::Key_ScrollLock)
        {
            g_scroll_lock = !g_scroll_lock;
            return true;
        }
        const int code = Key_Code(key);
        if (code == 0)
            return false;
        GridEvent press;
        press.list = m_list;
        press.shift = (key->modifiers() & Qt::ShiftModifier) != 0;
        press.control = (key->modifiers() & Qt::ControlModifier) != 0;
        press.row = m_list->FocusRow();
        press.column = m_list->FocusColumn();
        press.character = code;
        if (!m_editor || !m_list->m_keyInView)
        {
            press.type = GridEventType::Key;
            QPointer<QObject> alive(watched);
            m_list->Interface().Deliver(press);
            if (press.refused || !alive)
                return true;
        }
        if (!m_editor)
        {
            // The view handles the key now; when it opens the editor and hands the key on, the
            // editor takes it as typed, without a second Key event.
            // The list may go while the view runs the key: its model outlives it as a witness.
            QPointer<GridModel> model(m_list->m_model);
            m_list->m_keyInView = true;
            // Straight to the view: its filters ran, and Qt passes an ignored key to the parent.
            watched->event(event);
            if (model && !model->Forgotten())
                m_list->m_keyInView = false;
            return true;
        }
        GridEvent typed = press;
        typed.type = GridEventType::CellCharacter;
        typed.refused = false;
        QPointer<QObject> alive(watched);
        m_list->Interface().Deliver(typed);
        if (typed.refused || !alive)
            return true;
        if (typed.character != code && typed.character >= 32 && typed.character <= 254)
        {
            if (auto* line = qobject_cast<QLineEdit*>(watched))
                line->insert(QString(QChar(typed.character)));
            return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return Take(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    GridList* m_list;
    bool m_editor;
};

bool Filter_Grid_Key(GridList* list, bool editor, QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    GridKeyFilter filter(list, editor, nullptr);
    return filter.Take(watched, event);
}

bool GridScrollLock()
{
    return g_scroll_lock;
}

void SetGridScrollLock(bool on)
{
    g_scroll_lock = on;
}

// ---- Mouse events ----------------------------------------------------------------------------

namespace
{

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
    return (visual > 0 && x - left < grip) || right - x <= grip;
}

// Delivers a Before event and, unless it is refused and while the list still lives, its After.
void Deliver_Both(GridInterface& owner, GridEvent& before)
{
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

// Hands every press, release and move with a button held to the program before the widget
// acts on it and again after; a refused Before never reaches the widget. The lists follow the
// mouse between the two for their heading, row-label and cell-range selections.
class GridMouseFilter : public QObject
{
public:
    enum class Area
    {
        Cells,
        Headings,
        Other,
    };

    // `view`: the view watched, when not the list's own (its fixed columns).
    GridMouseFilter(GridInterface& owner, GridList* list, Area area, QObject* parent, QTableView* view = nullptr)
        : QObject(parent), m_owner(&owner), m_list(list), m_listId(list ? list->Id() : 0), m_area(area), m_watched(view)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool release = type == QEvent::MouseButtonRelease;
        if (g_mouseRedispatch > 0 || !m_owner || !(press || release || type == QEvent::MouseMove))
            return QObject::eventFilter(watched, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = press || release ? mouse->button() : Held_Button(mouse->buttons());
        if (!widget || button == Qt::NoButton)
            return QObject::eventFilter(watched, event);
        // Read before the widget has the event: passing it to the parents moves its position.
        const QPoint local = mouse->position().toPoint();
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
        owner->Deliver(before);
        if (!owner || !alive)
            return true;
        if (before.refused)
        {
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
        return true;
    }

private:
    // The list, while it lives.
    GridList* List() const
    {
        if (!m_owner || !m_list)
            return nullptr;
        return m_owner->FindList(m_listId) == m_list ? m_list : nullptr;
    }

    QPointer<GridInterface> m_owner;
    GridList* m_list;
    long m_listId;
    Area m_area;
    QPointer<QTableView> m_watched;
};

bool GridList::DragSelecting() const
{
    return m_track.kind == MouseTrack::Cell;
}

void GridList::CancelMouseTracking()
{
    m_track = MouseTrack{};
}

bool GridList::TrackPress(bool headings, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at,
                          QTableView* pressed)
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
    m_track.keep = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    return true;
}

void GridList::DragCellsTo(const QPoint& at)
{
    QTableView* view = m_track.view ? m_track.view.data() : m_view.data();
    const QWidget* viewport = view->viewport();
    int row = view->rowAt(std::clamp(at.y(), 0, std::max(viewport->height() - 1, 0)));
    if (row < 0)
        row = RowCount() - 1;
    int column = view->columnAt(std::clamp(at.x(), 0, std::max(viewport->width() - 1, 0)));
    if (column < 0)
        column = ColumnCount() - 1;
    if (m_rowLabels)
        column = std::max(column, 1);
    if (row < 0 || column < 0 || column >= ColumnCount())
        return;
    if (!m_track.dragged)
    {
        if (row == m_track.row && column == m_track.column)
            return;
        m_track.dragged = true;
        m_track.before = m_cellAttributes;
        if (!m_track.keep)
            for (auto cell = m_track.before.begin(); cell != m_track.before.end();)
            {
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
        if (m_track.kind == MouseTrack::Cell)
            DragCellsTo(at);
        else if ((at - QPoint(m_track.startX, m_track.startY)).manhattanLength() >= QApplication::startDragDistance())
            m_track.dragged = true;
        return;
    }
    if (button != Qt::LeftButton)
        return;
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
        before.row = at.y() < 0 ? -1 : view->rowAt(at.y());
        if (before.row < 0 && at.y() >= 0)
            before.row = RowCount();
        before.column = at.x() < 0 ? -1 : view->columnAt(std::min(at.x(), viewport->width() - 1));
        if (before.column < 0 && at.x() >= 0)
            before.column = ColumnCount();
    }
    else
        return;
    Deliver_Both(m_owner, before);
}

// ---- GridInterface -------------------------------------------------------------------------

GridInterface::GridInterface(long id, QWidget* parent, GridEventHandler handler)
    : m_id(id), m_widget(new QWidget(parent)), m_handler(std::move(handler))
{
    m_widget->setObjectName(IdName(id));
    m_widget->setAutoFillBackground(true);
    if (parent)
        m_widget->resize(parent->size());
    m_widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, m_widget));
}

GridInterface::~GridInterface()
{
    m_lists.clear();
    delete m_widget.data();
}

void GridInterface::SetBackground(uint32_t rgb)
{
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
    m_widget->setPalette(palette);
}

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
    m_listOrder.push_back(made);
    m_creation.push_back(id);
    return made;
}

GridList* GridInterface::FindList(long id) const
{
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : found->second.get();
}

bool GridInterface::CreateControl(GridControlKind kind, long id, const GridRect& rect, const std::string& text,
                                  long containerId)
{
    if (HasObject(id))
    {
        Report_Error(kGridErrorIdTaken);
        return false;
    }
    QWidget* parent = m_widget;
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
        button->setFocusPolicy(Qt::NoFocus);
        if (kind == GridControlKind::Tab)
        {
            button->setCheckable(true);
            button->setStyleSheet("QPushButton { background: #FFFFB0; border: 1px solid gray; padding: 0px; }"
                                  "QPushButton:checked { background: white; font-weight: bold; }");
        }
        if (kind == GridControlKind::Tab)
            button->installEventFilter(new TabDragFilter(this, id, button));
        // The program decides what a press changes: a tab's checked state is its to set.
        QObject::connect(button, &QPushButton::clicked, this, [this, id, button](bool) {
            if (button->isCheckable())
                button->setChecked(!button->isChecked());
            ClickControl(id);
        });
        widget = button;
    }
    widget->setObjectName(IdName(id));
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    widget->show();
    widget->installEventFilter(new GridMouseFilter(*this, nullptr, GridMouseFilter::Area::Other, widget));
    m_controls.emplace(id, Control{kind, widget, containerId});
    m_creation.push_back(id);
    return true;
}

bool GridInterface::HasObject(long id) const
{
    return m_controls.count(id) != 0 || m_lists.count(id) != 0;
}

bool GridInterface::DeleteObject(long id)
{
    if (const auto list = m_lists.find(id); list != m_lists.end())
    {
        ForgetList(list->second.get());
        m_lists.erase(list);
        std::erase(m_creation, id);
        return true;
    }
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return false;
    QWidget* widget = control->second.widget;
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
    widget->deleteLater();
    return true;
}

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
    icon.addPixmap(pressed, QIcon::Active, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(normal.size());
    button->setText(QString());
    return true;
}

GridRect GridInterface::ObjectRect(long id) const
{
    if (const GridList* list = FindList(id))
        return list->Rect();
    const auto control = m_controls.find(id);
    if (control == m_controls.end())
        return {};
    const QRect rect = control->second.widget->geometry();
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

std::vector<long> GridInterface::ControlIds() const
{
    std::vector<long> ids;
    for (const auto& [id, control] : m_controls)
        ids.push_back(id);
    return ids;
}

long GridInterface::FirstObjectId() const
{
    return m_creation.empty() ? 0 : m_creation.front();
}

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
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this, m_view));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The row count may run into millions: rows are of one fixed height and never measured.
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setMinimumSectionSize(1);
    QHeaderView* headings = m_view->horizontalHeader();
    headings->setSectionResizeMode(QHeaderView::Interactive);
    headings->setMinimumSectionSize(1);
    headings->setHighlightSections(false);
    headings->setDefaultAlignment(Qt::AlignCenter);
    m_view->viewport()->installEventFilter(new PressFilter(this, false, m_view));
    headings->viewport()->installEventFilter(new PressFilter(this, true, m_view));
    // Headings and rows are dragged by the user; the program answers where they go.
    auto* headingDrags = new HeadingDragFilter(this, m_view);
    auto* rowDrags = new RowDragFilter(this, m_view);
    headings->viewport()->installEventFilter(headingDrags);
    m_view->viewport()->installEventFilter(rowDrags);
    m_dragFilters = {headingDrags, rowDrags};
    m_view->viewport()->installEventFilter(new DoubleClickFilter(this, m_view));
    m_view->installEventFilter(new GridKeyFilter(this, false, m_view));
    // Installed last, so they see every mouse event first (headings do not move the focus).
    headings->setSectionsClickable(false);
    m_view->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Cells, m_view));
    headings->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Headings, m_view));
    for (QScrollBar* bar : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()})
        bar->installEventFilter(new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Other, m_view));
    QObject::connect(headings, &QHeaderView::sectionResized, m_view, [this](int, int, int) {
        if (!m_applyingWidth && m_track.kind == MouseTrack::Heading)
            m_track.resized = true;
    });

    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view,
                     [this](const QModelIndex& current, const QModelIndex& previous) {
                         static bool restoring = false;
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
                             m_view->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
                             restoring = false;
                             return;
                         }
                         GridEvent after = before;
                         after.phase = GridPhase::After;
                         m_owner.Deliver(after);
                     });
    QObject::connect(headings, &QHeaderView::sectionResized, m_view, [this](int index, int, int width) {
        // Only the user's resizes are events; the program's own come through ApplyColumnWidth.
        if (m_applyingWidth || index < 0 || index >= ColumnCount())
            return;
        if (m_resizesHeld)
            return; // the border is still held: the handler answers when it is let go
        GridColumnDef& column = m_columns[static_cast<size_t>(index)];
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
    QObject::connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_view, [this](int) {
        GridEvent after;
        after.type = GridEventType::Scroll;
        after.phase = GridPhase::After;
        after.list = this;
        after.row = FirstShownRow();
        m_owner.Deliver(after);
    });
    // The fixed columns stay at the left while the list scrolls sideways.
    QObject::connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_view, [this](int) { LayOutFrozen(); });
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
    m_view->setGeometry(rect.left, rect.top, std::max(rect.width, 1), std::max(rect.height, 1));
}

void GridList::Show(bool shown)
{
    m_view->setVisible(shown);
}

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

bool GridList::InsertColumn(int index, const GridColumnDef& column)
{
    if (ColumnIndex(column.id) >= 0)
        return false;
    index = std::clamp(index, 0, ColumnCount());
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

int GridList::ColumnIndex(long id) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].id == id)
            return static_cast<int>(i);
    return -1;
}

const GridColumnDef* GridList::ColumnAt(int index) const
{
    return index < 0 || index >= ColumnCount() ? nullptr : &m_columns[static_cast<size_t>(index)];
}

const GridColumnDef* GridList::Column(long id) const
{
    const int index = ColumnIndex(id);
    return index < 0 ? nullptr : &m_columns[static_cast<size_t>(index)];
}

void GridList::ApplyColumnWidth(int index)
{
    const GridColumnDef& column = m_columns[static_cast<size_t>(index)];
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
    m_fixedColumns = std::clamp(count, 0, ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i)
        m_columns[static_cast<size_t>(i)].fixed = i < m_fixedColumns;
    LayOutFrozen();
}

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
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(std::max(pixels, 1));
}

int GridList::RowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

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
    return (last < 0 ? RowCount() - 1 : last) - first + 1;
}

int GridList::RowsHeld() const
{
    const int height = m_view->viewport()->height();
    return std::max(1, (height + RowHeight() - 1) / RowHeight());
}

void GridList::ScrollToRow(int row)
{
    if (row < 0 || row >= RowCount() || ColumnCount() == 0)
        return;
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

void GridList::SetRowAttributes(int row, uint32_t attributes)
{
    if (attributes)
        m_rowAttributes[row] = attributes;
    else
        m_rowAttributes.erase(row);
    if (row >= 0 && row < RowCount())
        m_model->RowChanged(row);
}

uint32_t GridList::RowAttributes(int row) const
{
    const auto found = m_rowAttributes.find(row);
    return found == m_rowAttributes.end() ? 0 : found->second;
}

void GridList::ClearRowAttributes()
{
    m_rowAttributes.clear();
    Redraw();
}

void GridList::SetCellAttributes(int row, int column, uint32_t attributes)
{
    if (attributes)
        m_cellAttributes[{row, column}] = attributes;
    else
        m_cellAttributes.erase({row, column});
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount())
        m_model->CellChanged(row, column);
}

uint32_t GridList::CellAttributes(int row, int column) const
{
    const auto found = m_cellAttributes.find({row, column});
    return found == m_cellAttributes.end() ? 0 : found->second;
}

std::vector<GridCellPlace> GridList::CellsWithAttributes(uint32_t bits) const
{
    std::vector<GridCellPlace> cells;
    for (const auto& [place, attributes] : m_cellAttributes)
        if ((attributes & bits) == bits)
            cells.push_back({place.first, place.second});
    return cells;
}

void GridList::ClearCellAttributes()
{
    m_cellAttributes.clear();
    Redraw();
}

GridCellColours GridList::DrawnColours(int row, int column) const
{
    GridCellColours colours;
    if (m_model->m_colours)
        colours = m_model->m_colours(row, column);
    const GridColumnDef* def = ColumnAt(column);
    const bool selected = (def && (def->attributes & kGridSelected)) || (RowAttributes(row) & kGridSelected) ||
                          (CellAttributes(row, column) & kGridSelected);
    if (selected)
    {
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        colours.background = highlight.rgb() & 0xFFFFFFu;
        colours.text = QApplication::palette().color(QPalette::HighlightedText).rgb() & 0xFFFFFFu;
    }
    return colours;
}

void GridList::Redraw()
{
    m_view->viewport()->update();
    m_view->horizontalHeader()->viewport()->update();
    if (m_frozenShown)
    {
        m_frozen->viewport()->update();
        m_frozen->horizontalHeader()->viewport()->update();
    }
}

void GridList::RedrawRow(int row)
{
    if (row >= 0 && row < RowCount())
        m_model->RowChanged(row);
}

void GridList::RedrawCell(int row, int column)
{
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount())
        m_model->CellChanged(row, column);
}

void GridList::RedrawColumn(long id)
{
    const int index = ColumnIndex(id);
    if (index >= 0)
        m_model->ColumnChanged(index);
}

int GridList::RowsAsked() const
{
    return static_cast<int>(m_model->m_asked.size());
}

void GridList::ResetRowsAsked()
{
    m_model->m_asked.clear();
}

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
    if (!before.refused)
        m_columns[static_cast<size_t>(index)].width = before.answeredWidth > 0 ? before.answeredWidth : width;
    ApplyColumnWidth(index);
    if (before.refused)
        return;
    GridEvent after = before;
    after.phase = GridPhase::After;
    m_owner.Deliver(after);
}

int GridList::FrozenCount() const
{
    int count = 0;
    while (count < ColumnCount() && m_columns[static_cast<size_t>(count)].fixed)
        ++count;
    return count;
}

QTableView* GridList::MakeFrozenView()
{
    // A second view of the same model and selection over the room the list's own row header
    // keeps beside the data columns (the header is never shown otherwise, and lies under it).
    m_frozen = new QTableView(m_view);
    QTableView* frozen = m_frozen.data();
    frozen->setObjectName(m_view->objectName() + "-fixed");
    frozen->setModel(m_model);
    frozen->setSelectionModel(m_view->selectionModel());
    frozen->setItemDelegate(new GridDelegate(this, frozen));
    frozen->setSelectionMode(QAbstractItemView::NoSelection);
    frozen->setEditTriggers(m_view->editTriggers());
    frozen->setWordWrap(false);
    frozen->setFrameShape(QFrame::NoFrame);
    frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* rows = frozen->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight());
    QHeaderView* headings = frozen->horizontalHeader();
    headings->setSectionResizeMode(QHeaderView::Fixed);
    headings->setMinimumSectionSize(1);
    headings->setHighlightSections(false);
    headings->setDefaultAlignment(Qt::AlignCenter);
    frozen->viewport()->installEventFilter(new PressFilter(this, frozen, false, frozen));
    headings->viewport()->installEventFilter(new PressFilter(this, frozen, true, frozen));
    // The fixed columns take the drags, double clicks, keys and mouse selections of the list's
    // own view; the mouse filters go last, so that they see every mouse event first.
    headings->viewport()->installEventFilter(new HeadingDragFilter(this, frozen, frozen));
    frozen->viewport()->installEventFilter(new RowDragFilter(this, frozen, frozen));
    frozen->viewport()->installEventFilter(new DoubleClickFilter(this, frozen, frozen));
    frozen->installEventFilter(new GridKeyFilter(this, false, frozen));
    headings->setSectionsClickable(false);
    frozen->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Cells, frozen, frozen));
    headings->viewport()->installEventFilter(
        new GridMouseFilter(m_owner, this, GridMouseFilter::Area::Headings, frozen, frozen));
    // One vertical scroll for both views.
    QObject::connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(),
                     &QScrollBar::setValue);
    return frozen;
}

void GridList::LayOutFrozen()
{
    if (m_layingOutFrozen || !m_view)
        return;
    m_layingOutFrozen = true;
    // Twice at most: showing or hiding the fixed columns changes what the scroll value means,
    // and the value may be held to the new range.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int fixed = FrozenCount();
        int width = 0;
        for (int i = 0; i < fixed; ++i)
            width += std::max(m_columns[static_cast<size_t>(i)].width, 0);
        const bool shown = fixed > 0 && fixed < ColumnCount() && width > 0 && m_view->horizontalScrollBar()->value() > 0;
        if (!shown && !m_frozenShown)
            break;
        QTableView* frozen = m_frozen ? m_frozen.data() : MakeFrozenView();
        m_applyingWidth = true;
        for (int i = 0; i < ColumnCount(); ++i)
        {
            const GridColumnDef& column = m_columns[static_cast<size_t>(i)];
            const bool hidden = column.width <= 0;
            frozen->setColumnHidden(i, !shown || i >= fixed || hidden);
            if (shown && i < fixed && !hidden)
                frozen->setColumnWidth(i, column.width);
            m_view->setColumnHidden(i, hidden || (shown && i < fixed));
        }
        m_applyingWidth = false;
        QHeaderView* room = m_view->verticalHeader();
        if (shown)
            room->setFixedWidth(width);
        else
        {
            room->setMinimumWidth(0);
            room->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        room->setVisible(shown);
        m_frozenShown = shown;
        m_view->doItemsLayout();
        // Sideways the list scrolls by columns: the scroll value counts the columns it shows, so
        // with columns shown or hidden the same value begins at another one.
        m_view->horizontalHeader()->setOffsetToSectionPosition(m_view->horizontalScrollBar()->value());
        m_view->viewport()->update();
        if (shown)
        {
            frozen->setFont(m_view->font());
            frozen->horizontalHeader()->setFont(m_view->horizontalHeader()->font());
            frozen->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
            frozen->verticalHeader()->setDefaultSectionSize(RowHeight());
            frozen->setGeometry(m_view->frameWidth(), m_view->frameWidth(), width,
                                m_view->horizontalHeader()->height() + m_view->viewport()->height());
            frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
            frozen->show();
            frozen->raise();
        }
        else
            frozen->hide();
        if (shown == (m_view->horizontalScrollBar()->value() > 0))
            break;
    }
    m_layingOutFrozen = false;
}

void GridList::ScrollColumnsToStart()
{
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
}

void GridList::ScrollColumnsToEnd()
{
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
}

void GridList::ScrollColumnPage(int direction)
{
    QScrollBar* bar = m_view->horizontalScrollBar();
    bar->setValue(bar->value() + (direction < 0 ? -bar->pageStep() : bar->pageStep()));
}

void GridList::ScrollRowPage(int direction)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + (direction < 0 ? -bar->pageStep() : bar->pageStep()));
}

} // namespace toolkit
