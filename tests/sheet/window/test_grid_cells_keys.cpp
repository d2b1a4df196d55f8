// Typing, cell and record events and the keyboard of a Book window's grid, on real windows:
// characters into the cell editor as Qt key presses (the comma of numeric columns, a table's
// classifying factor, long texts), record and focus events as the grid sends them, and the key
// table (Scroll Lock, the edge beep, Tab and Enter wrapping, "EnterAcross", Escape, the pages).

#include "sheet/model/books/book_pages.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_events.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/grid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace
{

// Drives a real grid page from the outside and checks what ends up in the sheet. A test builds a
// page with Page, places the focus with Focus_On, and then acts by one of three routes: keys to
// the open cell editor (Type, Send_Key), keys to the grid's view (Key), or an event record handed
// straight to the book's grid interface (Deliver). Results are read back from the sheet's fields,
// the cell text, and the beeps and questions gathered in `shell`. Rows count from 0, while column
// 1 is the numeric column "x", so row 2 of "x" holds 3. Command codes go into one list shared by
// the tests, which SetUp empties.
std::vector<int32_t> g_commands;

// Stands in for the command entry: it notes the code and carries nothing out, so a key that works
// through a command leaves the page as it was.
void Record_Command(Toolkit_Window, int32_t code)
{
    g_commands.push_back(code);
}

// The fixture adds page building, key sending and event delivery to the window test base, and
// keeps the process-wide settings from passing between tests.
class Grid_Cells_Keys : public Window_Test
{
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        g_commands.clear();
        // Installed after the base SetUp; TearDown takes it out again before the base is torn
        // down.
        Set_Sheet_Command_Entry(&Record_Command);
        // Scroll Lock is held by the toolkit and not by a sheet, so it is set off here and again
        // in TearDown; left on, it would turn another test's arrow keys into scrolling.
        toolkit::SetGridScrollLock(false);
    }

    void TearDown() override
    {
        toolkit::SetGridScrollLock(false);
        Set_Sheet_Command_Entry(nullptr);
        Window_Test::TearDown();
    }

    // A shown page of `rows` rows with the numeric column "x" (1, 2, ...) and `extra` more
    // columns of the type.
    Sheet* Page(int32_t rows, int32_t extra = 0, int32_t type = COLUMN_VARIATE)
    {
        Sheet* sheet = New_Numbered_Page(rows);
        // The extra columns are named c0, c1 and so on and follow "x", so c0 stands at position 2.
        // The question text in the long text test depends on that name.
        for (int32_t i = 0; sheet && i < extra; ++i)
            EXPECT_NE(Create_Column_With_Values(sheet, type, ("c" + std::to_string(i)).c_str(), rows),
                      nullptr);
        // Activated once the columns exist; the events are then run so that the page has settled
        // before a test touches it.
        if (sheet)
            Activate_Interface(sheet);
        Run_Events();
        return sheet;
    }

    static toolkit::GridList* List(Sheet* sheet) { return Sheet_Grid_List(sheet); }

    // Sends press and release straight to the widget, bypassing the window system, so the result
    // does not depend on which window is active. sendEvent returns after the widget has handled
    // the event, but work that the handler queues still needs Run_Events.
    static void Send_Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                         const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(widget, &release);
    }

    // A key pressed in the grid (its view holds the keyboard focus).
    void Key(Sheet* sheet, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Goes to the view even when an editor is open; keys meant for the editor must be sent to
        // it with Send_Key.
        Send_Key(List(sheet)->View(), key, modifiers);
        Run_Events();
    }

    // The open cell editor of the page's grid.
    static QLineEdit* Editor(Sheet* sheet)
    {
        // Hidden line edits are passed over, so an editor that was closed but not yet destroyed is
        // not taken for the open one. Null means that nothing is being edited.
        for (QLineEdit* line : List(sheet)->View()->findChildren<QLineEdit*>())
            if (!line->isHidden())
                return line;
        return nullptr;
    }

    // Opens the editor on a cell and types the characters as key presses.
    QLineEdit* Type(Sheet* sheet, int32_t row, int32_t position, const std::string& typed)
    {
        // The sheet's focus is moved first, so that the focus cell and the edited cell are the
        // same when the typing is handled.
        Focus_On(sheet, row, position);
        EXPECT_TRUE(List(sheet)->OpenEdit(row, position));
        QLineEdit* editor = Editor(sheet);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // Drops the text the cell opened with, so that the editor holds just the typed characters.
        editor->clear();
        // The key code is 0 and the character travels in the event's text, one char to one QChar,
        // so `typed` must be plain ASCII. Each character is a separate press and can be changed or
        // refused by itself.
        for (char c : typed)
            Send_Key(editor, 0, Qt::NoModifier, QString(QChar(c)));
        return editor;
    }

    // Sets the focus fields directly and then has the grid show them. No focus event is asked for
    // permission here, unlike a move by key or by Deliver.
    void Focus_On(Sheet* sheet, int32_t row, int32_t position)
    {
        sheet->focus_row = row;
        sheet->focus_column = position;
        Show_Focus_Cell(sheet);
        Run_Events();
    }

    // Sends a cell event as the grid would and returns the record, in which the sheet has written
    // its answer: `refused`, `text`, `record`, `percent` or `attributes`, depending on the type.
    Q5S_Event_Record Deliver(Sheet* sheet, int32_t type, int32_t row, int32_t column = 1)
    {
        Q5S_Event_Record record;
        record.type = type;
        record.object_kind = Q5S_OBJECT_CELL;
        record.row = row;
        record.column = column;
        Q5S_Event(Book_Grid_Interface(sheet->book), record);
        return record;
    }

    // A long text as it is stored.
    static std::string Stored(Sheet* sheet, int32_t position, int32_t row)
    {
        // Reads the cell's own text pointer, bypassing the display text; a missing node or a null
        // text both give "".
        const Cell_Node* node = Get_Row_Pointer(Get_Column_Pointer(sheet, position), row);
        return node && node->value.text ? node->value.text : "";
    }

    static std::string Text(Sheet* sheet, int32_t position, int32_t row)
    {
        std::string text;
        Get_Cell_Text(sheet, position, row, &text);
        return text;
    }
};

TEST_F(Grid_Cells_Keys, ACommaTypedIntoANumericColumnIsADecimalPointAndStaysACommaInText)
{
    Sheet* sheet = Page(5, 1, COLUMN_TEXT);
    ASSERT_NE(sheet, nullptr);
    QLineEdit* numeric = Type(sheet, 0, 1, "2,5");
    ASSERT_NE(numeric, nullptr);
    // The comma was replaced as it was typed: 2, then a point, then 5.
    EXPECT_EQ(numeric->text().toStdString(), "2.5");
    EXPECT_EQ(sheet->edit_in_progress, 1);
    List(sheet)->CancelEdit();
    // The entry was cancelled; the flag is cleared too, so that the text column starts with no
    // entry under way.
    sheet->edit_in_progress = 0;
    Run_Events();

    QLineEdit* text = Type(sheet, 0, 2, "a,b");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), "a,b");

    // A letter is no part of a number: refused with the error beep.
    List(sheet)->CancelEdit();
    Run_Events();
    // Emptied before the typing, so the single beep expected below belongs to this entry: 4 is
    // taken, q is refused.
    shell.beeps.clear();
    QLineEdit* letter = Type(sheet, 1, 1, "4q");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->text().toStdString(), "4");
    EXPECT_EQ(shell.beeps, std::vector<int>{5});
}

TEST_F(Grid_Cells_Keys, TheFocusMarkTimerLeavesAnOpenEditAsTyped)
{
    // The marks come back 100 ms after the focus moved; an entry begun within that time stays open.
    Sheet* sheet = Page(5);
    ASSERT_NE(sheet, nullptr);
    QLineEdit* editor = Type(sheet, 2, 1, "42");
    ASSERT_NE(editor, nullptr);
    // Selects the "4" of "42", a state that would be lost if restoring the marks touched the
    // editor.
    editor->setSelection(0, 1);
    // Called directly in place of waiting for the timer to run out.
    Restore_Focus_Marks(sheet);
    Run_Events();
    EXPECT_TRUE(List(sheet)->IsEditing());
    EXPECT_EQ(editor->text().toStdString(), "42");
    EXPECT_EQ(editor->selectionStart(), 0) << "the selection is the user's";
    EXPECT_EQ(editor->selectedText().toStdString(), "4");
    EXPECT_NE(sheet->mark_timer, 0) << "the marks come back once the entry is done";
    // With the "4" still selected, the next character would replace it and give "52". Deselecting
    // and putting the caret at the end makes it "425".
    editor->deselect();
    editor->setCursorPosition(2);
    Send_Key(editor, 0, Qt::NoModifier, QString("5"));
    Send_Key(editor, Qt::Key_Down);
    Run_Events();
    EXPECT_EQ(Text(sheet, 1, 2), "425");
}

TEST_F(Grid_Cells_Keys, AFinishedEditIsStoredAndAFormulaIsTypedButRefusedWhenCommitted)
{
    Sheet* sheet = Page(5);
    ASSERT_NE(sheet, nullptr);
    QLineEdit* editor = Type(sheet, 2, 1, "7,25");
    ASSERT_NE(editor, nullptr);
    // Down in the editor finishes the entry: the value is stored in row 2 and the focus goes on to
    // row 3.
    Send_Key(editor, Qt::Key_Down);
    Run_Events();
    EXPECT_EQ(Text(sheet, 1, 2), "7.25");
    EXPECT_EQ(sheet->edit_in_progress, 0);
    EXPECT_EQ(sheet->focus_row, 3);

    editor = Type(sheet, 0, 1, "=A1+1");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "=A1+1");
    EXPECT_EQ(sheet->formula_entry, 1);
    // The entry is refused: the focus stays and the text is given back selected.
    Send_Key(editor, Qt::Key_Down);
    Run_Events();
    // The cell keeps its 1, since the refused formula was never stored.
    EXPECT_EQ(Text(sheet, 1, 0), "1");
    EXPECT_EQ(sheet->focus_row, 0);
    ASSERT_TRUE(List(sheet)->IsEditing());
    int start = -1;
    int end = -1;
    ASSERT_TRUE(List(sheet)->EditSelection(&start, &end));
    EXPECT_EQ(start, 0);
    // The end is exclusive: "=A1+1" has five characters, so 0 to 5 is the whole text.
    EXPECT_EQ(end, 5);
    List(sheet)->CancelEdit();
    Run_Events();

    // What the commands and the engine update ask of the editor: its selection, its text, and
    // the focus leaving it with the text stored.
    editor = Type(sheet, 3, 1, "123");
    ASSERT_NE(editor, nullptr);
    // Qt takes a start and a length, the grid answers with a start and an end: (1, 1) comes back
    // as 1 to 2.
    editor->setSelection(1, 1);
    int32_t from = -1;
    int32_t to = -1;
    ASSERT_TRUE(Get_Sheet_Grid().Get_Cell_Edit_Selection(sheet, &from, &to));
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    EXPECT_TRUE(Get_Sheet_Grid().Focus_On_Cell(sheet));
    // Committing stores the text, and leaving the editor is a separate call after it; once left,
    // there is no selection to ask for and the query returns false.
    EXPECT_EQ(Commit_Cell_Edit(sheet), 1);
    EXPECT_EQ(Text(sheet, 1, 3), "123");
    EXPECT_TRUE(Get_Sheet_Grid().Leave_Cell_Edit(sheet));
    EXPECT_FALSE(List(sheet)->IsEditing());
    EXPECT_FALSE(Get_Sheet_Grid().Get_Cell_Edit_Selection(sheet, &from, &to));
}

TEST_F(Grid_Cells_Keys, ATablesClassifyingFactorAndAProtectedColumnTakeNoTyping)
{
    Sheet* sheet = Page(4, 1, COLUMN_FACTOR);
    ASSERT_NE(sheet, nullptr);
    Q5S_Event_Record record;
    record.type = Q5S_CELL_CHARACTER;
    record.row = 0;
    record.column = 2;
    record.character = '1';
    Q5S_Event(Book_Grid_Interface(sheet->book), record);
    EXPECT_EQ(record.refused, 0) << "a factor of a vector page takes level numbers";

    sheet->sheet_type = SHEET_TABLE;
    // The same record is sent again, so the answer is reset by hand; otherwise a refusal from an
    // earlier delivery could be mistaken for this one.
    record.refused = 0;
    Q5S_Event(Book_Grid_Interface(sheet->book), record);
    EXPECT_EQ(record.refused, 1);
    // Put back before the next check, so that the refusal there comes from the protection and not
    // from the table type.
    sheet->sheet_type = SHEET_VECTOR;

    Get_Column_Pointer(sheet, 1)->is_protected = 1;
    record.column = 1;
    record.refused = 0;
    Q5S_Event(Book_Grid_Interface(sheet->book), record);
    EXPECT_EQ(record.refused, 1);
    Get_Column_Pointer(sheet, 1)->is_protected = 0;
}

TEST_F(Grid_Cells_Keys, BackspaceInALongTextEditsItsStoreAndWithTheWholeTextSelectedAsksToDeleteTheCell)
{
    Sheet* sheet = Page(3, 1, COLUMN_LONG_TEXT);
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(column, nullptr);
    // 150 characters with a distinct first one, so the loss of exactly that character can be seen.
    const std::string long_text = "L" + std::string(149, 'x');
    ASSERT_EQ(Enter_Cell_Text(column, 1, long_text.c_str(), 0), 1);
    ASSERT_EQ(Stored(sheet, 2, 1), long_text);
    Focus_On(sheet, 1, 2);
    ASSERT_TRUE(List(sheet)->OpenEdit(1, 2));
    QLineEdit* editor = Editor(sheet);
    ASSERT_NE(editor, nullptr);
    ASSERT_GT(editor->text().size(), 88);

    editor->setCursorPosition(0);
    Send_Key(editor, Qt::Key_Backspace);
    EXPECT_EQ(Stored(sheet, 2, 1), long_text) << "nothing before the caret";
    EXPECT_TRUE(shell.questions.empty());

    editor->setCursorPosition(1);
    Send_Key(editor, Qt::Key_Backspace);
    // The stored text is already one character shorter although nothing was committed: with the
    // caret after the "L", Backspace removes it from the store and the caret goes from 1 to 0.
    EXPECT_EQ(Stored(sheet, 2, 1), long_text.substr(1));
    EXPECT_EQ(editor->cursorPosition(), 0);

    editor->selectAll();
    // Answers are set before the key, because the question is asked while the key is being
    // handled. After No the stored text is unchanged.
    shell.answers = {ANSWER_NO};
    Send_Key(editor, Qt::Key_Backspace);
    ASSERT_EQ(shell.questions.size(), 1u);
    // The question counts rows from 1, so row index 1 is shown as row 2.
    EXPECT_EQ(shell.questions[0], "Delete cell in column c0, row 2?");
    EXPECT_EQ(Stored(sheet, 2, 1), long_text.substr(1));

    editor->selectAll();
    shell.answers = {ANSWER_YES};
    Send_Key(editor, Qt::Key_Delete);
    // The questions add up over the test: Delete on the whole text asked a second one, and Yes
    // empties the cell.
    EXPECT_EQ(shell.questions.size(), 2u);
    EXPECT_EQ(Stored(sheet, 2, 1), "");
    List(sheet)->CancelEdit();
    Run_Events();
}

TEST_F(Grid_Cells_Keys, AFocusMoveIntoTheUpperTriangleOfASymmetricMatrixLandsOnTheMirroredCell)
{
    Sheet* sheet = Page(3, 2);
    ASSERT_NE(sheet, nullptr);
    // "x" and the two extra columns make a 3 by 3 matrix. With rows from 0 and columns from 1, a
    // cell is above the diagonal when its column exceeds its row plus 1.
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Q5S_Event_Record upper = Deliver(sheet, Q5S_CELL_FOCUS, 0, 3);
    // The move is refused because the sheet has placed the focus itself: row 0, column 3 mirrors
    // to row 3 - 1 = 2, column 0 + 1 = 1.
    EXPECT_EQ(upper.refused, 1);
    EXPECT_EQ(sheet->focus_row, 2);
    EXPECT_EQ(sheet->focus_column, 1);

    Q5S_Event_Record lower = Deliver(sheet, Q5S_CELL_FOCUS, 2, 2);
    EXPECT_EQ(lower.refused, 0);
    EXPECT_EQ(sheet->focus_row, 2);
    EXPECT_EQ(sheet->focus_column, 2);

    // The upper triangle shows nothing.
    Q5S_Event_Record cell = Deliver(sheet, Q5S_CELL_REQUEST, 0, 2);
    EXPECT_EQ(cell.text, "");
    cell = Deliver(sheet, Q5S_CELL_REQUEST, 0, 1);
    EXPECT_EQ(cell.text, "1");
    // The list draws what the requests give.
    QAbstractItemModel* shown = List(sheet)->View()->model();
    EXPECT_EQ(shown->index(0, 2).data().toString().toStdString(), "");
    EXPECT_EQ(shown->index(0, 1).data().toString().toStdString(), "1");
    EXPECT_EQ(shown->index(2, 2).data().toString().toStdString(), "*");
    sheet->sheet_type = SHEET_VECTOR;
}

TEST_F(Grid_Cells_Keys, RecordRequestsPassOverHiddenRestrictedRows)
{
    Sheet* sheet = Page(6);
    ASSERT_NE(sheet, nullptr);
    // Leaves rows 0, 1 and 4 to be shown. The flags are set before the check and the display
    // range, which are worked out from them.
    for (int32_t row : {2, 3, 5})
        Get_Row_Record(sheet, row)->restricted = 1;
    Check_Restricted_Rows(sheet, 0);
    sheet->restriction_active = 1;
    sheet->show_restricted = 0;
    Set_Displayed_Row_Range(sheet);
    ASSERT_EQ(sheet->last_displayed_row, 4);

    struct Case
    {
        int32_t type;
        int32_t row;
        int16_t refused;
        // Compared when the request is granted; the -1 of the refused cases is just a filler.
        int32_t record;
    };
    const Case cases[] = {
        {Q5S_NEXT_RECORD, 1, 0, 4},     // rows 2 and 3 are hidden
        {Q5S_PREVIOUS_RECORD, 4, 0, 1}, // backwards past them
        {Q5S_NEXT_RECORD, 4, 1, -1},    // row 5 is hidden and the last
        {Q5S_LAST_RECORD, 0, 0, 4},     {Q5S_PREVIOUS_RECORD, 0, 1, -1},
    };
    for (const Case& one : cases)
    {
        Q5S_Event_Record record = Deliver(sheet, one.type, one.row);
        EXPECT_EQ(record.refused, one.refused) << one.type << " from " << one.row;
        if (!one.refused)
        {
            EXPECT_EQ(record.record, one.record) << one.type << " from " << one.row;
        }
    }
    Q5S_Event_Record percent;
    percent.type = Q5S_FIRST_RECORD;
    percent.percent = 50;
    Q5S_Event(Book_Grid_Interface(sheet->book), percent);
    EXPECT_EQ(percent.record, 4) << "row 2 is the half-way mark, the next shown row is 4";
    // A request by percentage also scrolls the page to the record it finds.
    EXPECT_EQ(sheet->top_row, 4);

    // The percentage is measured against the last displayed row: 4 of 4 is 100, whereas against
    // the hidden row 5 it would be 80.
    Q5S_Event_Record position = Deliver(sheet, Q5S_RECORD_PERCENT, 4);
    EXPECT_EQ(position.percent, 100);
}

TEST_F(Grid_Cells_Keys, ThePercentageOfARecordInASheetOfOneRowIsRefused)
{
    Sheet* sheet = Page(1);
    ASSERT_NE(sheet, nullptr);
    // The first row is also the last, so there is no distance to take a percentage of.
    EXPECT_EQ(Deliver(sheet, Q5S_RECORD_PERCENT, 0).refused, 1);
    // A row height below the least one is refused; another is kept with the row.
    sheet->minimum_row_height = 10;
    Q5S_Event_Record height;
    height.type = Q5S_ROW_HEIGHT;
    height.row = 0;
    height.height = 9;
    Q5S_Event(Book_Grid_Interface(sheet->book), height);
    EXPECT_EQ(height.refused, 1);
    height.refused = 0;
    height.height = 30;
    Q5S_Event(Book_Grid_Interface(sheet->book), height);
    EXPECT_EQ(height.refused, 0);
    EXPECT_EQ(Get_Row_Record(sheet, 0)->height, 30);
}

TEST_F(Grid_Cells_Keys, WithScrollLockOnTheArrowsScrollAndTheFocusStays)
{
    // Far more rows than the view shows, so that there is room to scroll.
    Sheet* sheet = Page(300);
    ASSERT_NE(sheet, nullptr);
    Focus_On(sheet, 0, 1);
    Key(sheet, Qt::Key_ScrollLock);
    ASSERT_TRUE(toolkit::GridScrollLock());
    const int top = List(sheet)->FirstShownRow();
    Key(sheet, Qt::Key_Down);
    Key(sheet, Qt::Key_Down);
    // Each Down moves the view by one row, two in all, while the focus remains in row 0.
    EXPECT_EQ(List(sheet)->FirstShownRow(), top + 2);
    EXPECT_EQ(sheet->focus_row, 0);
    Key(sheet, Qt::Key_Up);
    EXPECT_EQ(List(sheet)->FirstShownRow(), top + 1);

    Key(sheet, Qt::Key_ScrollLock);
    ASSERT_FALSE(toolkit::GridScrollLock());
    Key(sheet, Qt::Key_Down);
    EXPECT_EQ(sheet->focus_row, 1);
}

TEST_F(Grid_Cells_Keys, HoldingDownAtTheLastRowBeepsOnce)
{
    Sheet* sheet = Page(4);
    ASSERT_NE(sheet, nullptr);
    Focus_On(sheet, 2, 1);
    shell.beeps.clear();
    // The first press moves from row 2 to row 3, the last one; the other three push against the
    // edge and together give one beep.
    for (int i = 0; i < 4; ++i)
        Key(sheet, Qt::Key_Down);
    EXPECT_EQ(sheet->focus_row, 3);
    EXPECT_EQ(shell.beeps, std::vector<int>{0});
    // A step away ends it; the next step against the edge beeps again.
    Key(sheet, Qt::Key_Up);
    Key(sheet, Qt::Key_Down);
    Key(sheet, Qt::Key_Down);
    EXPECT_EQ(shell.beeps, (std::vector<int>{0, 0}));
}

TEST_F(Grid_Cells_Keys, TabAndEnterWrapAndEnterAcrossTurnsEnterIntoTab)
{
    Sheet* sheet = Page(2, 2);
    ASSERT_NE(sheet, nullptr);
    // The key to press and the state expected after it. `beeps` is the total since the run began,
    // so it stays at 1 for steps that follow the beep.
    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int32_t row;
        int32_t column;
        size_t beeps;
    };
    auto run = [&](int32_t row, int32_t column, std::initializer_list<Step> steps)
    {
        Focus_On(sheet, row, column);
        // Emptied after the focus is placed, so that the counts cover the steps alone.
        shell.beeps.clear();
        for (const Step& step : steps)
        {
            Key(sheet, step.key, step.modifiers);
            EXPECT_EQ(sheet->focus_row, step.row) << step.key;
            EXPECT_EQ(sheet->focus_column, step.column) << step.key;
            EXPECT_EQ(shell.beeps.size(), step.beeps) << step.key;
        }
    };
    // Tab on a row's last cell: the next row's first data column; on the sheet's last cell the
    // beep, and the focus stays.
    run(0, 2,
        {{Qt::Key_Tab, Qt::NoModifier, 0, 3, 0},
         {Qt::Key_Tab, Qt::NoModifier, 1, 1, 0},
         {Qt::Key_Tab, Qt::NoModifier, 1, 2, 0},
         {Qt::Key_Tab, Qt::NoModifier, 1, 3, 0},
         {Qt::Key_Tab, Qt::NoModifier, 1, 3, 1},
         {Qt::Key_Backtab, Qt::ShiftModifier, 1, 2, 1}});
    // Enter goes down and on to the top of the next column.
    run(0, 1,
        {{Qt::Key_Return, Qt::NoModifier, 1, 1, 0},
         {Qt::Key_Return, Qt::NoModifier, 0, 2, 0},
         {Qt::Key_Return, Qt::ShiftModifier, 1, 1, 0}});
    // With this on, Enter moves along the row from column 1 to 2 to 3, and Shift+Enter goes back
    // to 2, where before it went down the column.
    sheet->view_options->enter_across = 1;
    run(0, 1,
        {{Qt::Key_Return, Qt::NoModifier, 0, 2, 0},
         {Qt::Key_Return, Qt::NoModifier, 0, 3, 0},
         {Qt::Key_Return, Qt::ShiftModifier, 0, 2, 0}});
    // Control+F8 turns it off again.
    Key(sheet, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(sheet->view_options->enter_across, 0);
}

TEST_F(Grid_Cells_Keys, EscapeAfterTypingRestoresTheStoredValue)
{
    Sheet* sheet = Page(3);
    ASSERT_NE(sheet, nullptr);
    QLineEdit* editor = Type(sheet, 1, 1, "99");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(sheet->edit_in_progress, 1);
    Send_Key(editor, Qt::Key_Escape);
    Run_Events();
    EXPECT_FALSE(List(sheet)->IsEditing());
    EXPECT_EQ(sheet->edit_in_progress, 0);
    EXPECT_EQ(Text(sheet, 1, 1), "2");
    // A move away would store an entry still pending, so the 2 must survive it as well.
    Key(sheet, Qt::Key_Down);
    EXPECT_EQ(Text(sheet, 1, 1), "2") << "nothing left to store";
}

TEST_F(Grid_Cells_Keys, ControlPageKeysGoToTheNextPageAndControlShiftToTheLastPage)
{
    Sheet* first = Page(3);
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    // Makes the next two pages join the first one's book rather than leaving their place to
    // chance.
    Set_Target_Book(book);
    Page(3);
    Page(3);
    ASSERT_EQ(book->page_count, 3);
    // Page activates what it creates, so the book is brought back to its first page before the
    // keys are tried.
    Activate_Book_Page(book, 0);
    Run_Events();
    Sheet* shown = book->pages[0];
    Focus_On(shown, 0, 1);
    Key(shown, Qt::Key_PageDown, Qt::ControlModifier);
    // Control+PageDown asks for the next page by sending a command, which is merely recorded here;
    // the following key can therefore go to the same page.
    EXPECT_EQ(g_commands, std::vector<int32_t>{240});
    Key(shown, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(book->current_page, 2);
    Key(book->pages[2], Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(book->current_page, 0);
    Key(book->pages[0], Qt::Key_F4, Qt::ControlModifier);
    // The list has grown by the code of Control+F4 alone, which shows that the two Control+Shift
    // keys changed the page without sending a command.
    EXPECT_EQ(g_commands, (std::vector<int32_t>{240, 32}));
}

TEST_F(Grid_Cells_Keys, ShiftArrowsGrowACellRangeFromTheFocusCell)
{
    Sheet* sheet = Page(5, 2);
    ASSERT_NE(sheet, nullptr);
    Focus_On(sheet, 1, 1);
    Key(sheet, Qt::Key_Down, Qt::ShiftModifier);
    Key(sheet, Qt::Key_Down, Qt::ShiftModifier);
    Key(sheet, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE);
    // Elements 1 and 2 hold the first and last row or column of the range. From row 1, column 1,
    // two steps down and one right give rows 1 to 3 and columns 1 to 2.
    EXPECT_EQ(sheet->range_rows[1], 1);
    EXPECT_EQ(sheet->range_rows[2], 3);
    EXPECT_EQ(sheet->range_columns[1], 1);
    EXPECT_EQ(sheet->range_columns[2], 2);
    EXPECT_EQ(sheet->focus_row, 1) << "the focus stays at the anchor";
    Q5S_Event_Record inside = Deliver(sheet, Q5S_CELL_REQUEST, 2, 2);
    EXPECT_TRUE(inside.attributes & toolkit::kGridSelected);
    // Column 2 is within the range but row 4 is past its end at row 3, so the cell is not marked
    // as selected.
    Q5S_Event_Record outside = Deliver(sheet, Q5S_CELL_REQUEST, 4, 2);
    EXPECT_FALSE(outside.attributes & toolkit::kGridSelected);
    // A plain move ends the range ("Clear Selection on Move").
    Key(sheet, Qt::Key_Down);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    // The move starts from the anchor in row 1 and not from the far end of the range in row 3, so
    // it lands in row 2.
    EXPECT_EQ(sheet->focus_row, 2);
}

} // namespace
