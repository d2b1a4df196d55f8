/*
 * Builds small sheets by hand, converts them between vector, matrix and table form, and checks the
 * type, ways, label columns, margins and cells that result. Table_Conversions supplies the shared
 * builders, and Vector_Tables adds a vector sheet and column snapshots for comparing a sheet
 * before and after. The two sheet builders add the columns first, with the classifying factor in
 * front, and then give the sheet its row records. A conversion that would drop rows asks through
 * the shell, so a test queues its answer before the call and reads the question afterwards.
 */
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_conversions.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/tables/table_ways.h"
#include "sheet/model/tables/vector_to_table.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class Table_Conversions : public Factor_Test
{
protected:
    // Walks the column list in order and takes the level_value of body columns alone. Label and
    // margin columns are passed over, so a table with A, B and a margin column gives two values.
    static std::vector<double> Body_Levels(const Sheet* sheet)
    {
        std::vector<double> levels;
        for (const Column* column = sheet->first_column; column; column = column->next)
            if (column->column_type == COLUMN_TABLE_BODY)
                levels.push_back(column->level_value);
        return levels;
    }

    // The Row_Records of the rows the columns already hold.
    static void Give_Rows(Sheet* sheet, int32_t rows)
    {
        // The columns already hold their cells, so the count starts again from zero and the
        // records go in from row 0.
        sheet->row_count = 0;
        // A failed ASSERT returns from this helper and not from the test that called it, so the
        // test would run on with a sheet that lacks its records.
        ASSERT_EQ(Insert_Row_Records(sheet, 0, rows), 1);
    }

    // A two-way table with margins: Site (2 levels) and a margin row (level 3), body columns
    // A and B and the margin column.
    Sheet* Table_With_Margins(Sheet* sheet)
    {
        sheet->sheet_type = SHEET_TABLE;
        sheet->table_ways = 2;
        sheet->table_kind = 2;
        sheet->has_margins = 1;
        std::strcpy(sheet->margin_name, "Total");
        // The cell value 3 lies one past the two real levels and marks the margin row. Labels
        // exist for levels 1 and 2; the text of the margin row comes from margin_name.
        Column* site = Make_Factor(sheet, {1, 2, 3}, 2, {}, {"North", "South"});
        std::strcpy(site->name, "Site");
        // One more than the number of factor columns: 2 for Site alone, 3 where a table has two
        // factors, and 1 for a plain vector sheet.
        sheet->label_column_count = 2;
        Add_Column(sheet, COLUMN_TABLE_BODY, "A", 3, {1, 2, 3});
        Add_Column(sheet, COLUMN_TABLE_BODY, "B", 3, {4, 5, 9});
        // The margins are sums, so a misplaced row or column shows up in the values: across, 1 + 4
        // = 5 and 2 + 5 = 7; down, A gives 1 + 2 = 3 and B gives 4 + 5 = 9; the corner is 3 + 9 =
        // 12.
        Add_Column(sheet, COLUMN_MARGIN, "Total", 3, {5, 7, 12});
        Give_Rows(sheet, 3);
        return sheet;
    }
};

using case_names::operator<<;

// One kind of row labels together with the levels the body columns should get from it. The matrix
// itself is the same in both cases, with columns headed "10" and "20".
struct Matrix_Case
{
    const char* label;
    int32_t labels_type;
    std::vector<double> levels;
};

class Matrix_Tables : public Table_Conversions, public ::testing::WithParamInterface<Matrix_Case>
{
};

TEST_P(Matrix_Tables, RowLabelsBecomeTheFactorAndColumnsItsLevels)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    if (GetParam().labels_type == COLUMN_UNIT_NUMBER)
    {
        Column* units = Add_Column(sheet, COLUMN_UNIT_NUMBER, "plots", 2, {101, 102});
        // The label column has to stand first, because the conversion turns column 1 into the
        // factor that classifies the rows.
        ASSERT_EQ(units->position, 1);
        sheet->table_kind = 1;
    }
    else
    {
        Make_Texts(sheet, {"p", "q"}, COLUMN_UNIT_TEXT);
        sheet->table_kind = 2;
    }
    sheet->label_column_count = 2;
    Add_Column(sheet, COLUMN_MATRIX, "10", 2, {1, 2});
    Add_Column(sheet, COLUMN_MATRIX, "20", 2, {3, 4});
    ASSERT_EQ(Matrix_to_Table(sheet, "Means", 2), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(sheet->table_ways, 2);
    Column* factor = Get_Column_Pointer(sheet, 1);
    EXPECT_EQ(factor->column_type, COLUMN_FACTOR);
    EXPECT_EQ(factor->nlevels, 2);
    // With number labels the headings "10" and "20" are read as the levels 10 and 20. With text
    // labels the headings stay as column labels and the levels are 2 and 3, the same as the
    // positions of the two body columns.
    EXPECT_EQ(Body_Levels(sheet), GetParam().levels);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->column_label, "20");
    EXPECT_STREQ(sheet->structure_name, "Means");
    // rfind with start position 0 can match at the very beginning only, which makes this a prefix
    // test. The rest of the generated name is left open, and the name is printed on failure.
    EXPECT_EQ(std::string(sheet->row_factor_name).rfind("%tf2_", 0), 0u) << sheet->row_factor_name;
    EXPECT_EQ(sheet->use_column_labels, GetParam().labels_type == COLUMN_UNIT_NUMBER ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Matrix_Tables,
                         ::testing::Values(Matrix_Case{"numbers", COLUMN_UNIT_NUMBER, {10, 20}},
                                           Matrix_Case{"texts", COLUMN_UNIT_TEXT, {2, 3}}),
                         [](const ::testing::TestParamInfo<Matrix_Case>& kind) { return kind.param.label; });

TEST_F(Table_Conversions, AMatrixWithAnotherColumnIsRefused)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    Add_Column(sheet, COLUMN_MATRIX, "1", 2);
    // This sheet differs from the accepted case in two ways: it has no row-label column, and three
    // ways are asked for instead of two.
    EXPECT_EQ(Matrix_to_Table(sheet, "M", 3), 0);
    Sheet* vector = New_Sheet();
    Add_Column(vector, COLUMN_VARIATE, "a", 2);
    // Here the ways are acceptable but the sheet was not made a matrix.
    EXPECT_EQ(Matrix_to_Table(vector, "M", 2), 0);
}

TEST_F(Table_Conversions, BackToVectorWithKeptMarginsTheFactorsNameTheMarginRow)
{
    Sheet* sheet = Table_With_Margins(New_Sheet());
    ASSERT_EQ(Table_to_Vector(sheet, 1), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(sheet->table_ways, 0);
    EXPECT_EQ(sheet->has_margins, 0);
    Column* site = Get_Column_Pointer(sheet, 1);
    // Cell value 3 had no label while the sheet was a table. Keeping the margins adds margin_name
    // as a third label, so the row that held the totals still has a valid level in the vector
    // sheet.
    EXPECT_EQ(Labels(site), (std::vector<std::string>{"North", "South", "Total"}));
    EXPECT_EQ(Cells(site), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->column_type, COLUMN_VARIATE);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "B");
    EXPECT_EQ(Get_Column_Pointer(sheet, 4)->column_type, COLUMN_VARIATE);
}

TEST_F(Table_Conversions, DeletedMarginsTakeTheMarginColumnAndRow)
{
    Sheet* sheet = Table_With_Margins(New_Sheet());
    ASSERT_EQ(Delete_Table_Margins(sheet, 0), 1);
    EXPECT_EQ(sheet->has_margins, 0);
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_EQ(sheet->last_column->column_type, COLUMN_TABLE_BODY);
    EXPECT_EQ(sheet->row_count, 2);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 3)), (std::vector<double>{4, 5}));
    // The first call cleared has_margins, so a repeated call finds nothing to delete and returns
    // 0, which callers must not take for damage to the sheet.
    EXPECT_EQ(Delete_Table_Margins(sheet, 0), 0) << "no margins left";
}

TEST_F(Table_Conversions, ATableBecomesAMatrixLabelledByItsFactor)
{
    Sheet* sheet = Table_With_Margins(New_Sheet());
    ASSERT_EQ(Table_to_Matrix(sheet, "M", 0), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_MATRIX);
    EXPECT_STREQ(sheet->structure_name, "M");
    Column* labels = Get_Column_Pointer(sheet, 1);
    EXPECT_EQ(labels->column_type, COLUMN_UNIT_TEXT);
    // Rows count from 0 and columns from 1: row 1 is the second row, whose factor level 2 carries
    // the label "South".
    EXPECT_STREQ(Get_Row_Pointer(labels, 1)->value.text, "South");
    EXPECT_EQ(sheet->label_column_count, 2);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->column_type, COLUMN_MATRIX);
    EXPECT_EQ(sheet->column_count, 3) << "the margin column went";
    EXPECT_EQ(Table_to_Matrix(sheet, "M", 0), 0) << "no longer a table";
}

TEST_F(Table_Conversions, FewerWaysKeepTheFirstSlice)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 3;
    sheet->table_kind = 2;
    Column* site = Make_Factor(sheet, {1, 1, 2, 2}, 2);
    Column* year = Make_Factor(sheet, {1, 2, 1, 2}, 2);
    std::strcpy(site->name, "Site");
    std::strcpy(year->name, "Year");
    sheet->label_column_count = 3;
    Add_Column(sheet, COLUMN_TABLE_BODY, "A", 4, {1, 2, 3, 4});
    Give_Rows(sheet, 4);
    char name[61] = {};
    // The rows stand for Site/Year pairs 1/1, 1/2, 2/1 and 2/2 with body values 1 to 4. Dropping
    // Year keeps the rows of its first level, so the values 1 and 3 remain, for Sites 1 and 2.
    ASSERT_EQ(Change_Table_Ways(sheet, name, 2, 0), 1);
    EXPECT_EQ(sheet->table_ways, 2);
    EXPECT_EQ(sheet->column_count, 2);
    EXPECT_EQ(sheet->row_count, 2);
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 2)), (std::vector<double>{1, 3}));
    EXPECT_EQ(Cells(Get_Column_Pointer(sheet, 1)), (std::vector<double>{1, 2}));
}

TEST_F(Table_Conversions, DeletingTheMarginPageTakesTheMarginsOfThePages)
{
    Sheet* first = New_Window_Sheet();
    Sheet* second = New_Window_Page(first->book);
    Book* book = first->book;
    Table_With_Margins(first);
    Table_With_Margins(second);
    ASSERT_EQ(Make_Tab_Factor(book, 0, "T"), 1);
    ASSERT_EQ(Remove_Tab_Level(book, 2), 1); // the second page is the margins of the first
    // Setting margins_tab by hand makes the page behind the remaining level the margin page. The
    // second call with 2 therefore addresses that page, and with it goes the margin row of the
    // first page, from 3 rows to 2, while the tab factor ends with its one real level.
    book->margins_tab = 1;
    ASSERT_EQ(Remove_Tab_Level(book, 2), 1);
    EXPECT_EQ(book->margins_tab, 0);
    EXPECT_EQ(first->has_margins, 0);
    EXPECT_EQ(first->row_count, 2);
    EXPECT_EQ(book->tab_factor->nlevels, 1);
}

} // namespace

namespace
{

class Vector_Tables : public Table_Conversions
{
protected:
    // Block (3 levels) with a repeated first level, and the variates Y1 and Y2.
    Sheet* Block_Sheet()
    {
        Sheet* sheet = New_Sheet();
        // Level 1 occurs in rows 0 and 3. A table has one row for each level, so the fourth row
        // has no place and the conversion has to ask before dropping it.
        Column* block = Make_Factor(sheet, {1, 2, 3, 1}, 3);
        std::strcpy(block->name, "Block");
        Add_Column(sheet, COLUMN_VARIATE, "Y1", 4, {10, 20, 30, 40});
        Add_Column(sheet, COLUMN_VARIATE, "Y2", 4, {1, 2, 3, 4});
        Give_Rows(sheet, 4);
        return sheet;
    }

    // Snapshots each column in list order. Comparing two of these lists checks the number and
    // order of the columns as well as their contents.
    static std::vector<Column_Snapshot> Columns(const Sheet* sheet)
    {
        std::vector<Column_Snapshot> columns;
        for (const Column* column = sheet->first_column; column; column = column->next)
            columns.push_back(Snapshot(column));
        return columns;
    }
};

TEST_F(Vector_Tables, BlockAndTwoVariatesBecomeATwoWayTable)
{
    Sheet* sheet = Block_Sheet();
    shell.answers.push_back(ANSWER_OK);
    ASSERT_EQ(Vector_to_Table(sheet, "Yields", 2, 0, 1), 1);
    // ASSERT rather than EXPECT, because the next check indexes the first question and must not
    // run on an empty list.
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "When converting this sheet to table, rows will be deleted.\nDo you wish to continue?");
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(sheet->table_ways, 2);
    EXPECT_EQ(sheet->label_column_count, 2);
    EXPECT_STREQ(sheet->structure_name, "Yields");
    EXPECT_EQ(std::string(sheet->row_factor_name).rfind("%tf2_", 0), 0u) << sheet->row_factor_name;
    EXPECT_EQ(sheet->row_count, 3);
    const Column* block = Get_Column_Pointer(sheet, 1);
    EXPECT_EQ(block->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Cells(block), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Body_Levels(sheet), (std::vector<double>{1, 2}));
    const Column* y1 = Get_Column_Pointer(sheet, 2);
    EXPECT_STREQ(y1->column_label, "Y1") << y1->name;
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->column_label, "Y2");
    // The first row of Block 1 stays, its repeat goes.
    EXPECT_EQ(Cells(y1), (std::vector<double>{10, 20, 30}));
    // The focus lands on the first body column, just past the factor.
    EXPECT_EQ(sheet->focus_column, 2);
}

TEST_F(Vector_Tables, TooFewFactorsOrCancelGiveTheSheetBack)
{
    struct Case
    {
        int32_t ways;
        const char* message; // null: no message
    };
    for (const Case& c : {Case{3, "Unable to convert sheet to table"}, Case{2, nullptr}})
    {
        SCOPED_TRACE(c.ways);
        Sheet* sheet = Block_Sheet();
        const std::vector<Column_Snapshot> before = Columns(sheet);
        shell.messages.clear();
        shell.answers.clear(); // the rows-deleted question is cancelled
        // Both cases return 1 although no table results, so the return value does not tell a
        // caller that the sheet was converted; sheet_type does. With one factor in the sheet, 3
        // ways fail with a message, while 2 ways reach the question, which is cancelled silently.
        ASSERT_EQ(Vector_to_Table(sheet, "T", c.ways, 0, 1), 1);
        EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
        EXPECT_EQ(sheet->label_column_count, 1);
        EXPECT_EQ(sheet->row_count, 4);
        EXPECT_EQ(Columns(sheet), before);
        if (c.message)
            EXPECT_TRUE(shell.Saw_Message(c.message));
        else
            EXPECT_TRUE(shell.messages.empty());
    }
}

TEST_F(Vector_Tables, MissingLevelsGoAndMissingCombinationsGetRows)
{
    Sheet* sheet = New_Sheet();
    Column* site = Make_Factor(sheet, {2, 1, 1, 0}, 2);
    Column* year = Make_Factor(sheet, {1, 1, 2, 1}, 2);
    std::strcpy(site->name, "Site");
    std::strcpy(year->name, "Year");
    Column* y = Add_Column(sheet, COLUMN_VARIATE, "Y", 4, {5, 6, 7, 8});
    Give_Rows(sheet, 4);
    ASSERT_EQ(Vector_to_Table(sheet, "T", 3, 0, 1), 1);
    // The question compares counts: 2 x 2 combinations are not fewer than 4 rows, so nothing is
    // asked, although one row goes and another is added. In Block_Sheet 3 levels are fewer than 4
    // rows, and it is asked.
    EXPECT_TRUE(shell.questions.empty()); // 2 x 2 levels for 4 rows: none would go
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(sheet->table_ways, 3);
    EXPECT_EQ(sheet->label_column_count, 3);
    ASSERT_EQ(sheet->row_count, 4);
    // The pointers taken before the conversion are still used here, so the columns must be changed
    // in place and not replaced. By Site and Year the kept rows come out as 1/1 with 6, 1/2 with 7
    // and 2/1 with 5.
    EXPECT_EQ(Cells(site), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(Cells(year), (std::vector<double>{1, 2, 1, 2}));
    // The row without a Site goes; Site 2 / Year 2 is a new row with a missing value.
    EXPECT_EQ(Cells(y), (std::vector<double>{6, 7, 5, 0}));
    EXPECT_EQ(y->column_type, COLUMN_TABLE_BODY);
    EXPECT_EQ(Body_Levels(sheet), (std::vector<double>{1}));
}

TEST_F(Vector_Tables, TextRowLabelsBecomeTheFirstFactor)
{
    Sheet* sheet = New_Sheet();
    Column* labels = Make_Texts(sheet, {"b", "a", "b"});
    Add_Column(sheet, COLUMN_VARIATE, "Y", 3, {1, 2, 3});
    Give_Rows(sheet, 3);
    // Three rows hold the two distinct texts "a" and "b", so one row must go and the question
    // needs an OK.
    shell.answers.push_back(ANSWER_OK);
    ASSERT_EQ(Vector_to_Table(sheet, "T", 2, 0, 1), 1);
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    EXPECT_EQ(labels->column_type, COLUMN_FACTOR);
    EXPECT_EQ(labels->position, 1);
    EXPECT_EQ(labels->nlevels, 2);
    EXPECT_EQ(sheet->row_count, 2);
}

TEST_F(Vector_Tables, RefusedSheetsStayAsTheyWere)
{
    struct Case
    {
        const char* label;
        int32_t first_type;
        int32_t second_type;
        int32_t ways;
        int32_t sheet_type;
    };
    // Each entry breaks a different condition: a text column behind another column, a second text
    // column, too many ways, and a sheet that is not a vector.
    const Case cases[] = {
        {"text not first", COLUMN_VARIATE, COLUMN_TEXT, 2, SHEET_VECTOR},
        {"two texts", COLUMN_TEXT, COLUMN_TEXT, 2, SHEET_VECTOR},
        {"ten ways", COLUMN_FACTOR, COLUMN_VARIATE, 10, SHEET_VECTOR},
        {"matrix", COLUMN_VARIATE, COLUMN_VARIATE, 2, SHEET_MATRIX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Sheet* sheet = New_Sheet();
        sheet->sheet_type = c.sheet_type;
        for (int32_t type : {c.first_type, c.second_type})
        {
            if (type == COLUMN_TEXT)
                Make_Texts(sheet, {"a", "b"});
            else if (type == COLUMN_FACTOR)
                Make_Factor(sheet, {1, 2}, 2);
            else
                Add_Column(sheet, type, "V", 2, {1, 2});
        }
        Give_Rows(sheet, 2);
        const std::vector<Column_Snapshot> before = Columns(sheet);
        // Unlike the cancelled conversion above, a refusal returns 0, and no column may have been
        // touched by then.
        EXPECT_EQ(Vector_to_Table(sheet, "T", c.ways, 0, 0), 0);
        EXPECT_EQ(sheet->sheet_type, c.sheet_type);
        EXPECT_EQ(Columns(sheet), before);
    }
}

TEST_F(Vector_Tables, VectorPagesBecomeOneTabbedTable)
{
    Sheet* first = New_Window_Sheet();
    New_Window_Page(first->book);
    New_Window_Page(first->book);
    Book* book = first->book;
    ASSERT_EQ(book->page_count, 3);
    const char* pages[] = {"North", "Centre", "South"};
    const char* factor_names[] = {"Block", "Blk", "B"};
    for (int32_t i = 0; i < 3; ++i)
    {
        Sheet* page = book->pages[i];
        std::strcpy(page->page_name, pages[i]);
        // The structure names S1 to S3 differ from the page names on purpose of the later check:
        // the labels of the tab factor must come from page_name.
        std::snprintf(page->structure_name, sizeof page->structure_name, "S%d", i + 1);
        Column* block = Make_Factor(page, {1, 2}, 2);
        std::strcpy(block->name, factor_names[i]);
        Add_Column(page, COLUMN_VARIATE, "Y", 2, {1, 2});
        Give_Rows(page, 2);
    }
    // More ways than the pages have factors for are cut to one factor and the column factor.
    ASSERT_EQ(Vector_Book_to_Tabbed_Table(book, "Trial", 5, 1, 0), 1);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Sheet* page = book->pages[i];
        EXPECT_EQ(page->sheet_type, SHEET_TABLE);
        EXPECT_EQ(page->table_ways, 2);
        // The pages started with the factor names Block, Blk and B; all of them end with the name
        // from the first page.
        EXPECT_STREQ(Get_Column_Pointer(page, 1)->name, "Block");
    }
    ASSERT_NE(book->tab_factor, nullptr);
    EXPECT_EQ(std::string(book->tab_factor->name).rfind("Tab_Factor", 0), 0u) << book->tab_factor->name;
    EXPECT_EQ(Labels(book->tab_factor), (std::vector<std::string>{"North", "Centre", "South"}));
    EXPECT_NE(book->single_structure, 0);
}

} // namespace
