/*
 * Checks that a sheet's grid list follows the sheet's own records: heading height and text, column
 * selection mode, current marks, widths and text limits, fonts, heading pictures, and also the
 * busy cursor. The tests run on one four-row sheet that the fixture builds and activates. A
 * typical test writes a field of the sheet or column directly, calls the display function that
 * carries it to the grid, and then reads the grid back. That call is the step under test, so an
 * expectation placed before it would describe the earlier state.
 */
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/window_sheet_grid.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/cursor.h"
#include "toolkit/fonts.h"
#include "toolkit/grid.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <cstring>

namespace
{

class Grid_Display : public Window_Test
{
protected:
    // The page is activated before its list is fetched, and `one_line` is read last, while no test
    // has yet changed the heading mode. Columns stand at 0 for the row labels, 1 for "x" and 2 for
    // "y", which is why the tests use list index 2 for `second`.
    void SetUp() override
    {
        Window_Test::SetUp();
        sheet = New_Numbered_Page(4);
        ASSERT_NE(sheet, nullptr);
        second = Create_Column_With_Values(sheet, COLUMN_VARIATE, "y", 4);
        Activate_Interface(sheet);
        list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr);
        one_line = list->HeadingHeight();
    }

    // Looks the column up by its property id and not by its position, so the answer stays right
    // when columns are added or moved.
    std::string Heading(const Column* column) const { return list->Column(column->property_id)->heading; }

    Sheet* sheet = nullptr;
    Column* second = nullptr;
    toolkit::GridList* list = nullptr;
    int one_line = 0;
};

TEST_F(Grid_Display, ExtraTextSwitchesToTwoHeadingLinesAndBackToOne)
{
    ASSERT_EQ(Set_Heading_Lines(sheet, 1), 1);
    EXPECT_EQ(sheet->heading_lines, 1);
    EXPECT_EQ(sheet->view_options->two_heading_lines, 0) << "no column has extra text";
    EXPECT_EQ(list->HeadingHeight(), one_line);

    // The description is written straight into the column, so nothing changes on screen until
    // Show_Column_Heading runs. One column with extra text is enough to make the whole heading row
    // two lines high, while "x" keeps its plain one-line text.
    std::strcpy(second->description, "cm");
    Show_Column_Heading(second);
    EXPECT_EQ(sheet->view_options->two_heading_lines, 1);
    EXPECT_EQ(list->HeadingHeight(), Heading_Height(sheet, 2));
    EXPECT_GT(Heading_Height(sheet, 2), Heading_Height(sheet, 1));
    EXPECT_EQ(Heading(second), "y\ncm");
    EXPECT_EQ(Heading(sheet->first_column->next), "x");

    second->description[0] = '\0';
    Show_Column_Heading(second);
    EXPECT_EQ(sheet->view_options->two_heading_lines, 0);
    EXPECT_EQ(list->HeadingHeight(), Heading_Height(sheet, 1));
    EXPECT_EQ(Heading(second), "y");

    // Out of heading mode the extra text is not shown.
    std::strcpy(second->description, "cm");
    EXPECT_EQ(Set_Heading_Lines(sheet, 0), 1);
    Show_Column_Heading(second);
    EXPECT_EQ(Heading(second), "y");
    EXPECT_EQ(sheet->view_options->two_heading_lines, 0);
    // A null sheet is answered with 0 and is not followed.
    EXPECT_EQ(Set_Heading_Lines(nullptr, 1), 0);
}

TEST_F(Grid_Display, ASecondSelectedColumnSwitchesToMultipleColumnSelection)
{
    sheet->selection_mode = SELECT_COLUMNS;
    // `first_column` is the row-label column, so its `next` is the data column "x". With one
    // selected column the list stays in single selection; the second turns multiple selection on,
    // and dropping back to one turns it off again.
    sheet->first_column->next->selected = 1;
    Set_Multi_Column_Mode(sheet);
    EXPECT_FALSE(list->MultipleColumns());
    second->selected = 1;
    Set_Multi_Column_Mode(sheet);
    EXPECT_TRUE(list->MultipleColumns());
    second->selected = 0;
    Set_Multi_Column_Mode(sheet);
    EXPECT_FALSE(list->MultipleColumns());
}

TEST_F(Grid_Display, CurrentMarksAreClearedOnlyWhileSheetsHaveWindows)
{
    sheet->focus_column = 2;
    sheet->focus_position = 1;
    Mark_Current_Column(sheet, 2, 1);
    Mark_Current_Row(sheet, 1, 1);
    uint32_t word = 0;
    ASSERT_TRUE(shell.Get_Grid_Column_Attributes(second, &word));
    ASSERT_TRUE(word & GRID_CURRENT_MARK);
    // Sheet row 1 was marked, so the list row is one below the first shown row.
    const int row = list->FirstShownRow() + 1;
    ASSERT_TRUE(list->RowAttributes(row) & GRID_CURRENT_MARK);

    // While the windowless switch is on, clearing must leave the marks alone. The switch goes back
    // to 0 before the real clearing below, which would otherwise do nothing as well.
    Set_Windowless_Build(1);
    Clear_Current_Marks(sheet);
    Set_Windowless_Build(0);
    ASSERT_TRUE(shell.Get_Grid_Column_Attributes(second, &word));
    EXPECT_TRUE(word & GRID_CURRENT_MARK);

    sheet->busy = 0;
    Clear_Current_Marks(sheet);
    ASSERT_TRUE(shell.Get_Grid_Column_Attributes(second, &word));
    EXPECT_FALSE(word & GRID_CURRENT_MARK);
    EXPECT_FALSE(list->RowAttributes(row) & GRID_CURRENT_MARK);
    EXPECT_EQ(sheet->busy, 0);
    EXPECT_EQ(Get_Current_Sheet(), sheet);
}

TEST_F(Grid_Display, TheBusyCursorLastsUntilTheEventLoopRunsAgain)
{
    Set_Busy_Cursor();
    // Setting the cursor twice must not need two resets: one run of the event loop ends it.
    Set_Busy_Cursor();
    EXPECT_TRUE(toolkit::IsBusyCursorShown());
    Run_Events(10);
    EXPECT_FALSE(toolkit::IsBusyCursorShown());
}

TEST_F(Grid_Display, GridColumnsFollowTheSheetsColumnsWidthsAndTextLimits)
{
    EXPECT_EQ(list->ColumnCount(), 3);
    // Widths are held in characters and drawn at 8 pixels each. The grid's text limit is the
    // column's plus 2, so the 90 set below becomes 92.
    EXPECT_EQ(list->Column(second->property_id)->width, second->width * 8);
    EXPECT_EQ(list->Column(second->property_id)->textLimit, second->text_limit + 2);
    EXPECT_EQ(list->FixedColumns(), 1);
    second->text_limit = 90;
    shell.Set_Grid_Text_Limit(second);
    EXPECT_EQ(list->Column(second->property_id)->textLimit, 92);

    // Both sides are set: the flag in the column's record and the zero width in the grid.
    // Redrawing after a column is added makes the grid columns again, and the flag is what can
    // keep position 2 hidden then.
    second->hidden = 1;
    Get_Sheet_Grid().Set_Column_Width(sheet, 2, 0);
    EXPECT_TRUE(list->View()->isColumnHidden(2));
    Column* added = Create_Column_With_Values(sheet, COLUMN_TEXT, "Comment", 4);
    ASSERT_NE(added, nullptr);
    shell.Redraw_Grid_List(sheet);
    EXPECT_EQ(list->ColumnCount(), 4);
    EXPECT_EQ(list->ColumnIndex(added->property_id), 3);
    EXPECT_GT(added->property_id, second->property_id);
    EXPECT_TRUE(list->View()->isColumnHidden(2))
        << "a hidden column stays hidden when the columns are made again";
}

TEST_F(Grid_Display, FactorsAreDrawnInTheSheetsFactorFont)
{
    Sheet_View_Options* view = sheet->view_options;
    ASSERT_NE(view->factor_font, nullptr) << "a sheet with a window has its fonts";
    for (Toolkit_Font font : view->fonts)
        ASSERT_NE(font, nullptr);
    const auto* factor_font = static_cast<const toolkit::GridFont*>(view->factor_font);
    EXPECT_EQ(factor_font->family, view->cell_font.family);
    EXPECT_EQ(factor_font->size, view->cell_font.size);
    EXPECT_EQ(factor_font->style, view->cell_font.style | toolkit::kFontItalic);
    const auto* highlight = static_cast<const toolkit::GridFont*>(view->fonts[3]);
    // The highlight must differ from the headings: it is bold when the heading font is exactly
    // italic, and italic for any other heading style.
    EXPECT_EQ(highlight->style,
              view->head_font.style == toolkit::kFontItalic ? toolkit::kFontBold : toolkit::kFontItalic);

    double level = 1;
    // Gives the four cells the values 1 to 4, so the conversion to a factor below starts from
    // whole, distinct numbers.
    for (Cell_Node* node = second->value_first; node; node = node->next)
        node->value.number = level++;
    const QModelIndex cell = list->View()->model()->index(0, 2);
    EXPECT_FALSE(cell.data(Qt::FontRole).isValid()) << "a variate takes the list's font";
    ASSERT_EQ(Change_Column_Type(second, COLUMN_VARIATE, COLUMN_FACTOR, 0, 1, 0, -1.0), 1);
    EXPECT_EQ(list->ColumnFont(second->property_id).style, factor_font->style);
    const QFont drawn = qvariant_cast<QFont>(cell.data(Qt::FontRole));
    EXPECT_TRUE(drawn.italic());
    EXPECT_EQ(drawn.pointSize(), view->cell_font.size);

    ASSERT_EQ(Change_Column_Type(second, COLUMN_FACTOR, COLUMN_VARIATE, 0, 1, 0, -1.0), 1);
    EXPECT_FALSE(cell.data(Qt::FontRole).isValid()) << "back to the list's font";

    // A grid made again draws a factor in its font at once.
    ASSERT_EQ(Change_Column_Type(second, COLUMN_VARIATE, COLUMN_FACTOR, 0, 1, 0, -1.0), 1);
    // Emptying the list first forces the redraw to build its columns from nothing. The model index
    // is then asked for anew, since a QModelIndex is not meant to be kept across such a change.
    list->RemoveAllColumns();
    shell.Redraw_Grid_List(sheet);
    EXPECT_TRUE(qvariant_cast<QFont>(list->View()->model()->index(0, 2).data(Qt::FontRole)).italic());
}

// Text columns and factors show their heading pictures; a variate shows none, and a factor made a
// variate loses its picture.
TEST_F(Grid_Display, HeadingsShowTheIconsOfTextColumnsAndFactors)
{
    Column* name = Create_Column_With_Values(sheet, COLUMN_TEXT, "name", 4);
    Column* block = Create_Column_With_Values(sheet, COLUMN_FACTOR, "block", 4);
    ASSERT_TRUE(name && block);
    // Asks the model for the decoration of the column's heading section. A heading without a
    // picture gives an invalid variant, which the cast turns into a null pixmap.
    const auto picture = [this](const Column* column)
    {
        const int section = list->ColumnIndex(column->property_id);
        return qvariant_cast<QPixmap>(
            list->View()->model()->headerData(section, Qt::Horizontal, Qt::DecorationRole));
    };
    const QPixmap text = picture(name);
    const QPixmap factor = picture(block);
    ASSERT_FALSE(text.isNull());
    ASSERT_FALSE(factor.isNull());
    // The pixmaps are turned into images because QPixmap has no comparison of its own, while
    // QImage compares by content.
    EXPECT_NE(text.toImage(), factor.toImage()) << "each kind has its own picture";
    EXPECT_TRUE(picture(second).isNull());

    ASSERT_EQ(Change_Column_Type(block, COLUMN_FACTOR, COLUMN_VARIATE, 0, 1, 0, -1.0), 1);
    EXPECT_TRUE(picture(block).isNull());
}

} // namespace
