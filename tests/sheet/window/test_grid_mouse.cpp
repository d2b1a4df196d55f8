// Mouse selection on real Book windows, driven by Qt mouse events at points of the window:
// headings with and without "Sticky Column Selection", shifted heading clicks, the heading's
// double click, the row-number heading, row labels, cell drags, Control clicks and the cell
// set, right clicks in the grid and on the tab strip, and the corner buttons.

#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/grid_cell_events.h"
#include "sheet/window/sheet_events.h"
#include "sheet/window/window_sheet_grid.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace
{

// Commands given by the window, in order. It is a global because the command entry is a plain
// function pointer, which cannot carry the fixture with it; SetUp empties it so that no test sees
// another's commands.
std::vector<int32_t> g_commands;

void Record_Command(Toolkit_Window, int32_t code)
{
    g_commands.push_back(code);
}

// Fixture for tests that click and drag on a real Book window. Points are worked out in the
// coordinates of Root(), and Send finds the widget that lies there, so a test also checks that the
// right widget gets the event. Results are read from two sides: the sheet's records and the grid's
// attributes.
class Grid_Mouse : public Window_Test
{
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        g_commands.clear();
        Set_Sheet_Command_Entry(&Record_Command);
        options = Get_Spreadsheet_Options();
        sheet = Make_Page(30);
        ASSERT_NE(sheet, nullptr);
        list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(sheet->grid_row_count, 8);
    }

    void TearDown() override
    {
        // The recorder is taken out before the base class closes the windows, so that closing them
        // cannot add commands and later tests do not inherit it.
        Set_Sheet_Command_Entry(nullptr);
        Window_Test::TearDown();
    }

    // An activated page of four numeric columns, its window large enough for a dozen rows.
    Sheet* Make_Page(int32_t rows)
    {
        Sheet* page = New_Numbered_Page(rows);
        if (!page)
            return nullptr;
        // New_Numbered_Page supplies the first data column, so these three make positions 1 to 4;
        // position 0 is the row-label column.
        for (const char* name : {"y", "z", "w"})
            EXPECT_NE(Create_Column_With_Values(page, COLUMN_VARIATE, name, rows), nullptr);
        Activate_Interface(page);
        // The order matters: the window is resized, the event loop runs so that Qt lays it out,
        // and only then are the held rows updated to the new height. Points computed before the
        // layout would miss their cells.
        Book_Document_Window(page->book)->SubWindow()->resize(560, 380);
        Run_Events(50);
        Update_Held_Rows(page);
        return page;
    }

    QWidget* Root() const { return Book_Grid_Interface(sheet->book)->Widget(); }

    // Sends one mouse event at a point of the window, to the widget under it (or, while a button
    // is held, to the widget that had the press), as the window system would.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        // A press or double click goes to the child under the point. Moves and releases go to the
        // widget that had the press, even when the point has left it, as with Qt's own mouse grab.
        // If that widget was destroyed meanwhile, `m_grab` is null and the child under the point
        // is used again.
        QWidget* root = Root();
        QWidget* target = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || !m_grab
                              ? root->childAt(at)
                              : m_grab.data();
        if (!target)
            target = root;
        const QPoint local = target->mapFrom(root, at);
        // Qt distinguishes the button that caused an event from the buttons held during it. A move
        // has no causing button but a held one, and a release has a causing button but none held
        // any more. Drag code that looks at the held buttons would ignore moves sent without them.
        Qt::MouseButtons buttons = button;
        if (type == QEvent::MouseButtonRelease)
            buttons = Qt::NoButton;
        QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        // Set before the event is sent, so the grab is already known should handling the press
        // lead to another Send.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            m_grab = target;
        QApplication::sendEvent(target, &event);
        if (type == QEvent::MouseButtonRelease)
            m_grab = nullptr;
    }

    // With `second_of_double` the press is replaced by a double-click event, as Qt does for the
    // second press. A full double click is therefore two calls: a plain Click and then one with
    // the flag set.
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton,
               bool second_of_double = false)
    {
        Send(second_of_double ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, button,
             modifiers);
        Send(QEvent::MouseButtonRelease, at, button, modifiers);
    }

    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The step is rounded to whole pixels, so four steps may miss the end: for a distance of
        // 10 the step is 3 and the fourth point would be 12. The last move therefore uses `to`
        // itself.
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            Send(QEvent::MouseMove, i == 4 ? to : from + step * i, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }

    // The middle of a column's heading and of a cell (sheet row = list row: every row shown).
    QPoint Heading(int32_t position) const
    {
        // The section's viewport position already includes sideways scrolling, so the point is
        // right in a scrolled list too. Position 0 is the heading above the row labels.
        QHeaderView* header = list->View()->horizontalHeader();
        const int x = header->sectionViewportPosition(position) + header->sectionSize(position) / 2;
        return header->viewport()->mapTo(Root(), QPoint(x, header->height() / 2));
    }
    QPoint Cell(int32_t row, int32_t position) const
    {
        // Takes the row first and the column position second, counting rows from 0. The cell must
        // be scrolled into view, since visualRect gives a place outside the viewport, or an empty
        // rectangle, for one that is not.
        const QRect rect = list->View()->visualRect(list->View()->model()->index(row, position));
        return list->View()->viewport()->mapTo(Root(), rect.center());
    }

    // Reads the mark in the grid, while Selected_Columns and Selected_Rows read the flags in the
    // sheet's records. Tests check both because a selection can be right in one and not yet shown
    // in the other.
    bool Grid_Column_Selected(int32_t position) const
    {
        return (list->Column(Get_Column_Pointer(sheet, position)->property_id)->attributes &
                toolkit::kGridSelected) != 0;
    }
    std::vector<int> Selected_Columns() const
    {
        std::vector<int> selected;
        // Columns count from 1, with the row-label column at 0 left out, and the bound is
        // inclusive. Rows in the next method count from 0.
        for (int32_t position = 1; position <= sheet->column_count; ++position)
            if (Get_Column_Pointer(sheet, position)->selected)
                selected.push_back(position);
        return selected;
    }
    std::vector<int> Selected_Rows() const
    {
        std::vector<int> rows;
        for (int32_t row = 0; row < sheet->row_count; ++row)
            if (Get_Row_Record(sheet, row)->selected)
                rows.push_back(row);
        return rows;
    }

    // Lets the double-click time run out, with 60 ms to spare, so that the next click on the same
    // place counts as a first click.
    void Wait_Past_Double_Click() { Run_Events(QApplication::doubleClickInterval() + 60); }

    Spreadsheet_Options* options = nullptr;
    Sheet* sheet = nullptr;
    toolkit::GridList* list = nullptr;

private:
    // The widget that had the last press, or null when no button is held. A QPointer turns null by
    // itself if the widget is deleted while an event is handled.
    QPointer<QWidget> m_grab;
};

TEST_F(Grid_Mouse, AHeadingClickSelectsItsColumnAndASecondHeadingKeepsTheFirstOnlyWhenSticky)
{
    struct Case
    {
        int16_t sticky;
        std::vector<int> after_second;
    };
    // The same two clicks run in both modes. Without sticky selection the click on heading 2 drops
    // column 1 and leaves {2}; with it, column 1 stays and the result is {1, 2}.
    for (const Case& c : {Case{0, {2}}, Case{1, {1, 2}}})
    {
        options->sticky_column_selection = c.sticky;
        Click(Heading(1));
        EXPECT_EQ(Selected_Columns(), std::vector<int>{1}) << "sticky " << c.sticky;
        EXPECT_EQ(sheet->selection_mode, SELECT_COLUMNS);
        EXPECT_TRUE(Grid_Column_Selected(1));
        EXPECT_EQ(sheet->focus_column, 1);
        Click(Heading(2));
        EXPECT_EQ(Selected_Columns(), c.after_second) << "sticky " << c.sticky;
        EXPECT_EQ(Grid_Column_Selected(1), c.sticky != 0);
        EXPECT_TRUE(Grid_Column_Selected(2));
        EXPECT_EQ(sheet->focus_column, 2);
        EXPECT_EQ(sheet->column_anchor, 2);
        // A click on the selected heading takes it out again.
        Wait_Past_Double_Click();
        Click(Heading(2));
        EXPECT_FALSE(Grid_Column_Selected(2));
        Wait_Past_Double_Click();
        // Starts the next pass with no selection; under sticky selection a leftover column would
        // be kept and change its result.
        Clear_Selection(sheet);
        EXPECT_TRUE(Selected_Columns().empty());
    }
    // Headings 1 and 2 are clicked without a pause, so this shows that quick clicks count as a
    // double click only when they fall on the same heading.
    EXPECT_TRUE(g_commands.empty()) << "clicks on other headings are no double clicks";
}

TEST_F(Grid_Mouse, AShiftedHeadingClickSelectsTheColumnsBetweenInColumnOrderATenthOfASecondApart)
{
    // This click makes column 3 the anchor from which the shifted click on heading 1 reaches back.
    Click(Heading(3));
    Wait_Past_Double_Click();
    Click(Heading(1), Qt::ShiftModifier);
    EXPECT_EQ(Selected_Columns(), (std::vector<int>{1, 2, 3}));
    for (int32_t position = 1; position <= 3; ++position)
        EXPECT_TRUE(Grid_Column_Selected(position)) << position;
    EXPECT_FALSE(Grid_Column_Selected(4));
    const double first = Get_Column_Pointer(sheet, 1)->selected_at;
    // The selection times rise in column order although the range was clicked from 3 back to 1:
    // column 2 lies one step after column 1, and column 3 two steps. The tolerance is under a
    // hundredth of a step, so equal or swapped times would fail.
    EXPECT_NEAR(Get_Column_Pointer(sheet, 2)->selected_at - first, 1.1574074074074074e-7, 1e-9);
    EXPECT_NEAR(Get_Column_Pointer(sheet, 3)->selected_at - first, 2 * 1.1574074074074074e-7, 1e-9);

    // A shifted click on a selected heading takes the columns between out again.
    Wait_Past_Double_Click();
    // The shifted click before moved the anchor to column 1, so this one covers 1 to 3 again.
    // Heading 3 is already selected, which turns the action into deselecting, and with no column
    // left the mode returns to none.
    Click(Heading(3), Qt::ShiftModifier);
    EXPECT_EQ(Selected_Columns(), std::vector<int>{});
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_FALSE(Grid_Column_Selected(1));
}

TEST_F(Grid_Mouse, ADoubleClickOnAHeadingGivesItsCommandOnlyWithSingleClickColumnSelection)
{
    for (const int16_t single : {int16_t{1}, int16_t{0}})
    {
        g_commands.clear();
        options->single_click_column_selection = single;
        Click(Heading(2));
        // Only the double-click event may add the command. The later single click, after the wait,
        // must leave the count as it was: 1 with the option on and 0 with it off.
        Click(Heading(2), {}, Qt::LeftButton, true);
        EXPECT_EQ(g_commands, single ? std::vector<int32_t>{52} : std::vector<int32_t>{}) << single;
        Wait_Past_Double_Click();
        Click(Heading(2));
        EXPECT_EQ(g_commands.size(), single ? 1u : 0u) << "a click after the double-click time";
        Wait_Past_Double_Click();
        Clear_Selection(sheet);
    }
}

// A double click on a cell of a column with a type is remembered as the pending double-clicked
// cell; one on a row label, in a protected column or on a protected sheet leaves the one before.
TEST_F(Grid_Mouse, ADoubleClickedCellIsRememberedOnlyWhereTheCellMayBeChanged)
{
    // The plain click comes first because a real double click starts with one; the second call
    // sends the double-click event that records the cell.
    Click(Cell(4, 2));
    Click(Cell(4, 2), {}, Qt::LeftButton, true);
    const Double_Click_Cell& pending = Pending_Double_Click_Cell();
    EXPECT_EQ(pending.column, Get_Column_Pointer(sheet, 2));
    EXPECT_EQ(pending.row, 4);
    EXPECT_EQ(pending.row_handle, 4);
    EXPECT_EQ(pending.position, 2);

    // This and the two protected cases that follow expect no new record, so they check that the
    // cell from row 4, column 2 is still there.
    Click(Cell(6, 0));
    Click(Cell(6, 0), {}, Qt::LeftButton, true);
    EXPECT_EQ(Pending_Double_Click_Cell().column, Get_Column_Pointer(sheet, 2)) << "a row label";

    Get_Column_Pointer(sheet, 3)->is_protected = 1;
    Click(Cell(7, 3));
    Click(Cell(7, 3), {}, Qt::LeftButton, true);
    EXPECT_EQ(Pending_Double_Click_Cell().row, 4) << "a protected column";
    // The protection is lifted before the next case, so that there only the sheet's own flag can
    // be the reason for the refusal.
    Get_Column_Pointer(sheet, 3)->is_protected = 0;

    sheet->is_protected = 1;
    Click(Cell(8, 1), {}, Qt::LeftButton, true);
    EXPECT_EQ(Pending_Double_Click_Cell().row, 4) << "a protected sheet";
    sheet->is_protected = 0;

    // With both protections gone a double click is recorded again, which shows that the unchanged
    // values above came from the refusals and not from recording having stopped.
    Click(Cell(9, 3));
    Click(Cell(9, 3), {}, Qt::LeftButton, true);
    EXPECT_EQ(Pending_Double_Click_Cell().column, Get_Column_Pointer(sheet, 3));
    EXPECT_EQ(Pending_Double_Click_Cell().row, 9);
}

TEST_F(Grid_Mouse, TheRowNumberHeadingTogglesEveryRowAndItsDoubleClickGivesTheRowCommand)
{
    // Gives the sheet a column selection first, so that the check for an empty one below has
    // something to prove.
    Click(Heading(2));
    Click(Heading(0));
    // The whole page of 30 rows is selected, including the rows that do not fit in the window.
    EXPECT_EQ(Selected_Rows().size(), 30u);
    EXPECT_EQ(sheet->selection_mode, SELECT_ROWS);
    EXPECT_TRUE(Selected_Columns().empty()) << "a column selection ends";
    EXPECT_NE(list->RowAttributes(list->FirstShownRow()) & toolkit::kGridSelected, 0u);
    // The second press of the double click toggles once more, so the rows picked by the first
    // press are released again. What remains of a double click is the command alone.
    Click(Heading(0), {}, Qt::LeftButton, true);
    EXPECT_TRUE(Selected_Rows().empty());
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(list->RowAttributes(list->FirstShownRow()) & toolkit::kGridSelected, 0u);
    EXPECT_EQ(g_commands, std::vector<int32_t>{124});
}

TEST_F(Grid_Mouse, RowLabelsSelectRowsAndAShiftedLabelTheRowsBetween)
{
    Click(Cell(2, 0));
    EXPECT_EQ(Selected_Rows(), std::vector<int>{2});
    EXPECT_EQ(sheet->selection_mode, SELECT_ROWS);
    EXPECT_EQ(sheet->focus_row, 2);
    EXPECT_NE(list->RowAttributes(2) & toolkit::kGridSelected, 0u);
    // The range runs from the anchor, row 2, to the clicked row 5 with both ends included, and the
    // anchor then moves to 5.
    Click(Cell(5, 0), Qt::ShiftModifier);
    EXPECT_EQ(Selected_Rows(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_NE(list->RowAttributes(4) & toolkit::kGridSelected, 0u);
    EXPECT_EQ(sheet->row_anchor, 5);
    // A click on a selected label takes its row out; the others stay.
    Click(Cell(3, 0));
    EXPECT_EQ(Selected_Rows(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(list->RowAttributes(3) & toolkit::kGridSelected, 0u);
}

// Scrolled sideways, the row labels and the frozen column are drawn by the list's second view;
// clicks there select as they do in the list's own view.
TEST_F(Grid_Mouse, TheFrozenColumnsSelectRowsAndColumnsWhileTheListIsScrolledSideways)
{
    // Eight more columns make the page wider than the 400-pixel window set below; without that
    // there would be nothing to scroll and the frozen view would not be needed.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        ASSERT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, name, sheet->row_count), nullptr);
    Sync_Grid_Columns(sheet);
    ASSERT_EQ(Freeze_Columns(sheet, 1, 2, 0), 1); // the row labels and the first data column
    Book_Document_Window(sheet->book)->SubWindow()->resize(400, 380);
    Run_Events(50);
    Get_Sheet_Grid().Scroll_Columns(sheet, 4);
    Run_Events(50);
    QTableView* frozen = list->FrozenView();
    ASSERT_NE(frozen, nullptr);
    ASSERT_TRUE(frozen->isVisible());
    // Does what Cell does, but through the frozen view: in the list's own view these columns have
    // been scrolled away, so their rectangles there no longer match what is on screen.
    const auto frozen_cell = [&](int row, int column)
    {
        const QRect rect = frozen->visualRect(frozen->model()->index(row, column));
        return frozen->viewport()->mapTo(Root(), rect.center());
    };
    // Makes sure that the point really belongs to the frozen view. Otherwise the test could pass
    // with clicks that reached the list's own view.
    ASSERT_EQ(Root()->childAt(frozen_cell(2, 0)), frozen->viewport()) << "the press lands on the frozen view";
    Click(frozen_cell(2, 0));
    EXPECT_EQ(Selected_Rows(), std::vector<int>{2});
    EXPECT_EQ(sheet->selection_mode, SELECT_ROWS);
    QHeaderView* header = frozen->horizontalHeader();
    const QPoint heading = header->viewport()->mapTo(
        Root(),
        QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
    ASSERT_EQ(Root()->childAt(heading), header->viewport()) << "the press lands on the frozen headings";
    Click(heading);
    EXPECT_EQ(Selected_Columns(), std::vector<int>{1});
    EXPECT_EQ(sheet->selection_mode, SELECT_COLUMNS);
}

TEST_F(Grid_Mouse, ADragOverCellsSelectsTheirRangeAndAPlainPressEndsIt)
{
    Click(Heading(4));
    ASSERT_EQ(sheet->selection_mode, SELECT_COLUMNS);
    // The drag runs from row 1, column 1 to row 3, column 2, so 3 rows by 2 columns give the 6
    // marked cells. The start of the range is kept at index 1 of the range arrays and its end at
    // index 2.
    Drag(Cell(1, 1), Cell(3, 2));
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE);
    EXPECT_TRUE(Selected_Columns().empty());
    EXPECT_EQ(sheet->range_rows[1], 1);
    EXPECT_EQ(sheet->range_rows[2], 3);
    EXPECT_EQ(sheet->range_columns[1], 1);
    EXPECT_EQ(sheet->range_columns[2], 2);
    EXPECT_EQ(list->CellsWithAttributes(toolkit::kGridSelected).size(), 6u);
    EXPECT_FALSE(list->DragSelecting());

    // A press outside the range, without a drag, ends it in the sheet and removes the marks from
    // the grid.
    Click(Cell(6, 3));
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_TRUE(list->CellsWithAttributes(toolkit::kGridSelected).empty());
}

TEST_F(Grid_Mouse, AControlClickTogglesACellOnlyWhenACellSetExists)
{
    Click(Cell(2, 1), Qt::ControlModifier);
    EXPECT_EQ(Cell_Set_Count(sheet), 0);

    Clear_Selection(sheet);
    // Creates the set from code, since the first Control click showed that a click alone does not
    // start one. The clicked cell then makes the count 2.
    ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(sheet, 3), 7), 1);
    Click(Cell(2, 1), Qt::ControlModifier);
    EXPECT_EQ(Cell_Set_Count(sheet), 2);
    // The arguments are in the other order here: the column comes first and then the row, so (1,
    // 2) is the cell clicked as Cell(2, 1).
    EXPECT_EQ(Is_In_Cell_Set(sheet, 1, 2), 1);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE) << "the press only recorded the cell";
    Click(Cell(2, 1), Qt::ControlModifier);
    EXPECT_EQ(Is_In_Cell_Set(sheet, 1, 2), 0);
    EXPECT_EQ(Is_In_Cell_Set(sheet, 3, 7), 1);
    // Pressed on one cell and released on another: nothing is toggled.
    Send(QEvent::MouseButtonPress, Cell(4, 2), Qt::LeftButton, Qt::ControlModifier);
    Send(QEvent::MouseButtonRelease, Cell(5, 2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Cell_Set_Count(sheet), 1);
    EXPECT_TRUE(shell.questions.empty());
}

TEST_F(Grid_Mouse, ARightClickMovesTheFocusOnlyWithoutASelection)
{
    // With nothing selected, the right click moves the focus in the sheet and in the grid alike,
    // and both the busy count and the right-button state are back at 0 afterwards.
    Click(Cell(4, 2), {}, Qt::RightButton);
    EXPECT_EQ(sheet->focus_row, 4);
    EXPECT_EQ(sheet->focus_column, 2);
    EXPECT_EQ(list->FocusRow(), 4);
    EXPECT_EQ(list->FocusColumn(), 2);
    EXPECT_EQ(sheet->busy, 0);
    EXPECT_EQ(Get_Right_Button_Active(), 0);

    // With a column selected the same kind of click must change neither the focus nor the
    // selection, so that an action on the selection still finds it whole.
    Click(Heading(1));
    ASSERT_EQ(sheet->selection_mode, SELECT_COLUMNS);
    Click(Cell(6, 3), {}, Qt::RightButton);
    EXPECT_EQ(sheet->focus_column, 1) << "the heading click made column 1 the focus column";
    EXPECT_NE(sheet->focus_row, 6);
    EXPECT_EQ(Selected_Columns(), std::vector<int>{1}) << "the selection stays";
}

TEST_F(Grid_Mouse, ARightClickOnAPageTabActivatesThatPage)
{
    Book* book = sheet->book;
    // Makes the next page join this Book instead of getting one of its own. Make_Page also
    // activates it, so the Book shows page 1 when the tab of page 0 is clicked.
    Set_Target_Book(book);
    Sheet* second = Make_Page(5);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(book->page_count, 2);
    ASSERT_EQ(book->current_page, 1);
    Run_Events(20);
    // The tab buttons carry their tab id as object name, which is how they are found here.
    auto* tab = Root()->findChild<QPushButton*>(QString::number(sheet->tab_id));
    ASSERT_NE(tab, nullptr);
    const QPoint at = tab->mapTo(Root(), tab->rect().center());
    ASSERT_LE(at.y(), 21);
    Click(at, {}, Qt::RightButton);
    EXPECT_EQ(book->current_page, 0);
    EXPECT_EQ(Get_Current_Sheet(), sheet);
    // The pages share one window, so activating one must show its list, hide the other's and move
    // the checked state between the tabs.
    EXPECT_TRUE(Sheet_Grid_List(sheet)->IsShown());
    EXPECT_FALSE(Sheet_Grid_List(second)->IsShown());
    EXPECT_TRUE(Book_Grid_Interface(book)->IsControlChecked(sheet->tab_id));
    EXPECT_FALSE(Book_Grid_Interface(book)->IsControlChecked(second->tab_id));
    EXPECT_EQ(sheet->busy, 0);
    EXPECT_EQ(second->busy, 0);
    EXPECT_TRUE(g_commands.empty()) << "a right press is no rename";
}

TEST_F(Grid_Mouse, TheAutoUpdateCornerButtonTogglesAndTheHelpButtonDoesNothing)
{
    options->auto_update_server = 1;
    Draw_Corner_Buttons(sheet);
    QWidget* content = Book_Document_Window(sheet->book)->Content();
    auto* update = content->findChild<QCheckBox*>("corner_auto_update");
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(update->isChecked());
    const int32_t width = Corner_Button_Width(sheet->book->row_number_width);
    // The two clicks below use x = width / 2 and x = width + 3. The width must be large enough for
    // the first to lie well inside the left button.
    ASSERT_GT(width, 4);
    // The buttons lie level with the horizontal scroll bar, so this is the middle of a strip as
    // high as the style's scroll bar at the bottom of the window.
    const int y = content->height() - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) / 2;
    const int32_t focus_row = sheet->focus_row;
    const int32_t focus_column = sheet->focus_column;

    Click(QPoint(width / 2, y));
    EXPECT_EQ(sheet->auto_update_off, 0) << "the left half: the help button";
    EXPECT_TRUE(update->isChecked());
    // The field holds the opposite of the check box: turning updates off sets it to 1 and clears
    // the box, and the next click reverses both.
    Click(QPoint(width + 3, y));
    EXPECT_EQ(sheet->auto_update_off, 1);
    EXPECT_FALSE(update->isChecked());
    Wait_Past_Double_Click();
    Click(QPoint(width + 3, y));
    EXPECT_EQ(sheet->auto_update_off, 0);
    EXPECT_TRUE(update->isChecked());
    EXPECT_EQ(sheet->focus_row, focus_row) << "the grid ignores presses on the corner";
    EXPECT_EQ(sheet->focus_column, focus_column);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
}

} // namespace
