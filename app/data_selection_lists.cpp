#include "app/data_selection_lists.h"

#include "core/mega_environments.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/records/sheet_types.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <cstring>

namespace
{

constexpr std::string_view kUnitErrors = "_UnitErrors";

bool HasUnitErrorsName(const std::string& name)
{
    return name.find(kUnitErrors) != std::string::npos;
}

// The Delete key of a chosen-items list.
class DeleteKeyFilter : public QObject
{
public:
    DeleteKeyFilter(QListWidget* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        {
            const QList<QListWidgetItem*> selected = m_list->selectedItems();
            for (QListWidgetItem* item : selected)
                delete item;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* m_list;
};

} // namespace

bool IsFactorCapableColumn(std::int32_t kind)
{
    return kind == COLUMN_FACTOR || kind == COLUMN_TEXT || kind == COLUMN_VARIATE || kind == COLUMN_LONG_TEXT;
}

bool IsNumericColumn(std::int32_t kind)
{
    return kind == COLUMN_VARIATE;
}

std::string ColumnName(const Book_Sheet_Column& column)
{
    return std::string(column.name, strnlen(column.name, sizeof column.name));
}

std::string PageName(const Book_Sheet_Page& page)
{
    return std::string(page.name, strnlen(page.name, sizeof page.name));
}

void FillFactorCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_Page& page, bool numericOnly,
                     std::string_view noneText)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    combo->clear();
    if (!noneText.empty())
        combo->addItem(QString::fromUtf8(noneText.data(), static_cast<int>(noneText.size())));
    for (std::int32_t j = 0; j < page.column_count && page.columns != nullptr; ++j)
    {
        const Book_Sheet_Column& column = page.columns[j];
        const std::string name = ColumnName(column);
        const bool offered = numericOnly ? IsNumericColumn(column.column_type) : IsFactorCapableColumn(column.column_type);
        if (offered && !HasUnitErrorsName(name))
            combo->addItem(QString::fromStdString(name));
    }
}

void FillColumnList(toolkit::Dialog& dialog, int listId, const Book_Sheet_Page& page, bool numericOnly,
                    bool skipUnitErrors)
{
    auto* list = dialog.FindControlAs<QListWidget>(listId);
    if (list == nullptr)
        return;
    list->clear();
    for (std::int32_t j = 0; j < page.column_count && page.columns != nullptr; ++j)
    {
        const Book_Sheet_Column& column = page.columns[j];
        const std::string name = ColumnName(column);
        const std::int32_t kind = column.column_type;
        if (numericOnly)
        {
            if (IsNumericColumn(kind) && !(skipUnitErrors && HasUnitErrorsName(name)))
                list->addItem(QString::fromStdString(name));
        }
        else if (kind == COLUMN_FACTOR || kind == COLUMN_TEXT || kind == COLUMN_VARIATE)
            list->addItem(QString::fromStdString(name));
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
        any = true;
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
    for (int row = list->count() - 1; row >= 0; --row)
    {
        if (list->item(row)->isSelected())
        {
            delete list->takeItem(row);
            ++deleted;
        }
    }
    return deleted;
}

std::vector<std::string> ListItemTexts(const toolkit::Dialog& dialog, int listId)
{
    std::vector<std::string> texts;
    if (const auto* list = dialog.FindControlAs<QListWidget>(listId))
    {
        for (int row = 0; row < list->count(); ++row)
            texts.push_back(list->item(row)->text().toStdString());
    }
    return texts;
}

std::string GetComboSelection(const toolkit::Dialog& dialog, int comboId, std::string_view noneText)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0)
        return std::string();
    std::string text = combo->currentText().toStdString();
    if (!noneText.empty() && text == noneText)
        return std::string();
    return text;
}

bool ChooseComboEntry(toolkit::Dialog& dialog, int comboId, std::string_view text, int fallback)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return false;
    const int found = text.empty() ? -1
                                   : combo->findText(QString::fromUtf8(text.data(), static_cast<int>(text.size())),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found >= 0 ? found : fallback);
    return found >= 0;
}

bool MarkColumnByName(Book_Sheet_Column& column, std::string_view name)
{
    if (name.empty() || ColumnName(column) != name)
        return false;
    column.chosen = 1;
    return true;
}

void ClearColumnMarks(Book_Sheet_Page& page)
{
    for (std::int32_t j = 0; j < page.column_count && page.columns != nullptr; ++j)
        page.columns[j].chosen = 0;
}

bool HasNonFactorColumn(const std::vector<std::int32_t>& kinds)
{
    for (const std::int32_t kind : kinds)
        if (kind == COLUMN_TEXT || kind == COLUMN_VARIATE)
            return true;
    return false;
}

void AddMegaEnvironments(CMegaEnvironments& megaEnvironments, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        megaEnvironments.Add(CMegaEnvironment(name, false));
}

Book_Sheet_List* ReadSelectionSheets(const std::string& fileToRead)
{
    Book_Sheet_List* list = nullptr;
    if (fileToRead.empty() || Read_Book_Sheet_List(fileToRead.c_str(), &list, 1) != 1)
        return nullptr;
    return list;
}

void FreeSheetList(Book_Sheet_List*& list)
{
    if (list != nullptr)
        platform::MemFree(list);
    list = nullptr;
}

bool FillSheetCombo(toolkit::Dialog& dialog, int comboId, const Book_Sheet_List& list)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr)
        return false;
    combo->clear();
    for (std::int32_t i = 0; i < list.page_count && list.pages != nullptr; ++i)
    {
        if (list.pages[i].sheet_type == SHEET_VECTOR)
            combo->addItem(QString::fromStdString(PageName(list.pages[i])), i);
    }
    return combo->count() > 0;
}

int ChosenSheetIndex(const toolkit::Dialog& dialog, int comboId)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0)
        return -1;
    return combo->currentData().toInt();
}

QWidget* MakeSeparatorLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(2);
    return line;
}

void DeleteOnKey(toolkit::Dialog& dialog, int listId)
{
    if (auto* list = dialog.FindControlAs<QListWidget>(listId))
        list->installEventFilter(new DeleteKeyFilter(list));
}
