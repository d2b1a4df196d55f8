// Calculation marks kept in step with the columns, and calculations saved across a column's
// replacement.

#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/marks/saved_calculations.h"
#include "sheet/model/storage/column_access.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>
#include <vector>

namespace
{

struct Mention_Case
{
    const char* text;
    const char* name;
    int expected;
};

// An occurrence counts when no name character touches it and no '(' follows. A bracket or a quote
// ends a name, so "mean(a[2])" mentions a, while '_' belongs to the name, so "x_y" does not
// mention y.
TEST(Mentions_Name, WholeNamesOnly)
{
    // The base has 36 characters. The comparison form keeps the first 32 and the suffix, and both
    // spellings in a calculation count as a mention.
    const char* long_name = "abcdefghijklmnopqrstuvwxyz0123456789[3]";
    const Mention_Case cases[] = {
        {"log(yield)+1", "yield", 1},
        {"yield*2", "yield", 1},
        {"2 * yield", "yield", 1},
        {"yield", "yield", 1},
        {"yield2", "yield", 0},
        {"xyield", "yield", 0},
        {"yield2+yield", "yield", 1}, // the search goes on past an occurrence that does not count
        {"f(x)", "f", 0},
        {"x+f", "f", 1},
        {"a[2]+1", "a[2]", 1},
        {"mean(a[2])", "a", 1},
        {"x'y", "y", 1},
        {"x_y", "y", 0},
        {"abcdefghijklmnopqrstuvwxyz012345[3]*2", long_name, 1}, // the comparison form
        {"abcdefghijklmnopqrstuvwxyz0123456789[3]*2", long_name, 1},
        {"", "x", 0},
        {"x", "", 0},
        {nullptr, "x", 0},
    };
    for (const Mention_Case& c : cases)
    {
        // A std::string must not be built from a null pointer, so the null case gets a printable
        // label.
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + c.name);
        EXPECT_EQ(Mentions_Name(c.text, c.name), c.expected);
    }
}

// Starts with columns a, b and c at positions 1 to 3, behind the column at position 0. The mark
// arrays have no entry for position 0: the mark of the column at position p is at index p - 1.
class Calculation_Marks : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        for (const char* name : {"a", "b", "c"})
            ASSERT_NE(Add_Column(sheet, COLUMN_VARIATE, name, 3), nullptr);
    }

    Column* Get_Column(int32_t position) { return Get_Column_Pointer(sheet, position); }

    // Gives the column its own copy of the text, with room for the closing zero. Meant for a
    // column that has no calculation yet, as the old pointer is simply overwritten.
    static void Give_Calculation(Column* column, const char* text, int32_t mode = 0)
    {
        auto* copy = static_cast<char*>(Sheet_Alloc(std::strlen(text) + 1, column));
        std::strcpy(copy, text);
        column->calculation = copy;
        column->calculation_mode = mode;
    }

    // Moves the last column to position 1, as a column inserted there stands.
    void Move_Last_To_Front()
    {
        Column* moved = sheet->last_column;
        sheet->last_column = moved->previous;
        sheet->last_column->next = nullptr;
        Column* first = sheet->first_column;
        moved->next = first->next;
        first->next->previous = moved;
        first->next = moved;
        moved->previous = first;
        // The marks go by position, so the columns are numbered again from 0 in their new order.
        int32_t position = 0;
        for (Column* column = first; column; column = column->next)
            column->position = position++;
        // The cursor remembers a column together with its index, and that pair may be wrong once
        // the chain has changed.
        sheet->column_cursor = nullptr;
        sheet->column_cursor_index = -1;
    }

    // Copies one mark per column and leaves out the spare room of the array. A null array gives an
    // empty list.
    std::vector<int16_t> Marks(const int16_t* array) const
    {
        if (!array)
            return {};
        return std::vector<int16_t>(array, array + sheet->column_count);
    }

    Sheet* sheet = nullptr;
};

TEST_F(Calculation_Marks, FollowInsertMoveAndDelete)
{
    Give_Calculation(Get_Column(3), "a+b*2");
    // Marking column 3 switches tracking on and reads its text "a+b*2", so a and b become used
    // while c gets the formula mark.
    Set_Calculation_Mark(sheet, 3);
    EXPECT_EQ(sheet->calc_tracking, 1);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{0, 0, 1}));
    EXPECT_EQ(Marks(sheet->calc_used), (std::vector<int16_t>{1, 1, 0}));

    // d names c and is named by nobody; it is inserted at the front.
    Column* d = Add_Column(sheet, COLUMN_VARIATE, "d", 3);
    ASSERT_NE(d, nullptr);
    Give_Calculation(d, "c/2");
    Move_Last_To_Front();
    // Called once the column already stands at position 1. The order is now d, a, b, c: the old
    // marks move up one place, d gets its formula mark, and c becomes used because "c/2" names it.
    Insert_Calculation_Mark(sheet, 1);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{1, 0, 0, 1}));
    EXPECT_EQ(Marks(sheet->calc_used), (std::vector<int16_t>{0, 1, 1, 1}));

    // Moves just the marks, not the columns. Entry 4 goes to place 2 and the entries from 2 on
    // move up, so {1, 0, 0, 1} becomes {1, 1, 0, 0}; the next call reverses it.
    Move_Calculation_Mark(sheet, 4, 2);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{1, 1, 0, 0}));
    Move_Calculation_Mark(sheet, 2, 4);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{1, 0, 0, 1}));
    Move_Calculation_Mark(sheet, 1, 5); // beyond the columns: nothing moves
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{1, 0, 0, 1}));

    // Entry 1 goes, the rest move down and a 0 fills the end: {1, 0, 0, 1} becomes {0, 0, 1, 0}.
    // Column d itself stays in the sheet.
    Delete_Calculation_Mark(sheet, 1);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{0, 0, 1, 0}));
    EXPECT_EQ(Marks(sheet->calc_used), (std::vector<int16_t>{1, 1, 1, 0}));

    Clear_Calculation_Mark(sheet, 2);
    EXPECT_NE(sheet->calc_has_formula, nullptr); // column 3 keeps its mark
    // Clearing the last formula mark frees the arrays, resets their count and switches tracking
    // off.
    Clear_Calculation_Mark(sheet, 3);
    EXPECT_EQ(sheet->calc_has_formula, nullptr);
    EXPECT_EQ(sheet->calc_used, nullptr);
    EXPECT_EQ(sheet->calc_mark_count, 0);
    EXPECT_EQ(sheet->calc_tracking, 0);
}

TEST_F(Calculation_Marks, InsertedColumnNamedByAnother)
{
    // The calculation names e before such a column exists. Insertion has to look through the other
    // columns' calculations to find that the newcomer is used.
    Give_Calculation(Get_Column(1), "b+e");
    Set_Calculation_Mark(sheet, 1);
    Column* e = Add_Column(sheet, COLUMN_VARIATE, "e", 3);
    ASSERT_NE(e, nullptr);
    Insert_Calculation_Mark(sheet, 4);
    EXPECT_EQ(Marks(sheet->calc_has_formula), (std::vector<int16_t>{1, 0, 0, 0}));
    EXPECT_EQ(Marks(sheet->calc_used), (std::vector<int16_t>{0, 1, 0, 1}));
}

// The cross mark stays set while a column named in a calculation has its third mark. The third
// marks are set by hand here. Deletion shifts marks and leaves the columns alone, so the same call
// can be made twice.
TEST_F(Calculation_Marks, DeletionWorksOutTheCrossMarkAgain)
{
    Give_Calculation(Get_Column(1), "b+c");
    Set_Calculation_Mark(sheet, 1);
    sheet->calc_third[1] = 1; // b
    sheet->calc_third[2] = 1; // c
    sheet->calc_cross = 1;
    Delete_Calculation_Mark(sheet, 3); // c goes; a still names b, whose third mark is set
    EXPECT_EQ(sheet->calc_cross, 1);
    sheet->calc_third[1] = 0;
    Delete_Calculation_Mark(sheet, 3);
    EXPECT_EQ(sheet->calc_cross, 0);
}

TEST_F(Calculation_Marks, OnlyVectorSheetsWithTracking)
{
    Give_Calculation(Get_Column(3), "a");
    Insert_Calculation_Mark(sheet, 3); // tracking is off
    EXPECT_EQ(sheet->calc_has_formula, nullptr);
    sheet->sheet_type = SHEET_MATRIX;
    // A matrix sheet takes no marks, and neither does position 0 of a vector sheet below; both
    // calls leave tracking off.
    Set_Calculation_Mark(sheet, 3);
    EXPECT_EQ(sheet->calc_tracking, 0);
    EXPECT_EQ(sheet->calc_has_formula, nullptr);
    sheet->sheet_type = SHEET_VECTOR;
    Set_Calculation_Mark(sheet, 0);
    EXPECT_EQ(sheet->calc_tracking, 0);

    // Marks that lost one of their arrays are unusable and go.
    Set_Calculation_Mark(sheet, 3);
    ASSERT_NE(sheet->calc_has_formula, nullptr);
    // Frees one of the arrays and clears its pointer so that it is not freed again. The next call
    // must notice the gap and drop the others instead of using them.
    platform::MemFree(sheet->calc_third);
    sheet->calc_third = nullptr;
    Insert_Calculation_Mark(sheet, 1);
    EXPECT_EQ(sheet->calc_has_formula, nullptr);
    EXPECT_EQ(sheet->calc_tracking, 0);
}

TEST_F(Calculation_Marks, ArraysGrowWithTheColumns)
{
    Set_Calculation_Mark(sheet, 1);
    // Three columns and one spare entry. With 40 more the arrays must grow to 43 + 1 entries.
    ASSERT_EQ(sheet->calc_mark_count, 4);
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(Add_Column(sheet, COLUMN_VARIATE, "", 3), nullptr);
    Column* last = sheet->last_column;
    Give_Calculation(last, "a+b");
    Set_Calculation_Mark(sheet, last->position);
    EXPECT_EQ(sheet->calc_mark_count, sheet->column_count + 1);
    EXPECT_EQ(sheet->calc_has_formula[last->position - 1], 1);
    // Both a and b must be marked to reach 2, so marking still works after the arrays have grown.
    EXPECT_EQ(sheet->calc_used[0] + sheet->calc_used[1], 2);
}

// A fixture of its own name, so that these tests form a separate group with the same three
// columns.
class Saved_Calculations : public Calculation_Marks
{
};

// With nothing saved the result is 0, and a calculation the column already has is not cleared.
TEST_F(Saved_Calculations, EmptyListLeavesTheColumnAlone)
{
    Column* a = Get_Column(1);
    Give_Calculation(a, "b*2", 1);
    EXPECT_EQ(Restore_Saved_Calculation(a), 0);
    EXPECT_STREQ(a->calculation, "b*2");
    EXPECT_EQ(a->calculation_mode, 1);
}

TEST_F(Saved_Calculations, RestoreByNameAndSuffix)
{
    Column* p1 = Add_Column(sheet, COLUMN_VARIATE, "p[1]", 3);
    Column* p2 = Add_Column(sheet, COLUMN_VARIATE, "p[2]", 3);
    ASSERT_TRUE(p1 && p2);
    Give_Calculation(p2, "old");
    // The suffix is part of the match: p[2] shares the base with the entry but keeps its "old"
    // text. The match on p[1] brings back text and mode and switches tracking on.
    ASSERT_EQ(Add_Saved_Calculation(sheet, 0, "p[1]", "a+b", 2), 1);
    EXPECT_EQ(Restore_Saved_Calculation(p2), 0);
    EXPECT_STREQ(p2->calculation, "old");
    EXPECT_EQ(Restore_Saved_Calculation(p1), 1);
    EXPECT_STREQ(p1->calculation, "a+b");
    EXPECT_EQ(p1->calculation_mode, 2);
    EXPECT_EQ(sheet->calc_tracking, 1);
    EXPECT_EQ(Restore_Saved_Calculation(p1), 0); // the entry was used up
    // An entry needs both a name and a calculation; an empty one of either is refused with 0.
    EXPECT_EQ(Add_Saved_Calculation(sheet, 0, "", "a", 0), 0);
    EXPECT_EQ(Add_Saved_Calculation(sheet, 0, "a", "", 0), 0);
}

TEST_F(Saved_Calculations, ACalculationOfItselfComesBackOnlyWithAMode)
{
    Column* a = Get_Column(1);
    Column* b = Get_Column(2);
    Give_Calculation(a, "old", 1);
    // The text names its own column and the mode is 0, so the entry counts as a match but the
    // column ends up with no calculation at all, losing "old" too. With mode 1, as for b, the text
    // comes back.
    Add_Saved_Calculation(sheet, 0, "a", "a+1", 0);
    Add_Saved_Calculation(sheet, 0, "b", "b+1", 1);
    EXPECT_EQ(Restore_Saved_Calculation(a), 1);
    EXPECT_EQ(a->calculation, nullptr);
    EXPECT_EQ(a->calculation_mode, 0);
    EXPECT_EQ(Restore_Saved_Calculation(b), 1);
    EXPECT_STREQ(b->calculation, "b+1");
}

// Matching c uses up its entry and drops the one saved before it for the same sheet, so a finds
// nothing afterwards. The entry of the other sheet, saved between the two, survives.
TEST_F(Saved_Calculations, EarlierEntriesOfTheSheetGoWithTheMatch)
{
    Sheet* other = New_Sheet();
    ASSERT_NE(other, nullptr);
    Column* other_a = Add_Column(other, COLUMN_VARIATE, "a", 3);
    ASSERT_NE(other_a, nullptr);
    Add_Saved_Calculation(sheet, 0, "a", "b", 1);
    Add_Saved_Calculation(other, 0, "a", "x", 1);
    Add_Saved_Calculation(sheet, 0, "c", "b", 1);
    EXPECT_EQ(Restore_Saved_Calculation(Get_Column(3)), 1);
    EXPECT_EQ(Restore_Saved_Calculation(Get_Column(1)), 0);
    EXPECT_EQ(Restore_Saved_Calculation(other_a), 1);
    EXPECT_STREQ(other_a->calculation, "x");
}

TEST_F(Saved_Calculations, FreeAndClosingForgetTheSheetsEntries)
{
    Add_Saved_Calculation(sheet, 0, "a", "b", 1);
    Free_Saved_Calculations(sheet);
    EXPECT_EQ(Restore_Saved_Calculation(Get_Column(1)), 0);

    // An entry naming its sheet by place resolves to the current sheet; closing that sheet
    // drops the entry, so the next current sheet does not inherit it.
    Sheet* closing = New_Sheet();
    ASSERT_NE(closing, nullptr);
    // The entry below names no sheet, so the test depends on the new sheet being the current one.
    ASSERT_EQ(Get_Current_Sheet(), closing);
    Add_Saved_Calculation(nullptr, 99, "a", "b", 1);
    Deallocate_Sheet(closing, 0, 0);
    // Makes the remaining sheet current, so an entry that had outlived its own sheet would be
    // matched to column a here and the check would fail.
    Set_Current_Sheet(sheet);
    EXPECT_EQ(Restore_Saved_Calculation(Get_Column(1)), 0);
    EXPECT_EQ(Get_Column(1)->calculation, nullptr);
}

} // namespace
