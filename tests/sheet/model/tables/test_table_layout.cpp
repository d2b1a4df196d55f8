/*
 * Checks how a table changes its layout or its number of ways, both when the sheet can do it alone
 * and when the engine has to be asked. Recording_Link stands in for the engine: it keeps the
 * sheets and command text it is sent and changes nothing, so those tests compare the request and
 * expect the table itself to stay as it was. Table_Layout_Test installs the link before each test
 * and provides single tables and Books of table pages. The remaining tests look at the changed
 * sheet or Book directly, including the answers given to the shell's question.
 */
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_engine_link.h"
#include "sheet/model/tables/table_layout.h"
#include "sheet/model/tables/table_ways.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// What the table operations ask of the engine: the sheets sent and the command text.
class Recording_Link : public Table_Engine_Link
{
public:
    // Borrowed pointers, kept for comparing identity; the link does not own the sheets.
    std::vector<Sheet*> sent;
    std::string text;
    int flushes = 0;
    bool Send_Sheet(Sheet* sheet) override
    {
        sent.push_back(sheet);
        return true;
    }
    // Pieces of a command are joined, so a test compares the whole text however it was split. A
    // null command adds nothing but still counts as a flush when it is final.
    void Send_Command(const char* command, bool final) override
    {
        text += command ? command : "";
        flushes += final ? 1 : 0;
    }
};

class Table_Layout_Test : public Factor_Test
{
protected:
    void SetUp() override
    {
        Factor_Test::SetUp();
        Set_Table_Engine_Link(&link);
    }
    void TearDown() override
    {
        // The link is a member of this fixture, so the global pointer is cleared while the object
        // still exists; otherwise it would point at a destroyed link after the test.
        Set_Table_Engine_Link(nullptr);
        Factor_Test::TearDown();
    }

    // A table of `ways` ways: a classifying factor "Site", body columns Y1 and Y2.
    Sheet* Make_Table(Sheet* sheet, int32_t ways, bool in_columns)
    {
        sheet->sheet_type = SHEET_TABLE;
        sheet->table_ways = ways;
        sheet->tables_in_columns = in_columns ? 1 : 0;
        sheet->table_kind = 2;
        Column* site = Make_Factor(sheet, {1, 2}, 2);
        std::strcpy(site->name, "Site");
        sheet->label_column_count = 2;
        Add_Column(sheet, COLUMN_TABLE_BODY, "Y1", 2, {1, 2});
        Add_Column(sheet, COLUMN_TABLE_BODY, "Y2", 2, {3, 4});
        std::strcpy(sheet->structure_name, "Means");
        std::strcpy(sheet->row_factor_name, "Trt");
        std::strcpy(sheet->margin_name, "Total");
        return sheet;
    }

    // A Book of tables in `count` pages.
    Book* Make_Tabbed(int32_t count)
    {
        Sheet* first = New_Window_Sheet();
        // The window sheet is already the first page, so the loop starts at 1 and adds count - 1
        // pages.
        for (int32_t i = 1; i < count; ++i)
            New_Window_Page(first->book);
        Book* book = first->book;
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            Make_Table(book->pages[i], 2, false);
            std::snprintf(book->pages[i]->page_name, sizeof book->pages[i]->page_name, "P%d", i + 1);
        }
        return book;
    }

    Recording_Link link;
};

using case_names::operator<<;

// A starting table (ways and in_columns), the layout asked for, and the exact command the engine
// should receive.
struct Shape_Case
{
    const char* label;
    int32_t ways;
    bool in_columns;
    int32_t asked_ways;
    int32_t shape;
    const char* command;
};

class Engine_Shapes : public Table_Layout_Test, public ::testing::WithParamInterface<Shape_Case>
{
};

TEST_P(Engine_Shapes, TheEngineIsAskedForTheShape)
{
    const Shape_Case& c = GetParam();
    Sheet* sheet = Make_Table(New_Sheet(), c.ways, c.in_columns);
    // The command names what the sheet holds: separate tables in columns go by their column names,
    // "Y1,Y2", and a single table goes by its structure name, "Means".
    ASSERT_EQ(Change_Table_Layout(sheet, "Means", c.asked_ways, c.shape, 0), 1);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], sheet);
    EXPECT_EQ(link.text, c.command);
    EXPECT_EQ(link.flushes, 1);
    EXPECT_EQ(sheet->table_ways, c.ways) << "the engine makes the change";
}

INSTANTIATE_TEST_SUITE_P(Cases, Engine_Shapes,
                         ::testing::Values(Shape_Case{"tabbed", 2, true, 2, TABLE_SHAPE_TABBED,
                                                      "TABTABLE Y1,Y2"},
                                           Shape_Case{"columns", 3, false, 3, TABLE_SHAPE_IN_COLUMNS,
                                                      "FSPREADSHEET [TABLEFORMAT=column] Means"},
                                           Shape_Case{"page", 2, true, 2, TABLE_SHAPE_ONE,
                                                      "FSPREADSHEET [TABLEFORMAT=page] Y1,Y2"}),
                         [](const ::testing::TestParamInfo<Shape_Case>& shape) { return shape.param.label; });

TEST_F(Table_Layout_Test, WithoutTheEngineTheRequestFails)
{
    // Replaces the link that SetUp installed, so the same kind of request now has nowhere to go
    // and must return 0.
    Set_Table_Engine_Link(nullptr);
    Sheet* sheet = Make_Table(New_Sheet(), 3, false);
    EXPECT_EQ(Change_Table_Layout(sheet, "Means", 3, TABLE_SHAPE_IN_COLUMNS, 0), 0);
}

TEST_F(Table_Layout_Test, FewerWaysForATabbedTableAreAsked)
{
    Book* book = Make_Tabbed(2);
    Sheet* first = book->pages[0];
    ASSERT_EQ(Make_Tab_Factor(book, 0, "Trial"), 1);
    book->single_structure = 0; // the pages are tables that are about to become one tabbed table
    shell.answers = {ANSWER_CANCEL};
    // Cancel also returns 1; that nothing happened shows in the ways and in single_structure.
    ASSERT_EQ(Change_Table_Layout(first, "Trial", 1, TABLE_SHAPE_TABBED, 0), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], "Did you intend to delete a classifying factor from the current tables?");
    EXPECT_EQ(first->table_ways, 2);
    EXPECT_EQ(book->single_structure, 0);

    shell.answers = {ANSWER_NO};
    // No does not stop the change: the pages become one tabbed table, but they keep 2 ways in
    // spite of the 1 asked for. The page names P1 and P2 become the labels of the tab factor and
    // the structure names.
    ASSERT_EQ(Change_Table_Layout(first, "Trial", 1, TABLE_SHAPE_TABBED, 0), 1);
    EXPECT_EQ(first->table_ways, 2) << "No keeps every factor";
    EXPECT_EQ(book->single_structure, 1);
    ASSERT_NE(book->tab_factor, nullptr);
    EXPECT_EQ(Read_Labels(book->tab_factor), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_STREQ(book->pages[1]->structure_name, "P2");
}

TEST_F(Table_Layout_Test, OneTableAgainGivesThePagesTheLabelsOfTheTabFactor)
{
    Book* book = Make_Tabbed(2);
    ASSERT_EQ(Make_Tab_Factor(book, 0, "Trial"), 1);
    ASSERT_EQ(Install_Labels(book->tab_factor, {"Early", "Late"}), 1);
    // The request is made on the second page, yet it changes the whole Book. The labels Early and
    // Late replace the names P1 and P2 before the tab factor is dropped, so they are not lost with
    // it.
    ASSERT_EQ(Change_Table_Layout(book->pages[1], "Trial", 2, TABLE_SHAPE_ONE, 0), 1);
    EXPECT_STREQ(book->pages[0]->page_name, "Early");
    EXPECT_STREQ(book->pages[1]->structure_name, "Late");
    EXPECT_EQ(book->single_structure, 0);
    EXPECT_EQ(book->tab_factor, nullptr);
}

TEST_F(Table_Layout_Test, TablesInColumnsBecomeOneTableWithAColumnFactor)
{
    Sheet* sheet = Make_Table(New_Sheet(), 1, true);
    char name[NAME_BUFFER_SIZE] = {};
    // Y1 and Y2 start as two one-way tables side by side and end as the two levels of a new column
    // factor, with their names kept as column labels.
    ASSERT_EQ(Change_Table_Ways(sheet, name, 2, 0), 1);
    EXPECT_EQ(sheet->table_ways, 2);
    EXPECT_EQ(sheet->tables_in_columns, 0);
    EXPECT_EQ(sheet->use_column_labels, 1);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->column_label, "Y2");
}

TEST_F(Table_Layout_Test, OneWayToTwoAddsTheMarginColumnAndNamesTheColumnFactor)
{
    Sheet* sheet = Make_Table(New_Sheet(), 1, false);
    sheet->has_margins = 1;
    char name[NAME_BUFFER_SIZE] = {};
    ASSERT_EQ(Change_Table_Ways(sheet, name, 2, 0), 1);
    // The buffer hands back the former row_factor_name, now the name of the column factor, while
    // the sheet gets a fresh one.
    EXPECT_STREQ(name, "Trt");
    EXPECT_STRNE(sheet->row_factor_name, "Trt") << "a new default name";
    Column* margin = sheet->last_column;
    EXPECT_EQ(margin->column_type, COLUMN_MARGIN);
    EXPECT_STREQ(margin->name, "Total");
    // The margin adds across the body columns: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(Cells(margin), (std::vector<double>{4, 6}));
    EXPECT_EQ(sheet->table_ways, 2);

    // Back to one way: the margin is one more one-way table; text headings keep their names.
    ASSERT_EQ(Change_Table_Ways(sheet, name, 1, 0), 1);
    EXPECT_EQ(margin->column_type, COLUMN_TABLE_BODY);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 2)->name, "Y1");
    EXPECT_EQ(sheet->table_ways, 1);
    // The table is at one way again here, and a jump from one way to three is refused.
    EXPECT_EQ(Change_Table_Ways(sheet, name, 3, 0), 0);
}

} // namespace
