// The cell editing of a grid list: entries handed over as events, the editor's text, caret and
// selection, and opening, committing and cancelling the editor.

#include "toolkit/grid_editing.h"

#include "toolkit/grid.h"
#include "toolkit/grid_model.h"

#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace toolkit
{

// Delivers the entry twice: first as an event the program may refuse or alter, then, if it was
// accepted, as a copy in the After phase. The list stores no text itself; the closing redraw
// fetches the cell from its source again.
void GridList::EnterText(int row, int column, const std::string& text)
{
    if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
        return;
    GridColumnDef& def = m_columns[static_cast<size_t>(column)];
    GridEvent before;
    before.type = GridEventType::CellEdit;
    before.list = this;
    before.row = row;
    before.column = column;
    before.objectId = def.id;
    // The limit counts characters, not bytes.
    QString entered = QString::fromStdString(text);
    // With a limit of 5, "abcdefg" goes out as "abcde". A limit of zero or less means no limit.
    if (def.textLimit > 0 && entered.size() > def.textLimit)
        entered.truncate(def.textLimit);
    before.text = entered.toStdString();
    // Cleared before the delivery, so that CommitEdit reads the verdict on this entry and not on
    // an earlier one.
    m_editRefused = false;
    m_owner.Deliver(before);
    if (before.refused)
    {
        m_editRefused = true;
        // A redraw of the cell meanwhile put its stored text into the editor.
        if (m_committing)
            SetEditText(before.text);
        // The grid closes its editor after an entry; a refused one is given back to the user
        // to correct, the text selected.
        if (!m_committing)
            QTimer::singleShot(0, m_model,
                               [this, model = m_model, row, column, refused = before.text]
                               {
                                   // This runs from the event loop, when the list may be gone. The
                                   // captured model is asked first, and nothing of the list is
                                   // touched once it is forgotten.
                                   if (model->Forgotten() || !OpenEdit(row, column))
                                       return;
                                   SetEditText(refused);
                                   SelectAllEditText();
                               });
        return;
    }
    GridEvent after = before;
    after.phase = GridPhase::After;
    m_owner.Deliver(after);
    RedrawCell(row, column);
}

void GridList::SetEditor(QWidget* editor)
{
    m_editor = editor;
}

bool GridList::IsEditing() const
{
    // A closed editor is hidden at once and deleted later.
    return m_editor && !m_editor->isHidden();
}

std::string GridList::EditText() const
{
    // The cast gives null both without an editor and for an editor that is no line edit, so either
    // case reads as empty text.
    auto* line = qobject_cast<QLineEdit*>(m_editor.data());
    return line && IsEditing() ? line->text().toStdString() : std::string();
}

int GridList::EditTextLength() const
{
    auto* line = qobject_cast<QLineEdit*>(m_editor.data());
    return line && IsEditing() ? static_cast<int>(line->text().size()) : 0;
}

bool GridList::EditSelection(int* start, int* end) const
{
    auto* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (!line || !IsEditing())
        return false;
    // Without a selection both ends are set to the caret, so equal values mean that nothing is
    // selected. When the function returns false, neither is written.
    if (line->hasSelectedText())
    {
        *start = line->selectionStart();
        *end = line->selectionEnd();
    }
    else
        *start = *end = line->cursorPosition();
    return true;
}

void GridList::SetEditCaret(int position)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()); line && IsEditing())
        line->setCursorPosition(position);
}

void GridList::SetEditText(const std::string& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()); line && IsEditing())
        line->setText(QString::fromStdString(text));
}

void GridList::SelectAllEditText()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()); line && IsEditing())
        line->selectAll();
}

bool GridList::OpenEdit(int row, int column)
{
    if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
        return false;
    const QModelIndex index = m_model->index(row, column);
    // The focus moves first, since the editor's key events report the focus row and column as
    // their cell.
    SetFocusCell(row, column);
    m_view->edit(index);
    return IsEditing();
}

// Returns true when no edit is left to settle, including when none was open, and false when the
// program refused the text and the editor stays open.
bool GridList::CommitEdit()
{
    if (!IsEditing())
        return true;
    auto* delegate = static_cast<GridDelegate*>(m_view->itemDelegate());
    // Remembered because the program's handlers may close or replace the editor during the commit;
    // only this same one is closed afterwards.
    QWidget* editor = m_editor;
    m_editRefused = false;
    // While this is set, EnterText puts a refused text straight back into the open editor instead
    // of reopening it later by timer.
    m_committing = true;
    // The signal runs through the view to GridModel::setData and EnterText before it returns, so
    // m_editRefused is already settled on the next lines.
    delegate->Commit(editor);
    m_committing = false;
    if (m_editRefused)
    {
        SelectAllEditText();
        return false;
    }
    if (m_editor == editor && IsEditing())
        delegate->Close(editor, false);
    return true;
}

void GridList::CancelEdit()
{
    if (!IsEditing())
        return;
    auto* delegate = static_cast<GridDelegate*>(m_view->itemDelegate());
    // Taken before the editor closes, so that the redraw goes to the cell that was current during
    // the edit.
    const QModelIndex current = m_view->currentIndex();
    delegate->Close(m_editor, true);
    if (current.isValid())
        RedrawCell(current.row(), current.column());
}

} // namespace toolkit
