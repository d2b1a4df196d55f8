/*
 * Adds columns to vector, matrix and symmetric matrix sheets and checks what becomes of the
 * requested type, name, place and width, and of the sheet's rows and undo record. Wanted_Column
 * gives a plain request, which a test adjusts before passing it on with a position and a number of
 * rows. The fixture has an Add_Column helper of its own for setting up sheets, so the function
 * under test is called as ::Add_Column; without the colons the helper would hide it.
 */
#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class Column_Adding : public Factor_Test
{
protected:
    // The empty braces zero the fields that are not set here, so a request has no factor unless a
    // test gives one. The name is copied with strcpy and must fit the field. Decimals of -1 ask
    // for no fixed number; a request with 2 gets the fixed format.
    static New_Column_Request Wanted_Column(Sheet* sheet, int32_t type, const char* name)
    {
        New_Column_Request wanted{};
        wanted.sheet = sheet;
        wanted.type = type;
        std::strcpy(wanted.name, name);
        std::strcpy(wanted.fill_text, "*");
        wanted.decimals = -1;
        return wanted;
    }
};

TEST_F(Column_Adding, ATextColumnOfAMatrixIsAMatrixColumnNamedByPosition)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    sheet->table_kind = 0;
    Add_Column(sheet, COLUMN_MATRIX, "1", 2);
    const New_Column_Request wanted = Wanted_Column(sheet, COLUMN_TEXT, "words");
    // Position 9 lies past the end, so the column lands at 2 and takes that as its name in place
    // of "words". The sheet type also overrides the text type: the limit is 65, where a text
    // column has 90, and the cells hold 0.
    ASSERT_EQ(::Add_Column(&wanted, 9, 2, 0, 0), 1);
    Column* added = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->column_type, COLUMN_MATRIX);
    EXPECT_STREQ(added->name, "2");
    EXPECT_EQ(added->text_limit, 65);
    EXPECT_EQ(Cells(added), (std::vector<double>{0, 0}));
}

TEST_F(Column_Adding, VectorSheetsRefuseOtherTypesAndPlaceTheColumn)
{
    Sheet* sheet = New_Window_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "a", 2);
    Add_Column(sheet, COLUMN_VARIATE, "b", 2);
    const New_Column_Request matrix = Wanted_Column(sheet, COLUMN_MATRIX, "m");
    EXPECT_EQ(::Add_Column(&matrix, 1, 2, 1, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot add row of that type to this spreadsheet."));

    New_Column_Request text = Wanted_Column(sheet, COLUMN_TEXT, "notes here");
    std::strcpy(text.fill_text, "a longer fill text");
    // Kept to show that the newest undo entry moves on, so that the entry read below is the one
    // this call made.
    const int32_t newest = sheet->undo_newest;
    ASSERT_EQ(::Add_Column(&text, 2, 2, 1, 0), 1);
    Column* added = Get_Column_Pointer(sheet, 2);
    EXPECT_STREQ(added->name, "notes_here");
    // The fill text has 18 characters and the name 10, so the longer fill text decides: 18 + 1 =
    // 19.
    EXPECT_EQ(added->width, static_cast<int32_t>(std::strlen("a longer fill text")) + 1);
    EXPECT_EQ(added->text_limit, 90);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "b");
    EXPECT_NE(sheet->undo_newest, newest);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_COLUMN_ADDED);

    New_Column_Request fixed = Wanted_Column(sheet, COLUMN_VARIATE, "d");
    fixed.decimals = 2;
    ASSERT_EQ(::Add_Column(&fixed, 99, 2, 0, 0), 1);
    EXPECT_EQ(sheet->last_column->format, FORMAT_FIXED);
    EXPECT_EQ(sheet->last_column->decimals, 2);
}

using case_names::operator<<;

struct Width_Case
{
    std::vector<double> values;
    int32_t at_least;
};

class Factor_Width : public Column_Adding, public ::testing::WithParamInterface<Width_Case>
{
};

TEST_P(Factor_Width, LevelValuesWidenTheColumn)
{
    Sheet* sheet = New_Sheet();
    // GetParam() is const, so the levels are copied into a local vector. The factor points into
    // it, and it must live until the call returns.
    std::vector<double> values = GetParam().values;
    Factor_Data factor{};
    factor.nlevels = static_cast<int32_t>(values.size());
    factor.nvalues = factor.nlevels;
    factor.values = values.data();
    New_Column_Request wanted = Wanted_Column(sheet, COLUMN_FACTOR, "f");
    wanted.factor = &factor;
    wanted.nlevels = factor.nlevels;
    ASSERT_EQ(::Add_Column(&wanted, 1, 3, 0, 0), 1);
    Column* added = Get_Column_Pointer(sheet, 1);
    EXPECT_EQ(added->column_type, COLUMN_FACTOR);
    EXPECT_EQ(added->level_display, LEVELS_VALUES);
    EXPECT_EQ(Level_Values(added), values);
    EXPECT_GE(added->width, GetParam().at_least);
}

// The numbers are lower limits, not exact widths: 12345 needs at least its five digits, and very
// large or very small levels need at least 12.
INSTANTIATE_TEST_SUITE_P(Cases, Factor_Width,
                         ::testing::Values(Width_Case{{0.5, 12345}, 5}, Width_Case{{1e12}, 12},
                                           Width_Case{{3e-12, 1}, 12}));

TEST_F(Column_Adding, AColumnLongerThanAVectorSheetAddsTheRowRecords)
{
    Sheet* sheet = New_Sheet();
    const New_Column_Request first = Wanted_Column(sheet, COLUMN_VARIATE, "a");
    ASSERT_EQ(::Add_Column(&first, 1, 2, 0, 0), 1);
    ASSERT_EQ(sheet->row_count, 2);
    ASSERT_NE(Get_Row_Record(sheet, 1), nullptr);
    const New_Column_Request wanted = Wanted_Column(sheet, COLUMN_TEXT, "t");
    // The sheet has 2 rows and the new column asks for 5. Row records are numbered from 0, so
    // records 2 to 4 are added and number 5 must not exist.
    ASSERT_EQ(::Add_Column(&wanted, 2, 5, 0, 0), 1);
    EXPECT_EQ(sheet->row_count, 5);
    ASSERT_NE(Get_Row_Record(sheet, 4), nullptr);
    EXPECT_EQ(Get_Row_Record(sheet, 4)->position, 4);
    EXPECT_EQ(Get_Row_Record(sheet, 5), nullptr);
    EXPECT_EQ(sheet->last_column->value_count, 5);
}

TEST_F(Column_Adding, ASymmetricMatrixColumnComesAndGoesWithItsRow)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Add_Column(sheet, COLUMN_SYMMETRIC, "1", 1);
    ASSERT_EQ(sheet->row_count, 1);
    const New_Column_Request wanted = Wanted_Column(sheet, COLUMN_VARIATE, "x");
    // A symmetric matrix has as many rows as columns, so a new column must bring a row even though
    // 1 is passed as the number of rows. The requested variate type gives way to that of the
    // sheet.
    ASSERT_EQ(::Add_Column(&wanted, 2, 1, 1, 0), 1);
    Column* added = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->column_type, COLUMN_SYMMETRIC);
    EXPECT_EQ(sheet->row_count, 2) << "its row came with it";
    ASSERT_EQ(Delete_Column(added, 1, 0, 0), 1);
    EXPECT_EQ(sheet->row_count, 1) << "and goes with it";
    EXPECT_EQ(sheet->column_count, 1);
}

} // namespace
