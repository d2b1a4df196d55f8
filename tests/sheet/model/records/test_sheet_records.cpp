// Type codes, missing values and the marker words of the spreadsheet records.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>

namespace
{

using case_names::operator<<;

// The base type is -1 for codes that belong to none of the types 1 to 8. Whether a code is numeric
// doesn't follow from its base: codes 0 and 22 have base -1 and still count as numeric, while 21,
// 90 and -1 count as neither numeric nor text.
struct Type_Case
{
    int32_t column_type;
    int base;
    int numeric;
    int text;
};

class Column_Type_Codes : public ::testing::TestWithParam<Type_Case>
{
};

TEST_P(Column_Type_Codes, BaseTypeAndStorage)
{
    const Type_Case& c = GetParam();
    EXPECT_EQ(Base_Column_Type(c.column_type), c.base);
    EXPECT_EQ(Is_Numeric_Column_Type(c.column_type), c.numeric);
    EXPECT_EQ(Is_Text_Column_Type(c.column_type), c.text);
    // The answer is 0 for a match and 1 otherwise. Code 33 has base 3, so kind 3 gives 0 and the
    // other seven give 1; a code with base -1 gives 1 for all eight kinds.
    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_EQ(Is_Other_Kind(c.column_type, kind), c.base == kind ? 0 : 1) << "kind " << kind;
}

INSTANTIATE_TEST_SUITE_P(EveryCode, Column_Type_Codes,
                         ::testing::Values(Type_Case{0, -1, 1, 0}, Type_Case{1, 1, 1, 0},
                                           Type_Case{2, 2, 1, 0}, Type_Case{3, 3, 0, 1},
                                           Type_Case{33, 3, 0, 1}, Type_Case{-3, 3, 0, 1},
                                           Type_Case{4, 4, 1, 0}, Type_Case{-4, 4, 1, 0},
                                           Type_Case{5, 5, 1, 0}, Type_Case{6, 6, 1, 0},
                                           Type_Case{7, 7, 1, 0}, Type_Case{8, 8, 1, 0},
                                           Type_Case{21, -1, 0, 0}, Type_Case{22, -1, 1, 0},
                                           Type_Case{90, -1, 0, 0}, Type_Case{-1, -1, 0, 0}));

TEST(Sheet_Type_Codes, StructureKinds)
{
    // Indexed by sheet type; -1 stands at both ends, where the type has no structure kind. Types
    // 2, 3 and 4 give 5, 7 and 6, the three kinds that the second loop expects to be matrices.
    const int kinds[] = {-1, 4, 5, 7, 6, 8, 1, -1};
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(Sheet_Structure_Kind(type), kinds[type]) << "sheet type " << type;
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(Is_Matrix_Kind(kind), kind >= 5 && kind <= 7 ? 1 : 0);
}

using Missing_Values = Sheet_Test;

TEST_F(Missing_Values, CellsAtOrBelowTheSheetMissingValueAreMissing)
{
    Sheet* sheet = New_Sheet();
    // The values lie on both sides of the sheet's missing value: -1e307 still counts as missing
    // and -1e306 doesn't. Rows count from 0, so row 4 is one past the last.
    Column* numbers = Add_Column(sheet, COLUMN_VARIATE, "x", 4, {-1e308, -1e307, -1e306, 0.0});
    EXPECT_EQ(Is_Empty_Cell(numbers, 0), 1);
    EXPECT_EQ(Is_Empty_Cell(numbers, 1), 1);
    EXPECT_EQ(Is_Empty_Cell(numbers, 2), 0);
    EXPECT_EQ(Is_Empty_Cell(numbers, 3), 0);
    EXPECT_EQ(Is_Empty_Cell(numbers, 4), 1) << "a row without node is empty";

    // For a factor the limit is a different one: 0.5 and 0.0 are far above the sheet's missing
    // value and are missing all the same, while level 1.0 is present.
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 3, {0.5, 1.0, 0.0});
    EXPECT_EQ(Is_Empty_Cell(factor, 0), 1) << "level 0.5 is missing";
    EXPECT_EQ(Is_Empty_Cell(factor, 1), 0);
    EXPECT_EQ(Is_Empty_Cell(factor, 2), 1);

    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 2);
    // Only the first of the two rows gets a text, so the second shows that an existing cell with
    // no text in it is empty.
    std::strcpy(text->value_first->value.text, "a");
    EXPECT_EQ(Is_Empty_Cell(text, 0), 0);
    EXPECT_EQ(Is_Empty_Cell(text, 1), 1);

    EXPECT_EQ(Row_Has_Missing(sheet, 3), 1) << "the factor is missing in row 2, text in rows 1 and 2";
    // Now -1e307 lies above the limit and the cell is present, though the cell itself wasn't
    // touched.
    sheet->missing_value = -2e307;
    EXPECT_EQ(Is_Empty_Cell(numbers, 1), 0) << "the test follows the sheet's own missing value";
}

TEST_F(Missing_Values, SymmetricMatrixColumnsHoldTheLowerTriangle)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* columns[3];
    // The columns get 5, 4 and 3 values. Column k starts at its diagonal, so sheet row r is its
    // stored value r - k.
    for (int k = 0; k < 3; ++k)
        columns[k] = Add_Column(sheet, COLUMN_SYMMETRIC, "m", 5 - k, std::vector<double>(5 - k, 1.0));
    // The data position is counted after the label columns. With one label column the third column
    // added is at position 2, which the rows below rely on.
    ASSERT_EQ(sheet->label_column_count, 1);
    // The column at data position 2 holds rows 2, 3 and 4.
    EXPECT_EQ(columns[2]->value_count, 3);
    // Rows 0 and 1 lie above the diagonal and have no stored value. Row 2 is the first stored one,
    // row 4 the last, and row 5 is past the end.
    EXPECT_EQ(Is_Empty_Cell(columns[2], 0), 1);
    EXPECT_EQ(Is_Empty_Cell(columns[2], 1), 1);
    EXPECT_EQ(Is_Empty_Cell(columns[2], 2), 0);
    EXPECT_EQ(Is_Empty_Cell(columns[2], 4), 0);
    EXPECT_EQ(Is_Empty_Cell(columns[2], 5), 1);
}

using Record_Markers = Sheet_Test;

TEST_F(Record_Markers, DeadRecordsAreRefusedThoughTheirMemoryIsThere)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x", 3);
    Book* book = sheet->book;

    // Only the marker word is changed. The record stays allocated, so writing SHEET_MARKER back
    // makes it a live sheet again.
    sheet->marker = 0;
    EXPECT_EQ(Get_Column_Pointer(sheet, 1), nullptr);
    EXPECT_EQ(Create_Column(sheet, COLUMN_VARIATE, "y", 65), nullptr);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL sheet pointer in Create_Column."));
    EXPECT_EQ(Has_Column_Structures(sheet), 0);
    EXPECT_EQ(Allocate_Sheet(sheet), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL sheet pointer in Allocate_Sheet."));
    sheet->marker = SHEET_MARKER;

    book->marker = 0;
    EXPECT_EQ(Is_Valid_Book(book), 0);
    EXPECT_EQ(Is_Open_Book(book), 0);
    book->marker = BOOK_MARKER;
    EXPECT_EQ(Is_Open_Book(book), 1);
}

TEST_F(Record_Markers, SheetPredicates)
{
    Sheet* sheet = New_Sheet();
    EXPECT_EQ(Has_Column_Structures(sheet), 1);
    EXPECT_EQ(Has_No_Text_Columns(sheet, 0), 1);
    Add_Column(sheet, COLUMN_TEXT, "a", 1);
    EXPECT_EQ(Has_No_Text_Columns(sheet, 0), 0);
    // A second argument of 1 leaves the first text column out of the search. One text column
    // therefore still gives 1, and only the second, of type COLUMN_UNIT_TEXT, gives 0.
    EXPECT_EQ(Has_No_Text_Columns(sheet, 1), 1) << "the first text column is not looked at";
    Add_Column(sheet, COLUMN_UNIT_TEXT, "b", 1);
    EXPECT_EQ(Has_No_Text_Columns(sheet, 1), 0);

    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 2;
    EXPECT_EQ(Has_Column_Structures(sheet), 0);
    sheet->tables_in_columns = 1;
    EXPECT_EQ(Has_Column_Structures(sheet), 1);
    // tables_in_columns is still 1 here, yet the answer goes back to 0: the flag counts for a
    // table sheet and not for a matrix.
    sheet->sheet_type = SHEET_DIAGONAL_MATRIX;
    EXPECT_EQ(Is_Matrix_Sheet(sheet), 1);
    EXPECT_EQ(Has_Column_Structures(sheet), 0);
}

} // namespace
