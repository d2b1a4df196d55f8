/*
 * Checks that inserting or deleting rows carries along everything tied to a row: cells, row
 * numbers, notes, colours, saved restrictions, focus and undo entries. Most tests build a small
 * sheet, make one call and read the columns back as plain numbers, where a new cell reads as 0.
 * Tables and symmetric matrices have their own fixtures, because there a row also owns a factor
 * level or a column. Undo is counted from a known state, so set-up steps that record entries must
 * come before it is cleared or read.
 */
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/row_operations_support.h"

namespace
{

using Row_Insertion = Row_Operations_Test;

using case_names::operator<<;

struct Place_Case
{
    // The number of rows that stay above the new ones, so 0 inserts at the top and 3 appends to
    // three rows.
    int32_t position;
    int32_t count;
    // The first column afterwards. A 0 marks a new row, and the old values start at 1 so that the
    // two cannot be confused.
    std::vector<double> expected;
};

class Insert_Place : public Row_Insertion, public ::testing::WithParamInterface<Place_Case>
{
};

TEST_P(Insert_Place, NewRowsGoWhereThePositionSaysAndEveryColumnFollows)
{
    Sheet* sheet = Make_Sheet(3, {{1, 2, 3}, {4, 5, 6}});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Insert_Rows(sheet, GetParam().position, GetParam().count, 0, 0, 0), 1);
    EXPECT_EQ(sheet->row_count, 3 + GetParam().count);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), GetParam().expected);
    // The second column starts out 3 above the first, so its expected cells follow from the first:
    // {1, 0, 2, 3} gives {4, 0, 5, 6}.
    std::vector<double> second;
    for (double value : GetParam().expected)
        second.push_back(value == 0 ? 0 : value + 3);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), second);
    EXPECT_TRUE(Rows_Numbered(sheet));
    for (const Row_Record* record = sheet->first_row; record; record = record->next)
        EXPECT_EQ(record->height, sheet->font_height + 6);
}

// Places outside the sheet are held to its ends: -5 acts as 0, and 4 on a sheet of three rows acts
// as 3.
INSTANTIATE_TEST_SUITE_P(Positions, Insert_Place,
                         ::testing::Values(Place_Case{-5, 1, {0, 1, 2, 3}}, Place_Case{0, 2, {0, 0, 1, 2, 3}},
                                           Place_Case{1, 1, {1, 0, 2, 3}}, Place_Case{3, 1, {1, 2, 3, 0}},
                                           Place_Case{4, 2, {1, 2, 3, 0, 0}}));

TEST_F(Row_Insertion, RefusesWhatCannotTakeRowsAndChangesNothing)
{
    Sheet* sheet = Make_Sheet(2, {{1, 2}});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Insert_Rows(sheet, 0, MAX_ROWS_PER_INSERT + 1, 0, 0, 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Too many rows to insert.\nAt most 33 million rows can be added at one time."));
    EXPECT_EQ(Insert_Rows(sheet, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Insert_Rows(nullptr, 0, 1, 0, 0, 0), 0);
    // Each obstacle is removed again before the next is set, so every refusal has just one
    // possible cause.
    sheet->dde_active = 1;
    EXPECT_EQ(Insert_Rows(sheet, 0, 1, 0, 0, 0), 0);
    sheet->dde_active = 0;
    sheet->is_protected = 1;
    EXPECT_EQ(Insert_Rows(sheet, 0, 1, 0, 0, 0), 0);
    sheet->is_protected = 0;
    sheet->sheet_type = SHEET_SCALARS;
    EXPECT_EQ(Insert_Rows(sheet, 0, 1, 0, 0, 0), 0);
    sheet->sheet_type = SHEET_VECTOR;
    EXPECT_EQ(sheet->row_count, 2);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 2}));
    // The row-number column is checked too, since a refusal that came too late could already have
    // lengthened it.
    EXPECT_EQ(Get_Column_Pointer(sheet, 0)->value_count, 2);
}

TEST_F(Row_Insertion, RowRecordsMakeTheWholeListOfASheetWithoutRows)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->restriction_active = 1;
    // Position 7 lies far beyond a sheet without rows. It is not kept as an offset: the three
    // records are numbered 0 to 2.
    ASSERT_EQ(Insert_Row_Records(sheet, 7, 3), 1);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(sheet->restriction_changed, 1);
    int32_t position = 0;
    for (const Row_Record* record = sheet->first_row; record; record = record->next, ++position)
    {
        EXPECT_EQ(record->position, position);
        EXPECT_EQ(record->colour, sheet->view_options->default_row_colour);
        EXPECT_EQ(record->restricted + record->selected, 0);
    }
    EXPECT_EQ(position, 3);
    EXPECT_EQ(sheet->last_displayed_row, 2);
    EXPECT_EQ(Insert_Row_Records(sheet, 0, 0), 0);
    EXPECT_EQ(Insert_Row_Records(nullptr, 0, 1), 0);
}

TEST_F(Row_Insertion, RowNumberColumnWidensWhenTheDigitsGrow)
{
    // The width follows the digits of the new row count. 999 + 1 = 1000 needs 4, 998 + 1 = 999
    // stays at 3, and 5 + 99995 = 100000 needs 6.
    for (const auto& [rows, count, width] :
         {std::tuple{999, 1, 4}, std::tuple{998, 1, 3}, std::tuple{5, 99995, 6}})
    {
        Sheet* sheet = Make_Sheet(rows, {}, true);
        ASSERT_NE(sheet, nullptr);
        // Set by hand so that each case starts from the same width, whatever the sheet was built
        // with.
        sheet->first_column->width = 3;
        ASSERT_EQ(Insert_Rows(sheet, rows, count, 0, 0, 0), 1);
        EXPECT_EQ(sheet->first_column->width, width) << rows << " + " << count;
        Deallocate_Sheet(sheet, 1, 0);
    }
}

TEST_F(Row_Insertion, NotesColoursAndSavedRestrictionsMoveDownWithTheirRows)
{
    Sheet* sheet = Make_Sheet(4, {{1, 2, 3, 4}}, true);
    ASSERT_NE(sheet, nullptr);
    Add_Note(sheet, 2, 1);
    Add_Note(sheet, 0, 1);
    Column* column = Get_Column_Pointer(sheet, 1);
    ASSERT_EQ(Set_Cell_Colour(column, 2, 7, 8), 1);
    const unsigned char flags[4] = {0, 1, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "r", 4, flags), 1);

    // Two rows go in below row 0, so old row 2 becomes row 4 and row 0 stays. The saved flags {0,
    // 1, 0, 1} get two zeros at places 1 and 2, which moves the set ones from 1 and 3 to 3 and 5.
    ASSERT_EQ(Insert_Rows(sheet, 1, 2, 0, 0, 0), 1);
    EXPECT_EQ(Note_Places(), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {0, 1}}));
    // The old place must be empty, otherwise the colour would have been copied instead of moved.
    EXPECT_EQ(Find_Cell_Colour(column, 2), nullptr);
    ASSERT_NE(Find_Cell_Colour(column, 4), nullptr);
    EXPECT_EQ(Find_Cell_Colour(column, 4)->text_colour, 7);
    ASSERT_EQ(sheet->saved_restriction_count, 1);
    const Saved_Restriction& saved = sheet->saved_restrictions[0];
    EXPECT_EQ(saved.row_count, 6);
    EXPECT_EQ(std::vector<int>(saved.flags, saved.flags + 6), (std::vector<int>{0, 0, 0, 1, 0, 1}));
}

TEST_F(Row_Insertion, EachInsertedRowIsRecordedForUndo)
{
    Sheet* sheet = Make_Sheet(3, {{1, 2, 3}}, true);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Insert_Rows(sheet, 1, 2, 1, 1, 0), 1);
    // One block entry for both rows, so that one undo takes both out.
    EXPECT_EQ(Undo_Entries(sheet), (std::vector<std::pair<int32_t, uintptr_t>>{{UNDO_ROWS_INSERTED, 0}}));
    // The block entry holds the first new row and the count, which is all that is needed to take
    // both rows out again.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.rows.first, 1);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.rows.count, 2);
    ASSERT_EQ(Insert_Rows(sheet, 3, 1, 1, 0, 0), 1);
    // A single row gets the one-row entry instead of a block, with its position in the first half
    // of the pair.
    EXPECT_EQ(Undo_Entries(sheet).back(), (std::pair<int32_t, uintptr_t>{3, UNDO_ROW_INSERTED})) << "one row";
    // With undoing at 0, the missing third entry can be put down to the 0 passed as the fourth
    // argument.
    Get_Undo_Globals().undoing = 0;
    ASSERT_EQ(Insert_Rows(sheet, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(Undo_Entries(sheet).size(), 2u) << "without record_undo nothing more is kept";
}

class Table_Rows : public Row_Operations_Test
{
protected:
    // A one-way table: the row factor at position 1 with a level per row, and a body column.
    Sheet* Make_Table(int32_t rows)
    {
        std::vector<double> body;
        for (int32_t i = 0; i < rows; ++i)
            body.push_back(100 + i);
        // The sheet is made without data columns so that the factor can be added first and take
        // position 1, before the body.
        Sheet* sheet = Make_Sheet(rows, {});
        if (!sheet)
            return nullptr;
        sheet->sheet_type = SHEET_TABLE;
        sheet->table_ways = 1;
        // The row-number column and the one factor.
        sheet->label_column_count = 2;
        std::vector<double> cells;
        for (int32_t i = 0; i < rows; ++i)
            cells.push_back(i + 1);
        factor = Add_Column(sheet, COLUMN_FACTOR, "Rows", rows, cells);
        factor->nlevels = rows;
        factor->level_name_changed = 1;
        Add_Column(sheet, COLUMN_TABLE_BODY, "Body", rows, body);
        return sheet;
    }
    // Set by Make_Table and null until then. It points into the sheet made last, and the tests go
    // on using it after rows have been inserted or deleted, as the factor column itself stays in
    // place.
    Column* factor = nullptr;
};

TEST_F(Table_Rows, NewLevelValuesComeAfterThePositionAndTheCellsCountTheRows)
{
    Sheet* sheet = Make_Table(3);
    ASSERT_NE(sheet, nullptr);
    // The values are unlike the row numbers, so old and new levels can be told apart. The new ones
    // take their row numbers, 2 and 3, giving {10, 2, 3, 20, 30}, and the cells are then counted
    // afresh from 1 to 5 to point at the lengthened list.
    ASSERT_EQ(Install_Level_Values(factor, {10, 20, 30}), 1);
    factor->level_display = LEVELS_VALUES;
    ASSERT_EQ(Insert_Rows(sheet, 1, 2, 0, 0, 1), 1);
    EXPECT_EQ(Read_Level_Values(factor), (std::vector<double>{10, 2, 3, 20, 30}));
    EXPECT_EQ(factor->nlevels, 5);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{100, 0, 0, 101, 102}));
}

TEST_F(Table_Rows, NewLevelValueMeetingAnOldOneIsRaisedByAFraction)
{
    Sheet* sheet = Make_Table(2);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Install_Level_Values(factor, {1, 7}), 1);
    // A fixed seed makes the fraction repeatable. The new top row would get the value 1, which the
    // list already has, so it is raised to somewhere above 1 and at most 2.
    Seed_Row_Level_Generator(5);
    ASSERT_EQ(Insert_Rows(sheet, 0, 1, 0, 0, 1), 1);
    const std::vector<double> values = Read_Level_Values(factor);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_GT(values[0], 1.0);
    EXPECT_LE(values[0], 2.0);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 7);
    // Zero must never come out, because adding it would leave the two equal levels equal.
    for (int i = 0; i < 1000; ++i)
    {
        const double fraction = Next_Row_Level_Fraction();
        ASSERT_GT(fraction, 0.0);
        ASSERT_LE(fraction, 1.0);
    }
}

TEST_F(Table_Rows, NewLabelsAreNumberedFromThePosition)
{
    Sheet* sheet = Make_Table(2);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Install_Labels(factor, {"A", "B"}), 1);
    factor->level_display = LEVELS_LABELS;
    // Both rows go at the end of two, so their labels carry the row numbers 3 and 4.
    ASSERT_EQ(Insert_Rows(sheet, 2, 2, 0, 0, 1), 1);
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"A", "B", "New3", "New4"}));
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3, 4}));
}

// Without a list of values or labels there is nothing to insert into, so the level count goes from
// 2 to 5 and the cells are numbered again.
TEST_F(Table_Rows, PlainLevelsOnlyGrowInNumber)
{
    Sheet* sheet = Make_Table(2);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Insert_Rows(sheet, 0, 3, 0, 0, 1), 1);
    EXPECT_EQ(factor->nlevels, 5);
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(Table_Rows, DeletingTheMarginRowChangesNothing)
{
    Sheet* sheet = Make_Table(3);
    ASSERT_NE(sheet, nullptr);
    sheet->has_margins = 1;
    // With margins on, three rows and two levels make row 2 the margin. Deleting it reports 1
    // although nothing is removed, so the return value alone does not tell a caller that a row has
    // gone.
    factor->nlevels = 2; // the last row is the margin
    EXPECT_EQ(Delete_Row(sheet, 2, 1, 1, 1, 1), 1);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{100, 101, 102}));
    sheet->table_ways = 3;
    EXPECT_EQ(Delete_Row(sheet, 0, 1, 1, 1, 1), 0) << "three classifying factors refuse";
}

// The level goes together with its row, and the cells close up to {1, 2}. Had the last cell kept
// its 3, it would point past the two levels that are left.
TEST_F(Table_Rows, DeletingATableRowTakesItsLevel)
{
    Sheet* sheet = Make_Table(3);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Install_Level_Values(factor, {10, 20, 30}), 1);
    ASSERT_EQ(Delete_Row(sheet, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(Read_Level_Values(factor), (std::vector<double>{10, 30}));
    EXPECT_EQ(Cells(factor), (std::vector<double>{1, 2}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{100, 102}));
}

using Row_Deletion = Row_Operations_Test;

// A sheet must keep at least one row. The second sheet shows the range check: valid rows run from
// 0 to 1, so both 2 and -1 are refused.
TEST_F(Row_Deletion, TheLastRowIsNeverDeleted)
{
    Sheet* sheet = Make_Sheet(1, {{5}});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Delete_Row(sheet, 0, 1, 1, 1, 1), 0);
    EXPECT_EQ(sheet->row_count, 1);
    Sheet* two = Make_Sheet(2, {{5, 6}});
    EXPECT_EQ(Delete_Row(two, 2, 1, 0, 1, 1), 0);
    EXPECT_EQ(Delete_Row(two, -1, 1, 0, 1, 1), 0);
    two->is_protected = 1;
    EXPECT_EQ(Delete_Row(two, 0, 1, 0, 1, 1), 0);
    EXPECT_EQ(two->row_count, 2);
}

TEST_F(Row_Deletion, ARowGoesFromEveryColumnWithItsFollowUpsAndOneUndoGroup)
{
    Sheet* sheet = Make_Sheet(4, {{1, 2, 3, 4}, {5, 6, 7, 8}}, true);
    ASSERT_NE(sheet, nullptr);
    // One note sits on the row to be deleted and must vanish with it. The other, on row 3, must
    // move up to row 2 and keep its column.
    Add_Note(sheet, 1, 1);
    Add_Note(sheet, 3, 2);
    Column* column = Get_Column_Pointer(sheet, 2);
    ASSERT_EQ(Set_Cell_Colour(column, 3, 1, 2), 1);
    const unsigned char flags[4] = {1, 0, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "r", 4, flags), 1);
    // The flag, the count and the active mark are set together, because the record alone would
    // leave the sheet's totals out of step. Deleting this one restricted row has to bring the
    // count and the mark back to 0.
    Get_Row_Record(sheet, 1)->restricted = 1;
    sheet->restricted_count = 1;
    sheet->restriction_active = 1;
    sheet->focus_row = 3;
    // Drops what the set-up recorded, so the list checked below holds the entries of the deletion
    // alone.
    Clear_Undo(sheet, 0);

    ASSERT_EQ(Delete_Row(sheet, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_TRUE(Rows_Numbered(sheet));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(Cells(column), (std::vector<double>{5, 7, 8}));
    EXPECT_EQ(Note_Places(), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}}));
    ASSERT_NE(Find_Cell_Colour(column, 2), nullptr);
    EXPECT_EQ(sheet->saved_restrictions[0].row_count, 3);
    EXPECT_EQ(std::vector<int>(sheet->saved_restrictions[0].flags, sheet->saved_restrictions[0].flags + 3),
              (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(sheet->restricted_count, 0);
    EXPECT_EQ(sheet->restriction_active, 0);
    EXPECT_EQ(sheet->focus_row, 2);
    // The open and close marks tie the entries together so that one undo brings the whole row
    // back. Inside the group, two entries for row 1 come before the one that records the deleted
    // row.
    EXPECT_EQ(Undo_Entries(sheet),
              (std::vector<std::pair<int32_t, uintptr_t>>{
                  {UNDO_GROUP_OPEN, 0}, {1, 0}, {1, 0}, {1, UNDO_ROW_DELETED}, {UNDO_GROUP_CLOSE, 9}}));
    // The live entries start one slot after the oldest index, so an offset of 4 reaches the
    // fourth, the deleted row. It keeps the restricted flag, which undo could not otherwise give
    // back.
    EXPECT_EQ(sheet->undo_ring[(sheet->undo_oldest + 4) % sheet->undo_size].data.row.restricted, 1);
}

// Row 3 does not exist in a column of two cells. The deletion must skip that column, neither
// failing nor taking its last cell.
TEST_F(Row_Deletion, AColumnTooShortForTheRowIsPassedOver)
{
    Sheet* sheet = Make_Sheet(4, {{1, 2, 3, 4}});
    ASSERT_NE(sheet, nullptr);
    Column* short_column = Add_Column(sheet, COLUMN_VARIATE, "short", 2, {9, 9});
    ASSERT_EQ(Delete_Row(sheet, 3, 1, 0, 1, 1), 1);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(short_column->value_count, 2);
}

} // namespace

namespace
{

class Symmetric_Rows : public Row_Operations_Test
{
protected:
    // A symmetric matrix of n rows: column k (position k + 1) holds rows k .. n-1, each cell
    // 10 * (row + 1) + (k + 1).
    Sheet* Make_Symmetric(int32_t rows)
    {
        Sheet* sheet = Make_Sheet(rows, {});
        if (!sheet)
            return nullptr;
        sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
        for (int32_t k = 0; k < rows; ++k)
        {
            std::vector<double> cells;
            // Starting at the diagonal gives the lower triangle. For three rows the columns are
            // {11, 21, 31}, {22, 32} and {33}, so every value names its own row and column.
            for (int32_t row = k; row < rows; ++row)
                cells.push_back(10 * (row + 1) + k + 1);
            Column* column =
                Add_Column(sheet, COLUMN_SYMMETRIC, std::to_string(k + 1).c_str(), rows - k, cells);
            // Each column is shorter than the one before, so the full row count is put back after
            // every addition.
            sheet->row_count = rows;
            EXPECT_EQ(column->value_count, rows - k);
        }
        return sheet;
    }
    // Starts after the row-number column, which is as long as the sheet and not part of the
    // triangle.
    std::vector<int32_t> Lengths(Sheet* sheet)
    {
        std::vector<int32_t> lengths;
        for (Column* column = sheet->first_column->next; column; column = column->next)
            lengths.push_back(column->value_count);
        return lengths;
    }
};

TEST_F(Symmetric_Rows, AnInsertedRowBringsItsColumnAndADeletedOneTakesIt)
{
    Sheet* sheet = Make_Symmetric(3);
    ASSERT_NE(sheet, nullptr);
    // The new row 1 brings a column at position 2, and the lengths become {4, 3, 2, 1}. The first
    // column gains an empty cell, while the old second column moves to position 3 with its cells
    // unchanged, as the new row lies above its diagonal.
    ASSERT_EQ(Insert_Rows(sheet, 1, 1, 1, 0, 0), 1);
    EXPECT_EQ(sheet->row_count, 4);
    EXPECT_EQ(sheet->column_count, 4);
    EXPECT_EQ(Lengths(sheet), (std::vector<int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{11, 0, 21, 31}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 3)), (std::vector<double>{22, 32}));

    // Deleting the same row must take its column out too. Otherwise there would be four columns
    // for three rows and the triangle would no longer fit.
    ASSERT_EQ(Delete_Row(sheet, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(Lengths(sheet), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{11, 21, 31}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{22, 32}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 3)), (std::vector<double>{33}));
}

} // namespace
