/*
 * Checks what follows when columns move, arrive, leave, are renamed or are copied: the order in
 * the list, the undo entries, and the names and labels tied to a column's place. In a table a
 * change among the body columns also renews the name of the column factor, once, and turns
 * numbered headings into labels. The fixture builds such tables with the factor at position 1 and
 * the body columns from position 2, and the tests read the state back from the sheet. Column_Names
 * leaves out the row-label column, so its first entry is position 1.
 */
#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/column_copy.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class Column_Moves : public Factor_Test
{
protected:
    static const Undo_Entry& Newest(const Sheet* sheet) { return sheet->undo_ring[sheet->undo_newest]; }

    // A two-way table: the row factor, body columns named 1..bodies, a margin column when asked.
    Sheet* Make_Table(int32_t bodies, bool margins, bool window = false)
    {
        Sheet* table = window ? New_Window_Sheet() : New_Sheet();
        table->sheet_type = SHEET_TABLE;
        table->table_ways = 2;
        Make_Factor(table, {1, 2}, 2);
        // The row-label column and the one factor, so the first body column has position 2.
        table->label_column_count = 2;
        for (int32_t i = 1; i <= bodies; ++i)
            Add_Column(table, COLUMN_TABLE_BODY, std::to_string(i).c_str(), 2);
        if (margins)
        {
            Add_Column(table, COLUMN_MARGIN, "Margin", 2);
            table->has_margins = 1;
        }
        // The starting name; later checks look for "dose_1" to see whether the body columns
        // counted as changed.
        std::strcpy(table->row_factor_name, "dose");
        return table;
    }

    // A second page in the Book of `first`, which becomes a tabbed table.
    Sheet* Second_Page(Sheet* first)
    {
        Sheet* second = New_Window_Page(first->book);
        first->book->single_structure = 1;
        return second;
    }
};

struct Selection_Case
{
    std::vector<int32_t> selected; // positions marked before the call
    // This column moves along with the selected ones even when it is not marked itself.
    int32_t picked;                // the position the call names
    int32_t to;
    std::vector<std::string> order;
};

class Selected_Moves : public Column_Moves, public ::testing::WithParamInterface<Selection_Case>
{
};

TEST_P(Selected_Moves, SelectedColumnsLandTogetherInTheirOrder)
{
    Sheet* sheet = New_Window_Sheet();
    for (const char* name : {"a", "b", "c", "d", "e"})
        Add_Column(sheet, COLUMN_VARIATE, name, 2);
    for (int32_t position : GetParam().selected)
        Get_Column_Pointer(sheet, position)->selected = 1;
    // To the left the group starts at the target, to the right it ends there. With a, c and e
    // moved to 2 the result is b, a, c, e, d; with a and c moved to 5 they take positions 4 and 5.
    ASSERT_EQ(Move_Selected_Columns(sheet, GetParam().picked, GetParam().to), 1);
    EXPECT_EQ(Column_Names(sheet), GetParam().order);
    // Several moves form one undo group, so the newest entry is the one that closes it.
    if (GetParam().selected.size() > 1)
    {
        EXPECT_EQ(Newest(sheet).action, UNDO_GROUP_CLOSE);
        EXPECT_EQ(Newest(sheet).subject.code, 19u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Selected_Moves,
                         ::testing::Values(Selection_Case{{4}, 2, 1, {"b", "d", "a", "c", "e"}},
                                           Selection_Case{{3}, 1, 5, {"b", "d", "e", "a", "c"}},
                                           Selection_Case{{}, 5, 2, {"a", "e", "b", "c", "d"}},
                                           Selection_Case{{1, 5}, 3, 2, {"b", "a", "c", "e", "d"}}));

TEST_F(Column_Moves, ARefusedMoveStopsTheSelectedMoves)
{
    Sheet* sheet = New_Window_Sheet();
    Make_Texts(sheet, {"p", "q"}, COLUMN_UNIT_TEXT);
    ASSERT_EQ(sheet->label_column_count, 2);
    Add_Column(sheet, COLUMN_VARIATE, "a", 2);
    Add_Column(sheet, COLUMN_VARIATE, "c", 2);
    Get_Column_Pointer(sheet, 1)->selected = 1; // a label column is no data column: it stays
    // The unit column holds position 1 and the data starts at 2, so target 1 is refused and the
    // order stays.
    EXPECT_EQ(Move_Selected_Columns(sheet, 3, 1), 0) << "no data column goes before the unit column";
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->column_type, COLUMN_UNIT_TEXT);
    EXPECT_EQ(Column_Names(sheet)[1], "a");
    EXPECT_EQ(Column_Names(sheet)[2], "c");
}

TEST_F(Column_Moves, TableColumnsKeepTheFactorsAndTheMarginInPlace)
{
    // Positions: the factor at 1, body columns "1" to "3" at 2 to 4, the margin at 5.
    Sheet* table = Make_Table(3, true, true);
    Column* factor = Get_Column_Pointer(table, 1);
    EXPECT_EQ(move_column(table, 1, 1, nullptr), 1) << "rebuilt where it stands";
    EXPECT_STREQ(table->row_factor_name, "dose") << "no body column moved";
    EXPECT_EQ(move_column(table, 1, 3, nullptr), 0) << "a classifying factor keeps its place";
    EXPECT_EQ(move_column(table, 2, 1, nullptr), 0) << "a body column stays after the factors";
    EXPECT_EQ(move_column(table, 5, 2, nullptr), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot move a Table margin"));

    // Target 5 is the margin's place, so the column stops at 4.
    ASSERT_EQ(move_column(table, 2, 5, nullptr), 1);
    EXPECT_EQ(Column_Names(table), (std::vector<std::string>{factor->name, "2", "3", "1", "Margin"}))
        << "held before the margin column";
    EXPECT_EQ(Newest(table).subject.code, 45u);
    // The body columns changed: the column factor takes a new name once, and numbered headings
    // become labels.
    EXPECT_STREQ(table->row_factor_name, "dose_1");
    EXPECT_EQ(table->column_factor_renamed, 1);
    EXPECT_EQ(table->table_kind, 2);
    EXPECT_STREQ(Get_Column_Pointer(table, 4)->column_label, "1");
    // A second change among the body columns keeps "dose_1", because column_factor_renamed is
    // already set.
    ASSERT_EQ(move_column(table, 4, 2, nullptr), 1);
    EXPECT_STREQ(table->row_factor_name, "dose_1");
}

TEST_F(Column_Moves, AddingAndDeletingBodyColumnsRenewTheColumnFactor)
{
    Sheet* table = Make_Table(2, false);
    Column* first = Get_Column_Pointer(table, 2);
    // The table has no margins, so a body column may go; "2" remains and the column factor is
    // renewed.
    ASSERT_EQ(Delete_Column(first, 0, 0, 1), 1);
    EXPECT_STREQ(table->row_factor_name, "dose_1");
    EXPECT_EQ(table->table_kind, 2);

    Sheet* other = Make_Table(1, false);
    New_Column_Request wanted{};
    wanted.sheet = other;
    // Asked for as a variate, the column becomes a body column because the sheet is a table.
    wanted.type = COLUMN_VARIATE;
    std::strcpy(wanted.name, "late");
    std::strcpy(wanted.fill_text, "*");
    wanted.decimals = -1;
    // The leading :: reaches the model's function and not the fixture's shorter helper of the same
    // name.
    ASSERT_EQ(::Add_Column(&wanted, 9, 2, 0, 0), 1);
    EXPECT_EQ(other->last_column->column_type, COLUMN_TABLE_BODY);
    EXPECT_EQ(other->column_factor_renamed, 1);
    EXPECT_STRNE(other->row_factor_name, "dose");
}

TEST_F(Column_Moves, AColumnFromAnotherSheetTakesAnIdOfThisBook)
{
    Sheet* target = New_Sheet();
    Add_Column(target, COLUMN_VARIATE, "a", 2);
    Add_Column(target, COLUMN_VARIATE, "b", 2);
    Sheet* source = New_Sheet();
    Column* moving = Add_Column(source, COLUMN_VARIATE, "m", 2, {4, 5});
    // A column passed as the last argument comes from outside, with 0 as its old position. It must
    // be unlinked first, since it can stand in one list at a time.
    EXPECT_EQ(move_column(target, 0, 1, moving), 0) << "still in its own list";
    ASSERT_EQ(Unlink_Column(moving), 1);

    // No further id can follow INT_MAX, so the move is refused before the column is linked, and
    // the target keeps its two columns.
    target->book->next_property_id = INT_MAX;
    EXPECT_EQ(move_column(target, 0, 1, moving), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Property ID overflow in Create Column.\nClose the "
                          "sheet and reopen before continuing it to reinitialize the Property IDs"));
    EXPECT_EQ(target->column_count, 2);

    target->book->next_property_id = 40000;
    ASSERT_EQ(move_column(target, 0, 2, moving), 1);
    EXPECT_EQ(Column_Names(target), (std::vector<std::string>{"a", "m", "b"}));
    EXPECT_EQ(moving->sheet, target);
    // The column gives up its old id for the next one of the target's book, which then counts on
    // to 40001.
    EXPECT_EQ(moving->property_id, 40000);
    EXPECT_EQ(target->book->next_property_id, 40001);
    EXPECT_EQ(shell.grid_attributes[moving], 32911u | 0x10u) << "a new grid column, numbers right-aligned";
    EXPECT_EQ(Cells(moving), (std::vector<double>{4, 5}));
    // Its block still hangs under the source sheet, which frees it: the target lets it go first.
    ASSERT_EQ(Unlink_Column(moving), 1);
}

TEST_F(Column_Moves, MovesRepeatOnEveryPageOfATabbedTable)
{
    Sheet* first = New_Window_Sheet();
    Sheet* second = Second_Page(first);
    ASSERT_NE(second, nullptr);
    for (Sheet* page : {first, second})
        for (const char* name : {"a", "b", "c"})
            Add_Column(page, COLUMN_VARIATE, name, 2);
    // The call names the first page alone; the second page, with the same columns, has to follow.
    ASSERT_EQ(move_column(first, 3, 1, nullptr), 1);
    EXPECT_EQ(Column_Names(first), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Column_Names(second), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(Column_Moves, RenamedSymmetricMatrixColumnsRenameTheirRow)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* labels = Make_Texts(sheet, {"p", "q"}, COLUMN_UNIT_TEXT);
    sheet->label_column_count = 2;
    sheet->table_kind = 2;
    Add_Column(sheet, COLUMN_SYMMETRIC, "p", 2);
    Column* second = Add_Column(sheet, COLUMN_SYMMETRIC, "q", 2);
    // Row and column of a symmetric matrix share a label. "q" is the second matrix column, so the
    // row with index 1 changes and "p" stays.
    Rename_Column(second, "yield", 0);
    EXPECT_STREQ(second->name, "yield");
    EXPECT_STREQ(Get_Row_Pointer(labels, 1)->value.text, "yield");
    EXPECT_STREQ(Get_Row_Pointer(labels, 0)->value.text, "p");

    Sheet* numbered = New_Sheet();
    numbered->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* units = Add_Column(numbered, COLUMN_UNIT_NUMBER, "units", 2, {10, 20});
    numbered->label_column_count = 2;
    numbered->table_kind = 1;
    Column* first = Add_Column(numbered, COLUMN_SYMMETRIC, "10", 2);
    // Here the rows are labelled with numbers, so the name is read as one: "15abc" gives 15, which
    // replaces the 10 in the first row.
    Rename_Column(first, "15abc", 0);
    EXPECT_STREQ(first->name, "15") << "cut after the number";
    EXPECT_EQ(Cells(units), (std::vector<double>{15, 20}));
    Rename_Column(first, "none", 0);
    EXPECT_EQ(Cells(units), (std::vector<double>{15, 20})) << "no number, the label stays";
}

using case_names::operator<<;

// The first three fields set up the table and the new name; the others are the state expected
// after the rename.
struct Body_Rename_Case
{
    int32_t table_kind;
    int16_t use_column_labels;
    const char* name;
    int32_t table_kind_after;
    const char* label_after; // of the renamed column
    double level_after;
    const char* factor_after;
};

class Body_Rename : public Column_Moves, public ::testing::WithParamInterface<Body_Rename_Case>
{
};

TEST_P(Body_Rename, TheNameIsTheLevelTheColumnStandsFor)
{
    const Body_Rename_Case& c = GetParam();
    Sheet* table = Make_Table(2, false);
    table->table_kind = c.table_kind;
    table->use_column_labels = c.use_column_labels;
    Column* body = Get_Column_Pointer(table, 3);
    // Given a known level, so that a rename which should leave the level alone can be told from
    // one that sets it.
    body->level_value = 2;
    Get_Column_Pointer(table, 2)->name[0] = '\0';
    Rename_Column(body, c.name, 0);
    EXPECT_STREQ(body->name, c.name);
    EXPECT_EQ(table->table_kind, c.table_kind_after);
    EXPECT_STREQ(body->column_label, c.label_after);
    EXPECT_DOUBLE_EQ(body->level_value, c.level_after);
    EXPECT_STREQ(table->row_factor_name, c.factor_after);
}

// Kind 2 stores the name as a label and kind 1 as a level value; kind 3 does either, as
// use_column_labels says. Kind 0 has plain numbers: "7" changes nothing but the name, while "high"
// turns the table into kind 2 and renews the column factor.
INSTANTIATE_TEST_SUITE_P(Cases, Body_Rename,
                         ::testing::Values(Body_Rename_Case{2, 0, "high", 2, "high", 2, "dose"},
                                           Body_Rename_Case{0, 0, "7", 0, "", 2, "dose"},
                                           Body_Rename_Case{0, 0, "high", 2, "high", 2, "dose_1"},
                                           Body_Rename_Case{1, 0, "7.5", 1, "", 7.5, "dose"},
                                           Body_Rename_Case{3, 1, "high", 3, "high", 2, "dose"},
                                           Body_Rename_Case{3, 0, "12", 3, "", 12, "dose"}));

TEST_F(Column_Moves, NumberedBodyColumnsWithoutANameTakeTheirNumber)
{
    Sheet* table = Make_Table(2, false);
    Column* first = Get_Column_Pointer(table, 2);
    first->name[0] = '\0';
    // The name "high" forces the table from numbers to labels, so the nameless column before it
    // needs a label as well and gets its number among the body columns, 1.
    Rename_Column(Get_Column_Pointer(table, 3), "high", 0);
    EXPECT_STREQ(first->name, "1");
    EXPECT_STREQ(first->column_label, "1");
}

TEST_F(Column_Moves, CopiesKeepTheCellColours)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "a", 3, {1, 2, 3});
    // Rows count from 0, so the first and third of the three cells are coloured and the middle one
    // is not.
    ASSERT_EQ(Set_Cell_Colour(column, 0, 5, 6), 1);
    ASSERT_EQ(Set_Cell_Colour(column, 2, 7, 8), 1);
    Column* copy = Copy_Column(sheet, column, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->colour_count, 2);
    // The copy needs a colour array of its own; with a shared one, a change to either column would
    // show in both.
    EXPECT_NE(copy->cell_colours, column->cell_colours);
    const Cell_Colour* found = Find_Cell_Colour(copy, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text_colour, 7);
    EXPECT_EQ(found->background, 8);
    // Freed before the last check, to show that the colours of the column do not depend on the
    // copy.
    platform::MemFree(copy);
    EXPECT_NE(Find_Cell_Colour(column, 0), nullptr) << "the column keeps its own";
}

} // namespace
