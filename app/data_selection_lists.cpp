/*
 * Gives the data-selection dialogs what they need to list a data file: it reads the file's sheet
 * list, offers the vector sheets in a combo box and turns name fields and list items into strings.
 * ReadSelectionSheets hands out a list that the caller later passes to FreeSheetList.
 * FillSheetCombo stores each page's index as item data and ChosenSheetIndex reads it back, so an
 * index is only good for the sheet list the combo was filled from.
 */
#include "app/data_selection_lists.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/records/sheet_types.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <cstring>

namespace
{

// The Delete key of a chosen-items list.
class DeleteKeyFilter : public QObject
{
public:
    // The list is also the filter's parent, so Qt deletes the filter along with the list that
    // m_list points to.
    explicit DeleteKeyFilter(QListWidget* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        {
            // selectedItems returns its own list of pointers, so the loop stays valid while each
            // deleted item takes itself out of the widget.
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

std::string ColumnName(const Book_Sheet_Column& column)
{
    return std::string(column.name, strnlen(column.name, sizeof column.name));
}

std::string PageName(const Book_Sheet_Page& page)
{
    return std::string(page.name, strnlen(page.name, sizeof page.name));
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

void ClearColumnMarks(Book_Sheet_Page& page)
{
    for (std::int32_t j = 0; j < page.column_count && page.columns != nullptr; ++j)
        page.columns[j].chosen = 0;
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
    // Nulling the caller's pointer makes a second call harmless.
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
        // Combo positions and page indices can differ: when page 0 is no vector sheet and page 1
        // is, the first entry carries 1.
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

void DeleteOnKey(toolkit::Dialog& dialog, int listId)
{
    if (auto* list = dialog.FindControlAs<QListWidget>(listId))
        list->installEventFilter(new DeleteKeyFilter(list));
}
