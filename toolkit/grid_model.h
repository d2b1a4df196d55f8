/*
 * Answers the views' questions about a list without storing any cell text: text comes from
 * m_source, colours from the list's DrawnColours, and columns straight from the list's own
 * definitions. Only the row count is kept here. Changes travel the other way, as the list calls
 * the change methods and the views then ask again. An edit passes through setData to the list's
 * EnterText. Once Forget has cut the link to the list, the model reports no rows or columns and
 * returns empty data.
 */
#pragma once

// The grid's table model, private to the grid: the cells of a list as Qt asks for them, only
// the rows being drawn reaching the cell source, with the headings, fonts and colours of its
// columns.

#include "toolkit/fonts.h"
#include "toolkit/grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <map>
#include <unordered_set>

namespace toolkit
{

// The pictures registered for the headings' icon numbers (SetGridIconPicture).
std::map<int, QPixmap>& Grid_Icon_Pictures();

// The list's cells as Qt asks for them: only the rows being drawn reach the cell source.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(GridList* list) : m_list(list) {}

    // The model can outlive its list. Code that runs the program's handlers or waits on a timer
    // keeps a pointer to the model and checks Forgotten before touching the list again.
    void Forget() { m_list = nullptr; }
    bool Forgotten() const { return !m_list; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child rows, so a valid parent gets zero, as Qt expects of a flat model.
        return parent.isValid() || !m_list ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : static_cast<int>(m_list->m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_list || !index.isValid())
            return {};
        const GridColumnDef& column = m_list->m_columns[static_cast<size_t>(index.column())];
        switch (role)
        {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A set, so a row counts once however many of its columns are asked for: 20 rows drawn
            // in 4 columns give RowsAsked 20, not 80.
            m_asked.insert(index.row());
            return m_source ? QString::fromStdString(m_source(index.row(), index.column())) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                (column.attributes & kGridRightJustified ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter);
        case Qt::FontRole:
        {
            const auto font = m_list->m_columnFonts.find(column.id);
            // A column without a registered font, or with a size of zero or less, falls back to
            // the view's font.
            if (font == m_list->m_columnFonts.end() || font->second.size <= 0)
                return {};
            return MakeFont(font->second.family, font->second.size, font->second.style);
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        {
            const GridCellColours colours = m_list->DrawnColours(index.row(), index.column());
            const uint32_t rgb = role == Qt::BackgroundRole ? colours.background : colours.text;
            // Zero stands for no colour of its own, and the view then uses its default.
            if (!rgb)
                return {};
            // Colours arrive without alpha, so an opaque one is added: 0x336699 becomes
            // 0xFF336699.
            return QBrush(QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)));
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (!m_list || orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(m_list->m_columns.size()))
            return {};
        const GridColumnDef& column = m_list->m_columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.heading);
        if (role == Qt::BackgroundRole && (column.attributes & kGridSelected))
            return QBrush(QApplication::palette().color(QPalette::Highlight));
        if (role == Qt::DecorationRole && column.icon != 0)
        {
            const auto picture = Grid_Icon_Pictures().find(column.icon);
            if (picture != Grid_Icon_Pictures().end())
                return picture->second;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Every cell is editable as far as Qt knows; a program that wants to keep a cell unchanged
        // refuses the entry's event.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    // An edit is only a request: the program enters it into its model and redraws.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!m_list || role != Qt::EditRole || !index.isValid())
            return false;
        m_list->EnterText(index.row(), index.column(), value.toString().toStdString());
        // False even for an accepted entry, because nothing was stored here; the outcome is known
        // from the events EnterText delivers.
        return false;
    }

    // Since columnCount reads the list's column vector directly, that vector must change between
    // the Begin and End calls, or the views see a count that disagrees with the announcement.
    void BeginInsertColumn(int index) { beginInsertColumns(QModelIndex(), index, index); }
    void EndInsertColumn() { endInsertColumns(); }
    void BeginRemoveColumn(int index) { beginRemoveColumns(QModelIndex(), index, index); }
    void EndRemoveColumn() { endRemoveColumns(); }

    void SetRows(int rows)
    {
        beginResetModel();
        // A negative count is held to zero. The change lies inside the reset, which makes the
        // views drop their current cell, selection and open editor.
        m_rows = std::max(rows, 0);
        endResetModel();
    }
    void ColumnsChanged()
    {
        // Nothing changes between the two calls: the reset makes the views read again the column
        // definitions held by the list.
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }
    void RowChanged(int row)
    {
        // Without columns, the last column would be -1 and the index invalid, so nothing is
        // announced.
        if (columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void ColumnChanged(int column)
    {
        if (m_rows > 0)
            emit dataChanged(index(0, column), index(m_rows - 1, column));
        // Sent even for a list without rows, whose heading may still have changed.
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    GridCellSource m_source;
    GridColourSource m_colours;
    int m_rows = 0;
    // Mutable because data is const yet records the rows asked for. It grows until ResetRowsAsked
    // clears it; a model reset leaves it alone.
    mutable std::unordered_set<int> m_asked;

private:
    GridList* m_list;
};

} // namespace toolkit
