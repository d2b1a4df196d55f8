// A user's session with a Book of 100,000 rows read from a CSV file: scrolling, typing,
// selecting, pasting a block and taking it back and giving it again, deleting selected rows and
// taking that back, closing with Yes to the save question and opening the saved file again.
// After every step the window's picture is kept: each has the size of the first and the grid
// rows the height of the cell font's rows.

#include "sheet/commands/edit_commands.h"
#include "sheet/commands/sheet_menu_command.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_events.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/clipboard.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/screenshot.h"
#include "toolkit/task_window.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <fstream>

namespace
{

constexpr int32_t ROWS = 100000;

class Book_Window_Session : public Window_Test
{
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        Get_Spreadsheet_Options()->prompt_for_update = 0;
        Get_Spreadsheet_Options()->enable_redo = 1;
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QWidget* target = Sheet_Grid_List(sheet)->View();
        for (QLineEdit* line : target->findChildren<QLineEdit*>())
            if (!line->isHidden())
                target = line;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
        Run_Events();
    }

    std::string Cell(int32_t position, int32_t row)
    {
        std::string text;
        Get_Cell_Text(sheet, position, row, &text);
        return text;
    }

    void Open(const std::string& path)
    {
        ASSERT_EQ(Open_CSV_File(nullptr, path.c_str()), 1);
        sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        if (!sheet->interface_active)
            Activate_Interface(sheet);
        Book_Document_Window(sheet->book)->SubWindow()->setGeometry(0, 0, 720, 460);
        Set_Focus_Record(sheet->window, FOCUS_SPREADSHEET);
        Run_Events();
    }

    // The picture of this step, compared with the first one by its size, and the grid's rows
    // by their height.
    void Step(const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::string path = testsupport::ScreenshotFolder() + "/book-session-" + name + ".png";
        Run_Events();
        ASSERT_TRUE(toolkit::SaveScreenshot(*frame, path));
        const QImage picture(QString::fromStdString(path));
        ASSERT_FALSE(picture.isNull());
        toolkit::GridList* list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr);
        if (first_size.isEmpty())
        {
            first_size = picture.size();
            row_height = list->RowHeight();
            shown_rows = list->ShownRowCount();
        }
        EXPECT_EQ(picture.size(), first_size);
        EXPECT_EQ(list->RowHeight(), row_height);
        EXPECT_EQ(sheet->font_height + 6, row_height);
        EXPECT_GE(list->ShownRowCount(), shown_rows - 1) << "the rows stay readable, as many as before";
        for (int32_t place = 0; place < sheet->grid_row_count; ++place)
        {
            const Row_Record* record = Get_Row_Record(sheet, sheet->grid_rows[place]);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->height, row_height) << "row " << sheet->grid_rows[place];
        }
    }

    void Focus(int32_t row, int32_t position)
    {
        int32_t top = row;
        Go_To_Row(sheet, &top, 1);
        sheet->focus_row = row;
        sheet->focus_column = position;
        Show_Focus_Cell(sheet);
        Run_Events();
    }

    testsupport::TemporaryFolder folder;
    Sheet* sheet = nullptr;
    QSize first_size;
    int row_height = 0;
    int shown_rows = 0;
};

TEST_F(Book_Window_Session, AHundredThousandRowBookAsAUserWorksInIt)
{
    const std::string path = folder.File("field.csv");
    {
        std::ofstream file(path);
        file << "Plot,Yield,Site\n";
        for (int32_t i = 1; i <= ROWS; ++i)
            file << i << ',' << (i % 97) * 3 << ',' << (i % 2 ? "North" : "South") << '\n';
    }
    Open(path);
    ASSERT_EQ(sheet->row_count, ROWS);
    Step("opened");

    // Scrolling: to the end, a page up, the scroll bar to the middle, and down past the rows shown.
    Focus(0, 1);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(sheet->focus_row, ROWS - 1);
    Step("at-the-end");
    Key(Qt::Key_PageUp);
    EXPECT_LT(sheet->focus_row, ROWS - 1);
    Sheet_Grid_List(sheet)->View()->verticalScrollBar()->setValue(ROWS / 2);
    Run_Events();
    Focus(ROWS / 2, 1);
    const int presses = Sheet_Grid_List(sheet)->ShownRowCount() + 3;
    for (int i = 0; i < presses; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(sheet->focus_row, ROWS / 2 + presses);
    Step("scrolled");

    // Typing into a cell.
    Focus(500, 2);
    ASSERT_TRUE(Sheet_Grid_List(sheet)->OpenEdit(500, 2));
    Run_Events();
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : Sheet_Grid_List(sheet)->View()->findChildren<QLineEdit*>())
        if (!line->isHidden())
            editor = line;
    ASSERT_NE(editor, nullptr);
    editor->clear();
    for (QChar c : QString("4242"))
        Key(0, Qt::NoModifier, QString(c));
    Key(Qt::Key_Down);
    EXPECT_EQ(Cell(2, 500), "4242");
    Step("typed");

    // Selecting a block with the keyboard.
    Focus(600, 1);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE);
    EXPECT_EQ(sheet->range_rows[1], 600);
    EXPECT_EQ(sheet->range_rows[2], 601);
    Step("selected");

    // A block pasted at a cell, taken back and given again.
    Clear_Selection(sheet);
    Focus(1000, 1);
    toolkit::SetClipboardContents("7\t8\n9\t10");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1000), "7");
    EXPECT_EQ(Cell(2, 1001), "10");
    Step("pasted");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1000), "1001");
    EXPECT_EQ(Cell(2, 1001), std::to_string((1002 % 97) * 3));
    Step("paste-undone");
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1000), "7");
    EXPECT_EQ(Cell(2, 1001), "10");
    Step("paste-redone");

    // Selected rows deleted, and the deletion taken back.
    Focus(2000, 1);
    sheet->selection_mode = SELECT_ROWS;
    for (int32_t row = 2000; row < 2010; ++row)
        Get_Row_Record(sheet, row)->selected = 1;
    Show_Selection(sheet);
    Sheet_Menu_Command(sheet->window, EDIT_DELETE_SELECTED_ROWS);
    Run_Events();
    EXPECT_EQ(sheet->row_count, ROWS - 10);
    EXPECT_EQ(Cell(1, 2000), "2011");
    Step("rows-deleted");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sheet->row_count, ROWS);
    EXPECT_EQ(Cell(1, 2000), "2001");
    EXPECT_EQ(Cell(1, 2009), "2010");
    Step("deletion-undone");
    EXPECT_TRUE(shell.beeps.empty());

    // Closed with Yes to the save question, and opened again.
    shell.answers = {ANSWER_YES};
    Q5S_Event_Record close;
    close.type = Q5S_CLOSE_REQUEST;
    Q5S_Event(Book_Grid_Interface(sheet->book), close);
    Run_Events();
    EXPECT_EQ(close.refused, 0);
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    Open(path);
    ASSERT_EQ(sheet->row_count, ROWS);
    EXPECT_EQ(Cell(2, 500), "4242");
    EXPECT_EQ(Cell(1, 1000), "7");
    EXPECT_EQ(Cell(2, 1001), "10");
    EXPECT_EQ(Cell(1, 2005), "2006");
    EXPECT_EQ(Cell(3, ROWS - 1), "South");
    Step("reopened");
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

} // namespace
