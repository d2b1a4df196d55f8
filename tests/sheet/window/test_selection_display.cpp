/*
 * Builds a forty-row numbered sheet in a real window and checks what its grid shows once selection
 * marks, colour sources, hidden rows or the focus change. The tests write straight into the
 * sheet's fields, call the function that carries that state to the screen, and read back list
 * attributes, model roles, grabbed pixels or the status string. The fixture keeps the sheet and
 * its list for all tests, and its helpers set a range and read the highlighted cells. Rows count
 * from 0 in both sheet and list, and the two numberings part once a row is hidden.
 */
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/sheet_status_text.h"
#include "sheet/window/window_sheet_grid.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/grid.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QImage>
#include <QMdiSubWindow>
#include <QTableView>
#include <cstring>
#include <utility>

namespace
{

using Cells = std::vector<std::pair<int, int>>; // (list row, column index)

// The number column "x" is at position 1 with 1 to 40, followed by "y", "z" and "w" at 2 to 4 with
// 0 to 39. So sheet row r holds r + 1 in "x" and r in the others, which is where the expected
// values below come from.
class Selection_Display : public Window_Test
{
protected:
    void SetUp() override
    {
        Window_Test::SetUp();
        sheet = New_Numbered_Page(40);
        ASSERT_NE(sheet, nullptr);
        for (const char* name : {"y", "z", "w"})
        {
            Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name, 40);
            ASSERT_NE(column, nullptr);
            double number = 0;
            for (Cell_Node* node = column->value_first; node; node = node->next)
                node->value.number = number++;
        }
        Activate_Interface(sheet);
        list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr);
        // Room for a dozen rows and every column.
        QWidget* window = list->View();
        // The list's view sits somewhere inside the sub-window, so the parents are climbed until
        // it is found; running out of parents leaves null for the assertion below.
        while (window && !qobject_cast<QMdiSubWindow*>(window))
            window = window->parentWidget();
        ASSERT_NE(window, nullptr);
        window->resize(560, 360);
        Run_Events(50);
        list->SetRect({0, 0, 540, 320});
        // The held rows depend on the list's height, so they are worked out again after the resize
        // and before grid_row_count is read.
        Update_Held_Rows(sheet);
        ASSERT_GE(sheet->grid_row_count, 8);
    }

    Cells Selected_Cells() const
    {
        Cells cells;
        for (const toolkit::GridCellPlace& place : list->CellsWithAttributes(toolkit::kGridSelected))
            cells.emplace_back(place.row, place.column);
        return cells;
    }

    // Both ends are inclusive: rows 0 to 2 with columns 1 to 3 make nine cells. This only stores
    // the range; the list changes when Show_Selection runs.
    void Select_Range(int32_t first_row, int32_t last_row, int32_t first_column, int32_t last_column)
    {
        sheet->selection_mode = SELECT_CELL_RANGE;
        sheet->range_rows[0] = sheet->range_rows[1] = first_row;
        sheet->range_rows[2] = last_row;
        sheet->range_columns[0] = sheet->range_columns[1] = first_column;
        sheet->range_columns[2] = last_column;
    }

    // The list finds a column by its property_id, not by its position, so the position is
    // translated first. These bits belong to the whole column and are separate from those
    // Selected_Cells collects.
    uint32_t Column_Bits(int32_t position) const
    {
        return list->Column(Get_Column_Pointer(sheet, position)->property_id)->attributes &
               toolkit::kGridSelected;
    }

    // The background the view's model gives a cell.
    uint32_t Model_Background(int row, int column) const
    {
        const QAbstractItemModel* model = list->View()->model();
        const QVariant brush = model->data(model->index(row, column), Qt::BackgroundRole);
        // The mask drops the alpha byte that rgb() includes, leaving a plain 0xRRGGBB value. A
        // cell without a brush gives 0, the same as a black one.
        return brush.isValid() ? brush.value<QBrush>().color().rgb() & 0xFFFFFFu : 0;
    }

    Sheet* sheet = nullptr;
    toolkit::GridList* list = nullptr;
};

TEST_F(Selection_Display, ASmallerRangeAndThenColumnsLeaveOnlyWhatIsSelected)
{
    ASSERT_GE(sheet->grid_row_count, 4);
    Select_Range(0, 2, 1, 3);
    Show_Selection(sheet);
    EXPECT_EQ(Selected_Cells().size(), 9u);
    // The old range is deliberately not cleared first, so Show_Selection itself has to take the
    // bits off the seven cells that drop out.
    Select_Range(1, 2, 2, 2);
    Show_Selection(sheet);
    EXPECT_EQ(Selected_Cells(), (Cells{{1, 2}, {2, 2}}));
    // The expected colour is taken from the list, so the check holds whatever highlight colour is
    // set.
    const uint32_t highlight = list->DrawnColours(1, 2).background;
    EXPECT_EQ(Model_Background(1, 2), highlight);
    EXPECT_NE(Model_Background(0, 2), highlight) << "a cell of the old range is drawn as before";

    Clear_Cell_Selection(sheet);
    EXPECT_TRUE(Selected_Cells().empty());
    // A column selection needs both the column's own mark and the sheet's mode.
    Get_Column_Pointer(sheet, 3)->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;
    Show_Selection(sheet);
    EXPECT_TRUE(Selected_Cells().empty());
    EXPECT_EQ(Column_Bits(3), toolkit::kGridSelected);
    EXPECT_EQ(Column_Bits(2), 0u);
    // No Show_Selection follows, so clearing must itself remove the bits from the list and reset
    // the mode.
    Clear_Column_Selection(sheet);
    EXPECT_EQ(Column_Bits(3), 0u);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
}

TEST_F(Selection_Display, HidingRowsUnderASelectedRangeKeepsTheBitsOnTheRangesCells)
{
    Select_Range(2, 4, 1, 1);
    Show_Selection(sheet);
    ASSERT_EQ(Selected_Cells(), (Cells{{2, 1}, {3, 1}, {4, 1}}));
    Get_Row_Record(sheet, 1)->restricted = 1;
    // The count is kept in step with the one row marked above.
    sheet->restricted_count = 1;
    sheet->restriction_active = 1;
    sheet->show_restricted = 0;
    Set_Displayed_Row_Range(sheet);
    // Show_Selection is not called again: the rebuild has to move the bits with the sheet rows,
    // one list row up.
    Get_Window_Sheet_Grid().Rebuild_Grid(sheet);
    EXPECT_EQ(Selected_Cells(), (Cells{{1, 1}, {2, 1}, {3, 1}}))
        << "list rows 1 to 3 now show sheet rows 2 to 4";
    // List row 1 now shows sheet row 2, whose "x" value is 3.
    EXPECT_EQ(list->View()->model()->index(1, 1).data().toString().toStdString(), "3");
}

TEST_F(Selection_Display, ASheetScrolledAwayFromTheRangeChangesNoCellAndRowsFollowTheirMarks)
{
    Get_Window_Sheet_Grid().Scroll_To_Row(sheet, 30, 0, false);
    ASSERT_GT(sheet->grid_row_count, 0);
    // The first held row must lie beyond rows 0 to 3, or the range below would be partly in view.
    ASSERT_GE(sheet->grid_rows[0], 20);
    Select_Range(0, 3, 1, 2);
    Show_Selection(sheet);
    EXPECT_TRUE(Selected_Cells().empty());

    Clear_Cell_Selection(sheet);
    const int32_t first = sheet->grid_rows[0];
    Get_Row_Record(sheet, first + 1)->selected = 1;
    sheet->selection_mode = SELECT_ROWS;
    Show_Selection(sheet);
    // No row is hidden here, so a sheet row number also serves as the list row.
    EXPECT_EQ(list->RowAttributes(first + 1) & toolkit::kGridSelected, toolkit::kGridSelected);
    EXPECT_EQ(list->RowAttributes(first) & toolkit::kGridSelected, 0u);
    Clear_Row_Selection(sheet);
    EXPECT_EQ(list->RowAttributes(first + 1) & toolkit::kGridSelected, 0u);
}

TEST_F(Selection_Display, RulesAScaleFactorColoursAndACellSetAreDrawn)
{
    // A factor with coloured levels beside "y", which takes its colours from it.
    Column* factor = Create_Column_With_Values(sheet, COLUMN_FACTOR, "F", 40);
    ASSERT_NE(factor, nullptr);
    factor->nlevels = 2;
    factor->level_colours = static_cast<int32_t*>(platform::MemZalloc(3 * sizeof(int32_t), factor));
    factor->level_colours[0] = 0xFFD080;
    factor->level_colours[1] = 0x80D0FF;
    factor->level_colours[2] = 0xFFFFFF;
    int32_t row = 0;
    // Even rows get level 1 and odd rows level 2; level n takes entry n - 1 of the colours.
    for (Cell_Node* node = factor->value_first; node; node = node->next, ++row)
        node->value.number = row % 2 + 1;
    Column* y = Get_Column_Pointer(sheet, 2);
    y->colour_source = factor;

    // "x" (1 to 40): at least 5 in red text, at most 2 on a green background (rules colour the
    // text here, so the green is text too).
    Column* x = Get_Column_Pointer(sheet, 1);
    x->has_conditional_format = 1;
    x->condition_kinds[0] = CONDITION_AT_MOST;
    x->condition_values[0] = 2;
    x->condition_colours[0] = 0x008000;
    x->condition_kinds[1] = CONDITION_AT_LEAST;
    x->condition_values[1] = 5;
    x->condition_colours[1] = 0xC00000;
    sheet->colour_text = 1;

    // "z" (0 to 39) on palette 1 from 0 to 8.
    Column* z = Get_Column_Pointer(sheet, 3);
    z->scale_palette = 1;
    z->scale_low = 0;
    z->scale_high = 8;
    z->scale_intensity = 1;

    Column* w = Get_Column_Pointer(sheet, 4);
    // Toggling a cell that was not in the set returns 1.
    ASSERT_EQ(Toggle_Cell_In_Set(w, 1), 1);
    ASSERT_EQ(Toggle_Cell_In_Set(w, 3), 1);
    // The fields above were set directly, so a redraw is requested and its events run before the
    // picture is grabbed.
    list->Redraw();
    Run_Events(50);
    Screenshot("sheet-colours.png");

    const QImage picture = list->View()->viewport()->grab().toImage();
    // Samples two pixels inside the left edge at mid-height, to read the cell's background.
    auto pixel = [&](int list_row, int column)
    {
        const QRect cell = list->View()->visualRect(list->View()->model()->index(list_row, column));
        return picture.pixel(cell.left() + 2, cell.center().y()) & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(0, 2), 0xFFD080u) << "row 0 holds level 1";
    EXPECT_EQ(pixel(1, 2), 0x80D0FFu);
    EXPECT_EQ(pixel(1, 3), 0x4182FFu) << "1 on the scale from 0 to 8: half way to its second colour";
    EXPECT_EQ(pixel(2, 3), 0x32B4FFu);
    EXPECT_EQ(pixel(4, 3), 0xFFFFFFu);
    // Cells of a set are expected in the same colour as an ordinary cell selection.
    const uint32_t selection = sheet->view_options->colour_cell_selection & 0xFFFFFFu;
    EXPECT_EQ(pixel(1, 4), selection);
    EXPECT_EQ(pixel(3, 4), selection);
    EXPECT_NE(pixel(2, 4), selection);
    const QAbstractItemModel* model = list->View()->model();
    // List row 6 holds 7, which meets the "at least 5" rule; row 1 holds 2, exactly on the "at
    // most 2" limit, which counts as a match.
    EXPECT_EQ(model->data(model->index(6, 1), Qt::ForegroundRole).value<QBrush>().color().rgb() & 0xFFFFFFu,
              0xC00000u);
    EXPECT_EQ(model->data(model->index(1, 1), Qt::ForegroundRole).value<QBrush>().color().rgb() & 0xFFFFFFu,
              0x008000u);
    EXPECT_FALSE(model->data(model->index(3, 1), Qt::ForegroundRole).isValid()) << "4 matches no rule";
}

TEST_F(Selection_Display, TheStatusLineIsComposedOnlyWhenWhatItShowsChanged)
{
    // The text is held outside the sheet, so anything composed earlier has to be dropped first.
    Reset_Sheet_Status_Text();
    std::strcpy(sheet->title_text, "Trial A");
    sheet->focus_column = 2;
    sheet->focus_row = 4;
    Update_Sheet_Status_Text(sheet, 0);
    // The row is shown counting from 1, so focus_row 4 reads "Row: 5", while the column position
    // is shown as it stands. The brackets hold 40 rows and 4 columns.
    EXPECT_STREQ(Sheet_Status_Text(), "Trial A\t \t[40, 4]\tRow: 5 Column: 2\t ");

    std::strcpy(sheet->title_text, "Trial B"); // not an input of the line
    Update_Sheet_Status_Text(sheet, 0);
    EXPECT_STREQ(Sheet_Status_Text(), "Trial A\t \t[40, 4]\tRow: 5 Column: 2\t ") << "composed once";
    Update_Sheet_Status_Text(sheet, 1);
    EXPECT_STREQ(Sheet_Status_Text(), "Trial B\t \t[40, 4]\tRow: 5 Column: 2\t ") << "forced";

    sheet->is_protected = 1;
    sheet->frozen = 1;
    sheet->has_cell_notes = 1;
    Get_Spreadsheet_Options()->enter_across = 1;
    sheet->auto_update_off = 1;
    // Not forced: the changed flags alone must cause the line to be composed again.
    Update_Sheet_Status_Text(sheet, 0);
    EXPECT_STREQ(Sheet_Status_Indicators(), "<ABPFU->");

    // These options are reached without a sheet, so the setting is put back rather than left for
    // later tests.
    Get_Spreadsheet_Options()->enter_across = 0;
    sheet->is_protected = sheet->frozen = sheet->has_cell_notes = sheet->auto_update_off = 0;
    sheet->restriction_active = 1;
    // Only the count is set and no row is marked, so the 25 comes from 40 - 15.
    sheet->restricted_count = 15;
    sheet->subset_on_update = 1;
    Update_Sheet_Status_Text(sheet, 0);
    EXPECT_STREQ(Sheet_Status_Text(), "Trial B\t \t[25 / 40, 4]\tRow: 5 Column: 2\t(Subset)\t<R>");
    sheet->restriction_active = 0;
    sheet->restricted_count = 0;
    sheet->subset_on_update = 0;

    // The restriction fields have just been reset too, yet the old text must stay while the focus
    // is on column 0.
    sheet->focus_column = 0;
    Update_Sheet_Status_Text(sheet, 0);
    EXPECT_STREQ(Sheet_Status_Text(), "Trial B\t \t[25 / 40, 4]\tRow: 5 Column: 2\t(Subset)\t<R>")
        << "no line for the row-label column";
    // Passes if a forced update without a sheet simply returns.
    Update_Sheet_Status_Text(nullptr, 1);
}

TEST_F(Selection_Display, ALongTitleIsCutBetweenCharacters)
{
    Reset_Sheet_Status_Text();
    // The title is 81 bytes long, 79 letters and a two-byte character. Cutting at 80 bytes would
    // leave half of that character, so all of it must go and 79 letters remain.
    std::string title(79, 'a');
    title += "\xC3\xA9"; // é across the 80th byte
    std::strcpy(sheet->title_text, title.c_str());
    sheet->focus_column = 1;
    sheet->focus_row = 0;
    Update_Sheet_Status_Text(sheet, 1);
    EXPECT_EQ(std::string(Sheet_Status_Text()), std::string(79, 'a') + "\t \t[40, 4]\tRow: 1 Column: 1\t ");
}

} // namespace
