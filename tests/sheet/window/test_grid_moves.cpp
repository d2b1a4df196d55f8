// Row, column and page moves of a spreadsheet window, dragged with offscreen Qt mouse events
// where the grid must act, and as handler records where only the handler's answer matters:
// headings dropped off the grid, widths snapped to characters, a border clicked twice, rows
// dropped, page tabs dragged within and out of their strip, and columns dropped on another Book.

#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/grid_move_parts.h"
#include "sheet/window/sheet_events.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <vector>

namespace
{

// The complete message, including the column's name "x", because the tests count shown messages by
// their exact text.
const char* const kCannotDelete =
    "This column (x) cannot be deleted.\nA spreadsheet must have at least one data "
    "column.\nClose the spreadsheet (Spread | Book | Delete Sheet)\nif you don't want "
    "it anymore.";

// Sends one left-button event with both its widget and its screen position. Both must describe the
// same point: the heading row works in its own coordinates, while a drop elsewhere can be judged
// only by the screen point. During a move no button is the cause but the left one counts as held.
void Mouse(QWidget* widget, QEvent::Type type, const QPoint& local, const QPoint& global,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves half way and lets go at the screen point `to`.
void Drag(QWidget* widget, const QPoint& from, const QPoint& to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(widget, QEvent::MouseButtonPress, from, widget->mapToGlobal(from), modifiers);
    const QPoint middle = widget->mapFromGlobal((widget->mapToGlobal(from) + to) / 2);
    Mouse(widget, QEvent::MouseMove, middle, widget->mapToGlobal(middle), modifiers);
    Mouse(widget, QEvent::MouseMove, widget->mapFromGlobal(to), to, modifiers);
    Mouse(widget, QEvent::MouseButtonRelease, widget->mapFromGlobal(to), to, modifiers);
}

// Reads the numbers by walking the column's cell list, so the result shows the stored row order. A
// null column gives an empty vector, which makes a comparison fail instead of crashing the test.
std::vector<double> Values(Column* column)
{
    std::vector<double> values;
    for (Cell_Node* node = column ? column->value_first : nullptr; node; node = node->next)
        values.push_back(node->value.number);
    return values;
}

class Grid_Moves : public Window_Test
{
protected:
    // A shown page of `rows` numbered rows in column "x", and further columns named by `more`,
    // in a Book window of its own at the given place of the frame.
    Sheet* Shown_Page(int32_t rows, std::vector<const char*> more = {}, QRect place = QRect(10, 10, 500, 260))
    {
        // Without a target Book the new page gets a Book and window of its own. Tests that want
        // several pages in one Book set the target themselves after this call.
        Set_Target_Book(nullptr);
        Sheet* sheet = New_Numbered_Page(rows);
        if (!sheet)
            return nullptr;
        for (const char* name : more)
            EXPECT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, name, rows), nullptr);
        // The window gets its place before the page is activated and the events run, so the
        // positions that tests read afterwards belong to the final layout. Fixed places also keep
        // the windows from covering each other's drop points.
        Book_Document_Window(sheet->book)->SubWindow()->setGeometry(place);
        Activate_Interface(sheet);
        Run_Events();
        return sheet;
    }

    static QHeaderView* Headings(Sheet* sheet) { return Sheet_Grid_List(sheet)->View()->horizontalHeader(); }
    // The viewport is the part of the header that receives mouse events, so events sent to the
    // header itself would not act like real ones.
    static QWidget* Heading_Row(Sheet* sheet) { return Headings(sheet)->viewport(); }

    static QPoint Heading_Centre(Sheet* sheet, int position)
    {
        QHeaderView* headings = Headings(sheet);
        return {headings->sectionViewportPosition(position) + headings->sectionSize(position) / 2, 5};
    }
    // The right edge of the section, where a press takes hold of the width; Heading_Centre gives
    // the place where a press takes hold of the column.
    static QPoint Border(Sheet* sheet, int position)
    {
        QHeaderView* headings = Headings(sheet);
        return {headings->sectionViewportPosition(position) + headings->sectionSize(position), 5};
    }

    // A screen point outside the program's main window.
    QPoint Outside_Program() const
    {
        // Goes by the first open Book to reach the main window, so at least one Book must be open.
        // The point lies 300 pixels beyond the window's lower right corner.
        QWidget* top = Book_Document_Window(Get_Open_Book(1))->SubWindow()->window();
        return top->mapToGlobal(QPoint(top->width() + 300, top->height() + 300));
    }

    // A screen point of the frame's client area at (x, y).
    QPoint In_Frame(int x, int y) const { return frame->ClientArea()->viewport()->mapToGlobal(QPoint(x, y)); }
};

TEST_F(Grid_Moves, AHeadingDroppedOffTheGridNeverDeletesAColumn)
{
    Sheet* single = Shown_Page(3);
    ASSERT_NE(single, nullptr);
    // With one data column the drop is answered with the message and the column stays. Below, a
    // sheet with two columns keeps both as well, but without the message, so the count remains 1.
    Drag(Heading_Row(single), Heading_Centre(single, 1), Outside_Program());
    EXPECT_EQ(single->column_count, 1);
    EXPECT_EQ(shell.Count(kCannotDelete), 1);

    Sheet* two = Shown_Page(3, {"y"}, QRect(20, 20, 500, 260));
    ASSERT_NE(two, nullptr);
    Drag(Heading_Row(two), Heading_Centre(two, 2), Outside_Program());
    EXPECT_EQ(two->column_count, 2);
    EXPECT_STREQ(Get_Column_Pointer(two, 2)->name, "y");
    EXPECT_EQ(shell.Count(kCannotDelete), 1) << "only the single data column gets the text";

    // The handler's answer: the grid discards the drag, the column stays.
    Q5S_Event_Record record;
    record.type = Q5S_COLUMN_DELETE;
    record.column = 2;
    // The handler answers by changing the record it was given: the type becomes the discard code
    // and `refused` is set, which tells the grid to leave its own columns as they are.
    Grid_Move_Event(two, record);
    EXPECT_EQ(record.type, Q5S_DISCARD_DRAG);
    EXPECT_EQ(record.refused, 1);
    EXPECT_EQ(two->column_count, 2);
}

TEST_F(Grid_Moves, DraggedWidthsSnapToCharactersAndStopAtTheWidest)
{
    struct Case
    {
        int pixels;
        int32_t characters;
    };
    // At 8 pixels a character, 100 pixels are 12.5 characters and snap down to 12, and 16 pixels
    // give 2. The 800 pixels would be 100 characters and are held at 91. At 15 pixels fewer than
    // two whole characters fit and the old width stays, which the table marks with 0.
    for (const Case& c : {Case{800, 91}, Case{100, 12}, Case{16, 2}, Case{15, 0}})
    {
        SCOPED_TRACE(c.pixels);
        Sheet* sheet = Shown_Page(3);
        ASSERT_NE(sheet, nullptr);
        Column* column = Get_Column_Pointer(sheet, 1);
        const int32_t before = column->width;
        const QPoint border = Border(sheet, 1);
        const int start = Headings(sheet)->sectionSize(1);
        // Dragging the border by the difference between the wanted and the present size makes the
        // section end at exactly `c.pixels`.
        Drag(Heading_Row(sheet), border,
             Heading_Row(sheet)->mapToGlobal(border + QPoint(c.pixels - start, 0)));
        const int32_t expected = c.characters ? c.characters : before;
        EXPECT_EQ(column->width, expected);
        EXPECT_EQ(Headings(sheet)->sectionSize(1), expected * 8) << "the grid shows the model's width";
        EXPECT_EQ(Sheet_Grid_List(sheet)->Column(column->property_id)->width, expected * 8);
        // Closes the page so that the next case starts from a fresh column, and so that no older
        // window lies over its heading row.
        Close_Sheet_Page(sheet, 0);
        Run_Events();
    }
}

TEST_F(Grid_Moves, ABorderClickedTwiceGivesTheDefaultWidth)
{
    Sheet* sheet = Shown_Page(3, {"y"});
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 1);
    // Sets the width on both sides, 40 characters and 320 pixels, so that the border lies where
    // the model says and the change by the double click can be told from the starting width.
    column->width = 40;
    Sheet_Grid_List(sheet)->SetColumnWidth(column->property_id, 320);
    QWidget* row = Heading_Row(sheet);
    const QPoint border = Border(sheet, 1);
    Mouse(row, QEvent::MouseButtonPress, border, row->mapToGlobal(border));
    Mouse(row, QEvent::MouseButtonRelease, border, row->mapToGlobal(border));
    EXPECT_EQ(column->width, 40) << "one click changes nothing";
    Mouse(row, QEvent::MouseButtonDblClick, border, row->mapToGlobal(border));
    Mouse(row, QEvent::MouseButtonRelease, border, row->mapToGlobal(border));
    const int32_t fitted = column->width;
    EXPECT_NE(fitted, 40);
    EXPECT_EQ(Headings(sheet)->sectionSize(1), fitted * 8);
    // Asks for the default width directly from the same starting width. Equal results show that
    // the double click used that calculation and not one of the grid's own.
    column->width = 40;
    EXPECT_EQ(Default_Column_width(column), fitted);
}

TEST_F(Grid_Moves, RowsDroppedOnTheGridMoveAndATableKeepsItsMarginRowLast)
{
    Sheet* sheet = Shown_Page(4);
    ASSERT_NE(sheet, nullptr);
    QTableView* view = Sheet_Grid_List(sheet)->View();
    QWidget* cells = view->viewport();
    const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
    const QPoint third = view->visualRect(view->model()->index(2, 0)).center();
    // Row 0 is taken by its label and dropped on row 2. It takes that place and the rows between
    // move up: 1, 2, 3, 4 becomes 2, 3, 1, 4.
    Drag(cells, first, cells->mapToGlobal(third));
    EXPECT_EQ(Values(Get_Column_Pointer(sheet, 1)), (std::vector<double>{2, 3, 1, 4}));

    // Dropped below the last row: it becomes the last row.
    const QPoint below(first.x(), view->visualRect(view->model()->index(3, 0)).bottom() + 30);
    // The drop must hit the empty part of the cell area; a point below the viewport would count as
    // leaving the list, which is a different request.
    ASSERT_LT(below.y(), cells->height()) << "the window must show room below the rows";
    Drag(cells, first, cells->mapToGlobal(below));
    EXPECT_EQ(Values(Get_Column_Pointer(sheet, 1)), (std::vector<double>{3, 1, 4, 2}));

    // A table with margins: the margin row stays last.
    Sheet* table = Shown_Page(4, {}, QRect(30, 30, 500, 260));
    ASSERT_NE(table, nullptr);
    table->sheet_type = SHEET_TABLE;
    table->table_ways = 1;
    table->has_margins = 1;
    // The table is put together by hand from a plain page. Two label columns means the row labels
    // and the factor created next, and the numbered column is turned into the table's body further
    // down.
    table->label_column_count = 2;
    Column* factor = Create_Column_With_Values(table, COLUMN_FACTOR, "Rows", 4);
    ASSERT_NE(factor, nullptr);
    double level = 1;
    // Numbers the factor's cells 1 to 4, one level for each row, to agree with the level count of
    // 4 and the four level values set below.
    for (Cell_Node* node = factor->value_first; node; node = node->next)
        node->value.number = level++;
    factor->nlevels = 4;
    factor->level_name_changed = 1;
    ASSERT_EQ(Install_Level_Values(factor, {10, 20, 30, 40}), 1);
    Column* body = Get_Column_Pointer(table, 1);
    ASSERT_NE(body, nullptr);
    body->column_type = COLUMN_TABLE_BODY;
    Q5S_Event_Record record;
    record.type = Q5S_ROW_MOVED;
    record.row = 0;
    record.after_last = 1;
    Grid_Move_Event(table, record);
    EXPECT_EQ(record.refused, 1);
    // The drop was after the last row, yet 1 lands before 4: the row holding 4 is the margin row,
    // so the last place open to a moved row is the one above it.
    EXPECT_EQ(Values(body), (std::vector<double>{2, 3, 1, 4})) << "the margin row stays last";
}

TEST_F(Grid_Moves, SelectedRowsMovedTogetherAreShownSelectedWhereTheyLand)
{
    Sheet* sheet = Shown_Page(6);
    ASSERT_NE(sheet, nullptr);
    // The selection is written into the records and then shown, so that sheet and grid agree
    // before the move and the marks checked afterwards must have travelled with the rows.
    sheet->selection_mode = SELECT_ROWS;
    for (int32_t row : {0, 1})
        Get_Row_Record(sheet, row)->selected = 1;
    Show_Selection(sheet);
    Q5S_Event_Record record;
    record.type = Q5S_ROW_MOVED;
    // Only row 0 is named in the record, but it belongs to the selection, so rows 0 and 1 move
    // together and keep their order: 3, 4, 5, 6, 1, 2.
    record.row = 0;
    record.after_last = 1;
    Grid_Move_Event(sheet, record);
    EXPECT_EQ(record.refused, 1);
    EXPECT_EQ(Values(Get_Column_Pointer(sheet, 1)), (std::vector<double>{3, 4, 5, 6, 1, 2}));
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    std::vector<int32_t> marked;
    for (int32_t row = 0; row < 6; ++row)
    {
        // The selected flags must have moved to rows 4 and 5 in the sheet, and the marks to the
        // same rows in the grid. Flags left behind at rows 0 and 1 would make the next command act
        // on the wrong rows.
        EXPECT_EQ(Get_Row_Record(sheet, row)->selected != 0, row >= 4) << "row " << row;
        if (list->RowAttributes(row) & toolkit::kGridSelected)
            marked.push_back(row);
    }
    EXPECT_EQ(marked, (std::vector<int32_t>{4, 5}));
}

TEST_F(Grid_Moves, PageTabsMoveWithinTheStripAndOutOfEveryWindowIntoANewBook)
{
    Sheet* first = Shown_Page(3);
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    // From here on new pages join this Book. Each is activated after it is made, so the third page
    // is the current one when the dragging begins.
    Set_Target_Book(book);
    New_Numbered_Page(3);
    Activate_Interface(book->pages[1]);
    New_Numbered_Page(3);
    Activate_Interface(book->pages[2]);
    Run_Events();
    ASSERT_EQ(book->page_count, 3);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    // Finds the button from the page's tab id at the time of the call. After a move the same index
    // stands for another page, so the button is looked up again before the second drag.
    auto tab = [&](int32_t page)
    { return grid->Widget()->findChild<QPushButton*>(QString::number(book->pages[page]->tab_id)); };
    auto names = [&]
    {
        std::vector<std::string> all;
        for (int32_t i = 0; i < book->page_count; ++i)
            all.emplace_back(book->pages[i]->page_name);
        return all;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
    QPushButton* source = tab(0);
    QPushButton* target = tab(2);
    ASSERT_TRUE(source && target);
    // Dropped on the third tab, the first page takes the last place and the two others move one to
    // the left. The current page is still index 2, which now means the page that was dragged.
    Drag(source, source->rect().center(), target->mapToGlobal(target->rect().center()));
    Run_Events();
    EXPECT_EQ(names(), (std::vector<std::string>{"Sheet2", "Sheet3", "Sheet1"}));
    EXPECT_EQ(book->current_page, 2);

    // Away from every Book window: the page becomes a Book of its own.
    source = tab(0);
    // The point lies right of and below the Book's window, which ends at about (510, 270), but
    // still inside the frame. That makes a new Book instead of the refusal that follows a drop
    // outside the program.
    Drag(source, source->rect().center(), In_Frame(800, 500));
    Run_Events();
    EXPECT_EQ(names(), (std::vector<std::string>{"Sheet3", "Sheet1"}));
    Book* torn = Get_Open_Book(2);
    ASSERT_NE(torn, nullptr);
    ASSERT_EQ(torn->page_count, 1);
    EXPECT_STREQ(torn->pages[0]->page_name, "Sheet2");
    EXPECT_EQ(Values(Get_Column_Pointer(torn->pages[0], 1)), (std::vector<double>{1, 2, 3}));
}

TEST_F(Grid_Moves, TabDropCodesAndTheMarginsTabOfATabbedTable)
{
    Sheet* first = Shown_Page(2);
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    Set_Target_Book(book);
    // Three more pages make four, so that a move to either end can be told from a move by one
    // place.
    for (int i = 0; i < 3; ++i)
    {
        New_Numbered_Page(2);
        Activate_Interface(book->pages[book->page_count - 1]);
    }
    Run_Events();
    // Hands the handler a drop without any mouse. The code is either one of the two end codes or
    // the tab id of the page dropped on. The record must come back refused even after a successful
    // move, because the model has been rearranged and the grid must not move the tab itself as
    // well.
    auto drop = [&](int32_t page, int32_t code)
    {
        Q5S_Event_Record record;
        record.type = Q5S_PAGE_TAB_DRAGGED;
        record.source_tab = book->pages[page]->tab_id;
        record.destination_tab = code;
        Grid_Move_Event(book->pages[book->current_page], record);
        EXPECT_EQ(record.refused, 1);
    };
    auto names = [&]
    {
        std::string all;
        for (int32_t i = 0; i < book->page_count; ++i)
            all += book->pages[i]->page_name + std::string(" ");
        return all;
    };
    // Index 1 is Sheet2, which goes to the right end. In the new order index 2 is Sheet4, and the
    // next drop takes it to the left end. The indexes refer to the order at that moment, not to
    // the page numbers.
    drop(1, PAGE_DROP_RIGHT_END);
    EXPECT_EQ(names(), "Sheet1 Sheet3 Sheet4 Sheet2 ");
    drop(2, PAGE_DROP_LEFT_END);
    EXPECT_EQ(names(), "Sheet4 Sheet1 Sheet3 Sheet2 ");
    drop(2, book->pages[2]->tab_id); // dropped on itself: one place left
    EXPECT_EQ(names(), "Sheet4 Sheet3 Sheet1 Sheet2 ");

    // With both flags set the last page, Sheet2 at index 3, counts as the margins tab. It may not
    // move, and no page may be put after it; the two tries give one message each and leave the
    // order alone.
    book->single_structure = 1;
    book->margins_tab = 1;
    drop(3, book->pages[0]->tab_id);
    EXPECT_EQ(shell.Count("You cannot move the margins tab in a tabbed-table"), 1);
    drop(0, PAGE_DROP_RIGHT_END);
    EXPECT_EQ(shell.Count("You cannot move a page after the margins tab in a tabbed-table"), 1);
    EXPECT_EQ(names(), "Sheet4 Sheet3 Sheet1 Sheet2 ");
    book->single_structure = 0;
    book->margins_tab = 0;
}

TEST_F(Grid_Moves, AColumnDroppedOnAnotherBookNeedsItsRowCount)
{
    // The three windows are placed so that they do not overlap: the source ends at x = 390, the
    // others start at 420, and one ends at y = 190 above the other's 200. A drop at the centre of
    // one can therefore mean only that Book.
    Sheet* longer = Shown_Page(5, {}, QRect(420, 200, 300, 200));
    Sheet* same = Shown_Page(3, {}, QRect(420, 10, 300, 180));
    Sheet* source = Shown_Page(3, {"y"}, QRect(10, 10, 380, 260));
    ASSERT_TRUE(longer && same && source);
    frame->ClientArea()->setActiveSubWindow(Book_Document_Window(source->book)->SubWindow());
    Run_Events();
    auto centre_of = [](Sheet* sheet)
    {
        QWidget* content = Book_Document_Window(sheet->book)->Content();
        return content->mapToGlobal(content->rect().center());
    };
    // Confirms that the drop point finds the intended Book, so that a refusal below comes from the
    // row counts and not from a missed window.
    ASSERT_EQ(Find_Book_At_Point(centre_of(longer).x(), centre_of(longer).y()), longer->book);

    // The source has 3 rows and the target 5, so neither sheet may change. The next drop goes to a
    // page of 3 rows and succeeds.
    Drag(Heading_Row(source), Heading_Centre(source, 2), centre_of(longer));
    EXPECT_EQ(shell.Count("Unable to move columns as sheet lengths do not match"), 1);
    EXPECT_EQ(source->column_count, 2);
    EXPECT_EQ(longer->column_count, 1);

    Drag(Heading_Row(source), Heading_Centre(source, 2), centre_of(same));
    EXPECT_EQ(source->column_count, 1) << "without Control or Shift the column moves";
    ASSERT_EQ(same->column_count, 2);
    EXPECT_STREQ(Get_Column_Pointer(same, 2)->name, "y");

    // The move left "x" as the only data column of the source. Copying takes nothing away, so it
    // is allowed even for the last column.
    Drag(Heading_Row(source), Heading_Centre(source, 1), centre_of(same), Qt::ControlModifier);
    EXPECT_EQ(source->column_count, 1) << "with Control it is copied";
    EXPECT_EQ(same->column_count, 3);
}

} // namespace

namespace
{

TEST_F(Grid_Moves, HeadingsDroppedOnTheHeadingRowMoveColumnsButNotATablesFactors)
{
    Sheet* sheet = Shown_Page(3, {"y", "z"});
    ASSERT_NE(sheet, nullptr);
    QTableView* view = Sheet_Grid_List(sheet)->View();
    // Heading 1 dropped on heading 3 turns x, y, z into y, z, x.
    Drag(Heading_Row(sheet), Heading_Centre(sheet, 1),
         Heading_Row(sheet)->mapToGlobal(Heading_Centre(sheet, 3)));
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "x");
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "y");
    // `rfind` with position 0 tests whether the text begins with "x", which leaves room for more
    // text after the name.
    EXPECT_EQ(view->model()->headerData(3, Qt::Horizontal).toString().toStdString().rfind("x", 0), 0u)
        << "the grid follows the model";
    // QHeaderView could move the section on its own and keep a separate visual order. Here the
    // columns themselves are rearranged, so visual and logical index must stay equal or the move
    // would show twice.
    EXPECT_EQ(Headings(sheet)->visualIndex(3), 3) << "the heading row keeps the model's order";

    // A two-factor table: a move onto or from a classifying factor changes nothing.
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 2;
    Get_Column_Pointer(sheet, 1)->column_type = COLUMN_FACTOR;
    Get_Column_Pointer(sheet, 2)->column_type = COLUMN_FACTOR;
    // The first pair drops one classifying factor on the other, the second drops the body column
    // on a factor. Both must leave "y" first and "x" third.
    for (auto [from, to] : {std::pair{1, 2}, std::pair{3, 1}})
    {
        Q5S_Event_Record record;
        record.type = Q5S_COLUMN_MOVED;
        record.column = from;
        record.destination = to;
        Grid_Move_Event(sheet, record);
        EXPECT_EQ(record.refused, 1);
        EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "y");
        EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "x");
    }
    // Makes the sheet an ordinary one again, so that it is not closed as a table whose parts were
    // never set up.
    sheet->sheet_type = SHEET_VECTOR;
    sheet->table_ways = 0;
    Get_Column_Pointer(sheet, 1)->column_type = COLUMN_VARIATE;
    Get_Column_Pointer(sheet, 2)->column_type = COLUMN_VARIATE;
}

TEST_F(Grid_Moves, TheLastDataColumnDraggedAwayFromEveryWindowLeavesItsOneBookClosed)
{
    Sheet* sheet = Shown_Page(3, {}, QRect(10, 10, 300, 200));
    ASSERT_NE(sheet, nullptr);
    Book* book = sheet->book;
    Drag(Heading_Row(sheet), Heading_Centre(sheet, 1), In_Frame(700, 450));
    // The events must run before the checks, so that work the drop has put off is finished.
    Run_Events();
    // The old pointer is used only for this lookup: once its Book is closed, nothing may be read
    // through it. With that Book gone, the new one is the first open Book.
    EXPECT_FALSE(Is_Listed_Book(book)) << "the emptied one-page Book is closed";
    Book* made = Get_Open_Book(1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->page_count, 1);
    Sheet* copy = made->pages[0];
    ASSERT_EQ(copy->column_count, 1);
    EXPECT_STREQ(Get_Column_Pointer(copy, 1)->name, "x");
    EXPECT_EQ(Values(Get_Column_Pointer(copy, 1)), (std::vector<double>{1, 2, 3}));
}

} // namespace

namespace
{

TEST_F(Grid_Moves, ATabDroppedOnAnotherBookWindowMovesThePageThere)
{
    // The target Book holds a page of 2 rows and the dragged page has 3. Pages of one Book need
    // not have the same length, unlike columns of one sheet, so the move is accepted.
    Sheet* other = Shown_Page(2, {}, QRect(420, 10, 300, 200));
    Sheet* first = Shown_Page(3, {}, QRect(10, 10, 380, 260));
    ASSERT_TRUE(other && first);
    Book* book = first->book;
    Set_Target_Book(book);
    New_Numbered_Page(3);
    Activate_Interface(book->pages[1]);
    frame->ClientArea()->setActiveSubWindow(Book_Document_Window(book)->SubWindow());
    Run_Events();
    QPushButton* tab =
        Book_Grid_Interface(book)->Widget()->findChild<QPushButton*>(QString::number(book->pages[1]->tab_id));
    ASSERT_NE(tab, nullptr);
    QWidget* content = Book_Document_Window(other->book)->Content();
    Drag(tab, tab->rect().center(), content->mapToGlobal(content->rect().center()));
    Run_Events();
    EXPECT_EQ(book->page_count, 1);
    // The page arrives behind the one already there, at index 1, with its values unchanged, and
    // its old Book keeps the other page.
    ASSERT_EQ(other->book->page_count, 2);
    EXPECT_EQ(Values(Get_Column_Pointer(other->book->pages[1], 1)), (std::vector<double>{1, 2, 3}));
}

TEST_F(Grid_Moves, AColumnDroppedOnAPageTabOfItsBookGoesToThatPage)
{
    Sheet* first = Shown_Page(3, {"y"});
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    Set_Target_Book(book);
    New_Numbered_Page(3);
    Activate_Interface(book->pages[1]);
    New_Numbered_Page(4);
    Activate_Interface(book->pages[2]);
    // Creating the pages left the third one current, and the column is to be dragged from the
    // first.
    Activate_Book_Page(book, 0);
    Run_Events();
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    // A tab's rectangle is measured from the strip and the strip's from the window, so both left
    // edges are added before going to the middle of the tab.
    auto drop_on_tab = [&](int32_t page, int32_t column)
    {
        const toolkit::GridRect strip = grid->ObjectRect(book->strip_id);
        const toolkit::GridRect tab = grid->ObjectRect(book->pages[page]->tab_id);
        Q5S_Event_Record record;
        record.type = Q5S_COLUMN_DRAGGED_OUT;
        record.column = column;
        record.x = strip.left + tab.left + tab.width / 2;
        record.y = 10;
        Grid_Move_Event(book->pages[0], record);
        EXPECT_EQ(record.refused, 1);
    };
    // Page 2 has 4 rows and the column 3, so it is refused with a message of its own and the
    // column stays. Page 1 has 3 rows and takes it.
    drop_on_tab(2, 2);
    EXPECT_EQ(shell.Count("Unable to move columns as column and sheet lengths do not match."), 1);
    EXPECT_EQ(book->pages[0]->column_count, 2);

    drop_on_tab(1, 2);
    EXPECT_EQ(book->pages[0]->column_count, 1);
    ASSERT_EQ(book->pages[1]->column_count, 2);
    EXPECT_STREQ(Get_Column_Pointer(book->pages[1], 2)->name, "y");
    EXPECT_EQ(book->current_page, 1) << "the page that took the column is shown";

    // The second page now holds "x" and "y". Dropping column 1 on the page's own tab cannot move
    // it to another page, so it goes behind "y" and "x" ends at position 2.
    Activate_Book_Page(book, 1);
    Sheet* second = book->pages[1];
    Q5S_Event_Record own;
    own.type = Q5S_COLUMN_DRAGGED_OUT;
    own.column = 1;
    const toolkit::GridRect tab = grid->ObjectRect(second->tab_id);
    own.x = grid->ObjectRect(book->strip_id).left + tab.left + tab.width / 2;
    own.y = 10;
    Grid_Move_Event(second, own);
    EXPECT_STREQ(Get_Column_Pointer(second, 2)->name, "x") << "dropped on its own tab: to the last place";
}

TEST_F(Grid_Moves, ARowDraggedOffTheListAsksBeforeItIsDeletedAndTablesSayWhyNot)
{
    Sheet* sheet = Shown_Page(4);
    ASSERT_NE(sheet, nullptr);
    QTableView* view = Sheet_Grid_List(sheet)->View();
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    // The answer has to be waiting before the drag, because the question is asked while the
    // release is being handled.
    shell.answers.push_back(ANSWER_NO);
    Drag(view->viewport(), second, Outside_Program());
    ASSERT_EQ(shell.questions.size(), 1u);
    // The list counts rows from 0 and the question from 1, so the row dragged from index 1 is
    // called row 2.
    EXPECT_EQ(shell.questions[0], "Are you sure you want to delete row 2?");
    EXPECT_EQ(sheet->row_count, 4);

    struct Case
    {
        int32_t ways;
        int16_t in_columns;
        int32_t rows;
        const char* text;
    };
    sheet->sheet_type = SHEET_TABLE;
    // The refusals depend on the number of factors: one factor with a single level left, two
    // factors with parallel tables, and three factors. Each case has its own text, so a count of 1
    // shows that exactly its rule was used.
    for (const Case& c :
         {Case{1, 0, 1, "Cannot delete the row as a \ntable factor must have at least one level"},
          Case{2, 1, 4, "Deleting rows within 2+ way parallel tables is not supported"},
          Case{3, 0, 4, "Deleting rows within 3+ way tables is not supported"}})
    {
        sheet->table_ways = c.ways;
        sheet->tables_in_columns = c.in_columns;
        const int32_t rows = sheet->row_count;
        // Only the count is changed, to pretend that the table has a single row, and it is put
        // back right after the call. The cells stay untouched, so the pretence holds only because
        // the handler refuses before it works on them.
        sheet->row_count = c.rows;
        Q5S_Event_Record record;
        record.type = Q5S_ROW_MOVED;
        record.row = 0;
        record.delete_request = 1;
        Grid_Move_Event(sheet, record);
        sheet->row_count = rows;
        EXPECT_EQ(record.refused, 1);
        EXPECT_EQ(shell.Count(c.text), 1) << c.text;
    }
    // Moving a row inside a three-way table is refused too, with a text other than the one for
    // deleting. Here `delete_request` is not set, which is what tells the two requests apart.
    sheet->table_ways = 3;
    Q5S_Event_Record move;
    move.type = Q5S_ROW_MOVED;
    move.row = 0;
    move.destination = 2;
    Grid_Move_Event(sheet, move);
    EXPECT_EQ(shell.Count("Moving rows within 3+ way tables is not supported"), 1);
    sheet->sheet_type = SHEET_VECTOR;
    sheet->table_ways = 0;
    sheet->tables_in_columns = 0;
    // After the answer No and four refusals the values are still in their first order, so no
    // request had changed the rows before it was turned down.
    EXPECT_EQ(Values(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 2, 3, 4}));
}

} // namespace
