/*
 * Makes pages through the Window_Test fixture and compares the Book's document window, the grid
 * list and the model's records before and after Activate_Interface. That call shows the window,
 * registers the Sheet and gives the grid its columns. New_Page(false) and New_Numbered_Page leave
 * it to the test, so a rectangle, a freeze, widths or a page move can be put into the Sheet first
 * and then be seen to take effect. The target Book is shared state that decides whether the next
 * page joins a Book or starts one. Windows are destroyed from the event loop, so Run_Events comes
 * before a check that one is gone.
 */
#include "sheet/model/columns/column_display.h"
#include "sheet/model/faults/grid_errors.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/window_sheet_grid.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <cstdio>
#include <fstream>

namespace
{

toolkit::DocumentWindow* Window_Of(const Book* book)
{
    return Book_Document_Window(book);
}

toolkit::GridList* List_Of(const Sheet* sheet)
{
    return Sheet_Grid_List(sheet);
}

using Sheet_Windows = Window_Test;

TEST_F(Sheet_Windows, ABatchImportMakesSheetsWithoutWindowGridOrUndoAndActivationDoesNothing)
{
    // A limit above zero, so that the null undo_ring below is owed to the windowless build and not
    // to the limit.
    Get_Spreadsheet_Options()->undo_limit = 100;
    // The mode is global and is read while the Sheet is made, so it is set before the creation and
    // turned off at the end, or later tests would get Sheets without windows too.
    Set_Windowless_Build(1);
    Sheet* sheet = Create_Spreadsheet_Window();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->window, nullptr);
    EXPECT_EQ(sheet->grid_list, nullptr);
    EXPECT_EQ(sheet->undo_ring, nullptr);
    EXPECT_EQ(sheet->book->window, nullptr);
    Activate_Interface(sheet);
    EXPECT_FALSE(Is_Open_Sheet(sheet));
    EXPECT_TRUE(frame->Documents().empty());
    // There is no window whose close would free this Sheet, so the test frees it itself while the
    // windowless mode is still on.
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
}

TEST_F(Sheet_Windows, ANewBooksWindowIs150By80UntilActivationShowsAndRegistersIt)
{
    Sheet* sheet = New_Page(false);
    ASSERT_NE(sheet, nullptr);
    toolkit::DocumentWindow* window = Window_Of(sheet->book);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SubWindow()->size(), QSize(150, 80));
    EXPECT_FALSE(window->IsShown());
    EXPECT_FALSE(List_Of(sheet)->IsShown());
    // A page has no window of its own: it carries the same handle as its Book.
    EXPECT_EQ(sheet->window, sheet->book->window);
    ASSERT_NE(sheet->first_column, nullptr);
    EXPECT_STREQ(sheet->first_column->name, "Row");

    Activate_Interface(sheet);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(List_Of(sheet)->IsShown());
    EXPECT_TRUE(Is_Open_Sheet(sheet));
    EXPECT_TRUE(Is_Valid_Sheet(sheet));
    EXPECT_EQ(Get_Current_Sheet(), sheet);
    EXPECT_EQ(Get_Current_Book(), sheet->book);
    ASSERT_EQ(window_list.added.size(), 1u);
    // The one grid column is the "Row" column the page was made with, so an empty page still has a
    // column count of 1.
    EXPECT_EQ(List_Of(sheet)->ColumnCount(), 1);
    EXPECT_EQ(shell.Get_Active_Sheet_Window(), sheet);

    // A second activation adds nothing twice.
    Activate_Interface(sheet);
    EXPECT_EQ(window_list.added.size(), 1u);
    EXPECT_EQ(List_Of(sheet)->ColumnCount(), 1);
}

TEST_F(Sheet_Windows, TwoBookWindowsOpenedOneAfterTheOtherAreOffsetByTheCascadeStep)
{
    Sheet* first = New_Page();
    // With no target Book the second page starts a Book of its own, and two Book windows are
    // needed to see an offset.
    Set_Target_Book(nullptr);
    Sheet* second = New_Page();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->book, second->book);
    const QPoint a = Window_Of(first->book)->SubWindow()->pos();
    const QPoint b = Window_Of(second->book)->SubWindow()->pos();
    const int step = Cascade_Step();
    EXPECT_GE(step, 15);
    EXPECT_LE(step, 80);
    // The step is the same across and down, so one number describes the whole offset.
    EXPECT_EQ(b - a, QPoint(step, step));
    // The place chosen by the cascade is written back to both records, the page's and the Book's,
    // so neither is left with a rectangle the window does not have.
    EXPECT_EQ(second->window_rect.left, b.x());
    EXPECT_EQ(second->book->window_rect.top, b.y());
}

TEST_F(Sheet_Windows, AStoredRectangleIsKeptInsideTheClientArea)
{
    Sheet* sheet = New_Page(false);
    // The order is top, left, bottom, right. The height is 250 - (-50) = 300 and the width 430 -
    // 30 = 400; the top of -50 lies outside the client area, so the window is moved down to 0 with
    // its size kept, not cut to 250 high.
    sheet->window_rect = Window_Rect{int16_t(-50), int16_t(30), int16_t(250), int16_t(430)};
    Activate_Interface(sheet);
    const QRect placed = Window_Of(sheet->book)->SubWindow()->geometry();
    EXPECT_EQ(placed.top(), 0);
    EXPECT_EQ(placed.left(), 30);
    EXPECT_EQ(placed.width(), 400);
    EXPECT_EQ(placed.height(), 300);
}

// Undo of a window size puts the Book window back where it was on the screen, and the Book
// keeps the rectangle it then has; redo widens it again.
TEST_F(Sheet_Windows, UndoOfAWindowSizePutsTheBookWindowBack)
{
    // The option is set before the page is made because the page gets its redo ring at its
    // creation; the assertion on redo_ring below depends on this order.
    Get_Spreadsheet_Options()->enable_redo = 1;
    Sheet* sheet = New_Page();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->redo_ring, nullptr);
    QMdiSubWindow* window = Window_Of(sheet->book)->SubWindow();
    window->setGeometry(20, 10, 300, 200);
    Set_Book_Window_Rect(sheet->book, nullptr);
    const QRect before = window->geometry();
    Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr); // as a widening records it first
    // The right edge alone moves, by 120 pixels, after the entry was recorded. The entry therefore
    // holds the narrower rectangle; recorded after this line it would bring back the widened one.
    window->setGeometry(before.adjusted(0, 0, 120, 0));
    const QRect widened = window->geometry();

    ASSERT_GT(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(sheet->book->window_rect.right - sheet->book->window_rect.left, before.width());
    // The test did not record the widened geometry: the undo has to put it on the redo ring on its
    // way back, or there would be nothing to return to here.
    ASSERT_GT(Redo_Newest_Entry(sheet), 0);
    EXPECT_EQ(window->geometry(), widened);
}

TEST_F(Sheet_Windows, ASheetMadeWhileTheTargetBookIsFullStartsANewBookAndWarnsOnce)
{
    const std::string warning =
        "The maximum number of pages (100) has been reached in this book\nStarting a new book "
        "to add subsequent pages to.";
    Sheet* first = New_Page();
    ASSERT_NE(first, nullptr);
    Book* full = first->book;
    Set_Target_Book(full);
    // The first page counts, so 99 more are added, and they join this Book because it is the
    // target. A page that cannot be made ends the test instead of leaving the loop waiting for a
    // count that does not rise.
    while (full->page_count < 100)
        ASSERT_NE(New_Page(false), nullptr);
    EXPECT_EQ(shell.Count(warning), 0);

    Sheet* next = New_Page(false);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->book, full);
    // The new Book takes over as the target. That is why the page made further down joins it and
    // the warning is not given again.
    EXPECT_EQ(Get_Target_Book(), next->book);
    EXPECT_EQ(shell.Count(warning), 0) << "the warning follows the new page's activation";
    Activate_Interface(next);
    EXPECT_EQ(shell.Count(warning), 1);
    EXPECT_TRUE(Window_Of(next->book)->IsShown());

    Sheet* after = New_Page();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->book, next->book);
    EXPECT_EQ(shell.Count(warning), 1);
}

TEST_F(Sheet_Windows, AMillionRowBookOpensAndJumpsToItsLastRowInUnderASecondAskingOnlyForShownRows)
{
    // The million rows are made before the timer starts, so the time measured is that of showing
    // the page and not of filling it.
    Sheet* sheet = New_Numbered_Page(1000000);
    ASSERT_NE(sheet, nullptr);
    Window_Of(sheet->book)->SubWindow()->resize(500, 400);
    QElapsedTimer timer;
    timer.start();
    Activate_Interface(sheet);
    toolkit::GridList* list = List_Of(sheet);
    ASSERT_NE(list, nullptr);
    // A repaint draws at once instead of waiting for the event loop, so the cost of drawing falls
    // inside the measured time and its row requests are counted before the next line.
    list->View()->viewport()->repaint();
    // The counter is cleared after the first drawing, so the rows counted below belong to the jump
    // and the drawing at the end.
    list->ResetRowsAsked();
    Get_Sheet_Grid().Scroll_To_End(sheet);
    list->View()->viewport()->repaint();
    const qint64 elapsed = timer.elapsed();
    EXPECT_LT(elapsed, 1000) << "milliseconds to open and jump to the last row";

    const int held = Get_Sheet_Grid().Rows_Held(sheet);
    EXPECT_GT(held, 5);
    EXPECT_GT(list->RowsAsked(), 0);
    // The bound follows the rows in view, not the rows of the Sheet: a list that asked for each
    // row it passed would count up to a million.
    EXPECT_LE(list->RowsAsked(), held + 1);
    ASSERT_GT(sheet->grid_row_count, 0);
    // Rows count from 0, so the last of 1000000 is 999999.
    EXPECT_EQ(sheet->grid_rows[sheet->grid_row_count - 1], 999999);
    // The numbered column holds the row plus 1, so row 999998 shows "999999".
    EXPECT_EQ(list->View()->model()->index(999998, 1).data().toString().toStdString(), "999999");
    std::printf("opened and at the last of a million rows after %lld ms\n", static_cast<long long>(elapsed));
    Screenshot("sheet-window-last-rows.png");
}

TEST_F(Sheet_Windows, HiddenRestrictedRowsAreLeftOutOfTheListAndTheRowsHeld)
{
    Sheet* sheet = New_Numbered_Page(10);
    ASSERT_NE(sheet, nullptr);
    Window_Of(sheet->book)->SubWindow()->resize(400, 400);
    Activate_Interface(sheet);
    int32_t row = 0;
    // Rows 2, 3 and 4, counted from 0, are restricted. The marks are written straight into the
    // records, so the count and the active flag have to be set by hand to agree with them.
    for (Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        record->restricted = row >= 2 && row <= 4;
    sheet->restricted_count = 3;
    sheet->restriction_active = 1;
    sheet->show_restricted = 0;
    // The displayed range is worked out again before the rebuild, as the grid is filled from the
    // rows that are to be displayed.
    Set_Displayed_Row_Range(sheet);
    Get_Sheet_Grid().Rebuild_Grid(sheet);
    toolkit::GridList* list = List_Of(sheet);
    EXPECT_EQ(list->RowCount(), 7);
    // The places 0 to 6 now hold the rows 0, 1, 5, 6, 7, 8 and 9. Place 2 is row 5, whose number
    // is 5 + 1 = 6.
    EXPECT_EQ(list->View()->model()->index(2, 1).data().toString().toStdString(), "6");
    ASSERT_GE(sheet->grid_row_count, 3);
    EXPECT_EQ(sheet->grid_rows[1], 1);
    EXPECT_EQ(sheet->grid_rows[2], 5);
    // A hidden row has no place, which is told by -1; callers must test for it before using the
    // result as an index.
    EXPECT_EQ(Displayed_Place_Of_Row(sheet, 3), -1);
    EXPECT_EQ(Displayed_Place_Of_Row(sheet, 5), 2);

    sheet->show_restricted = 1;
    // The rows are still marked as restricted; showing them again takes the option and a rebuild,
    // not a change to the records.
    Get_Sheet_Grid().Rebuild_Grid(sheet);
    EXPECT_EQ(list->RowCount(), 10);
}

TEST_F(Sheet_Windows, ClosingTheBookWindowClosesTheBookAndFreesIt)
{
    Sheet* sheet = New_Page();
    Book* book = sheet->book;
    toolkit::DocumentWindow* window = Window_Of(book);
    shell.answers = {ANSWER_NO}; // not saved
    window->Dispatch(toolkit::MakeCloseEvent());
    Run_Events();
    // The window is gone by now, so the pointer may be compared by IsValidWindow but must not be
    // followed.
    EXPECT_FALSE(toolkit::IsValidWindow(window));
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    EXPECT_EQ(Get_Open_Sheet(1), nullptr);
}

TEST_F(Sheet_Windows, ABookTheModelClosesLosesItsWindowOnceTheCloseIsOver)
{
    Sheet* sheet = New_Page();
    Book* book = sheet->book;
    toolkit::DocumentWindow* window = Window_Of(book);
    Close_Book(book, 0);
    // The window is still valid when Close_Book returns and goes when events next run, so code
    // that needs it gone has to let them run first.
    EXPECT_TRUE(toolkit::IsValidWindow(window));
    Run_Events();
    EXPECT_FALSE(toolkit::IsValidWindow(window));
    EXPECT_EQ(Get_Open_Book(1), nullptr);
}

TEST_F(Sheet_Windows, FileSizesAndTheTopWindow)
{
    testsupport::TemporaryFolder folder;
    const std::string path = folder.File("five.txt");
    // The unnamed stream is closed at the end of the statement, which puts the five bytes on disk
    // before the size is asked for.
    std::ofstream(path) << "12345";
    // An empty name, a null name, a missing file and a folder all give -1, which keeps them apart
    // from an empty file's size of 0.
    EXPECT_EQ(Get_File_Size(""), -1);
    EXPECT_EQ(Get_File_Size(nullptr), -1);
    EXPECT_EQ(Get_File_Size(folder.File("missing").c_str()), -1);
    EXPECT_EQ(Get_File_Size(folder.Path().c_str()), -1);
    EXPECT_EQ(Get_File_Size(path.c_str()), 5);

    Sheet* sheet = New_Page();
    EXPECT_EQ(Get_Text_Width(nullptr, "abc"), 0);
    EXPECT_EQ(Get_Text_Width(sheet->native_window, ""), 0);
    EXPECT_GT(Get_Text_Width(sheet->native_window, "WWWW"), Get_Text_Width(sheet->native_window, "W"));
    // The focus goes to the grid's view inside the window, so the answer has to be found by going
    // up from there to the document window.
    List_Of(sheet)->View()->setFocus();
    Run_Events();
    EXPECT_EQ(Get_Top_Window(), Window_Of(sheet->book));
}

// A freeze that comes with a sheet (from its file) holds once its grid is live, and leaves
// nothing to undo.
TEST_F(Sheet_Windows, AFreezeThatCameWithTheSheetIsAppliedWhenItIsActivated)
{
    Sheet* sheet = New_Numbered_Page(5);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, "y", 5), nullptr);
    // The fields are set directly, as a reader would leave them, before there is a live grid. The
    // count of 2 covers the row numbers and the first data column.
    sheet->frozen = 1;
    sheet->frozen_count = 2;
    Activate_Interface(sheet);
    EXPECT_EQ(sheet->frozen, 1);
    EXPECT_EQ(sheet->frozen_count, 2);
    EXPECT_EQ(List_Of(sheet)->FixedColumns(), 2);
    EXPECT_EQ(Undo_Newest_Entry(sheet), 0) << "the freeze is not the user's to undo";
    EXPECT_TRUE(shell.messages.empty());

    // The columns made again keep it.
    Get_Sheet_Grid().Rebuild_Grid(sheet);
    // Eight more columns make the page wider than the window of 400 set below, so that there is
    // something to scroll.
    for (const char* name : {"z", "u", "v", "w", "a", "b", "c", "d"})
        ASSERT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, name, 5), nullptr);
    Sync_Grid_Columns(sheet);
    EXPECT_EQ(List_Of(sheet)->FixedColumns(), 2);

    // Scrolled sideways, the row numbers and the frozen column stay in view at the left.
    Window_Of(sheet->book)->SubWindow()->resize(400, 250);
    Run_Events();
    Get_Sheet_Grid().Scroll_Columns(sheet, 3);
    Run_Events();
    ASSERT_NE(List_Of(sheet)->FrozenView(), nullptr);
    EXPECT_TRUE(List_Of(sheet)->FrozenView()->isVisible());
    int32_t left = 0;
    // Get_Column_Left gives the place where the column is drawn and Column_At_X goes the other
    // way, so one pixel inside the left edge has to lead back to the same column, frozen or
    // scrolled.
    ASSERT_TRUE(Get_Sheet_Grid().Get_Column_Left(sheet, 1, &left));
    EXPECT_EQ(Column_At_X(sheet, left + 1), 1) << "the frozen column is where it was";
    ASSERT_TRUE(Get_Sheet_Grid().Get_Column_Left(sheet, 5, &left));
    EXPECT_EQ(Column_At_X(sheet, left + 1), 5);
    Screenshot("sheet-frozen-columns.png");
}

// Widths a page's columns take before the page is activated (a fitted width, a hidden column) are
// the widths its grid shows.
TEST_F(Sheet_Windows, WidthsSetBeforeActivationAreTheGridsWidths)
{
    Sheet* sheet = New_Numbered_Page(5);
    ASSERT_NE(sheet, nullptr);
    Column* wide = Create_Column_With_Values(sheet, COLUMN_TEXT, "a_rather_long_column_name", 5);
    Column* hidden = Create_Column_With_Values(sheet, COLUMN_VARIATE, "h", 5);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(hidden, nullptr);
    // The option has to be on before the width is worked out, as the long name is what makes this
    // column wide.
    Get_Spreadsheet_Options()->use_full_name_width = 1;
    const int32_t width = Default_Column_width(wide);
    ASSERT_GT(width, 20);
    ASSERT_EQ(Hide_Column(hidden, 1), 1);
    Activate_Interface(sheet);
    Run_Events();
    const toolkit::GridColumnDef* def = List_Of(sheet)->Column(wide->property_id);
    ASSERT_NE(def, nullptr);
    // The grid's width is 8 times the column's, so a column width of 25 would show as 200.
    EXPECT_EQ(def->width, width * 8);
    const toolkit::GridColumnDef* none = List_Of(sheet)->Column(hidden->property_id);
    ASSERT_NE(none, nullptr);
    // A hidden column stays in the grid with a width of 0, so its definition can still be found by
    // its property id.
    EXPECT_EQ(none->width, 0);
}

// A page move recorded in the sheet happens at its activation; a minimised Book window of more
// than one page comes back when a page is activated, one of a single page stays down.
TEST_F(Sheet_Windows, ActivationCarriesOutAPendingPageMoveAndRestoresAMinimisedBook)
{
    Sheet* first = New_Page();
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    QMdiSubWindow* window = Window_Of(book)->SubWindow();
    window->showMinimized();
    Activate_Interface(first);
    EXPECT_TRUE(window->isMinimized()) << "one page";

    Set_Target_Book(book);
    ASSERT_NE(New_Page(), nullptr);
    Sheet* third = New_Page(false);
    ASSERT_NE(third, nullptr);
    // The move is noted in the page and carried out by Activate_Interface, so both fields are set
    // before that call.
    third->page_move_pending = 1;
    third->page_move_index = 0;
    window->showMinimized();
    Activate_Interface(third);
    EXPECT_FALSE(window->isMinimized());
    // The pages were first, second, third. Moving the third to index 0 pushes the others up by
    // one, and page_index and current_page have to follow the new order.
    EXPECT_EQ(book->pages[0], third);
    EXPECT_EQ(third->page_index, 0);
    EXPECT_EQ(book->pages[1], first);
    EXPECT_EQ(book->current_page, 0);
    // The mark is cleared once the move is made, or a later activation would move the page again.
    EXPECT_EQ(third->page_move_pending, 0);
    Set_Target_Book(nullptr);
}

// With the window layer in place the grid's faults reach the spreadsheet's report and its lists
// start in the options' cell font; both go with the window layer.
TEST_F(Sheet_Windows, TheGridReportsItsFaultsAndTakesTheCellFontFromTheOptions)
{
    Set_Feedback_Address("sheets@example.org");
    Sheet* sheet = New_Page();
    ASSERT_NE(sheet, nullptr);
    toolkit::GridInterface* grid = Book_Grid_Interface(sheet->book);
    // The id already belongs to the page's list. The grid refuses the duplicate and reports a
    // fault, and the existing list keeps the id.
    EXPECT_FALSE(grid->CreateControl(toolkit::GridControlKind::Button, sheet->list_id, {0, 0, 10, 10}, "x"));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].first,
              "Warning an error occurred in the Spreadsheet (Code 1)\nPlease report this "
              "to Halcyr\nEmail: sheets@example.org");
    EXPECT_TRUE(grid->HasObject(sheet->list_id));
    EXPECT_EQ(grid->FindList(sheet->list_id), List_Of(sheet)) << "the list stays as it was";

    const Font_Option& cell = Get_Spreadsheet_Options()->cell_font;
    EXPECT_EQ(toolkit::GridDefaultFont().family, cell.family);
    EXPECT_EQ(toolkit::GridDefaultFont().size, cell.size);
    toolkit::GridList* plain = grid->CreateList(32000, {0, 0, 50, 50});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->View()->font().pointSize(), cell.size);
    EXPECT_EQ(plain->View()->font().family().toStdString(), cell.family);
    grid->DeleteObject(32000);

    // Taking the window layer out resets the default font and the fault report. The duplicate id
    // is still refused afterwards, but without a message.
    Install_Sheet_Windows(nullptr);
    EXPECT_EQ(toolkit::GridDefaultFont().size, 0);
    shell.messages.clear();
    EXPECT_FALSE(grid->CreateControl(toolkit::GridControlKind::Button, sheet->list_id, {0, 0, 10, 10}, "x"));
    EXPECT_TRUE(shell.messages.empty());
    // The layer is put back, and the address cleared below, because both are global and outlive
    // this test.
    Install_Sheet_Windows(frame);
    Set_Feedback_Address("");
}

} // namespace
