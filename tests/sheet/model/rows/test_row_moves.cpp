/*
 * Small sheets are built through the Row_Operations_Test helpers, one row operation is run, and
 * the cells, notes, colours, levels or selection flags are read back and compared. Cell values
 * mostly encode the row they started in, so a changed order shows which row went where. The tests
 * of undo pass true as Make_Sheet's third argument, then clear the entries left by the set-up, run
 * the operation and undo it with a single call. That undo newest and oldest meet afterwards shows
 * the operation was one group.
 */
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/rows/row_copy.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_moves.h"
#include "sheet/model/rows/row_selection.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/row_operations_support.h"

#include <cstring>

namespace
{

using Row_Moves = Row_Operations_Test;

// Each value is 100 plus its starting row, so a cell still tells its origin after the rows have
// moved: Counting(4) gives 100, 101, 102, 103.
std::vector<double> Counting(int32_t rows)
{
    std::vector<double> values;
    for (int32_t i = 0; i < rows; ++i)
        values.push_back(100 + i);
    return values;
}

// Turns a list of starting rows into the cells expected in that order, using the same 100 offset
// as Counting: Order({0, 3}) gives 100, 103. The offsets must stay equal or the comparisons lose
// their meaning.
std::vector<double> Order(const std::vector<int>& rows)
{
    std::vector<double> values;
    for (int row : rows)
        values.push_back(100 + row);
    return values;
}

using case_names::operator<<;

// The order holds starting row numbers listed by final place. The target may lie past the last
// row, as 99 does on eight rows; the row then lands last.
struct Move_Case
{
    int32_t from;
    int32_t to;
    std::vector<int> order;
};

class Move_Order : public Row_Moves, public ::testing::WithParamInterface<Move_Case>
{
};

// The moved row carries a note and a coloured cell, so the test covers what hangs on a row as well
// as its number.
TEST_P(Move_Order, TheRowLandsAtItsTargetAndUndoPutsItBack)
{
    Sheet* sheet = Make_Sheet(8, {Counting(8)}, true);
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 1);
    Add_Note(sheet, GetParam().from, 1);
    ASSERT_EQ(Set_Cell_Colour(column, GetParam().from, 3, 4), 1);
    // The note and the colour may have left entries of their own. Without this call the later
    // check that one undo empties the list could fail for reasons unrelated to the move.
    Clear_Undo(sheet, 0);

    ASSERT_EQ(Move_Row(sheet, GetParam().from, GetParam().to, 1), 1);
    EXPECT_EQ(Cells(column), Order(GetParam().order));
    EXPECT_TRUE(Rows_Numbered(sheet));
    // The landing row is looked up in the expected order instead of being taken from the target,
    // because the two can differ: 3 moved to 99 is found at index 7.
    const auto landed =
        static_cast<int32_t>(std::find(GetParam().order.begin(), GetParam().order.end(), GetParam().from) -
                             GetParam().order.begin());
    EXPECT_EQ(Note_Places(), (std::vector<std::pair<int32_t, int32_t>>{{landed, 1}}));
    ASSERT_NE(Find_Cell_Colour(column, landed), nullptr);
    // One colour in total shows that it moved with the row and left no second entry at the old
    // place.
    EXPECT_EQ(column->colour_count, 1);

    EXPECT_GT(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(Cells(column), Counting(8));
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest) << "the move was one group";
    ASSERT_NE(Find_Cell_Colour(column, GetParam().from), nullptr);
    EXPECT_EQ(column->colour_count, 1);
}

// The cases are a move up, a move down, first to last, a target past the end, and last to first.
// Moving down, the row ends at the target itself: 2 to 5 leaves rows 3, 4 and 5 in places 2, 3 and
// 4.
INSTANTIATE_TEST_SUITE_P(Targets, Move_Order,
                         ::testing::Values(Move_Case{5, 2, {0, 1, 5, 2, 3, 4, 6, 7}},
                                           Move_Case{2, 5, {0, 1, 3, 4, 5, 2, 6, 7}},
                                           Move_Case{0, 7, {1, 2, 3, 4, 5, 6, 7, 0}},
                                           Move_Case{3, 99, {0, 1, 2, 4, 5, 6, 7, 3}},
                                           Move_Case{7, 0, {7, 0, 1, 2, 3, 4, 5, 6}}));

// One sheet is reused, with its type and margins changed between calls; the last check confirms
// that its cells are still in their first order.
TEST_F(Row_Moves, MovesThatCannotBeAreRefused)
{
    Sheet* sheet = Make_Sheet(4, {Counting(4)});
    ASSERT_NE(sheet, nullptr);
    // A move onto the same row counts as success although nothing changes, so a result of 1 does
    // not prove that a row moved.
    EXPECT_EQ(Move_Row(sheet, 2, 2, 0), 1);
    EXPECT_EQ(Move_Row(sheet, 4, 0, 0), 0) << "outside the displayed rows";
    EXPECT_EQ(Move_Row(sheet, 3, 5, 0), 0) << "the last displayed row cannot go further down";
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    EXPECT_EQ(Move_Row(sheet, 1, 0, 0), 0);
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 1;
    sheet->has_margins = 1;
    EXPECT_EQ(Move_Row(sheet, 0, 3, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot move a table margin!"));
    EXPECT_EQ(Move_Selected_Rows(sheet, 0, 3), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot move rows after a table margin."));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), Counting(4));
}

// The row given as argument moves together with the selected ones, and they keep their order.
// Moving down, the last of them ends at the target; moving up, the first of them does.
TEST_F(Row_Moves, SelectedRowsMoveInOrderAsOneGroup)
{
    Sheet* sheet = Make_Sheet(8, {Counting(8)}, true);
    ASSERT_NE(sheet, nullptr);
    Clear_Undo(sheet, 0);
    // Row 1 is flagged and row 2 is passed below, so the two travel together: to target 5 they
    // land in places 4 and 5.
    Get_Row_Record(sheet, 1)->selected = 1;
    ASSERT_EQ(Move_Selected_Rows(sheet, 2, 5), 1);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), Order({0, 3, 4, 5, 1, 2, 6, 7}));
    EXPECT_EQ(sheet->focus_row, 5);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), Counting(8));
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest);

    // Upward, flagged row 6 and passed row 7 go to target 1 and take places 1 and 2.
    Sheet* up = Make_Sheet(8, {Counting(8)});
    Get_Row_Record(up, 6)->selected = 1;
    ASSERT_EQ(Move_Selected_Rows(up, 7, 1), 1);
    EXPECT_EQ(Cells(Get_Column_Pointer(up, 1)), Order({0, 6, 7, 1, 2, 3, 4, 5}));
}

TEST_F(Row_Moves, CopyRowCopiesExactNumbersTextsAndMarks)
{
    // A third has no exact binary form, so equality after the copy shows that the number was not
    // rounded on the way, for instance through text.
    Sheet* sheet = Make_Sheet(3, {{1.0 / 3, 2, 3}});
    ASSERT_NE(sheet, nullptr);
    Column* texts = Add_Column(sheet, COLUMN_TEXT, "t", 3);
    Column* long_texts = Add_Column(sheet, COLUMN_LONG_TEXT, "l", 3);
    const std::string long_text(300, 'x');
    // The length of 5 leaves out the closing zero, which strcpy writes as well. The returned
    // pointer must be stored back in the cell, as is done below.
    char* slot = Allocate_Cell_Text(texts, texts->value_first->value.text, 5);
    std::strcpy(slot, "hello");
    texts->value_first->value.text = slot;
    char* text = Allocate_Cell_Text(long_texts, nullptr, 300);
    std::strcpy(text, long_text.c_str());
    long_texts->value_first->value.text = text;
    Get_Row_Record(sheet, 0)->selected = 1;

    ASSERT_EQ(Copy_Row(sheet, 0, 2), 1);
    EXPECT_EQ(Get_Row_Pointer(Get_Column_Pointer(sheet, 1), 2)->value.number, 1.0 / 3);
    EXPECT_STREQ(Get_Row_Pointer(texts, 2)->value.text, "hello");
    EXPECT_EQ(std::string(Get_Row_Pointer(long_texts, 2)->value.text), long_text);
    EXPECT_NE(Get_Row_Pointer(long_texts, 2)->value.text, text) << "the copy has its own text";
    EXPECT_EQ(Get_Row_Record(sheet, 2)->selected, 1);
    // Row 3 is one past the end of a sheet of three rows, so the copy is refused.
    EXPECT_EQ(Copy_Row(sheet, 0, 3), 0);
}

// The range -3 to 9 is cut to rows 0 to 4, and the hidden row 2 inside it stays unselected. A
// range whose first row lies after its last is refused.
TEST_F(Row_Moves, RowSelectionPassesOverHiddenRestrictedRows)
{
    Sheet* sheet = Make_Sheet(5, {Counting(5)});
    ASSERT_NE(sheet, nullptr);
    Get_Row_Record(sheet, 2)->restricted = 1;
    sheet->restriction_active = 1;
    ASSERT_EQ(Set_Row_Selection(sheet, -3, 9, 1), 1);
    std::vector<int> selected;
    for (const Row_Record* record = sheet->first_row; record; record = record->next)
        selected.push_back(record->selected);
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 0, 1, 1}));
    EXPECT_TRUE(grid.Called("multi-row"));
    EXPECT_EQ(Set_Row_Selection(sheet, 3, 2, 1), 0);
    // Showing restricted rows makes row 2 selectable although its restricted flag is still set.
    sheet->show_restricted = 1;
    ASSERT_EQ(Set_Row_Selection(sheet, 2, 2, 1), 1);
    EXPECT_EQ(Get_Row_Record(sheet, 2)->selected, 1);
}

// The history is a ring of five slots whose first entry goes to slot 1. Rows 2, 3 and 4 fill slots
// 2 to 4, row 5 takes slot 0, and row 6 replaces row 1 in slot 1.
TEST_F(Row_Moves, PositionHistoryKeepsFiveDistinctCells)
{
    Sheet* sheet = Make_Sheet(10, {Counting(10)});
    ASSERT_NE(sheet, nullptr);
    sheet->focus_column = 1;
    sheet->focus_row = 1;
    Push_Position_History(sheet);
    Push_Position_History(sheet);
    EXPECT_EQ(sheet->history_newest, 1) << "the same cell twice is one entry";
    for (int32_t row = 2; row <= 6; ++row)
    {
        sheet->focus_row = row;
        Push_Position_History(sheet);
    }
    EXPECT_EQ(sheet->history_newest, 1) << "the sixth position wraps";
    EXPECT_EQ(sheet->history_rows[1], 6);
    EXPECT_EQ(std::vector<int32_t>(sheet->history_rows, sheet->history_rows + 5),
              (std::vector<int32_t>{5, 6, 2, 3, 4}));
}

// The factor's cells keep the codes 1, 2, 3 while its level values are reordered from 10, 20, 30
// to 20, 30, 10. Each body value thus keeps its label: 100 belonged to 10 in the first row and
// still does in the last.
TEST_F(Row_Moves, ATableRowTakesItsLevelValueAlong)
{
    Sheet* sheet = Make_Sheet(3, {});
    ASSERT_NE(sheet, nullptr);
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 1;
    sheet->label_column_count = 2;
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "Rows", 3, {1, 2, 3});
    factor->nlevels = 3;
    factor->level_name_changed = 1;
    ASSERT_EQ(Install_Level_Values(factor, {10, 20, 30}), 1);
    factor->level_display = LEVELS_VALUES;
    Column* body = Add_Column(sheet, COLUMN_TABLE_BODY, "Body", 3, {100, 200, 300});
    ASSERT_EQ(Move_Row(sheet, 0, 2, 0), 1);
    EXPECT_EQ(Read_Level_Values(factor), (std::vector<double>{20, 30, 10}));
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Cells(body), (std::vector<double>{200, 300, 100}));
    sheet->table_ways = 2;
    EXPECT_EQ(Move_Row(sheet, 0, 2, 0), 0) << "two classifying factors move only in a tabbed book";
}

using Empty_Rows = Row_Operations_Test;

// A sheet keeps at least one row, so of four empty rows three go.
TEST_F(Empty_Rows, AllEmptyRowsLeaveOneRowInOneUndoGroup)
{
    Sheet* sheet = Make_Sheet(4, {{0, 0, 0, 0}, {0, 0, 0, 0}}, true);
    ASSERT_NE(sheet, nullptr);
    Clear_Undo(sheet, 0);
    Delete_Empty_Rows(sheet);
    EXPECT_EQ(sheet->row_count, 1);
    EXPECT_TRUE(Rows_Numbered(sheet));
    // The group's opening entry stands first and its closing entry last, so the deletions between
    // them are undone together.
    const auto entries = Undo_Entries(sheet);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), (std::pair<int32_t, uintptr_t>{UNDO_GROUP_OPEN, 0}));
    EXPECT_EQ(entries.back(), (std::pair<int32_t, uintptr_t>{UNDO_GROUP_CLOSE, 13}));
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(sheet->row_count, 4);
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest) << "one step undoes it all";
}

// A row goes when both columns are empty in it. Here rows 1 and 4 go; row 2 stays because its
// second column holds 3.
TEST_F(Empty_Rows, OnlyEmptyRowsGoAndFullSheetsStayAsTheyAre)
{
    Sheet* sheet = Make_Sheet(5, {{1, 0, 0, 4, 0}, {0, 0, 3, 0, 0}});
    ASSERT_NE(sheet, nullptr);
    Delete_Empty_Rows(sheet);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 0, 4}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{0, 3, 0}));
    EXPECT_TRUE(Rows_Numbered(sheet));
    // Each remaining row now holds a number, so a second call removes nothing.
    Delete_Empty_Rows(sheet);
    EXPECT_EQ(sheet->row_count, 3);
    Delete_Empty_Rows(nullptr);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null sheet in Delete_Empty_Rows."));
}

} // namespace
