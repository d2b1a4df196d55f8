#include "toolkit/grid_input.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cstdlib>

// Drags the grid follows itself: heading borders (resizes), headings moved or dropped off their
// list, rows dragged by their label, and tabs dragged along or off their container.

namespace toolkit
{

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
    HeadingDragFilter(GridList* list, QObject* parent, QTableView* view = nullptr)
        : ListViewFilter(list, parent, view)
    {
    }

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
                QHeaderView* onto =
                    fixed && QRect(fixed->mapToGlobal(QPoint(0, 0)), fixed->size()).contains(global)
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
    RowDragFilter(GridList* list, QObject* parent, QTableView* view = nullptr)
        : ListViewFilter(list, parent, view)
    {
    }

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
            m_row = mouse->button() == Qt::LeftButton && index.isValid() && index.column() == 0 ? index.row()
                                                                                                : -1;
            m_pressAt = mouse->position().toPoint();
            m_dragging = false;
            break;
        }
        case QEvent::MouseMove:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_row >= 0 && (mouse->buttons() & Qt::LeftButton) &&
                Far_Enough(m_pressAt, mouse->position().toPoint()))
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
    TabDragFilter(GridInterface* owner, long id, QObject* parent) : QObject(parent), m_owner(owner), m_id(id)
    {
    }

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
            if (m_pressed && (mouse->buttons() & Qt::LeftButton) &&
                Far_Enough(m_pressAt, mouse->globalPosition().toPoint()))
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
                before.dropId = at.x() < leftmost    ? kTabDropLeftEnd
                                : at.x() > rightmost ? kTabDropRightEnd
                                                     : kTabDropAway;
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

QObject* Make_Heading_Drag_Filter(GridList* list, QTableView* view, QObject* parent)
{
    return new HeadingDragFilter(list, parent, view);
}

QObject* Make_Row_Drag_Filter(GridList* list, QTableView* view, QObject* parent)
{
    return new RowDragFilter(list, parent, view);
}

QObject* Make_Tab_Drag_Filter(GridInterface* owner, long id, QObject* parent)
{
    return new TabDragFilter(owner, id, parent);
}

} // namespace toolkit
