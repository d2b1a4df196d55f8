// Table sheets as engine statements: two-way tables with and without a row factor column, the
// column factor's levels, one-way tables in columns with their DELETE, multi-way tables and the
// tables that lack their classifying factors.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/table_writers.h"
#include "sheet/files/engine_update/table_engine_requests.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/tables/table_layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Checks the FACTOR, TABLE and READ statements that table sheets turn into, along with the cases
// that are refused. The fixture prepares one table sheet; a test sets its shape and names, adds
// factor and body columns, fixes the row count and then compares the text from Written. The tabbed
// book test builds its own pages instead and writes them through Write_Tabbed_Table. The last test
// goes through Change_Table_Layout, which depends on the engine requests being installed.
class Table_Writer : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        Get_Spreadsheet_Options()->print_data_summary = 1;
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        sheet->sheet_type = SHEET_TABLE;
        if (sheet->view_options)
            sheet->view_options->print_data_summary = 1;
    }

    // Writes the sheet to a new file, checks the result against the expected one and returns the
    // text with continued lines joined. A line ending in a backslash loses it and runs into the
    // next, so "A,\" followed by "B" comes back as "A,B". Expected texts therefore do not depend
    // on where long lines are broken. Unlike in the suffix tests, no closing call is needed: the
    // text already ends in RETURN.
    std::string Written(int expected = 1)
    {
        Command_File file;
        EXPECT_EQ(Write_Table_Sheet(sheet, file.Target(), 0), expected);
        const std::string text = file.Text();
        EXPECT_EQ(Formatter_Complaints(text), "") << text;
        std::string joined;
        for (const std::string& line : Split_Lines(text))
            joined += !line.empty() && line.back() == '\\' ? line.substr(0, line.size() - 1) : line + "\n";
        return joined;
    }

    Sheet* sheet = nullptr;
};

TEST_F(Table_Writer, TwoWayTableWithItsRowFactor)
{
    sheet->table_ways = 2;
    sheet->table_kind = 2;
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "Means");
    std::snprintf(sheet->row_factor_name, sizeof sheet->row_factor_name, "Year");
    Column* site = Add_Column(sheet, COLUMN_FACTOR, "Site", 2, {1, 2});
    ASSERT_NE(site, nullptr);
    site->nlevels = 2;
    ASSERT_EQ(Install_Labels(site, {"North", "South"}), 1);
    Add_Column(sheet, COLUMN_TABLE_BODY, "Y2019", 2, {1.5, 2.5});
    Add_Column(sheet, COLUMN_TABLE_BODY, "Y2020", 2, {3, 4});
    Give_Rows(sheet, 2);
    // Site is a real column and classifies the rows, while Year exists just as a name and takes
    // its labels from the body column names. Values are read row by row across the body columns:
    // 1.5 3 for North, then 2.5 4 for South.
    EXPECT_EQ(Written(),
              "FACTOR [MODIFY=no; LEVELS=2; LABELS=!t('North','South'); REFERENCE=1] Site\n"
              "FACTOR [MODIFY=no; LEVELS=2; LABELS=!t('Y2019','Y2020')] Year\n"
              "TABLE [CLASS=Site,Year; MARGINS=no] Means\nREAD Means\n1.5 3 2.5 4 :\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Table_Writer, ABodyColumnFirstMakesARowFactor)
{
    sheet->table_ways = 2;
    sheet->table_kind = 1;
    // The fixed format with one decimal belongs to the column factor and comes out as DECIMALS=1
    // after Dose.
    sheet->row_factor_kind = FORMAT_FIXED;
    sheet->row_factor_decimals = 1;
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "T");
    std::snprintf(sheet->row_factor_name, sizeof sheet->row_factor_name, "Dose");
    Column* low = Add_Column(sheet, COLUMN_TABLE_BODY, "Low", 3, {1, 2, 3});
    Column* high = Add_Column(sheet, COLUMN_TABLE_BODY, "High", 3, {4, 5, 6});
    ASSERT_TRUE(low && high);
    low->level_value = 0.5; // the second heading has no number: it takes its ordinal
    Give_Rows(sheet, 3);
    const std::string text = Written();
    // With no factor column the writer makes a row factor with one level per row, here 3. Its name
    // varies after the %tf1_ start, so it is taken from the text and reused in the expected CLASS
    // list. "FACTOR [LEVELS=3] " is 18 characters long, which is where the name begins, provided
    // the statement opens the text.
    const std::size_t start = text.find("FACTOR [LEVELS=3] %tf1_");
    ASSERT_EQ(start, 0u) << text;
    const std::string name = text.substr(18, text.find('\n') - 18);
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "FACTOR [MODIFY=no; LEVELS=!(0.5,2)] Dose; DECIMALS=1\n"
              "TABLE [CLASS=" +
                  name + ",Dose; MARGINS=no] T\nREAD T\n1 4 2 5 3 6 :\n\nRETURN [CLOSE=yes]\n");
    // The ordinal is also stored in the column, not just written to the statement.
    EXPECT_EQ(high->level_value, 2);
}

TEST_F(Table_Writer, OneWayTablesInColumnsDeleteAtMost250AStatement)
{
    sheet->table_ways = 1;
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "G", 2, {1, 2});
    ASSERT_NE(factor, nullptr);
    factor->nlevels = 2;
    for (int i = 1; i <= 300; ++i)
        Add_Column(sheet, COLUMN_TABLE_BODY, ("T" + std::to_string(i)).c_str(), 2, {1.0 * i, 2.0 * i});
    Give_Rows(sheet, 2);
    const std::string text = Written();
    std::vector<std::string> deletes;
    for (const std::string& line : Split_Lines(text))
        if (line.rfind("DELETE [REDEFINE=yes] ", 0) == 0)
            deletes.push_back(line);
    ASSERT_EQ(deletes.size(), 2u);
    // 249 commas separate 250 names, so T251 has to open the second statement, which takes the
    // remaining 50.
    EXPECT_EQ(std::count(deletes[0].begin(), deletes[0].end(), ','), 249);
    EXPECT_EQ(deletes[1].substr(0, 27), "DELETE [REDEFINE=yes] T251,");
    EXPECT_NE(text.find("FACTOR [MODIFY=no; LEVELS=2; REFERENCE=1] G\n"), std::string::npos);
    // Table i holds i and 2i, so the last one reads 300 and 600.
    EXPECT_NE(text.find("TABLE [CLASS=G; MARGINS=no] T300\nREAD T300\n300 600 :\n"), std::string::npos);

    // For the engine, only changed tables are sent, and an unmodified sheet not at all.
    for (Column* column = sheet->first_column; column; column = column->next)
        Clear_Column_Changed(column);
    Set_Column_Changed(Find_Column_By_Name(sheet, "T7"), 0);
    EXPECT_EQ(Write_Table_Sheet(sheet, COMMAND_TARGET_ENGINE, 0), 1);
}

TEST_F(Table_Writer, TablesWithoutTheirClassifyingFactorsAreRefused)
{
    sheet->table_ways = 3;
    Add_Column(sheet, COLUMN_TABLE_BODY, "A", 1, {1});
    Give_Rows(sheet, 1);
    // Nothing classifies the three ways, so the writer must return 0 and show a message. The
    // wording depends on tables_in_columns, which is why the same sheet is tried again with it
    // set.
    Written(0);
    EXPECT_TRUE(shell.Saw_Message(
        "Internal Spreadsheet Error: This Multi-way Table is missing its classifying margins."));
    sheet->tables_in_columns = 1;
    Written(0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: This table is missing its classifying margins."));
}

TEST_F(Table_Writer, MultiWayTablesInColumns)
{
    sheet->table_ways = 2;
    sheet->tables_in_columns = 1;
    Column* a = Add_Column(sheet, COLUMN_FACTOR, "A", 2, {1, 2});
    Column* b = Add_Column(sheet, COLUMN_FACTOR, "B", 2, {1, 1});
    ASSERT_TRUE(a && b);
    a->nlevels = 2;
    b->nlevels = 1;
    Add_Column(sheet, COLUMN_TABLE_BODY, "Y", 2, {7, 8});
    Give_Rows(sheet, 2);
    // With tables in columns both factor columns go into CLASS, and Y is a table of its own. Two
    // levels of A by one of B make two cells, filled by the two rows: 7 for A=1 and 8 for A=2.
    EXPECT_EQ(Written(),
              "FACTOR [MODIFY=no; LEVELS=2; REFERENCE=1] A\nFACTOR [MODIFY=no; LEVELS=1; REFERENCE=1] B\n"
              "TABLE [CLASS=A,B; MARGINS=no] Y\nREAD Y\n7 8 :\n:\n\nRETURN [CLOSE=yes]\n");
    // After a successful write the sheet must not count as modified.
    EXPECT_EQ(sheet->modified, 0);
}

TEST_F(Table_Writer, ATabbedBookIsOneTableOverItsTabFactor)
{
    Sheet* first = New_Window_Sheet();
    Sheet* second = New_Window_Page(first->book);
    ASSERT_NE(second, nullptr);
    Book* book = first->book;
    ASSERT_EQ(book->page_count, 2);
    // One line per page: the first two numbers fill Y1 and the last two fill Y2.
    const double values[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    for (int32_t i = 0; i < 2; ++i)
    {
        Sheet* page = book->pages[i];
        page->sheet_type = SHEET_TABLE;
        if (page->view_options)
            page->view_options->print_data_summary = 1;
        page->table_ways = 2;
        page->table_kind = 2;
        std::snprintf(page->row_factor_name, sizeof page->row_factor_name, "Year");
        std::snprintf(page->page_name, sizeof page->page_name, "P%d", i + 1);
        Column* site = Add_Column(page, COLUMN_FACTOR, "Site", 2, {1, 2});
        ASSERT_NE(site, nullptr);
        site->nlevels = 2;
        ASSERT_EQ(Install_Labels(site, {"North", "South"}), 1);
        Add_Column(page, COLUMN_TABLE_BODY, "Y1", 2, {values[i][0], values[i][1]});
        Add_Column(page, COLUMN_TABLE_BODY, "Y2", 2, {values[i][2], values[i][3]});
        Give_Rows(page, 2);
    }
    // Called once the pages have their names and columns. The name Trial becomes the table, and
    // the page names P1 and P2 become the labels of Tab_Factor.
    ASSERT_EQ(Make_Tab_Factor(book, 0, "Trial"), 1);
    Command_File file;
    ASSERT_EQ(Write_Tabbed_Table(book, file.Target()), 1);
    const std::string text = file.Text();
    EXPECT_EQ(Formatter_Complaints(text), "") << text;
    // The tab factor comes first in CLASS and so varies slowest: all of page one, then all of page
    // two. Within a page the values go row by row, so Y1={1,2} and Y2={3,4} give 1 3 2 4.
    EXPECT_EQ(text, "DELETE [REDEFINE=yes] Trial\n"
                    "FACTOR [MODIFY=no; LEVELS=2; LABELS=!t('P1','P2'); REFERENCE=1] Tab_Factor\n"
                    "FACTOR [MODIFY=no; LEVELS=2; LABELS=!t('North','South'); REFERENCE=1] Site\n"
                    "FACTOR [MODIFY=no; LEVELS=2; LABELS=!t('Y1','Y2')] Year\n"
                    "TABLE [CLASS=Tab_Factor,Site,Year; MARGINS=no] Trial\nREAD Trial\n"
                    "1 3 2 4 5 7 6 8 :\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(book->tab_factor->sheet, nullptr);
    EXPECT_EQ(second->updated, 1);

    // A margin page the book lacks goes as missing values, one per cell of a page.
    book->margins_tab = 1;
    Command_File with_margins;
    ASSERT_EQ(Write_Tabbed_Table(book, with_margins.Target()), 1);
    EXPECT_NE(with_margins.Text().find("MARGINS=yes] Trial\nREAD Trial\n1 3 2 4 5 7 6 8 * * * * :\n"),
              std::string::npos)
        << with_margins.Text();
}

TEST_F(Table_Writer, AShapeAskedOfTheEngineSendsTheSheetFirst)
{
    sheet->table_ways = 3;
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "Means");
    Column* site = Add_Column(sheet, COLUMN_FACTOR, "Site", 1, {1});
    ASSERT_NE(site, nullptr);
    site->nlevels = 1;
    Add_Column(sheet, COLUMN_TABLE_BODY, "Y1", 1, {1});
    Give_Rows(sheet, 1);
    // Without the engine transfer installed nothing reaches the engine and the change fails.
    EXPECT_EQ(Change_Table_Layout(sheet, "Means", 3, TABLE_SHAPE_IN_COLUMNS, 0), 0);
    EXPECT_EQ(sheet->update_in_progress, 0);
    Install_Table_Engine_Requests();
    EXPECT_EQ(Change_Table_Layout(sheet, "Means", 3, TABLE_SHAPE_IN_COLUMNS, 0), 1);
    // Removed as soon as the call is done, so the requests do not stay installed for later tests.
    Remove_Table_Engine_Requests();
    EXPECT_EQ(sheet->update_in_progress, 1) << "the sheet went to the engine as an update";
    EXPECT_EQ(sheet->tables_in_columns, 0) << "the engine rebuilds the table";
}

} // namespace
