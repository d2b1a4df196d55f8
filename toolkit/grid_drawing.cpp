/*
 * Keeps the marks of rows and cells in sparse maps, where a missing entry reads as zero, and
 * merges them with the program's colours when a cell is drawn. Changing one mark announces just
 * that row or cell through GridModel, so the views ask for it again; clearing a whole map repaints
 * through Redraw instead. When a view asks for colours, GridModel::data calls DrawnColours, where
 * a selection overrides the colour source. Heading pictures sit in one map shared by the lists,
 * and registering one repaints nothing by itself.
 */
#include "toolkit/grid.h"
#include "toolkit/grid_model.h"

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QPalette>
#include <QPixmap>
#include <QTableView>

// What the lists draw: the heading icons' pictures, the selected and other marks of rows and
// cells, the colours a cell is drawn in, and the redraws.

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

void GridList::SetRowAttributes(int row, uint32_t attributes)
{
    if (attributes)
        m_rowAttributes[row] = attributes;
    else
        m_rowAttributes.erase(row);
    // The mark is stored even for a row outside the list; the check only keeps the model from
    // announcing a row it does not have.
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
    // A cell counts as selected through its column, its row or itself, so clearing one of these
    // marks may leave it highlighted by another.
    const bool selected = (def && (def->attributes & kGridSelected)) ||
                          (RowAttributes(row) & kGridSelected) ||
                          (CellAttributes(row, column) & kGridSelected);
    if (selected)
    {
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        // The alpha byte is dropped, 0xFF336699 becoming 0x336699, because GridModel::data puts an
        // opaque one back.
        colours.background = highlight.rgb() & 0xFFFFFFu;
        colours.text = QApplication::palette().color(QPalette::HighlightedText).rgb() & 0xFFFFFFu;
    }
    return colours;
}

void GridList::Redraw()
{
    m_view->viewport()->update();
    m_view->horizontalHeader()->viewport()->update();
    // The fixed columns' view is created on first need, so it is touched only while shown.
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

} // namespace toolkit
