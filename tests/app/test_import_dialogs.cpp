// The pages of the Excel import wizard on the offscreen platform, run through the recording
// modal host with their controls found by id: the worksheet list, the cell preview of a typed
// range, the column lists, and whole reads of a workbook driven page by page.

#include "app/import_dialogs.h"
#include "app/sheet_file_readers.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/sheet/formats/xls_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using testsupport::Press;
using toolkit::Dialog;

// Returns the rows of a list control from top to bottom. The loop tests the pointer as well as the
// count, so an id without a list widget gives an empty vector instead of a crash.
std::vector<std::string> Lines(const Dialog& dialog, int id)
{
    std::vector<std::string> lines;
    auto* list = dialog.FindControlAs<QListWidget>(id);
    for (int i = 0; list && i < list->count(); ++i)
        lines.push_back(list->item(i)->text().toStdString());
    return lines;
}

// Types into an edit field as the user does, key by key (so the field reports the edit).
void Type_Keys(Dialog& dialog, int id, const std::string& text)
{
    auto* edit = dialog.FindControlAs<QLineEdit>(id);
    // In a void helper a failed ASSERT returns from the helper alone, so the calling test goes on.
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // Backspace on the selected text empties the field, so the typed text replaces the old instead
    // of joining it.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (char c : text)
    {
        // The character travels in the event's text, with no key code. Each char becomes one
        // QChar, so the text must be plain ASCII. The page sees every half-typed state on the way:
        // "B", "B2", "B2:" and so on.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(edit, &key);
    }
}

// The pointer is used unchecked, so this may be called only while the page with the preview
// control is showing.
std::string Preview(const Dialog& dialog)
{
    return dialog.FindControlAs<QPlainTextEdit>(kImportPreview)->toPlainText().toStdString();
}

// Shows single wizard pages over cells held in memory, without a workbook file. Each test queues a
// function that acts as the user, then shows the page and checks what it left in the selection and
// in the wizard's result.
class Import_Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A heading row Name, 2.5 and an empty cell, then 30 rows of 60 columns of numbers.
        for (int32_t column = 0; column < 60; ++column)
            for (int32_t row = 1; row <= 30; ++row)
                store.Put_Number(row, column, row * 100 + column);
        store.Put_Text(0, 0, "Name");
        store.Put_Number(0, 1, 2.5);
        selection.first_column = 0;
        selection.first_row = 0;
        // These last indexes lie far beyond the filled cells, which end at column 59 and row 30;
        // the cells page then opens with all cells chosen.
        selection.last_column = 256;
        selection.last_row = 65535;
        wizard.selection = &selection;
        Set_Wizard_Grid(wizard, store);
    }
    // The column page fills the selection's column list, which must be released after each test;
    // this also runs for tests that never show that page.
    void TearDown() override { Free_Column_Choice(selection); }

    testsupport::RecordingModalHost host;
    Excel_Cell_Store store{40, 60};
    Excel_Import_Selection selection;
    Excel_Import_Wizard wizard;
};

TEST_F(Import_Dialogs, TheWorksheetPageListsSheetsThenRangesAndTakesTheChoice)
{
    Worksheet_Entry sheets[2] = {{"Data", 100, 0}, {"Notes", 900, 2}};
    Named_Range_Entry ranges[1] = {{"Plot1", 0, 1, 1, 3, 9}};
    selection.worksheets = sheets;
    selection.worksheet_count = 2;
    selection.named_ranges = ranges;
    selection.named_range_count = 1;
    host.QueueDialog(
        [](Dialog& dialog)
        {
            EXPECT_EQ(dialog.Box()->windowTitle().toStdString(), "Select Worksheet to Import");
            EXPECT_EQ(Lines(dialog, kImportSheetList),
                      (std::vector<std::string>{"S: Data", "S: Notes", "R: Plot1"}));
            // Rows count the worksheets first and then the ranges, so row 2 is the first range
            // after two worksheets, and the same 2 is expected in the selection.
            dialog.FindControlAs<QListWidget>(kImportSheetList)->setCurrentRow(2);
            Press(dialog, kImportNext);
            return dialog.Result();
        });
    ASSERT_TRUE(ShowImportPage(wizard, IMPORT_WORKSHEET_PAGE));
    EXPECT_EQ(wizard.result, IMPORT_NEXT);
    EXPECT_EQ(selection.chosen, 2);
    EXPECT_EQ(selection.keep_empty_columns, 1);

    wizard.selection = nullptr;
    host.QueueDialog([](Dialog& dialog) { return dialog.Result(); });
    // Set before the call so that the last check can tell that a page without a selection leaves
    // the result alone.
    wizard.result = IMPORT_NEXT;
    ShowImportPage(wizard, IMPORT_WORKSHEET_PAGE);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Internal import error."});
    EXPECT_EQ(wizard.result, IMPORT_NEXT); // unchanged
}

TEST_F(Import_Dialogs, ATypedRangePreviewsItsRowsAndColumns)
{
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            EXPECT_TRUE(dialog.IsControlChecked(kImportAllCells));
            // The whole sheet: 20 rows shown, 50 of the 60 columns and "..." after them, and the
            // last line once more because there are more rows.
            std::string all = Preview(dialog);
            EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 20);
            // Each column takes nine characters, eight for the right-aligned value and one for the
            // bar, so 50 columns and the three dots make 453.
            EXPECT_EQ(all.substr(0, all.find('\n')).size(), 50u * 9 + 3);
            EXPECT_EQ(all.substr(all.find('\n') - 3, 3), "...");

            Type_Keys(dialog, kImportRangeText, "B2:D10");
            EXPECT_TRUE(dialog.IsControlChecked(kImportCellRange));
            const std::string preview = Preview(dialog);
            std::vector<std::string> lines;
            // Splits the preview at line breaks. The last piece ends at the end of the text, and a
            // closing line break would add no empty line.
            for (std::size_t at = 0, end; at < preview.size(); at = end + 1)
            {
                end = preview.find('\n', at);
                if (end == std::string::npos)
                    end = preview.size();
                lines.push_back(preview.substr(at, end - at));
            }
            EXPECT_EQ(lines.size(), 9u);
            // B2 is row 1, column 1 counted from zero, hence 1 * 100 + 1 = 101; D10 is row 9,
            // column 3, hence 903.
            EXPECT_EQ(lines.front(), "     101|     102|     103|");
            EXPECT_EQ(lines.back(), "     901|     902|     903|");

            // Text that is no range empties the preview, and a valid range typed afterwards must
            // still be taken by Next.
            Type_Keys(dialog, kImportRangeText, "not a range!");
            EXPECT_EQ(Preview(dialog), "");
            Type_Keys(dialog, kImportRangeText, "B2:D10");
            Press(dialog, kImportNext);
            return dialog.Result();
        });
    ASSERT_TRUE(ShowImportPage(wizard, IMPORT_CELLS_PAGE));
    EXPECT_EQ(wizard.result, IMPORT_NEXT);
    // The selection counts from zero and includes both ends, so B2:D10 becomes columns 1 to 3 and
    // rows 1 to 9.
    EXPECT_EQ(selection.first_column, 1);
    EXPECT_EQ(selection.first_row, 1);
    EXPECT_EQ(selection.last_column, 3);
    EXPECT_EQ(selection.last_row, 9);

    // Opened again on that range: "Specify a cell range" with its text.
    host.QueueDialog(
        [](Dialog& dialog)
        {
            EXPECT_TRUE(dialog.IsControlChecked(kImportCellRange));
            EXPECT_EQ(dialog.ControlText(kImportRangeText), "B2:D10");
            Press(dialog, kImportCancel);
            return dialog.Result();
        });
    ShowImportPage(wizard, IMPORT_CELLS_PAGE);
    EXPECT_EQ(wizard.result, IMPORT_CANCEL);
}

TEST_F(Import_Dialogs, TheColumnPageMovesColumnsBetweenItsLists)
{
    // Leaves columns 0 to 2, one for each kind of heading: text is kept, the number 2.5 gets a
    // leading underscore, and an empty cell gives the column's letter.
    selection.last_column = 2;
    wizard.result = IMPORT_NEXT;
    host.QueueDialog(
        [](Dialog& dialog)
        {
            EXPECT_EQ(Lines(dialog, kImportIncludeList), (std::vector<std::string>{"Name", "_2.5", "C"}));
            EXPECT_TRUE(Lines(dialog, kImportSheetList).empty());
            Press(dialog, kImportExcludeAll);
            EXPECT_TRUE(Lines(dialog, kImportIncludeList).empty());
            // On this page the sheet list's id holds the excluded columns. They keep their sheet
            // order, so item 1 is "_2.5".
            dialog.FindControlAs<QListWidget>(kImportSheetList)->item(1)->setSelected(true);
            Press(dialog, kImportInclude);
            EXPECT_EQ(Lines(dialog, kImportIncludeList), std::vector<std::string>{"_2.5"});
            EXPECT_EQ(Lines(dialog, kImportSheetList), (std::vector<std::string>{"Name", "C"}));
            Press(dialog, kImportBack);
            return dialog.Result();
        });
    ASSERT_TRUE(ShowImportPage(wizard, IMPORT_COLUMNS_PAGE));
    EXPECT_EQ(wizard.result, IMPORT_BACK);
    // Going back stores the choice too, with one entry for each column, whether included or not.
    ASSERT_EQ(selection.column_choice_count, 3);
    EXPECT_EQ(selection.column_choice[0].include, 0);
    EXPECT_EQ(selection.column_choice[1].include, 1);
    EXPECT_EQ(selection.column_choice[2].include, 0);
}

// Runs whole reads of a workbook written to a scratch folder. The queued functions answer the
// wizard's pages in the order they were queued, so each test queues them all before the read.
class Import_Wizard_Read : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Set_Windowless_Build(1);
        InstallSheetFileReaders();
        path = folder.File("plots.xls");
        const Bytes bytes = Data_Notes_Plot1_Workbook();
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // test reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override
    {
        while (Sheet* sheet = Get_Current_Sheet())
        {
            Deallocate_Sheet(sheet, 1, 0);
            // If the freed sheet is still the current one, clearing it lets the loop end and keeps
            // it from being freed twice.
            if (Get_Current_Sheet() == sheet)
                Set_Current_Sheet(nullptr);
        }
        RemoveSheetFileReaders();
    }

    testsupport::RecordingModalHost host;
    testsupport::TemporaryFolder folder;
    std::string path;
};

TEST_F(Import_Wizard_Read, FinishOnTheFirstPageReadsTheWholeWorksheet)
{
    // Only one page is answered, since Finish here skips the cells and columns pages.
    host.QueueDialog(
        [](Dialog& dialog)
        {
            EXPECT_EQ(Lines(dialog, kImportSheetList),
                      (std::vector<std::string>{"S: Data", "S: Notes", "R: Plot1"}));
            Press(dialog, kImportFinish);
            return dialog.Result();
        });
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 4);
    EXPECT_EQ(sheet->row_count, 12);
}

TEST_F(Import_Wizard_Read, CancelReturnsOneAndNoSheet)
{
    host.QueueDialog(
        [](Dialog& dialog)
        {
            Press(dialog, kImportNext);
            return dialog.Result();
        });
    host.QueueDialog(
        [](Dialog& dialog)
        {
            Press(dialog, kImportCancel);
            return dialog.Result();
        });
    // A cancelled read returns 1 just as a completed one does, so only the missing sheet tells
    // them apart.
    EXPECT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
}

TEST_F(Import_Wizard_Read, ARangeAndAColumnChoiceMakeTheSheet)
{
    host.QueueDialog(
        [](Dialog& dialog)
        {
            Press(dialog, kImportNext);
            return dialog.Result();
        });
    host.QueueDialog(
        [](Dialog& dialog)
        {
            Type_Keys(dialog, kImportRangeText, "Plot1"); // the named range of this worksheet
            EXPECT_NE(Preview(dialog), "");
            Press(dialog, kImportNext);
            return dialog.Result();
        });
    host.QueueDialog(
        [](Dialog& dialog)
        {
            EXPECT_EQ(Lines(dialog, kImportIncludeList), (std::vector<std::string>{"_2.5", "_101", "_1"}));
            auto* include = dialog.FindControlAs<QListWidget>(kImportIncludeList);
            include->setCurrentRow(1);
            // Sends the list's double-click signal directly, which takes the middle column out and
            // leaves two of three.
            emit include->itemDoubleClicked(include->item(1));
            Press(dialog, kImportFinish);
            return dialog.Result();
        });
    ASSERT_EQ(Read_Xls_File(nullptr, path.c_str(), nullptr, nullptr, 1), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 2);
    // Rows 2 to 10 make nine. The source range still names all of B2:D10 although one of its
    // columns was left out.
    EXPECT_EQ(sheet->row_count, 9);
    EXPECT_STREQ(sheet->source_range, "B2:D10");
}

} // namespace
