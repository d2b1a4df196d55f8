// Making columns: names with text suffixes and classification names, the defaults of columns
// made with values, the column limit, the grid columns of a sheet with a grid, and the text
// limit by type and format.

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/sheet_grid.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <string>
#include <vector>

namespace
{

using Column_Creation = Sheet_Test;

using case_names::operator<<;

// One name given to Create_Column, with the name and description expected back. When text suffixes
// are not allowed, a quoted suffix is replaced by a number and its text moves to the description.
struct Suffix_Case
{
    const char* label;
    std::vector<const char*> existing; // columns made first
    const char* name;
    bool text_suffixes;
    int32_t sheet_type;
    const char* expected_name;
    const char* expected_description;
};

class Suffix_Names : public Sheet_Test, public ::testing::WithParamInterface<Suffix_Case>
{
};

TEST_P(Suffix_Names, NameAndDescription)
{
    const Suffix_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->sheet_type = c.sheet_type;
    // These columns exist before the tested name is given, because the number chosen for a suffix
    // depends on the names already in the sheet.
    for (const char* name : c.existing)
        ASSERT_NE(Create_Column(sheet, COLUMN_VARIATE, name, 65), nullptr) << name;
    Get_Spreadsheet_Options()->allow_text_suffixes = c.text_suffixes ? 1 : 0;
    Column* column = Create_Column(sheet, COLUMN_VARIATE, c.name, 65);
    ASSERT_NE(column, nullptr);
    EXPECT_STREQ(column->name, c.expected_name);
    EXPECT_STREQ(column->description, c.expected_description);
    EXPECT_TRUE(shell.messages.empty());
}

// The cases keep just the c_str() pointers, so these strings must live as long as the tests run.
// The base of 40 letters is cut to 32 before the number is put after it.
const std::string kLongBase(40, 'a');
const std::string kLongName = kLongBase + "['u']";
const std::string kLongExpected = std::string(32, 'a') + "[1]";

// The number is normally one more than the members already there: y[1] and y[5] are two, so the
// next is 3 and not 6. With z[2] the count gives 2, which is taken, so it is raised to 3. "Trace"
// gives 3 without others to count. The names yy[1] and plain y do not belong to the group y.
INSTANTIATE_TEST_SUITE_P(
    Cases, Suffix_Names,
    ::testing::Values(
        Suffix_Case{"TraceIsThree", {}, "x['Trace']", false, SHEET_VECTOR, "x[3]", "Trace"},
        Suffix_Case{"CountsTheGroup", {"y[1]"}, "y['cm']", false, SHEET_VECTOR, "y[2]", "cm"},
        Suffix_Case{"CountsEveryMember", {"y[1]", "y[5]"}, "y['cm']", false, SHEET_VECTOR, "y[3]", "cm"},
        Suffix_Case{"OtherBasesDoNotCount", {"yy[1]", "y"}, "y['cm']", false, SHEET_VECTOR, "y[1]", "cm"},
        Suffix_Case{"RaisedUntilFree", {"z[2]"}, "z['kg']", false, SHEET_VECTOR, "z[3]", "kg"},
        Suffix_Case{"CutAtTheBracketWithoutAQuote", {}, "w['a]b", false, SHEET_VECTOR, "w[1]", "a"},
        Suffix_Case{"ScalarSheetsToo", {}, "s['Trace']", false, SHEET_SCALARS, "s[3]", "Trace"},
        Suffix_Case{"NumberAfterThe32ndCharacter",
                    {},
                    kLongName.c_str(),
                    false,
                    SHEET_VECTOR,
                    kLongExpected.c_str(),
                    "u"},
        Suffix_Case{"AllowedSuffixesStay", {}, "x['Trace']", true, SHEET_VECTOR, "x['Trace']", ""},
        Suffix_Case{"MatrixSheetsKeepNoDescription", {}, "m['Trace']", false, SHEET_MATRIX, "m[3]", ""}),
    [](const ::testing::TestParamInfo<Suffix_Case>& param_info)
    { return std::string(param_info.param.label); });

TEST_F(Column_Creation, SuffixNumbersAreUniqueInTheBookWhenNamesAreUniqueThere)
{
    Sheet* first = New_Sheet();
    ASSERT_NE(Create_Column(first, COLUMN_VARIATE, "w[1]", 65), nullptr);
    Book* book = first->book;
    // Marking the Book as loading and making it the target puts the next window into it as a
    // second page. The assertion on second->book checks this, since otherwise the two sheets could
    // not share names. The mark is taken off before further columns are made.
    book->loading = 1;
    Set_Target_Book(book);
    Sheet* second = Create_Spreadsheet_Window();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, book);
    book->loading = 0;
    Get_Spreadsheet_Options()->allow_text_suffixes = 0;

    Get_Spreadsheet_Options()->book_unique_names = 1;
    EXPECT_STREQ(Create_Column(second, COLUMN_VARIATE, "w['a']", 65)->name, "w[2]")
        << "w[1] is taken on the other page";
    Get_Spreadsheet_Options()->book_unique_names = 0;
    EXPECT_STREQ(Create_Column(second, COLUMN_VARIATE, "v['a']", 65)->name, "v[1]");
    // The same u[1] may stand on both pages here, whereas w[1] on the first page pushed the second
    // to w[2] while names had to be unique in the Book.
    ASSERT_NE(Create_Column(first, COLUMN_VARIATE, "u[1]", 65), nullptr);
    EXPECT_STREQ(Create_Column(second, COLUMN_VARIATE, "u['a']", 65)->name, "u[1]")
        << "only the sheet counts when names need not be unique in the Book";
}

TEST_F(Column_Creation, ClassificationFactorsOfATableTakeADefaultName)
{
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    // Taken before the factors are made, so that the check after the loop counts just the two
    // added by it.
    const int32_t labels = sheet->label_column_count;
    // The word is recognised in small letters and in capitals, and with a name or a star before
    // it. The factor is marked as a classification and gets a name that is not empty.
    for (const char* name : {"vclass['classification'][1]", "*['CLASSIFICATION'][2]"})
    {
        Column* factor = Create_Column(sheet, COLUMN_FACTOR, name, 60);
        ASSERT_NE(factor, nullptr);
        EXPECT_EQ(factor->classification, 1) << name;
        EXPECT_EQ(std::string(factor->name).find("classification"), std::string::npos) << factor->name;
        EXPECT_NE(factor->name[0], '\0');
    }
    EXPECT_EQ(sheet->label_column_count, labels + 2) << "a table's factors are fixed columns";

    Column* variate = Create_Column(sheet, COLUMN_VARIATE, "vclass['classification'][3]", 65);
    ASSERT_NE(variate, nullptr);
    EXPECT_EQ(variate->classification, 0) << "only factors classify";
    sheet->sheet_type = SHEET_VECTOR;
    Column* vector_factor = Create_Column(sheet, COLUMN_FACTOR, "vclass['classification'][4]", 60);
    ASSERT_NE(vector_factor, nullptr);
    EXPECT_EQ(vector_factor->classification, 0) << "only a table's factors classify";
}

TEST_F(Column_Creation, TheColumnLimitRefusesWithoutAMessage)
{
    Sheet* sheet = New_Sheet();
    Get_Spreadsheet_Limits().max_columns = 2;
    EXPECT_NE(Create_Column(sheet, COLUMN_VARIATE, "a", 65), nullptr);
    EXPECT_NE(Create_Column_With_Values(sheet, COLUMN_TEXT, "b", 4), nullptr);
    EXPECT_EQ(Create_Column(sheet, COLUMN_VARIATE, "c", 65), nullptr);
    EXPECT_EQ(Create_Column_With_Values(sheet, COLUMN_VARIATE, "c", 4), nullptr);
    // The limits are changed in place through the returned reference, so the value is put back by
    // hand. The checks above use EXPECT and not ASSERT, so that a failed one does not leave the
    // test before this line.
    Get_Spreadsheet_Limits().max_columns = 16000;
    EXPECT_EQ(sheet->column_count, 2);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Column_Creation, ColumnsMadeWithValuesTakeTheirDefaults)
{
    Sheet* sheet = New_Sheet();
    Column* comment = Create_Column_With_Values(sheet, COLUMN_TEXT, "Comment", 3);
    ASSERT_NE(comment, nullptr);
    // The width follows the name: "Comment" has 7 letters and gets 9 as a text, while "Yield" has
    // 5 and gets 6 as a variate.
    EXPECT_EQ(comment->width, 9);
    EXPECT_EQ(comment->text_limit, 90);
    EXPECT_EQ(comment->decimals, 0);
    EXPECT_EQ(comment->format, FORMAT_TEXT);
    EXPECT_EQ(comment->value_count, 3);

    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 3);
    ASSERT_NE(yield, nullptr);
    EXPECT_EQ(yield->width, 6);
    EXPECT_EQ(yield->text_limit, 65);
    EXPECT_EQ(yield->decimals, -1);
    int32_t missing = 0;
    // Walks the linked cells and counts those that hold the sheet's missing value. A count of 3
    // shows both that the cells exist and that none was left at another value.
    for (Cell_Node* node = yield->value_first; node; node = node->next)
        missing += node->value.number == sheet->missing_value ? 1 : 0;
    EXPECT_EQ(missing, 3);

    Column* factor = Create_Column_With_Values(sheet, COLUMN_FACTOR, "Env", 3);
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->nlevels, 2);
    EXPECT_EQ(factor->nlabels, 0);

    // Refused types and a null name must leave the sheet as it was, so the column count is
    // compared as well as the null result.
    const int32_t columns = sheet->column_count;
    for (int32_t refused : {0, 9, 21, 23})
        EXPECT_EQ(Create_Column_With_Values(sheet, refused, "r", 3), nullptr) << refused;
    EXPECT_EQ(Create_Column_With_Values(sheet, COLUMN_VARIATE, nullptr, 3), nullptr);
    EXPECT_EQ(sheet->column_count, columns);
    EXPECT_TRUE(Is_Unit_Column(Create_Column_With_Values(sheet, COLUMN_UNIT_NUMBER, "plot", 3)));
    EXPECT_FALSE(Is_Unit_Column(factor));
}

// Stands in for the real grid and records the calls made to it, so that tests can check positions
// and pixels without a window. The -1 in fixed means that no count has been set yet.
class Width_Grid : public Sheet_Grid
{
public:
    std::vector<std::pair<int32_t, int32_t>> widths; // position, pixels
    int32_t fixed = -1;
    void Set_Column_Width(Sheet*, int32_t position, int32_t pixels) override
    {
        widths.emplace_back(position, pixels);
    }
    void Set_Fixed_Columns(Sheet*, int32_t count) override { fixed = count; }
};

// A sheet that has a grid list, with columns made while windows are made.
class Grid_Column_Creation : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        Set_Sheet_Grid(&grid);
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        sheet->grid_list = sheet; // any non-null object stands for the list
        // Comes after New_Sheet, so the sheet is set up first and the columns made by the tests
        // then get grid columns in the shell.
        Set_Windowless_Build(0);
    }
    void TearDown() override
    {
        // The list is the sheet itself and no real list object, so it is taken out before the base
        // class cleans up. The check for null covers a SetUp that failed to make the sheet.
        if (sheet)
            sheet->grid_list = nullptr;
        // The grid is a member of this fixture and is destroyed with it, so the pointer handed to
        // the program must be dropped first.
        Set_Sheet_Grid(nullptr);
        Sheet_Test::TearDown();
    }
    Width_Grid grid;
    Sheet* sheet = nullptr;
};

TEST_F(Grid_Column_Creation, ColumnsTakeTheBooksPropertyIdsAndIcons)
{
    Book* book = sheet->book;
    // Read before the first column, because the ids are expected to run on from it: id, id + 1 and
    // id + 2, which leaves id + 3 as the next.
    const int32_t id = book->next_property_id;
    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2);
    Column* comment = Create_Column_With_Values(sheet, COLUMN_TEXT, "Comment", 2);
    Column* env = Create_Column_With_Values(sheet, COLUMN_FACTOR, "Env", 2);
    ASSERT_TRUE(yield && comment && env);
    EXPECT_EQ(yield->property_id, id);
    EXPECT_EQ(comment->property_id, id + 1);
    EXPECT_EQ(env->property_id, id + 2);
    EXPECT_EQ(book->next_property_id, id + 3);
    EXPECT_EQ(shell.grid_columns, (std::vector<Column*>{yield, comment, env}));
    // count() is used for the column without an icon, since operator[] would add an entry to the
    // map and return 0.
    EXPECT_EQ(shell.heading_icons.count(yield), 0u);
    EXPECT_EQ(shell.heading_icons[comment], 6012);
    EXPECT_EQ(shell.heading_icons[env], 6017);
    // The widths are 8 pixels to a character: "Yield" is 6 wide and gets 48, "Comment" is 9 wide
    // and gets 72.
    EXPECT_EQ(grid.widths, (std::vector<std::pair<int32_t, int32_t>>{{1, 48}, {2, 72}, {3, 48}}));

    sheet->view_options->show_column_icons = 0;
    Column* plain = Create_Column(sheet, COLUMN_TEXT, "Note", 90);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 80) << "a grid column starts 80 characters wide";
    EXPECT_EQ(shell.heading_icons.count(plain), 0u);

    // The unit column is made last but goes to position 1, straight after the row labels at 0, so
    // the fixed columns number 2.
    Column* unit = Create_Column_With_Values(sheet, COLUMN_UNIT_TEXT, "Plot", 2);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->position, 1);
    EXPECT_EQ(grid.fixed, 2) << "the row-label and unit columns stay in place";
}

TEST_F(Grid_Column_Creation, AGridColumnThatCannotBeMadeRefusesTheColumn)
{
    const int32_t columns = sheet->column_count;
    shell.refuse_grid_columns = true;
    EXPECT_EQ(Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2), nullptr);
    EXPECT_EQ(sheet->column_count, columns);
    // The row-label column is in the list though column_count leaves it out. With first and last
    // the same, the refused column has not stayed linked. Making the same column again below shows
    // that the sheet can still be used.
    EXPECT_EQ(sheet->last_column, sheet->first_column);
    shell.refuse_grid_columns = false;
    EXPECT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2), nullptr);
}

TEST_F(Grid_Column_Creation, PropertyIdsRunOutWithAMessage)
{
    // This is the largest int32_t, so one more id would overflow. The column is refused with a
    // message, unlike at the column limit, where nothing is said.
    sheet->book->next_property_id = 2147483647;
    EXPECT_EQ(Create_Column(sheet, COLUMN_VARIATE, "a", 65), nullptr);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Property ID overflow in Create Column.\nClose the "
                          "sheet and reopen before continuing it to reinitialize the Property IDs"));
}

struct Text_Size_Case
{
    int32_t type;
    int32_t format;
    int32_t date_format;
    int32_t expected;
};

class Text_Sizes : public Sheet_Test, public ::testing::WithParamInterface<Text_Size_Case>
{
};

TEST_P(Text_Sizes, ByTypeAndFormat)
{
    const Text_Size_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    // The 1 passed here is not the expected limit of any case, so a limit that
    // Set_Column_Text_Size did not set would be noticed. The format fields are changed directly
    // and take effect through that call.
    Column* column = Create_Column(sheet, c.type, "c", 1);
    ASSERT_NE(column, nullptr);
    column->format = c.format;
    column->date_format = c.date_format;
    Set_Column_Text_Size(column);
    EXPECT_EQ(column->text_limit, c.expected);
    EXPECT_EQ(shell.text_size_columns, std::vector<Column*>{column}) << "the grid column takes it";
}

// Without a date, variates take 65, texts 90 and factors 60. A date format counts only together
// with FORMAT_DATE: 16 raises a variate to 90 as a date but leaves it at 65 in the general format.
// Not every date format does so, as format 1 stays at 65.
INSTANTIATE_TEST_SUITE_P(Cases, Text_Sizes,
                         ::testing::Values(Text_Size_Case{COLUMN_VARIATE, FORMAT_DATE, 16, 90},
                                           Text_Size_Case{COLUMN_VARIATE, FORMAT_DATE, 1, 65},
                                           Text_Size_Case{COLUMN_VARIATE, FORMAT_DATE, 40, 90},
                                           Text_Size_Case{COLUMN_VARIATE, FORMAT_GENERAL, 16, 65},
                                           Text_Size_Case{COLUMN_TEXT, FORMAT_TEXT, 1, 90},
                                           Text_Size_Case{COLUMN_FACTOR, FORMAT_TEXT, 1, 60},
                                           Text_Size_Case{COLUMN_FACTOR, FORMAT_GENERAL, 1, 60},
                                           Text_Size_Case{COLUMN_FACTOR, FORMAT_DATE, 15, 90}));

} // namespace
