/*
 * Checks how columns leave and enter a sheet's linked list: deletion with its refusals, the
 * marking and removal of empty columns, and bare linking and unlinking. The tests build small
 * sheets through the fixture, call the model, then read positions, column_count and the messages
 * the shell recorded. The row-label column heads the list and is left out of column_count, so the
 * first ordinary column has position 1.
 */
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_links.h"
#include "tests/sheet/model/factor_test_support.h"

#include <string>
#include <vector>

namespace
{

class Column_Deletion : public Factor_Test
{
};

TEST_F(Column_Deletion, TheLastBodyColumnOfATableWithMarginsStays)
{
    Sheet* table = New_Sheet();
    table->sheet_type = SHEET_TABLE;
    table->table_ways = 2;
    Column* rows = Add_Column(table, COLUMN_FACTOR, "site", 2, {1, 2});
    Add_Column(table, COLUMN_FACTOR, "year", 2, {1, 2});
    // Counts the row-label column and the two factors, so the body columns start at position 3.
    table->label_column_count = 3;
    Column* first = Add_Column(table, COLUMN_TABLE_BODY, "1", 2);
    Column* last = Add_Column(table, COLUMN_TABLE_BODY, "2", 2);
    table->has_margins = 1;
    EXPECT_EQ(Delete_Column(first, 1, 0, 1), 1);
    EXPECT_EQ(Delete_Column(last, 1, 0, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("A table with margins must have at\nleast one level in the column factor"));
    EXPECT_EQ(Delete_Column(rows, 1, 0, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannnot delete the classifying factors of a table"));
    EXPECT_EQ(table->column_count, 3);
    EXPECT_EQ(last->position, 3);
}

TEST_F(Column_Deletion, LaterColumnsMoveLeftAndUndoKeepsTheColumn)
{
    Sheet* sheet = New_Window_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 2);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "b", 2);
    EXPECT_EQ(Delete_Column(sheet->first_column, 1, 0, 0), 0) << "the row-label column stays";
    // Read after the refused deletion, so the comparison below concerns the deletion of "a" alone.
    const int32_t newest = sheet->undo_newest;
    EXPECT_EQ(Delete_Column(a, 1, 0, 0), 1);
    EXPECT_EQ(sheet->column_count, 1);
    EXPECT_EQ(b->position, 1);
    EXPECT_EQ(sheet->first_column->next, b);
    ASSERT_NE(sheet->undo_newest, newest);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_COLUMN_DELETED);
    // The entry points at the column itself, not at a copy, so the deleted column has to stay
    // allocated for undo to bring it back.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].subject.column, a);
    EXPECT_TRUE(Is_Live_Column(a));
    b->is_protected = 1;
    EXPECT_EQ(Delete_Column(b, 1, 0, 0), 0);
}

TEST_F(Column_Deletion, EmptyTextsAndMissingValuesMakeEmptyColumns)
{
    Sheet* sheet = New_Sheet();
    Column* texts = Make_Texts(sheet, {"", "", ""});
    Column* missing = Add_Column(sheet, COLUMN_VARIATE, "m", 3);
    Column* one_text = Make_Texts(sheet, {"", "x", ""});
    // A single zero between two missing values counts as content, just as one "x" does among empty
    // texts.
    Column* one_value =
        Add_Column(sheet, COLUMN_VARIATE, "v", 3, {sheet->missing_value, 0, sheet->missing_value});
    Column* kept = Add_Column(sheet, COLUMN_VARIATE, "kept", 3);
    // The column is filled like "m", without values, so protection is what keeps it through
    // Delete_Empty_Cols.
    kept->is_protected = 1;
    EXPECT_EQ(Mark_Empty_Columns(sheet, 0), 3);
    EXPECT_EQ(texts->empty_mark, 1);
    EXPECT_EQ(missing->empty_mark, 1);
    EXPECT_EQ(one_text->empty_mark, 0);
    EXPECT_EQ(one_value->empty_mark, 0);

    Delete_Empty_Cols(sheet);
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_EQ(one_text->position, 1);
    EXPECT_EQ(one_value->position, 2);
    EXPECT_EQ(kept->position, 3);

    EXPECT_EQ(Mark_Empty_Columns(nullptr, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null sheet in Mark_Empty_Columns."));
    Delete_Empty_Cols(nullptr);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null sheet in Delete_Empty_Cols."));
}

TEST_F(Column_Deletion, LinkingPlacesBeforeThePositionOrAtTheEnds)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 1);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "b", 1);
    ASSERT_EQ(Unlink_Column(a), 1);
    EXPECT_EQ(Unlink_Column(a), 0) << "no longer in the list";
    EXPECT_EQ(b->position, 1);
    // Position 9 lies past the end of a one-column list, so the column is appended and gets
    // position 2.
    ASSERT_EQ(Link_Column(sheet, a, 9), 1);
    EXPECT_EQ(sheet->last_column, a);
    EXPECT_EQ(a->position, 2);
    ASSERT_EQ(Unlink_Column(a), 1);
    // A position in use places the column before its present holder: "b" moves from 1 to 2.
    ASSERT_EQ(Link_Column(sheet, a, 1), 1);
    EXPECT_EQ(a->position, 1);
    EXPECT_EQ(b->position, 2);
    EXPECT_EQ(sheet->column_count, 2);
    EXPECT_EQ(Link_Column(sheet, a, 1), 0) << "already linked";
}

} // namespace
