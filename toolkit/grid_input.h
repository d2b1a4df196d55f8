#pragma once

// The event filters of the grid's lists and controls, private to the grid: they turn the user's
// keys (grid_keys.cpp), clicks and mouse selections (grid_mouse.cpp) and drags (grid_drags.cpp)
// into the grid events of grid.h.

#include "toolkit/grid.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTableView>

namespace toolkit
{

// The Shift and Control keys held with a mouse event.
inline void Take_Modifiers(GridEvent* event, const QMouseEvent* mouse)
{
    event->shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
    event->control = (mouse->modifiers() & Qt::ControlModifier) != 0;
}

// Only mouse presses, double clicks, moves and releases: a filter that reads its view looks at
// no other event, since others come while the watched view is being destroyed.
inline bool Is_Mouse_Event(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
}

// A filter on the events of a list's view: the list's own, or another view of its model (its
// fixed columns).
class ListViewFilter : public QObject
{
public:
    ListViewFilter(GridList* list, QObject* parent, QTableView* view)
        : QObject(parent), m_list(list), m_watched(view)
    {
    }

protected:
    QTableView* View() const { return m_watched ? m_watched.data() : m_list->View(); }

    GridList* m_list;
    QPointer<QTableView> m_watched;
};

// Key presses in a list and in its cell editor: first a Key event (the window's key, before
// the grid acts), then, in the editor, a CellCharacter event for what would go into the text.
// A refused event swallows the key; a changed character is typed instead of the key's own.
class GridKeyFilter : public QObject
{
public:
    GridKeyFilter(GridList* list, bool editor, QObject* parent)
        : QObject(parent), m_list(list), m_editor(editor)
    {
    }

    bool Take(QObject* watched, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridList* m_list;
    bool m_editor;
};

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
    GridMouseFilter(GridInterface& owner, GridList* list, Area area, QObject* parent,
                    QTableView* view = nullptr)
        : QObject(parent), m_owner(&owner), m_list(list), m_listId(list ? list->Id() : 0), m_area(area),
          m_watched(view)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list, while it lives.
    GridList* List() const;

    QPointer<GridInterface> m_owner;
    GridList* m_list;
    long m_listId;
    Area m_area;
    QPointer<QTableView> m_watched;
};

// The filters below are made for a list's view, or for `view`, another view of the list's
// model (its fixed columns), when it is given; each is a child of `parent`.

// Presses on the cells (or on the headings) as Before events the program may refuse.
QObject* Make_Press_Filter(GridList* list, bool heading, QTableView* view, QObject* parent);
// Double clicks on cells as Before events; a refused one opens no editor.
QObject* Make_Double_Click_Filter(GridList* list, QTableView* view, QObject* parent);
// Headings dragged to another place, off their list, or by their border (a resize).
QObject* Make_Heading_Drag_Filter(GridList* list, QTableView* view, QObject* parent);
// Rows dragged by their label.
QObject* Make_Row_Drag_Filter(GridList* list, QTableView* view, QObject* parent);
// A tab of a container dragged and let go (grid_drags.cpp).
QObject* Make_Tab_Drag_Filter(GridInterface* owner, long id, QObject* parent);

} // namespace toolkit
