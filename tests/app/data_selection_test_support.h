#pragma once

// What the tests of the two data-selection dialogs share: data files made into books as the Add
// Data path makes them (a CSV file through the CSV converter into a temporary book), the hands
// that pick list items and press buttons in the running dialog, and a conversion with factor
// columns for the phenotypic dialog built from the spreadsheet's own routines.

#include "app/data_selection_lists.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "tests/app/option_dialog_test_support.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QListWidget>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace data_selection_test
{

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline CSV_Import_Options CommaOptions()
{
    CSV_Import_Options options;
    std::memset(&options, 0, sizeof options);
    std::strcpy(options.Separators, ",");
    return options;
}

// The CSV file converted into the book file, as the Add Data path does; the source for a dialog.
inline DataSelectionSource CsvSource(const std::string& csv, const std::string& book)
{
    CSV_Import_Options options = CommaOptions();
    EXPECT_EQ(Convert_CSV_To_Book(csv.c_str(), book.c_str(), &options), 1) << csv;
    DataSelectionSource source;
    source.fileToRead = book;
    source.chosenFile = csv;
    source.fileKind = kDataFileCsv;
    return source;
}

// The CSV file read again with the named columns made factors and saved over the book.
inline bool ConvertCsvWithFactors(const std::string& csv, const std::string& book,
                                  const std::vector<std::string>& names, std::vector<std::string>* asked)
{
    if (asked != nullptr)
        *asked = names;
    CSV_Import_Options options = CommaOptions();
    Push_Current_Sheet();
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    int16_t saved = 0;
    if (Read_CSV_File(nullptr, csv.c_str(), &options) != 0)
    {
        Sheet* sheet = Get_Current_Sheet();
        const Spreadsheet_Options* settings = Get_Spreadsheet_Options();
        for (Column* column = sheet->first_column->next; column != nullptr; column = column->next)
            for (const std::string& name : names)
                if (name == column->name)
                    Change_Column_Type(column, column->column_type, COLUMN_FACTOR, settings->ignore_text_case,
                                       settings->ignore_blanks, settings->sort_levels, -1.0);
        saved = Save_Spreadsheet_As(sheet, book.c_str(), FILE_BOOK, 0);
        Deallocate_Sheet(sheet, 1, 0);
    }
    Set_Windowless_Build(windowless);
    Pop_Current_Sheet();
    return saved != 0;
}

// Selects the named items of the list (all others unselected) and presses the button.
inline void Pick(toolkit::Dialog& dialog, int listId, const std::vector<std::string>& names, int buttonId)
{
    auto* list = dialog.FindControlAs<QListWidget>(listId);
    ASSERT_NE(list, nullptr) << "no list " << listId;
    list->clearSelection();
    for (const std::string& name : names)
    {
        const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name << " in list " << listId;
        found.front()->setSelected(true);
    }
    testsupport::Press(dialog, buttonId);
}

// The combo's entry of that text chosen.
inline void ChooseText(toolkit::Dialog& dialog, int comboId, const std::string& text)
{
    auto* combo = dialog.FindControlAs<QComboBox>(comboId);
    ASSERT_NE(combo, nullptr) << "no combo " << comboId;
    const int found =
        combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(found, 0) << text << " in combo " << comboId;
    combo->setCurrentIndex(found);
}

inline std::vector<std::string> ComboTexts(const toolkit::Dialog& dialog, int comboId)
{
    std::vector<std::string> texts;
    if (const auto* combo = dialog.FindControlAs<QComboBox>(comboId))
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

inline bool IsShown(const toolkit::Dialog& dialog, int id)
{
    const QWidget* control = dialog.FindControl(id);
    return control != nullptr && !control->isHidden();
}

} // namespace data_selection_test
