/*
 * Tests the change of a sheet from one type to another: vector, matrix, symmetric matrix, diagonal
 * matrix, scalars and table. Most tests build columns, give the sheet its row records, call
 * Change_Sheet_Type with the present and the wanted type, and read back the type, the cells and
 * the column names. The recording shell answers the questions and keeps the messages. Together
 * with the return value these tell the outcomes apart: a conversion done, a sheet that does not
 * fit (1, with a message and the sheet as it was), and a refusal or failure (0).
 */
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/sheet_type/matrix_conversions.h"
#include "sheet/model/sheet_type/sheet_type_change.h"
#include "sheet/model/sheet_type/vector_conversions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Saw_Message compares whole texts, so this has to match the reported message exactly. Many tests
// use it the other way round, to show that a refusal was not taken for a broken sheet.
constexpr const char* CORRUPT = "Error in converting sheet to new type: Sheet may be corrupt.";

class Sheet_Types : public Factor_Test
{
protected:
    // Add_Column has already raised row_count, so it goes back to 0 and the insertion starts from
    // a sheet without rows. A failed assertion here leaves only this helper; the calling test runs
    // on.
    static void Give_Rows(Sheet* sheet, int32_t rows)
    {
        sheet->row_count = 0;
        ASSERT_EQ(Insert_Row_Records(sheet, 0, rows), 1);
    }

    // A matrix of the columns given, each as many rows as there are columns.
    Sheet* Matrix(Sheet* sheet, const std::vector<std::vector<double>>& columns)
    {
        sheet->sheet_type = SHEET_MATRIX;
        // The row count is taken from the number of columns, which makes the matrix square. The
        // columns are named from 1, so three columns are called 1, 2 and 3.
        const auto rows = static_cast<int32_t>(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            Add_Column(sheet, COLUMN_MATRIX, std::to_string(i + 1).c_str(), rows, columns[i]);
        Give_Rows(sheet, rows);
        return sheet;
    }

    // The data columns' cells (0 for missing) and names.
    static std::vector<std::vector<double>> Data(Sheet* sheet)
    {
        std::vector<std::vector<double>> data;
        // The walk starts after the sheet's first column, and label columns are left out by
        // position: with a label_column_count of 2, data begins at position 2.
        for (Column* column = sheet->first_column->next; column; column = column->next)
            if (column->position >= sheet->label_column_count)
            {
                std::vector<double> cells;
                // Anything at or below the missing value reads as 0, so a stored 0 and a missing
                // cell look alike here. A test that needs the difference has to look at the cell
                // itself.
                for (const Cell_Node* node = column->value_first; node; node = node->next)
                    cells.push_back(node->value.number <= sheet->missing_value ? 0 : node->value.number);
                // The chain of cells and the stored count are kept separately, so each read also
                // checks that a conversion changed both.
                EXPECT_EQ(static_cast<int32_t>(cells.size()), column->value_count) << column->name;
                data.push_back(cells);
            }
        return data;
    }

    // Leaves out the label columns, unlike Column_Names, which lists every column after the first.
    static std::vector<std::string> Names(Sheet* sheet)
    {
        std::vector<std::string> names;
        for (Column* column = sheet->first_column->next; column; column = column->next)
            if (column->position >= sheet->label_column_count)
                names.emplace_back(column->name);
        return names;
    }

    static bool Rings_Empty(const Sheet* sheet)
    {
        return sheet->undo_newest == sheet->undo_oldest && sheet->redo_newest == sheet->redo_oldest;
    }
};

// The texts end up as row labels and also replace the column names x, y and z. Each column keeps
// its cells from the diagonal down: x stays {1, 2, 4}, y {2, 3, 5} becomes {3, 5}, and z {4, 5, 6}
// becomes {6}.
TEST_F(Sheet_Types, ASquareVectorOfTextsBecomesASymmetricMatrixLabelledByTheTexts)
{
    Sheet* sheet = New_Sheet();
    Make_Texts(sheet, {"A", "B", "C"});
    Add_Column(sheet, COLUMN_VARIATE, "x", 3, {1, 2, 4});
    Add_Column(sheet, COLUMN_VARIATE, "y", 3, {2, 3, 5});
    Add_Column(sheet, COLUMN_VARIATE, "z", 3, {4, 5, 6});
    Give_Rows(sheet, 3);
    ASSERT_EQ(Can_Be_Symmetric(sheet), 1);
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_VECTOR, SHEET_SYMMETRIC_MATRIX, 0, "Dist", 0, 0, 0), 1);
    // The streamed part is evaluated only when the check fails, and then there is at least one
    // message, so the index is valid.
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    EXPECT_EQ(sheet->sheet_type, SHEET_SYMMETRIC_MATRIX);
    EXPECT_STREQ(sheet->structure_name, "Dist");
    // Kind 2 goes with row labels held as texts; a later test has kind 1 with numeric labels.
    EXPECT_EQ(sheet->table_kind, 2);
    Column* labels = Get_Column_Pointer(sheet, 1);
    ASSERT_EQ(labels->column_type, COLUMN_UNIT_TEXT);
    std::vector<std::string> texts;
    for (const Cell_Node* node = labels->value_first; node; node = node->next)
        texts.emplace_back(node->value.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2, 4}, {3, 5}, {6}}));
    for (Column* column = labels->next; column; column = column->next)
        EXPECT_EQ(column->column_type, COLUMN_SYMMETRIC);
}

// The cells above the diagonal, 4, 7 and 8, are lost on the way to the symmetric form. On the way
// back they are filled from below the diagonal, so the second column returns as {2, 5, 6} and not
// as {4, 5, 6}.
TEST_F(Sheet_Types, MatrixToSymmetricKeepsTheLowerTriangleAndBackMirrorsIt)
{
    Sheet* sheet = Matrix(New_Sheet(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_SYMMETRIC_MATRIX, 0, "S", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_SYMMETRIC_MATRIX);
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2, 3}, {5, 6}, {9}}));
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_SYMMETRIC_MATRIX, SHEET_MATRIX, 0, "M", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_STREQ(sheet->structure_name, "M");
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2, 3}, {2, 5, 6}, {3, 6, 9}}));
    for (Column* column = sheet->first_column->next; column; column = column->next)
        EXPECT_EQ(column->column_type, COLUMN_MATRIX);
    EXPECT_TRUE(shell.messages.empty());
}

// Going to the diagonal form leaves one column with the cells 1, 5 and 9, named after the
// structure. Going back makes three columns of three rows, with the names counted from 1.
TEST_F(Sheet_Types, ADiagonalMatrixSpreadsItsDiagonalOverOneColumnPerRow)
{
    Sheet* sheet = Matrix(New_Sheet(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_DIAGONAL_MATRIX, 0, "Var", 0, 0, 0), 1);
    ASSERT_EQ(sheet->sheet_type, SHEET_DIAGONAL_MATRIX);
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 5, 9}}));
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"Var"}));
    EXPECT_STREQ(sheet->structure_name, "Var");

    // An empty name keeps the structure name the sheet already has.
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_DIAGONAL_MATRIX, SHEET_MATRIX, 0, "", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_STREQ(sheet->structure_name, "Var");
    EXPECT_EQ(sheet->table_kind, 0);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 0, 0}, {0, 5, 0}, {0, 0, 9}}));
    // Off the diagonal the cells hold the missing value itself.
    EXPECT_EQ(Get_Row_Pointer(Get_Column_Pointer(sheet, 1), 2)->value.number, sheet->missing_value);
    EXPECT_EQ(Get_Row_Pointer(Get_Column_Pointer(sheet, 3), 0)->value.number, sheet->missing_value);
    EXPECT_TRUE(shell.messages.empty());
}

// Three rows would need three columns, and the limit is set to 2. The conversion returns 0 without
// a message and leaves the sheet diagonal.
TEST_F(Sheet_Types, ADiagonalMatrixOfMoreRowsThanTheColumnLimitStaysSilently)
{
    Sheet* sheet = Matrix(New_Sheet(), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_DIAGONAL_MATRIX, 0, "Var", 0, 0, 0), 1);
    // The limits are shared by all tests, so the old value is kept and put back. The call in
    // between is checked with EXPECT, because a failed ASSERT would leave the test before the
    // limit is restored.
    const int32_t limit = Get_Spreadsheet_Limits().max_columns;
    Get_Spreadsheet_Limits().max_columns = 2;
    EXPECT_EQ(Diagonal_to_Matrix(sheet, "M"), 0);
    Get_Spreadsheet_Limits().max_columns = limit;
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(sheet->sheet_type, SHEET_DIAGONAL_MATRIX);
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 5, 9}}));
}

// The No branch has to leave type, rows, cells and the modified mark alone, and it returns 0
// without the message about a corrupt sheet. The Yes branch then runs on the same sheet, which
// also shows that the refusal did no harm.
TEST_F(Sheet_Types, ToScalarsAsksFirstAndNoChangesNothing)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "x", 5, {1, 2, 3, 4, 5});
    Make_Factor(sheet, {2, 1, 1, 2, 1}, 2, {10, 20});
    Give_Rows(sheet, 5);
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_VECTOR, SHEET_SCALARS, 0, "", 0, 0, 0), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], "Warning: all rows but row 1 will be deleted.\nDo you still wish to "
                                  "convert to Scalar Spreadsheet type?");
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(sheet->row_count, 5);
    EXPECT_EQ(Data(sheet)[0], (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(shell.Saw_Message(CORRUPT));
    EXPECT_EQ(sheet->modified, 0);

    shell.answers = {ANSWER_YES};
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_VECTOR, SHEET_SCALARS, 0, "", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_SCALARS);
    EXPECT_EQ(sheet->row_count, 1);
    EXPECT_EQ(sheet->first_row, sheet->last_row);
    // Only row 1 is left: 1 from x and 2 from the factor. The factor gives its cell as it was
    // passed in, not 20 from the list of level values, and that list is gone as well.
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1}, {2}}));
    Column* factor = Get_Column_Pointer(sheet, 2);
    EXPECT_EQ(factor->column_type, COLUMN_SCALAR);
    EXPECT_EQ(factor->nlevel_values, 0);
    // Back to a vector: one-row variates.
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_SCALARS, SHEET_VECTOR, 0, "", 0, 0, 0), 1);
    // The same Column pointer is read after both conversions, since the type is changed in the
    // existing record. The former factor comes back as a variate; what made it a factor is not
    // restored.
    EXPECT_EQ(factor->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
}

using case_names::operator<<;

// One case for the names that the columns of a matrix get in a vector sheet. level_values and
// names run in parallel, so level_values needs an entry for every name. The label becomes part of
// the test's name and may hold only letters, digits and underscores.
struct Vector_Name_Case
{
    const char* label;
    int32_t table_kind;
    std::vector<double> level_values; // 0: none (the missing value)
    std::vector<std::string> names;
    std::vector<std::string> expected;
};

class Matrix_Vector_Names : public Sheet_Types, public ::testing::WithParamInterface<Vector_Name_Case>
{
};

TEST_P(Matrix_Vector_Names, FollowTheRowLabelKind)
{
    const Vector_Name_Case& c = GetParam();
    // The prefix is set in the options and again in the sheet's own view options, so the expected
    // names do not depend on which of the two is read.
    std::strcpy(Get_Spreadsheet_Options()->def_col_prefix, "C");
    Sheet* sheet = New_Sheet();
    std::strcpy(sheet->view_options->def_col_prefix, "C");
    sheet->sheet_type = SHEET_MATRIX;
    sheet->table_kind = c.table_kind;
    sheet->use_column_labels = 1;
    for (std::size_t i = 0; i < c.names.size(); ++i)
    {
        Column* column = Add_Column(sheet, COLUMN_MATRIX, c.names[i].c_str(), 2, {1, 2});
        if (c.level_values[i] != 0)
            column->level_value = c.level_values[i];
        // The label is the name with an L in front, so the result shows its source: Lp can only
        // come from the label, p only from the name.
        std::snprintf(column->column_label, sizeof column->column_label, "L%s", c.names[i].c_str());
    }
    Give_Rows(sheet, 2);
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_VECTOR, 0, "", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(Names(sheet), c.expected);
    for (Column* column = sheet->first_column->next; column; column = column->next)
        EXPECT_EQ(column->column_type, COLUMN_VARIATE);
}

// With kind 1 the name is the prefix and a number, with the decimal point turned into an
// underscore: 1.5 gives C1_5 and 2.0 gives C2. The number is the level value if there is one, so a
// and b play no part in the first case; otherwise it is read from the column name. With kind 2 the
// column label is the name, and a second Lp becomes Lp_1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Matrix_Vector_Names,
    ::testing::Values(Vector_Name_Case{"level_values", 1, {1.5, 2.0}, {"a", "b"}, {"C1_5", "C2"}},
                      Vector_Name_Case{"numeric_names", 1, {0, 0}, {"1.5", "2.0"}, {"C1_5", "C2"}},
                      Vector_Name_Case{"column_labels", 2, {0, 0}, {"p", "q"}, {"Lp", "Lq"}},
                      Vector_Name_Case{"repeated_labels_made_unique", 2, {0, 0}, {"p", "p"}, {"Lp", "Lp_1"}}),
    [](const ::testing::TestParamInfo<Vector_Name_Case>& kind) { return kind.param.label; });

TEST_F(Sheet_Types, ASymmetricMatrixOfFourMillionRowsCannotBecomeAMatrix)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Add_Column(sheet, COLUMN_SYMMETRIC, "1", 1, {1});
    // Only the count is raised; the column still has a single cell, so the size check is reached
    // without building a huge sheet. It has to refuse before anything walks the rows.
    sheet->row_count = 4000000;
    EXPECT_EQ(Symmetric_to_Matrix(sheet, "M"), 0);
    EXPECT_TRUE(shell.Saw_Message("Symmetric Matrix too LARGE to convert to Matrix."));
    EXPECT_EQ(sheet->sheet_type, SHEET_SYMMETRIC_MATRIX);
    // The count agrees with the one real cell again before TearDown deallocates the sheet.
    sheet->row_count = 1;
}

// A matrix reaches scalars by way of a vector. The first step succeeds and the second fails, so
// the sheet ends as a vector and not as the matrix it was: a failed chain is not rolled back.
TEST_F(Sheet_Types, AChainThatFailsHalfWayKeepsTheLastTypeReachedAndSaysSo)
{
    // The text labels of the rows stop the last step: scalars hold no texts.
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    Make_Texts(sheet, {"a", "b"}, COLUMN_UNIT_TEXT);
    // The count of 2 takes in the sheet's first column and the text column, so the matrix column
    // after them is the first data column.
    sheet->label_column_count = 2;
    sheet->table_kind = 2;
    Add_Column(sheet, COLUMN_MATRIX, "a", 2, {1, 2});
    Give_Rows(sheet, 2);
    // With no answer queued the shell would say Cancel, and the failure could then come from the
    // question and not from the text column.
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_SCALARS, 0, "", 0, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message(CORRUPT));
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
}

// A sheet that is not square, the type asked for and the message expected; the label names the
// test.
struct Refusal_Case
{
    const char* label;
    int32_t from;
    int32_t to;
    const char* message;
};

class Not_Square : public Sheet_Types, public ::testing::WithParamInterface<Refusal_Case>
{
};

// Three rows and two columns cannot make a symmetric or diagonal matrix. The call still returns 1,
// so the return value alone does not tell whether the sheet was converted; the type and the
// message do.
TEST_P(Not_Square, IsReportedAsDoneAndLeavesTheSheet)
{
    const Refusal_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = c.from;
    const int32_t type = c.from == SHEET_MATRIX ? COLUMN_MATRIX : COLUMN_VARIATE;
    Add_Column(sheet, type, "1", 3, {1, 2, 3});
    Add_Column(sheet, type, "2", 3, {4, 5, 6});
    Give_Rows(sheet, 3);
    EXPECT_EQ(Change_Sheet_Type(sheet, c.from, c.to, 0, "S", 0, 0, 0), 1);
    // Here the check may fail because no message came at all, so the list is tested before its
    // first entry is used.
    EXPECT_TRUE(shell.Saw_Message(c.message)) << (shell.messages.empty() ? "" : shell.messages[0].text);
    EXPECT_FALSE(shell.Saw_Message(CORRUPT));
    EXPECT_EQ(sheet->sheet_type, c.from);
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 6}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Not_Square,
    ::testing::Values(Refusal_Case{"vector_symmetric", SHEET_VECTOR, SHEET_SYMMETRIC_MATRIX,
                                   "Cannot convert this Vector sheet to a Symmetric matrix."},
                      Refusal_Case{"vector_diagonal", SHEET_VECTOR, SHEET_DIAGONAL_MATRIX,
                                   "Cannot convert this Vector sheet to a Diagonal matrix."},
                      Refusal_Case{"matrix_symmetric", SHEET_MATRIX, SHEET_SYMMETRIC_MATRIX,
                                   "Cannot convert this Matrix sheet to a Symmetric matrix."},
                      Refusal_Case{"matrix_diagonal", SHEET_MATRIX, SHEET_DIAGONAL_MATRIX,
                                   "Cannot convert this Matrix sheet to a Diagonal matrix."}),
    [](const ::testing::TestParamInfo<Refusal_Case>& kind) { return kind.param.label; });

// The rings are filled first and then checked after a conversion in each direction. The old
// entries must not survive, as they describe columns of the former sheet type.
TEST_F(Sheet_Types, AfterAConversionTheUndoAndRedoRingsAreEmpty)
{
    Sheet* sheet = New_Window_Sheet(3000, true);
    Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    Column* y = Add_Column(sheet, COLUMN_VARIATE, "y", 2, {3, 4});
    Give_Rows(sheet, 2);
    Record_Undo(sheet, UNDO_WIDTH, y);
    // While undoing, entries go to the redo ring.
    Get_Undo_Globals().undoing = 1;
    Record_Undo(sheet, UNDO_WIDTH, y);
    Get_Undo_Globals().undoing = 0;
    // Both rings must hold something before the conversion, or finding them empty afterwards would
    // prove nothing.
    ASSERT_NE(sheet->undo_newest, sheet->undo_oldest);
    ASSERT_NE(sheet->redo_newest, sheet->redo_oldest);
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_VECTOR, SHEET_MATRIX, 0, "M", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_TRUE(Rings_Empty(sheet));
    EXPECT_EQ(sheet->saved, 0);
    EXPECT_EQ(sheet->modified, 1);
    // An entry is recorded once more, so that the way back also has something to clear. y is still
    // valid, as the conversion to a matrix kept its column record.
    Record_Undo(sheet, UNDO_WIDTH, y);
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_VECTOR, 0, "", 0, 0, 0), 1);
    EXPECT_TRUE(Rings_Empty(sheet));
}

// Protection comes first: even a call with equal types, which would only change the name, returns
// 0 and leaves Old in place. Once unprotected, the same call returns 1 and changes the name but
// not the cells.
TEST_F(Sheet_Types, AProtectedSheetIsRefusedAndEqualTypesOnlyRename)
{
    Sheet* sheet = Matrix(New_Sheet(), {{1, 2}, {3, 4}});
    std::strcpy(sheet->structure_name, "Old");
    sheet->is_protected = 1;
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_VECTOR, 0, "", 0, 0, 0), 0);
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_MATRIX, 0, "New", 0, 0, 0), 0);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_STREQ(sheet->structure_name, "Old");
    sheet->is_protected = 0;
    // Cleared so that the message looked for at the end cannot stem from the refusals above.
    shell.messages.clear();
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_MATRIX, 0, "New", 0, 0, 0), 1);
    EXPECT_STREQ(sheet->structure_name, "New");
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
    // The present type is taken from the argument: 9 leads to the corrupt message although the
    // sheet itself is an intact matrix.
    EXPECT_EQ(Change_Sheet_Type(sheet, 9, SHEET_VECTOR, 0, "", 0, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message(CORRUPT));
}

// One sheet goes from vector to table, matrix, table and vector again. The type of column 1 or 2
// is checked after each step, because the factor and the body change their column types along with
// the sheet.
TEST_F(Sheet_Types, TablesComeAndGoThroughTheTableConversions)
{
    Sheet* sheet = New_Window_Sheet();
    Column* site = Make_Factor(sheet, {1, 2}, 2, {}, {"North", "South"});
    std::strcpy(site->name, "Site");
    Add_Column(sheet, COLUMN_VARIATE, "yield", 2, {3, 4});
    Give_Rows(sheet, 2);
    // The argument after the wanted type gives the number of ways, which is found again in
    // table_ways.
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_VECTOR, SHEET_TABLE, 2, "T", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(sheet->table_ways, 2);
    EXPECT_STREQ(sheet->structure_name, "T");
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->column_type, COLUMN_TABLE_BODY);
    EXPECT_TRUE(Rings_Empty(sheet));

    // A table to a symmetric matrix: the factor labels the rows, too few columns for a square.
    shell.messages.clear();
    EXPECT_EQ(Change_Sheet_Type(sheet, SHEET_TABLE, SHEET_SYMMETRIC_MATRIX, 0, "S", 0, 0, 0), 1);
    EXPECT_TRUE(shell.Saw_Message("Cannot convert this Table sheet to a Symmetric matrix."));
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);

    // The factor turns into a column of row labels, so Data leaves it out and shows only the body,
    // one column with 3 and 4. The next step makes a factor of the labels again.
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_TABLE, SHEET_MATRIX, 0, "M", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->column_type, COLUMN_UNIT_TEXT);
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{3, 4}}));
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_TABLE, 2, "T2", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->column_type, COLUMN_FACTOR);
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_TABLE, SHEET_VECTOR, 0, "", 0, 0, 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->column_type, COLUMN_VARIATE);
    EXPECT_FALSE(shell.Saw_Message(CORRUPT));
}

// The matrix starts without a label column. Its column names 1.5 and 2.5 are read as numbers and
// become the cells of a new column in front of the data. The cells {1, 2} and {3, 4} then lose the
// 3 above the diagonal.
TEST_F(Sheet_Types, AMatrixWithAGridTakesItsRowLabelsFromTheColumnNames)
{
    Sheet* sheet = New_Window_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    Add_Column(sheet, COLUMN_MATRIX, "1.5", 2, {1, 2});
    Add_Column(sheet, COLUMN_MATRIX, "2.5", 2, {3, 4});
    Give_Rows(sheet, 2);
    // Kind 1 asks for numeric row labels, hence the COLUMN_UNIT_NUMBER column expected below.
    sheet->table_kind = 1;
    ASSERT_EQ(Change_Sheet_Type(sheet, SHEET_MATRIX, SHEET_SYMMETRIC_MATRIX, 0, "S", 0, 0, 0), 1);
    Column* labels = Get_Column_Pointer(sheet, 1);
    ASSERT_EQ(labels->column_type, COLUMN_UNIT_NUMBER);
    EXPECT_STREQ(labels->name, "_rows_");
    EXPECT_EQ(Cells(labels), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(Data(sheet), (std::vector<std::vector<double>>{{1, 2}, {4}}));
    EXPECT_EQ(sheet->row_count, 2);
}

// Both pages are made one-way tables and tied together by a tab factor. Converting the first page
// has to convert the second as well, and the tie is dissolved: the Book ends with no single
// structure and no tab factor.
TEST_F(Sheet_Types, ATabbedTablePageTakesTheOtherPagesAlong)
{
    Sheet* first = New_Window_Sheet();
    Sheet* second = New_Window_Page(first->book);
    ASSERT_NE(second, nullptr);
    Book* book = first->book;
    ASSERT_EQ(book->page_count, 2);
    for (Sheet* page : {first, second})
    {
        Column* site = Make_Factor(page, {1, 2}, 2, {}, {"North", "South"});
        std::strcpy(site->name, "Site");
        Add_Column(page, COLUMN_VARIATE, "yield", 2, {3, 4});
        Give_Rows(page, 2);
        ASSERT_EQ(Change_Sheet_Type(page, SHEET_VECTOR, SHEET_TABLE, 1, "T", 0, 0, 0), 1);
    }
    ASSERT_EQ(Make_Tab_Factor(book, 1, "Yields"), 1);
    std::strcpy(first->page_name, "North");
    std::strcpy(second->page_name, "South");

    ASSERT_EQ(Change_Sheet_Type(first, SHEET_TABLE, SHEET_VECTOR, 0, "Slice[1]", 0, 0, 0), 1);
    EXPECT_EQ(book->single_structure, 0);
    EXPECT_EQ(book->tab_factor, nullptr);
    // Only the first page was passed to the conversion, so the checks on the second show that it
    // was taken along, undo rings included.
    for (Sheet* page : {first, second})
    {
        EXPECT_EQ(page->sheet_type, SHEET_VECTOR);
        EXPECT_EQ(Get_Column_Pointer(page, 2)->column_type, COLUMN_VARIATE);
        EXPECT_TRUE(Rings_Empty(page));
    }
    EXPECT_FALSE(shell.Saw_Message(CORRUPT));
}

TEST_F(Sheet_Types, AVectorWithATextAfterItsFirstColumnIsRefusedWhole)
{
    Sheet* sheet = New_Sheet();
    Make_Factor(sheet, {1, 2}, 2);
    Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    Make_Texts(sheet, {"a", "b"});
    Give_Rows(sheet, 2);
    // The step is called directly, so the 0 is its own answer and not that of Change_Sheet_Type.
    EXPECT_EQ(Vector_to_Matrix(sheet, "M"), 0);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    // The text stands last, after two columns that could already have been changed when it is met.
    // Comparing all the types shows that the refusal comes before any column is touched.
    std::vector<int32_t> types;
    for (Column* column = sheet->first_column->next; column; column = column->next)
        types.push_back(column->column_type);
    EXPECT_EQ(types, (std::vector<int32_t>{COLUMN_FACTOR, COLUMN_VARIATE, COLUMN_TEXT}));
}

} // namespace
