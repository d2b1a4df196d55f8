#pragma once

// The cell editor of the grid's lists, private to the grid: the item delegate that makes the
// editors, passes their keys to the program first and keeps what the user typed.

#include "toolkit/grid.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace toolkit
{

// The keys of a list and of its editor (grid_keys.cpp).
bool Filter_Grid_Key(GridList* list, bool editor, QObject* watched, QEvent* event);

// Cell editors take at most the column's text limit. Their keys reach the program before the
// delegate's own handling (Enter, Tab and Escape close the editor there).
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(GridList* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const GridColumnDef* column = m_list->ColumnAt(index.column());
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && column && column->textLimit > 0)
            line->setMaxLength(column->textLimit);
        m_list->SetEditor(editor);
        return editor;
    }

    // A redraw of the cell being edited (the focus marks' timer, a change elsewhere) leaves what
    // the user typed alone; an editor not yet typed into shows the cell's stored text.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (Filter_Grid_Key(m_list, true, editor, event))
            return true;
        return QStyledItemDelegate::eventFilter(editor, event);
    }

    // The editor's text goes out as the user's entry, or the editor closes without it.
    void Commit(QWidget* editor) { emit commitData(editor); }
    void Close(QWidget* editor, bool revert)
    {
        emit closeEditor(editor,
                         revert ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
    }

private:
    GridList* m_list;
};

} // namespace toolkit
