// Matrices and scalars as engine statements: the worked matrix M against its hand-written golden
// files, row and column labels, the lower triangle of a symmetric matrix, the diagonal and the
// scalars.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/matrix_writers.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <string>
#include <vector>

namespace
{

// Each test builds a small sheet in memory, runs one writer on it and compares the whole command
// text, down to the last newline. Matrix or New_Sheet makes the sheet, Set_Print_Summary settles
// an option that changes the READ statement, and Written runs the writer into a command file and
// hands back its text. The option has to be set before Written, because the expected strings
// depend on it. The constant stands for a missing cell, which the writers put out as an asterisk.
constexpr double M = DEFAULT_MISSING_VALUE;

class Matrix_Writer : public Sheet_Test
{
protected:
    // The outer vector lists columns, not rows: {{1, 4}, {2, 5}, {3, 6}} with rows 2 is the matrix
    // 1 2 3 over 4 5 6. Columns are named 1, 2, 3 in turn, and rows is passed separately because
    // symmetric columns differ in length.
    Sheet* Matrix(int32_t type, const char* name, int32_t rows,
                  const std::vector<std::vector<double>>& columns, int32_t column_type = COLUMN_MATRIX)
    {
        Sheet* sheet = New_Sheet();
        if (!sheet)
            return nullptr;
        sheet->sheet_type = type;
        std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", name);
        for (std::size_t i = 0; i < columns.size(); ++i)
            Add_Column(sheet, column_type, std::to_string(i + 1).c_str(), rows, columns[i]);
        if (rows > 0)
            Give_Rows(sheet, rows);
        return sheet;
    }

    static void Set_Print_Summary(Sheet* sheet, bool on)
    {
        // Both the general options and the sheet's own view options, if it has any, get the value,
        // so the expected text does not depend on which one a writer consults.
        Get_Spreadsheet_Options()->print_data_summary = on ? 1 : 0;
        if (sheet->view_options)
            sheet->view_options->print_data_summary = on ? 1 : 0;
    }

    // The text of one writer's run to a command file; every file reads cleanly.
    template <typename Writer> std::string Written(Writer writer)
    {
        Command_File file;
        EXPECT_EQ(writer(file.Target()), 1);
        const std::string text = file.Text();
        EXPECT_EQ(Formatter_Complaints(text), "") << text;
        return text;
    }
};

TEST_F(Matrix_Writer, TheWorkedMatrixMatchesItsGoldenFiles)
{
    Sheet* sheet = Matrix(SHEET_MATRIX, "M", 2, {{1, 4}, {2, 5}, {3, 6}});
    ASSERT_NE(sheet, nullptr);
    Set_Print_Summary(sheet, true);
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Matrix(sheet, t, 0); }),
              Read_Fixture("engine_text/matrix_m.txt"));

    // Renaming begins after first_column and follows the list, giving A, B and C to the three data
    // columns.
    int index = 0;
    for (Column* column = sheet->first_column->next; column; column = column->next)
        std::snprintf(column->name, sizeof column->name, "%s",
                      std::string(1, static_cast<char>('A' + index++)).c_str());
    sheet->table_kind = 2;
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Matrix(sheet, t, 0); }),
              Read_Fixture("engine_text/matrix_m_text_columns.txt"));
}

TEST_F(Matrix_Writer, RowsColumnsAndLabels)
{
    // Values go in by column and come out by row, so the text starts 1 4 7 10, the first cell of
    // each column.
    Sheet* sheet = Matrix(SHEET_MATRIX, "Q", 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
    ASSERT_NE(sheet, nullptr);
    Set_Print_Summary(sheet, false);
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Matrix(sheet, t, 0); }),
              "MATRIX [ROWS=3; COLUMNS=4] Q\nREAD [PRINT=*] Q\n1 4 7 10 2 5 8 11 3 6 9 12 :\n\nRETURN "
              "[CLOSE=yes]\n");

    // Numbered column labels, and text row labels quoted for the engine.
    Sheet* labelled = New_Sheet();
    ASSERT_NE(labelled, nullptr);
    labelled->sheet_type = SHEET_MATRIX;
    std::snprintf(labelled->structure_name, sizeof labelled->structure_name, "L");
    Column* rows = Add_Column(labelled, COLUMN_UNIT_TEXT, "Site", 2);
    ASSERT_NE(rows, nullptr);
    Set_Texts(rows, {"Farmer's", "North"});
    Add_Column(labelled, COLUMN_MATRIX, "10", 2, {1.5, 2.5});
    Add_Column(labelled, COLUMN_MATRIX, "20", 2, {M, 3});
    Give_Rows(labelled, 2);
    // Kind 1 goes with numeric column labels, written as the variate _cols_; the worked matrix
    // above uses 2 for its letters.
    labelled->table_kind = 1;
    labelled->iprint = 1;
    Set_Print_Summary(labelled, true);
    EXPECT_EQ(
        Written([&](Command_Target t) { return Write_Matrix(labelled, t, 0); }),
        "DELETE [REDEFINE=yes] _cols_\nVARIATE [NVALUES=2;IPRINT=identifier] _cols_\nREAD _cols_\n10 20 :\n"
        "TEXT [NVALUES=2] Site\nREAD Site\n'Farmer''s' 'North' :\n"
        "MATRIX [ROWS=Site; COLUMNS=!(#_cols_)] L\nREAD L\n1.5 * 2.5 3 :\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Matrix_Writer, EmptyAndRowlessMatrices)
{
    // With every cell missing the writer still returns 1 but writes nothing, not even the closing
    // RETURN.
    Sheet* empty = Matrix(SHEET_MATRIX, "E", 2, {{M, M}, {M, M}});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Matrix(empty, t, 0); }), "");

    // Without rows only the bare declaration and the RETURN remain, with no sizes and no READ.
    Sheet* rowless = Matrix(SHEET_MATRIX, "R", 0, {{}, {}});
    ASSERT_NE(rowless, nullptr);
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Matrix(rowless, t, 0); }),
              "MATRIX R\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Matrix_Writer, SymmetricMatrixWritesItsLowerTriangle)
{
    // Each column starts at the diagonal: 1, 2, 4 are rows 1 to 3 of the first, 3, 5 are rows 2
    // and 3 of the second. Read by row this gives 1, then 2 3, then 4 5 6.
    Sheet* sheet = Matrix(SHEET_SYMMETRIC_MATRIX, "S", 3, {{1, 2, 4}, {3, 5}, {6}}, COLUMN_SYMMETRIC);
    ASSERT_NE(sheet, nullptr);
    Set_Print_Summary(sheet, true);
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Symmetric_Matrix(sheet, t); }),
              "SYMMETRICMATRIX [ROWS=3] S\nREAD S\n1 2 3 4 5 6 :\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Matrix_Writer, DiagonalMatrixTakesItsLastColumnsName)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->sheet_type = SHEET_DIAGONAL_MATRIX;
    Column* diagonal = Add_Column(sheet, COLUMN_DIAGONAL, "Dg", 3, {7, 8, 9});
    ASSERT_NE(diagonal, nullptr);
    // Print setting 2 appears as IPRINT=extra. The decimals go into the declaration only; the data
    // are still written as 7 8 9.
    diagonal->iprint = 2;
    diagonal->decimals = 1;
    Give_Rows(sheet, 3);
    Set_Print_Summary(sheet, true);
    EXPECT_EQ(
        Written([&](Command_Target t) { return Write_Diagonal_Matrix(sheet, t); }),
        "DIAGONALMATRIX [ROWS=3; IPRINT=extra] Dg; DECIMALS=1\nREAD Dg\n7 8 9 :\n\nRETURN [CLOSE=yes]\n");
    // The run also changes the sheet, storing the column's name as its structure name.
    EXPECT_STREQ(sheet->structure_name, "Dg");
}

TEST_F(Matrix_Writer, ScalarsAreDeletedAndSet)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->sheet_type = SHEET_SCALARS;
    Column* a = Add_Column(sheet, COLUMN_SCALAR, "A", 1, {2.5});
    Column* b = Add_Column(sheet, COLUMN_SCALAR, "B", 1, {M});
    ASSERT_TRUE(a && b);
    // Only B has a print setting and a description, so A shows the short form. Quotes inside the
    // description are doubled in the EXTRA text.
    b->iprint = 1;
    std::snprintf(b->description, sizeof b->description, "the 'best'");
    EXPECT_EQ(Written([&](Command_Target t) { return Write_Scalars(sheet, t); }),
              "DELETE [REDEFINE=yes] A\nSCALAR A; 2.5 \nDELETE [REDEFINE=yes] B\n"
              "SCALAR [IPRINT=identifier] B; * ; EXTRA='the ''best'''\n\nRETURN [CLOSE=yes]\n");
}

} // namespace
