/*
 * Checks that renaming a column carries through to the calculations that name it, and that an
 * unsuitable new name is refused. The tests plant formula text in the columns, call Rename_Column
 * and read the name and text back from the column records. The sheet's calc_tracking flag decides
 * the reach: when it is set, other columns' calculations are rewritten, otherwise they are left as
 * they are. Refusals are seen as messages recorded by the shell.
 */
#include "sheet/model/names/column_rename.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>
#include <string>

namespace
{

class Column_Rename : public Sheet_Test
{
protected:
    static void Give_Calculation(Column* column, const char* text, int32_t mode = 0)
    {
        column->calculation = static_cast<char*>(Sheet_Alloc(std::strlen(text) + 1, column));
        std::strcpy(column->calculation, text);
        column->calculation_mode = mode;
    }
};

using case_names::operator<<;

struct Rewrite_Case
{
    const char* calculation;
    const char* rewritten;
};

class Calculation_Rewrite : public Column_Rename, public ::testing::WithParamInterface<Rewrite_Case>
{
};

TEST_P(Calculation_Rewrite, WholeWordsFollowTheNewName)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "A", 2);
    Add_Column(sheet, COLUMN_VARIATE, "AB", 2);
    Column* result = Add_Column(sheet, COLUMN_VARIATE, "R", 2);
    Give_Calculation(result, GetParam().calculation);
    // Set by hand, since planting the text does not do it; without it the calculation of R would
    // keep the old name.
    sheet->calc_tracking = 1;
    // Whole words change wherever they occur: "(A)*A" becomes "(B)*B", while AB, BA, A_1 and xA
    // merely contain the letter and stay.
    Rename_Column(a, "B", 0);
    EXPECT_STREQ(a->name, "B");
    EXPECT_STREQ(result->calculation, GetParam().rewritten);
}

INSTANTIATE_TEST_SUITE_P(Cases, Calculation_Rewrite,
                         ::testing::Values(Rewrite_Case{"A+AB", "B+AB"}, Rewrite_Case{"(A)*A", "(B)*B"},
                                           Rewrite_Case{"AA+BA+A_1", "AA+BA+A_1"},
                                           Rewrite_Case{"log(A)", "log(B)"}, Rewrite_Case{"A", "B"},
                                           Rewrite_Case{"xA/A", "xA/B"}));

TEST_F(Column_Rename, WithoutTrackingOnlyTheColumnsOwnUpdatingCalculationFollows)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "A", 2);
    Column* other = Add_Column(sheet, COLUMN_VARIATE, "R", 2);
    Give_Calculation(a, "A*2+A", 1);
    Give_Calculation(other, "A+1");
    Rename_Column(a, "Height", 0);
    EXPECT_STREQ(a->calculation, "Height*2+A") << "the first occurrence only";
    EXPECT_STREQ(other->calculation, "A+1");
}

TEST_F(Column_Rename, SuffixKindsOfAPointerStayAlike)
{
    Sheet* sheet = New_Sheet();
    Column* first = Add_Column(sheet, COLUMN_VARIATE, "A[1]", 2);
    Add_Column(sheet, COLUMN_VARIATE, "A[2]", 2);
    // The neighbour A[2] has a numeric suffix, so a text suffix is refused with a message and the
    // old name stays. A[3] is of the same kind and passes silently.
    Rename_Column(first, "A['x']", 1);
    EXPECT_STREQ(first->name, "A[1]");
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(
        shell.messages[0].text,
        "Pointer A has numeric suffixes and so the text suffix 'x' is illegal.\nUse the Spread | Column | "
        "Rename to change all the names together,\nif you want text suffixes for this pointer.");
    Rename_Column(first, "A[3]", 1);
    EXPECT_STREQ(first->name, "A[3]");
    EXPECT_EQ(shell.messages.size(), 1u);
}

TEST_F(Column_Rename, ColumnsOfAWindowlessBookAreRenamedToo)
{
    Sheet* sheet = New_Sheet(); // made without a window, as the imports of data files are
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "height", 2);
    Rename_Column(column, "height_1", 0);
    EXPECT_STREQ(column->name, "height_1");
    // A null column is reported through the shell and does not crash.
    Rename_Column(nullptr, "x", 0);
    EXPECT_TRUE(shell.Saw_Message("Null pointer in Rename_Column."));
}

} // namespace
