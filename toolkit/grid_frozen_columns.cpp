#include "toolkit/grid.h"
#include "toolkit/grid_editing.h"
#include "toolkit/grid_input.h"
#include "toolkit/grid_model.h"

#include <QFrame>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

// The fixed columns of a list: a second view of its model over the list's left edge, shown once
// the list is scrolled sideways, with the list's own input filters.

namespace toolkit
{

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
    frozen->viewport()->installEventFilter(Make_Press_Filter(this, false, frozen, frozen));
    headings->viewport()->installEventFilter(Make_Press_Filter(this, true, frozen, frozen));
    // The fixed columns take the drags, double clicks, keys and mouse selections of the list's
    // own view; the mouse filters go last, so that they see every mouse event first.
    headings->viewport()->installEventFilter(Make_Heading_Drag_Filter(this, frozen, frozen));
    frozen->viewport()->installEventFilter(Make_Row_Drag_Filter(this, frozen, frozen));
    frozen->viewport()->installEventFilter(Make_Double_Click_Filter(this, frozen, frozen));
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
        const bool shown =
            fixed > 0 && fixed < ColumnCount() && width > 0 && m_view->horizontalScrollBar()->value() > 0;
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

} // namespace toolkit
