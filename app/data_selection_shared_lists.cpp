/*
 * Moves column names between a sheet list, the dialog's controls and the import marks. The fill
 * routines write the names of suitable columns into combos and lists, the copy and delete routines
 * change the user's choice, and GetComboSelection reads a choice back as text. Names, not
 * positions, link these steps: MarkColumnByName finds a column again by comparing its name, since
 * filtering makes a control's row differ from the column's index. Nothing here keeps state; it
 * lives in the controls and the sheet list passed in.
 */
#include "app/data_selection_shared_lists.h"

#include "app/data_selection_lists.h"
#include "core/mega_environments.h"
#include "pipeline/gxe_pipeline.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/records/sheet_types.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>

namespace
{

bool HasUnitErrorsName(const std::string& name)
{
    // The text may stand anywhere in the name, and case counts: "Yield_UnitErrors" and
    // "Yield_UnitErrors2" match, "Yield_uniterrors" does not.
    return name.find("_UnitErrors") != std::string::npos;
}

bool IsFactorCapableColumn(std::int32_t kind)
{
    return kind == COLUMN_FACTOR || kind == COLUMN_TEXT || kind == COLUMN_VARIATE || kind == COLUMN_LONG_TEXT;
}

const Book_Sheet_Page* PageOf(const Book_Sheet_List* list, int32_t page)
{
    if (list == nullptr || list->pages == nullptr || page < 0 || page >= list->page_count)
        return nullptr;
    // Points into the list itself, so it must not be used after the list is freed.
    return &list->pages[page];
}

} // namespace

void FillFactorCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_List* list, int32_t page,
                     bool numericOnly, const char* noneText)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    combo->clear();
    if (noneText != nullptr)
        combo->addItem(QString::fromUtf8(noneText));
    // Null for a missing list or a page out of range. The loop then adds nothing, and the combo
    // keeps just the entry for noneText, if one was given.
    const Book_Sheet_Page* listed = PageOf(list, page);
    for (std::int32_t j = 0; listed != nullptr && listed->columns != nullptr && j < listed->column_count; ++j)
    {
        const Book_Sheet_Column& column = listed->columns[j];
        const std::string name = ColumnName(column);
        const bool offered =
            numericOnly ? column.column_type == COLUMN_VARIATE : IsFactorCapableColumn(column.column_type);
        if (offered && !HasUnitErrorsName(name))
            combo->addItem(QString::fromStdString(name));
    }
}

void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_List* list, int32_t page, bool numericOnly,
                    bool skipUnitErrors)
{
    auto* widget = dialog.FindControlAs<QListWidget>(listId);
    if (widget == nullptr)
        return;
    widget->clear();
    const Book_Sheet_Page* listed = PageOf(list, page);
    for (std::int32_t j = 0; listed != nullptr && listed->columns != nullptr && j < listed->column_count; ++j)
    {
        const Book_Sheet_Column& column = listed->columns[j];
        const std::string name = ColumnName(column);
        const std::int32_t kind = column.column_type;
        if (numericOnly)
        {
            // skipUnitErrors counts only in this numeric branch; the mixed branch below lists such
            // columns whatever the flag says.
            if (kind == COLUMN_VARIATE && !(skipUnitErrors && HasUnitErrorsName(name)))
                widget->addItem(QString::fromStdString(name));
        }
        else if (kind == COLUMN_FACTOR || kind == COLUMN_TEXT || kind == COLUMN_VARIATE)
            widget->addItem(QString::fromStdString(name));
    }
}

bool CopySelectedListItems(toolkit::Dialog& dialog, int fromId, int toId)
{
    auto* from = dialog.FindControlAs<QListWidget>(fromId);
    auto* to = dialog.FindControlAs<QListWidget>(toId);
    if (from == nullptr || to == nullptr)
        return false;
    // In list order, not in the order the items were selected.
    bool any = false;
    for (int row = 0; row < from->count(); ++row)
    {
        QListWidgetItem* item = from->item(row);
        if (!item->isSelected())
            continue;
        // Set before the duplicate test, so the result tells whether something was selected, not
        // whether something was added.
        any = true;
        // The search covers items added earlier in this loop too, so two selected rows with the
        // same text give one new entry.
        if (to->findItems(item->text(), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            to->addItem(item->text());
    }
    return any;
}

int DeleteSelectedListItems(toolkit::Dialog& dialog, int listId)
{
    auto* list = dialog.FindControlAs<QListWidget>(listId);
    if (list == nullptr)
        return 0;
    int deleted = 0;
    // Runs from the last row up because taking a row out moves the later ones down by one. With
    // rows 1 and 2 selected, row 2 goes first and row 1 keeps its number; counting upwards would
    // skip the second of them.
    for (int row = list->count() - 1; row >= 0; --row)
    {
        if (list->item(row)->isSelected())
        {
            // takeItem only detaches the item and leaves its ownership to the caller, hence the
            // delete.
            delete list->takeItem(row);
            ++deleted;
        }
    }
    return deleted;
}

void CopyOnDoubleClick(toolkit::Dialog& dialog, int fromId, int toId, toolkit::ControlNotification notification)
{
    if (notification == toolkit::ControlNotification::Activated)
        CopySelectedListItems(dialog, fromId, toId);
}

std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, const char* noneText)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0)
        return std::string();
    std::string text = combo->currentText().toStdString();
    // The none entry is recognised by its text, so callers must pass the same noneText that filled
    // the combo.
    if (noneText != nullptr && text == noneText)
        return std::string();
    return text;
}

void SelectComboText(toolkit::Dialog& dialog, int comboId, const std::string& text, int fallback)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    if (text.empty())
    {
        // Other fallback values are not used as a position here: an empty text with fallback 3
        // still selects entry 0.
        if (fallback != -1)
            combo->setCurrentIndex(0);
        return;
    }
    // When the text is not found and fallback is negative, the earlier selection stays, so a
    // caller cannot assume that the combo now shows the text.
    const int found = combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (fallback >= 0)
        combo->setCurrentIndex(fallback);
}

bool MarkColumnByName(Book_Sheet_Column& column, const std::string& name)
{
    if (name.empty() || ColumnName(column) != name)
        return false;
    column.chosen = 1;
    return true;
}

bool HasNonFactorColumn(const int32_t* kinds, int32_t count)
{
    for (int32_t i = 0; kinds != nullptr && i < count; ++i)
        if (kinds[i] == COLUMN_TEXT || kinds[i] == COLUMN_VARIATE)
            return true;
    return false;
}

void MakeSeparatorLine(toolkit::Dialog& dialog, int id)
{
    auto* frame = dialog.FindControlAs<QFrame>(id);
    if (frame == nullptr)
        return;
    // A QLabel is also a QFrame, so labels get this far; their text is cleared because it would be
    // drawn over the line.
    if (auto* label = qobject_cast<QLabel*>(frame))
        label->clear();
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedHeight(2);
}

void AddMegaEnvironments(CGxEPipeline& configuration, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        configuration.megaEnvironments.Add(CMegaEnvironment(name, false));
}
