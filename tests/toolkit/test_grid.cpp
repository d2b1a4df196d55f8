/*
 * Tests the toolkit's grid: virtual rows, column definitions, edits, focus, mouse presses, fixed
 * columns and plain controls. A fixture builds the grid on a shown host widget and logs the events
 * it delivers, and a test can plug in a rule that refuses some of them. An action that can be
 * refused is reported first in the Before phase and, if accepted, again in the After phase, so
 * many checks simply count the two. Cell text is computed from the position, which lets a test see
 * which cell was fetched.
 */
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>

using namespace toolkit;
using testsupport::WaitUntil;

namespace
{

// A top-level widget holding one interface, with the events it delivered.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        // The event comes by reference because setting its refused flag is how the handler says no
        // to the grid. The copy goes into the log first, so refused events are counted as well.
        grid = std::make_unique<GridInterface>(1, &host,
                                               [this](GridEvent& event)
                                               {
                                                   events.push_back(event);
                                                   if (refuse && refuse(event))
                                                       event.refused = true;
                                               });
        grid->Widget()->resize(400, 300);
        host.show();
    }

    // Columns have both an id and a position: ids start at 32767, so id 32768 is the column at
    // position 1. Calls about columns take the id, while cell calls and events use the position.
    GridList* MakeList(int rows, int columns)
    {
        GridList* list = grid->CreateList(10, {0, 0, 400, 300});
        for (int c = 0; c < columns; ++c)
        {
            GridColumnDef column;
            column.id = 32767 + c;
            column.width = 60;
            column.heading = "c" + std::to_string(c);
            list->InsertColumn(c, column);
        }
        list->SetCellSource([](int row, int column)
                            { return std::to_string(row) + ":" + std::to_string(column); });
        list->SetRowCount(rows);
        return list;
    }

    int Count(GridEventType type, GridPhase phase) const
    {
        int n = 0;
        for (const GridEvent& event : events)
            n += event.type == type && event.phase == phase;
        return n;
    }

    // Declared before the grid, so the grid is destroyed first, while the widget it was built on
    // still exists.
    QWidget host;
    std::unique_ptr<GridInterface> grid;
    std::vector<GridEvent> events;
    // Asked about each event the fixture's handler receives, in either phase. Left empty, it
    // refuses nothing.
    std::function<bool(const GridEvent&)> refuse;
};

TEST_F(GridFixture, AMillionRowsAreFetchedOnlyWhereTheyAreShown)
{
    GridList* list = MakeList(1000000, 3);
    QApplication::processEvents();
    // repaint() draws at once and does not wait for the event loop, so the counters already
    // include this drawing when they are read.
    list->View()->viewport()->repaint();
    const int held = list->RowsHeld();
    EXPECT_GT(held, 3);
    // The limit is the number of rows held for the view, measured above, so the check does not
    // depend on the row height and would fail if rows out of sight were fetched.
    EXPECT_LE(list->RowsAsked(), held + 1);

    list->ResetRowsAsked();
    list->ScrollToEnd();
    list->View()->viewport()->repaint();
    // The first shown row plus the number shown reaches the row count, which puts the last row,
    // 999999, at the bottom of the view.
    EXPECT_EQ(list->FirstShownRow() + list->ShownRowCount(), 1000000);
    EXPECT_GT(list->RowsAsked(), 0);
    EXPECT_LE(list->RowsAsked(), held + 1);
    EXPECT_EQ(list->View()->model()->index(999999, 2).data().toString().toStdString(), "999999:2");
}

TEST_F(GridFixture, ColumnsComeFromDefinitionsAndFollowWidthHeadingAndAttributes)
{
    GridList* list = MakeList(5, 2);
    EXPECT_EQ(list->ColumnIndex(32768), 1);
    // Position 0 is valid, but id 32768 already belongs to the second column, so the insertion is
    // turned down.
    EXPECT_FALSE(list->InsertColumn(0, GridColumnDef{32768, 10, "again"}));
    EXPECT_TRUE(list->SetColumnHeading(32768, "name\nextra"));
    EXPECT_EQ(list->View()->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "name\nextra");
    // A width of 0 hides the column. While hidden it has no left edge to report, and a later width
    // above 0 brings it back.
    EXPECT_TRUE(list->SetColumnWidth(32768, 0));
    EXPECT_TRUE(list->View()->isColumnHidden(1));
    int left = 0;
    EXPECT_FALSE(list->ColumnLeft(32768, &left));
    EXPECT_TRUE(list->SetColumnWidth(32768, 48));
    EXPECT_FALSE(list->View()->isColumnHidden(1));
    EXPECT_EQ(list->View()->columnWidth(1), 48);
    int first = 0;
    EXPECT_TRUE(list->ColumnLeft(32767, &first));
    EXPECT_TRUE(list->ColumnLeft(32768, &left));
    // The second column starts where the first ends, and the first still has the width of 60 given
    // by MakeList.
    EXPECT_EQ(left - first, 60);
    EXPECT_TRUE(list->SetColumnAttributes(32767, kGridSelected | kGridRightJustified));
    // The alignment value can also hold vertical flags, so it is masked before the comparison.
    EXPECT_EQ(list->View()->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
    list->SetFixedColumns(1);
    // The count is taken from the left: with 1, the first column is fixed and the second is not.
    EXPECT_TRUE(list->Column(32767)->fixed);
    EXPECT_FALSE(list->Column(32768)->fixed);
    EXPECT_TRUE(list->RemoveColumn(32767));
    EXPECT_EQ(list->ColumnCount(), 1);
    // The id went away with its column, so setting a width for it now fails.
    EXPECT_FALSE(list->SetColumnWidth(32767, 5));
    list->SetHeadingHeight(41);
    EXPECT_EQ(list->HeadingHeight(), 41);
}

TEST_F(GridFixture, ARefusedEditLeavesTheCellAndAnAcceptedOneIsHandedOverCut)
{
    GridList* list = MakeList(5, 2);
    GridColumnDef limited{40000, 60, "t"};
    limited.textLimit = 4;
    list->InsertColumn(2, limited);
    refuse = [](const GridEvent& event)
    { return event.type == GridEventType::CellEdit && event.text == "no"; };
    // The refusal comes in the Before phase, so no After event follows and the edit goes no
    // further.
    list->EnterText(1, 0, "no");
    EXPECT_EQ(Count(GridEventType::CellEdit, GridPhase::Before), 1);
    EXPECT_EQ(Count(GridEventType::CellEdit, GridPhase::After), 0);
    list->EnterText(1, 2, "abcdéfg");
    ASSERT_EQ(Count(GridEventType::CellEdit, GridPhase::After), 1);
    // The limit of 4 cuts "abcdéfg" down to "abcd", and the After event already carries the
    // shortened text.
    EXPECT_EQ(events.back().text, "abcd");
    EXPECT_EQ(events.back().objectId, 40000);
    // The grid keeps no data of its own.
    EXPECT_EQ(list->View()->model()->index(1, 2).data().toString().toStdString(), "1:2");
}

TEST_F(GridFixture, FocusMovesOfTheUserCanBeRefusedAndTheProgramsAreSilent)
{
    GridList* list = MakeList(20, 3);
    list->SetFocusCell(2, 1);
    EXPECT_EQ(list->FocusRow(), 2);
    EXPECT_EQ(list->FocusColumn(), 1);
    EXPECT_TRUE(events.empty());

    refuse = [](const GridEvent& event) { return event.type == GridEventType::CellFocus && event.row == 5; };
    QTableView* view = list->View();
    // Moving the current index in Qt's selection model stands in for the user. It bypasses
    // SetFocusCell, so the grid reports the move and lets it be refused.
    view->selectionModel()->setCurrentIndex(view->model()->index(5, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(list->FocusRow(), 2);
    view->selectionModel()->setCurrentIndex(view->model()->index(6, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(list->FocusRow(), 6);
    // Two moves were tried, to rows 5 and 6, and both were asked about; row 5 was refused, so
    // there is a single After event.
    EXPECT_EQ(Count(GridEventType::CellFocus, GridPhase::Before), 2);
    EXPECT_EQ(Count(GridEventType::CellFocus, GridPhase::After), 1);
}

TEST_F(GridFixture, PressesOnCellsAndHeadingsGoBeforeAndAfter)
{
    GridList* list = MakeList(20, 3);
    // Lets pending layout work finish, because the press is aimed at the cell's rectangle on the
    // screen.
    QApplication::processEvents();
    QWidget* viewport = list->View()->viewport();
    const QRect cell = list->View()->visualRect(list->View()->model()->index(1, 1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(cell.center()),
                      QPointF(viewport->mapToGlobal(cell.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(Count(GridEventType::CellClick, GridPhase::After), 1);
    // Searched for by type and phase, so the test does not rely on the click's place in the log.
    const auto click =
        std::find_if(events.begin(), events.end(),
                     [](const GridEvent& event)
                     { return event.type == GridEventType::CellClick && event.phase == GridPhase::After; });
    EXPECT_EQ(click->row, 1);
    EXPECT_EQ(click->column, 1);
    EXPECT_TRUE(click->shift);

    refuse = [](const GridEvent& event) { return event.type == GridEventType::HeadingClick; };
    QWidget* headings = list->View()->horizontalHeader()->viewport();
    // Five pixels into the third heading, measured in the header's viewport, which is also where
    // the press is sent.
    const int x = list->View()->horizontalHeader()->sectionViewportPosition(2) + 5;
    QMouseEvent heading(QEvent::MouseButtonPress, QPointF(x, 5), QPointF(headings->mapToGlobal(QPoint(x, 5))),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(headings, &heading);
    EXPECT_EQ(Count(GridEventType::HeadingClick, GridPhase::Before), 1);
    EXPECT_EQ(Count(GridEventType::HeadingClick, GridPhase::After), 0);
    EXPECT_EQ(events.back().column, 2);
}

// Scrolled sideways, the fixed columns stay at the left in a view of their own that scrolls down
// with the list and takes presses as the list does; scrolled back, the list alone shows all.
TEST_F(GridFixture, FixedColumnsStayAtTheLeftWhileTheListScrollsSideways)
{
    // With the widths set below, the columns take 30 + 50 + 10 × 60 = 680 pixels in a widget 400
    // wide, so there is room to scroll sideways.
    GridList* list = MakeList(1000, 12);
    list->SetColumnWidth(32767, 30);
    list->SetColumnWidth(32767 + 1, 50);
    list->SetFixedColumns(2);
    QApplication::processEvents();
    QTableView* view = list->View();
    EXPECT_EQ(list->FrozenView(), nullptr) << "nothing to hold while unscrolled";
    int left = -1;
    ASSERT_TRUE(list->ColumnLeft(32767 + 2, &left));
    // Where the first data column starts before any scrolling. It is the reference for the
    // scrolled position and for the return.
    const int unscrolled_data_left = left;

    list->ScrollColumns(3);
    QApplication::processEvents();
    QTableView* fixed = list->FrozenView();
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->model(), view->model());
    EXPECT_EQ(fixed->selectionModel(), view->selectionModel());
    // The second view shares the model and the selection and differs in what it hides: columns 0
    // and 1 are shown there, 2 to 11 are hidden.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(fixed->isColumnHidden(c), c >= 2) << c;
    // The two fixed widths together, 30 + 50.
    EXPECT_EQ(fixed->width(), 80);
    // The fixed columns keep their places; the data columns start after them, three scrolled off.
    ASSERT_TRUE(list->ColumnLeft(32767, &left));
    // Left edges are counted from the outside of the list, so the first column starts after the
    // frame.
    EXPECT_EQ(left, view->frameWidth());
    ASSERT_TRUE(list->ColumnLeft(32767 + 1, &left));
    EXPECT_EQ(left, view->frameWidth() + 30);
    // Columns 2, 3 and 4 are scrolled off, so column 5 stands where column 2 stood.
    ASSERT_TRUE(list->ColumnLeft(32767 + 5, &left));
    EXPECT_EQ(left, unscrolled_data_left) << "the fourth data column is now the first shown";
    EXPECT_EQ(view->columnAt(0), 5);

    // One vertical scroll: the rows of both views stay side by side.
    list->ScrollToRow(500);
    QApplication::processEvents();
    EXPECT_EQ(fixed->rowAt(0), 500);
    EXPECT_EQ(list->FirstShownRow(), 500);

    // A press on a fixed cell is the list's cell press.
    events.clear();
    // Row 501 is the second row shown after scrolling to 500, so its rectangle lies inside the
    // view and can be pressed.
    const QRect cell = fixed->visualRect(fixed->model()->index(501, 1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(cell.center()),
                      QPointF(fixed->viewport()->mapToGlobal(cell.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(fixed->viewport(), &press);
    ASSERT_EQ(Count(GridEventType::CellClick, GridPhase::After), 1);
    EXPECT_EQ(events.back().row, 501);
    EXPECT_EQ(events.back().column, 1);
    EXPECT_EQ(events.back().list, list);

    // Back to the left edge: one view again, every column in it.
    list->ScrollColumns(-3);
    QApplication::processEvents();
    EXPECT_EQ(list->FrozenView(), nullptr);
    // The earlier pointer is still used here, so scrolling back must hide this view and not delete
    // it.
    EXPECT_FALSE(fixed->isVisible());
    EXPECT_FALSE(view->isColumnHidden(0));
    ASSERT_TRUE(list->ColumnLeft(32767 + 2, &left));
    EXPECT_EQ(left, unscrolled_data_left);
    EXPECT_EQ(view->columnAt(0), 0);

    // Without fixed columns nothing is held.
    list->SetFixedColumns(0);
    list->ScrollColumns(2);
    QApplication::processEvents();
    EXPECT_EQ(list->FrozenView(), nullptr);
    // Two columns are scrolled off and none is held back, so column 2 is at the left edge.
    EXPECT_EQ(view->columnAt(0), 2);
}

TEST_F(GridFixture, ControlsAreFoundByIdAndATabsCheckIsTheProgramsToSet)
{
    ASSERT_TRUE(grid->CreateControl(GridControlKind::Button, 1, {0, 0, 20, 22}, "|<"));
    // Id 1 is taken, so a second control with it is not created and the first one stays.
    EXPECT_FALSE(grid->CreateControl(GridControlKind::Button, 1, {0, 0, 20, 22}, "again"));
    // The last argument names the container. Number 2 does not exist yet, so the tab is refused;
    // the same call succeeds once the container has been made.
    EXPECT_FALSE(grid->CreateControl(GridControlKind::Tab, 3, {0, 0, 40, 20}, "orphan", 2));
    ASSERT_TRUE(grid->CreateControl(GridControlKind::Container, 2, {0, 66, 300, 20}, ""));
    ASSERT_TRUE(grid->CreateControl(GridControlKind::Tab, 3, {0, 0, 40, 20}, "Sheet1", 2));
    EXPECT_EQ(grid->FirstObjectId(), 1);
    auto* tab = grid->Widget()->findChild<QPushButton*>("3");
    ASSERT_NE(tab, nullptr);
    tab->click();
    ASSERT_EQ(Count(GridEventType::ControlClick, GridPhase::After), 1);
    EXPECT_EQ(events.back().objectId, 3);
    // The click is reported but does not change the check, which waits for SetControlChecked.
    EXPECT_FALSE(grid->IsControlChecked(3));
    EXPECT_TRUE(grid->SetControlChecked(3, true));
    EXPECT_TRUE(grid->IsControlChecked(3));

    // Deleting a container takes its tabs along, even from inside a press on one of them.
    grid->SetHandler(
        [this](GridEvent& event)
        {
            // This handler replaces the recording one. It deletes the container in the After
            // phase, while the click on the tab inside it is still being delivered, so the button
            // has to survive until that click returns.
            if (event.phase == GridPhase::After)
                grid->DeleteObject(2);
        });
    tab->click();
    EXPECT_FALSE(grid->HasObject(2));
    EXPECT_FALSE(grid->HasObject(3));
    EXPECT_TRUE(grid->HasObject(1));
    // Runs what the deletion may have left queued. The tab pointer must not be used from here on.
    QApplication::processEvents();
}

} // namespace
