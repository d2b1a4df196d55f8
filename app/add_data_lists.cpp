/*
 * Helpers for dialogs that sort the columns of a data file into lists and combo boxes. They fill
 * the candidates from a sheet page, copy or delete the selected entries, read and set combo
 * selections, grey out what is already chosen, and move controls. Controls are looked up by id at
 * each call, and one that is missing or of another type is passed over, so a routine can serve
 * dialogs with different controls. The column name is the link between the widgets and the sheet
 * data.
 */
#include "app/add_data_lists.h"

#include "sheet/files/book_sheet_list.h"
#include "toolkit/dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Returns null for a missing list, a missing page array or a page outside 0 to page_count - 1. The
// fill routines then show no columns, so a page of -1 simply empties the control.
const Book_Sheet_Page* PageOf(const Book_Sheet_List* list, int32_t page)
{
    if (list == nullptr || page < 0 || page >= list->page_count || list->pages == nullptr)
        return nullptr;
    return &list->pages[page];
}

// Finds the text anywhere in the name and minds the case: "Yield_UnitErrors" and
// "Yield_UnitErrors_2" match, "yield_uniterrors" does not.
bool IsUnitErrors(const char* name)
{
    return std::strstr(name, "_UnitErrors") != nullptr;
}

bool SeveralSelected(const QListWidget& list)
{
    const QAbstractItemView::SelectionMode mode = list.selectionMode();
    return mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection;
}

// The rows the routines act on, in list order.
std::vector<int> ChosenRows(const QListWidget& list)
{
    // A list with multiple selection gives its selected rows. Any other list gives its current
    // row, or nothing if there is none. The ascending order matters to DeleteSelectedListItems.
    std::vector<int> rows;
    if (SeveralSelected(list))
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->isSelected())
                rows.push_back(row);
    }
    else if (list.currentRow() >= 0)
        rows.push_back(list.currentRow());
    return rows;
}

} // namespace

void FillFactorCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_List* list, int32_t page,
                     bool numericOnly, const char* noneText)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    combo->clear();
    // The "none" entry goes in first, so it has index 0, the row SelectComboText picks for an
    // empty text.
    if (noneText != nullptr)
        combo->addItem(QString::fromUtf8(noneText));
    const Book_Sheet_Page* listed = PageOf(list, page);
    for (int32_t i = 0; listed != nullptr && i < listed->column_count; ++i)
    {
        const Book_Sheet_Column& column = listed->columns[i];
        const int32_t kind = column.column_type;
        // Type 33 is offered here but not by FillColumnList. Columns of unit errors are left out
        // in both modes.
        const bool offered = numericOnly ? kind == 4 : (kind == 2 || kind == 3 || kind == 4 || kind == 33);
        if (offered && !IsUnitErrors(column.name))
            combo->addItem(QString::fromUtf8(column.name));
    }
}

void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_List* list, int32_t page,
                    bool numericOnly, bool skipUnitErrors)
{
    auto* widget = dialog.FindControlAs<QListWidget>(listId);
    if (widget == nullptr)
        return;
    widget->clear();
    const Book_Sheet_Page* listed = PageOf(list, page);
    for (int32_t i = 0; listed != nullptr && i < listed->column_count; ++i)
    {
        const Book_Sheet_Column& column = listed->columns[i];
        const int32_t kind = column.column_type;
        // The skipUnitErrors flag works only together with numericOnly; without it, unit-error
        // columns of types 2, 3 and 4 are listed regardless of the flag.
        const bool offered = numericOnly ? kind == 4 && !(skipUnitErrors && IsUnitErrors(column.name))
                                         : kind == 2 || kind == 3 || kind == 4;
        if (offered)
            widget->addItem(QString::fromUtf8(column.name));
    }
}

// Entries stay in the source list, and a text already in the target is not added again. With A and
// B selected and B already present, only A is added. The result is true whenever something was
// selected, even if nothing new was added.
bool CopySelectedListItems(toolkit::Dialog& dialog, int fromId, int toId)
{
    auto* from = dialog.FindControlAs<QListWidget>(fromId);
    auto* to = dialog.FindControlAs<QListWidget>(toId);
    if (from == nullptr || to == nullptr)
        return false;
    const std::vector<int> rows = ChosenRows(*from);
    if (rows.empty())
        return false;
    for (const int row : rows)
    {
        const QString text = from->item(row)->text();
        if (to->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            to->addItem(text);
    }
    return true;
}

int DeleteSelectedListItems(toolkit::Dialog& dialog, int listId)
{
    auto* list = dialog.FindControlAs<QListWidget>(listId);
    if (list == nullptr)
        return 0;
    const std::vector<int> rows = ChosenRows(*list);
    // Rows are removed from the last to the first so that the remaining numbers stay valid: with
    // rows 1 and 3, removing 1 first would turn 3 into 2. takeItem hands over ownership, so the
    // item must be deleted here.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        delete list->takeItem(*row);
    return static_cast<int>(rows.size());
}

void CopyOnDoubleClick(toolkit::Dialog& dialog, int fromId, int toId,
                       toolkit::ControlNotification notification)
{
    if (notification == toolkit::ControlNotification::Activated)
        CopySelectedListItems(dialog, fromId, toId);
}

// An empty string stands for a missing combo box, no selection and the "none" entry alike, so
// callers cannot tell these apart.
std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, const char* noneText)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0)
        return std::string();
    const std::string text = combo->currentText().toStdString();
    if (noneText != nullptr && text == noneText)
        return std::string();
    return text;
}

// The fallback has two roles. For an empty text, any value but -1 selects row 0; for a text that
// is not found, a value from 0 up is itself the row. With fallback 2, an empty text gives row 0
// and an unknown one row 2. With -1 the selection stays as it was in both cases.
void SelectComboText(toolkit::Dialog& dialog, int comboId, const std::string& text, int fallback)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    if (text.empty())
    {
        if (fallback != -1)
            combo->setCurrentIndex(0);
        return;
    }
    const int found =
        combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (fallback >= 0)
        combo->setCurrentIndex(fallback);
}

void MarkChosenCandidates(toolkit::Dialog& dialog, int candidatesId, const std::vector<ChosenPlace>& places)
{
    auto* candidates = dialog.FindControlAs<QListWidget>(candidatesId);
    if (candidates == nullptr)
        return;
    // Returns the description of the first place that holds the text, so the order of the places
    // decides the tooltip if several do. A list holds every entry in it, a combo box only its
    // current one.
    const auto placeHolding = [&dialog, &places](const QString& text) -> const char*
    {
        for (const ChosenPlace& place : places)
        {
            if (auto* list = dialog.FindControlAs<QListWidget>(place.controlId))
            {
                if (!list->findItems(text, Qt::MatchExactly).isEmpty())
                    return place.what;
            }
            else if (auto* combo = dialog.FindControlAs<QComboBox>(place.controlId))
            {
                if (combo->currentIndex() >= 0 && combo->currentText() == text)
                    return place.what;
            }
        }
        return nullptr;
    };
    // Only the colour of disabled text is borrowed; the items are not disabled and can still be
    // selected.
    const QBrush greyed = candidates->palette().brush(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < candidates->count(); ++row)
    {
        QListWidgetItem* item = candidates->item(row);
        if (const char* what = placeHolding(item->text()))
        {
            item->setForeground(greyed);
            item->setToolTip(QString("Already chosen as %1.").arg(what));
        }
        else
        {
            // An empty value removes the colour set by an earlier call, so the routine can be run
            // again after each change and frees entries that are no longer chosen.
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
        }
    }
}

// Sets the mark on an exact match but never clears one, so marks from before remain.
bool MarkColumnByName(Book_Sheet_Column& column, const std::string& name)
{
    if (name.empty() || name != column.name)
        return false;
    column.chosen = 1;
    return true;
}

bool HasNonFactorColumn(const int32_t* kinds, int32_t count)
{
    // A null array skips the loop and gives false, as does a count of 0.
    for (int32_t i = 0; kinds != nullptr && i < count; ++i)
        if (kinds[i] == 3 || kinds[i] == 4)
            return true;
    return false;
}

int GetControlEdge(const toolkit::Dialog& dialog, int id, bool top)
{
    const QWidget* control = dialog.FindControl(id);
    if (control == nullptr)
        return 0;
    // The position is converted to the dialog's coordinates, so controls inside different
    // containers can be compared. The lower edge is the top plus the height: 40 and 20 give 60. A
    // missing control gives 0, the same as one at the very top.
    const QPoint origin = control->mapTo(dialog.Box(), QPoint(0, 0));
    return top ? origin.y() : origin.y() + control->height();
}

void MoveControlHorizontally(toolkit::Dialog& dialog, int id, int distance, bool left)
{
    // The distance is applied within the control's parent, and the flag only turns its sign: from
    // x 50, a distance of 12 to the left gives 38.
    if (QWidget* control = dialog.FindControl(id))
        control->move(control->x() + (left ? -distance : distance), control->y());
}

void MoveControlVertically(toolkit::Dialog& dialog, int id, int distance, bool up)
{
    if (QWidget* control = dialog.FindControl(id))
        control->move(control->x(), control->y() + (up ? -distance : distance));
}

void ShrinkWindowHeight(toolkit::Dialog& dialog, int distance)
{
    QDialog* box = dialog.Box();
    // The height stops at 0 if the distance is larger than the box, and the width is kept.
    box->resize(box->width(), std::max(0, box->height() - distance));
}

void MakeSeparatorLine(toolkit::Dialog& dialog, int id)
{
    auto* frame = dialog.FindControlAs<QFrame>(id);
    if (frame == nullptr)
        return;
    // A QLabel is also a QFrame, so a text label can serve as the separator; its text is cleared
    // so that only the line shows.
    if (auto* label = qobject_cast<QLabel*>(frame))
        label->clear();
    // The place is taken before the frame changes, so the line keeps the old position and width
    // and only the height becomes 2.
    const QRect place = frame->geometry();
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(place.x(), place.y(), place.width(), 2);
    frame->setFixedHeight(2);
}
