// Delimited text into a new sheet: the names line and its type markers, which first lines are
// data, column kinds, quoted items, short and long lines, and the quote question.

#include "format_test_support.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "tests/case_names.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

class Text_Import : public Format_Test
{
protected:
    Sheet* Import(const std::string& text, int16_t delimited = 1, const char* separators = ",")
    {
        last = Text_To_Sheet(text.c_str(), 0, delimited, 0, 0, separators, 0, 0, 0);
        return last.outcome == TEXT_IMPORT_SHEET ? last.sheet : nullptr;
    }

    std::vector<std::string> Names(Sheet* sheet)
    {
        std::vector<std::string> names;
        for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr; c; c = c->next)
            names.emplace_back(c->name);
        return names;
    }

    Text_Import_Result last{};
};

TEST_F(Text_Import, A_Names_Line_Alone_Gives_No_Sheet)
{
    EXPECT_EQ(Import("Plot,Yield\n"), nullptr);
    EXPECT_EQ(last.outcome, TEXT_IMPORT_NONE);
    EXPECT_EQ(Import(""), nullptr);
}

TEST_F(Text_Import, Type_Markers_Fix_The_Kinds_And_Leave_The_Names)
{
    Sheet* sheet = Import("Plot,Yield#,Variety!,Sown:D\n1,12.5,Alpha,2024-05-01\n2,*,Beta,2024-05-03\n"
                          "3,13,Alpha,2024-05-04\n");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"Plot", "Yield", "Variety", "Sown"}));
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(Column_Named(sheet, "Plot")->column_type, COLUMN_VARIATE);
    Column* yield = Column_Named(sheet, "Yield");
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
    EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{12.5, sheet->missing_value, 13}));
    Column* variety = Column_Named(sheet, "Variety");
    EXPECT_EQ(variety->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Labels_Of(variety), (std::vector<std::string>{"Alpha", "Beta"}));
    Column* sown = Column_Named(sheet, "Sown");
    EXPECT_EQ(sown->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sown->format, FORMAT_DATE);
    const std::vector<double> days = Numbers_Of(sown);
    EXPECT_EQ(days[1] - days[0], 2);
    EXPECT_EQ(days[2] - days[1], 1);
}

struct First_Line_Case
{
    const char* text;
    bool names;
};

class First_Lines : public Text_Import, public ::testing::WithParamInterface<First_Line_Case>
{
};

TEST_P(First_Lines, Name_The_Columns_Unless_An_Item_Begins_Like_A_Number)
{
    Sheet* sheet = Import(GetParam().text);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, GetParam().names ? 1 : 2) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Text_Import, First_Lines,
                         ::testing::Values(First_Line_Case{"1,2,3\n4,5,6\n", false},
                                           First_Line_Case{".5,2\n4,5\n", false},
                                           First_Line_Case{"Plot,12\n4,5\n", false},
                                           First_Line_Case{"-1,x\n4,5\n", false},
                                           First_Line_Case{"Plot,Yield\n4,5\n", true}));

TEST_F(Text_Import, Column_Kinds_From_The_Items)
{
    const std::string long_item(91, 'x');
    Sheet* sheet = Import("A,B,C,D\n12,12,x," + long_item + "\n*,n/a,,y\n15,14,z,\n");
    ASSERT_NE(sheet, nullptr);
    Column* a = Column_Named(sheet, "A");
    EXPECT_EQ(a->column_type, COLUMN_VARIATE);
    EXPECT_EQ(Numbers_Of(a), (std::vector<double>{12, sheet->missing_value, 15}));
    Column* b = Column_Named(sheet, "B");
    EXPECT_EQ(b->column_type, COLUMN_TEXT);
    EXPECT_EQ(Texts_Of(b), (std::vector<std::string>{"12", "n/a", "14"}));
    EXPECT_EQ(Column_Named(sheet, "C")->column_type, COLUMN_TEXT);
    Column* d = Column_Named(sheet, "D");
    EXPECT_EQ(d->column_type, COLUMN_LONG_TEXT);
    EXPECT_EQ(Texts_Of(d), (std::vector<std::string>{long_item, "y", ""}));
}

TEST_F(Text_Import, Quoted_Items_Short_And_Long_Lines)
{
    Sheet* sheet = Import("Name,Note,N\n\"a,b\",\"say \"\"hi\"\"\",1\nc\nd,e,2,extra,more\n");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 5);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Name")), (std::vector<std::string>{"a,b", "c", "d"}));
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Note")), (std::vector<std::string>{"say \"hi\"", "", "e"}));
    Column* n = Column_Named(sheet, "N");
    EXPECT_EQ(Numbers_Of(n), (std::vector<double>{1, sheet->missing_value, 2}));
}

// "IgnoreBlanks" squeezes the texts the cells take, quoted or not, and the texts a variate
// column's entry turns to; switched off, every blank and tab stays.
TEST_F(Text_Import, Blanks_In_Texts_Are_Squeezed_Only_Under_IgnoreBlanks)
{
    const std::string text = "Name,N\n\"  a   b  \",1\nc\t d,2\n\"e\"\"  f\",3\n";
    Get_Spreadsheet_Options()->ignore_blanks = 1;
    Sheet* squeezed = Import(text);
    ASSERT_NE(squeezed, nullptr);
    EXPECT_EQ(Texts_Of(Column_Named(squeezed, "Name")), (std::vector<std::string>{"a b", "c d", "e\" f"}));
    Get_Spreadsheet_Options()->ignore_blanks = 0;
    Sheet* kept = Import(text);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Texts_Of(Column_Named(kept, "Name")),
              (std::vector<std::string>{"  a   b  ", "c\t d", "e\"  f"}));
}

TEST_F(Text_Import, Empty_Columns_Go_Only_While_The_Option_Asks_For_It)
{
    Get_Spreadsheet_Options()->clipboard_drop_empty_columns = 1;
    Sheet* dropped = Import("A,B,C\n1,,3\n4,,6\n");
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->column_count, 2);
    Get_Spreadsheet_Options()->clipboard_drop_empty_columns = 0;
    Sheet* kept = Import("A,B,C\n1,,3\n4,,6\n");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->column_count, 3);
}

TEST_F(Text_Import, The_Quote_Question_Is_Asked_Once)
{
    shell.answers = {ANSWER_YES};
    Sheet* sheet = Import("Name\tNote\n'a b'\t'c'\n'd'\t'e'\n", 0, nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Name")), (std::vector<std::string>{"a b", "d"}));
}

TEST_F(Text_Import, Separators_When_None_Are_Given)
{
    Sheet* semicolons = Text_To_Sheet("A;B\n1;2\n", 0, 1, 0, 0, nullptr, 0, 0, 0).sheet;
    ASSERT_NE(semicolons, nullptr);
    EXPECT_EQ(semicolons->column_count, 2);
    // Twelve lines, one of the first ten longer than 40 characters, no tab: the tab gives way.
    std::string text = "A B\n" + std::string(45, 'x') + " 1\n";
    for (int i = 0; i < 10; ++i)
        text += "y 2\n";
    Sheet* blanks = Text_To_Sheet(text.c_str(), 0, 1, 1, 12, nullptr, 0, 0, 0).sheet;
    ASSERT_NE(blanks, nullptr);
    EXPECT_EQ(blanks->column_count, 2);
    EXPECT_EQ(blanks->row_count, 11);
}

// A column marked numeric refuses items that are no numbers; each goes into the short list of
// the question and the long list, which only a Yes sends to the Output window.
TEST_F(Text_Import, Refused_Items_Are_Listed_And_Summarised_On_Request)
{
    const std::string text = "Plot,Yield#\n1,12\n2,abc\n3,*\n4,1x\n";
    for (const int answer : {ANSWER_NO, ANSWER_YES})
    {
        shell.questions.clear();
        shell.output_text.clear();
        shell.answers = {answer};
        Sheet* sheet = Import(text);
        ASSERT_NE(sheet, nullptr);
        Column* yield = Column_Named(sheet, "Yield");
        ASSERT_NE(yield, nullptr);
        EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
        const double m = sheet->missing_value;
        EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{12, m, m, m}));
        ASSERT_EQ(shell.questions.size(), 1u);
        EXPECT_EQ(shell.questions[0],
                  " Bad cell data at: R2C2, R4C2\n\nDo you want a summary of errors in the Output Window?");
        if (answer == ANSWER_NO)
            EXPECT_EQ(shell.output_text, "");
        else
        {
            EXPECT_NE(shell.output_text.find("Errors occurred while creating columns from Text:"),
                      std::string::npos);
            EXPECT_NE(shell.output_text.find("Column Yield, Row 2: 'abc' is invalid"), std::string::npos);
            EXPECT_NE(shell.output_text.find("Column Yield, Row 4: '1x' is invalid"), std::string::npos);
        }
    }
}

// A large text (its scan in parts on every core) is filled as a small one: every cell gets its
// own item, and a marked column's bad items are listed in the order the lines give them, with
// the bad items of two columns interleaved by row.
TEST_F(Text_Import, Large_Texts_Fill_Every_Column_As_Small_Ones_Do)
{
    constexpr int ROWS = 30000;
    for (const bool with_bad_items : {false, true})
    {
        shell.questions.clear();
        shell.answers = {ANSWER_NO};
        std::string text = "Plot,Yield,Name,Height#,Weight#\n";
        std::vector<double> plots, yields, heights, weights;
        std::vector<std::string> names;
        const double m = DEFAULT_MISSING_VALUE;
        for (int row = 1; row <= ROWS; ++row)
        {
            const bool empty = row % 97 == 0;
            const bool star = row % 101 == 0;
            const std::string yield = empty  ? ""
                                      : star ? "*"
                                             : std::to_string(row % 1000) + "." + std::to_string(row % 4);
            const std::string name =
                row % 5 == 0 ? "\"G" + std::to_string(row) + ",x\"" : "G" + std::to_string(row);
            std::string height = std::to_string(row * 2);
            std::string weight = std::to_string(row % 7);
            if (with_bad_items && row == 25000)
                height = "tall";
            if (with_bad_items && row == 10)
                weight = "heavy";
            text += std::to_string(row) + "," + yield + "," + name + "," + height + "," + weight + "\n";
            plots.push_back(row);
            yields.push_back(empty || star ? m : (row % 1000) + (row % 4) / 10.0);
            names.push_back(row % 5 == 0 ? "G" + std::to_string(row) + ",x" : "G" + std::to_string(row));
            heights.push_back(height == "tall" ? m : row * 2);
            weights.push_back(weight == "heavy" ? m : row % 7);
        }
        Sheet* sheet = Import(text);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->row_count, ROWS);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Plot")), plots);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), yields);
        EXPECT_EQ(Texts_Of(Column_Named(sheet, "Name")), names);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Height")), heights);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Weight")), weights);
        if (with_bad_items)
        {
            ASSERT_EQ(shell.questions.size(), 1u);
            EXPECT_EQ(shell.questions[0], " Bad cell data at: R10C5, R25000C4\n\nDo you want a summary of "
                                          "errors in the Output Window?");
        }
        else
            EXPECT_TRUE(shell.questions.empty());
        Deallocate_Sheet(sheet, 1, 0);
    }
}

// The short lines of a large text (written cell by cell into new columns) leave the cells they
// do not reach missing or empty, as in a small text.
TEST_F(Text_Import, Short_Lines_Of_A_Large_Text_Leave_Their_Other_Cells_Empty)
{
    constexpr int ROWS = 30000;
    std::string text = "Plot,Yield,Name,Weight\n";
    std::vector<double> yields, weights;
    std::vector<std::string> names;
    const double m = DEFAULT_MISSING_VALUE;
    for (int row = 1; row <= ROWS; ++row)
    {
        const int items = row % 7 == 0 ? 1 : row % 11 == 0 ? 2 : row % 13 == 0 ? 3 : 4;
        text += std::to_string(row);
        if (items > 1)
            text += "," + std::to_string(row % 50);
        if (items > 2)
            text += ",G" + std::to_string(row);
        if (items > 3)
            text += "," + std::to_string(row % 3);
        text += "\n";
        yields.push_back(items > 1 ? row % 50 : m);
        names.push_back(items > 2 ? "G" + std::to_string(row) : "");
        weights.push_back(items > 3 ? row % 3 : m);
    }
    Sheet* sheet = Import(text);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->row_count, ROWS);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), yields);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Name")), names);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Weight")), weights);
    // Every cell of the text column holds a text, the empty ones too.
    for (Cell_Node* node = Column_Named(sheet, "Name")->value_first; node; node = node->next)
        ASSERT_NE(node->value.text, nullptr);
    Deallocate_Sheet(sheet, 1, 0);
}

// What Scan_Text_Columns says of a comma-separated text with a names line: the kinds taken from
// the first `kind_limit` data lines, or from every line when it is 0.
struct Comma_Scan
{
    int16_t done = 0;
    int32_t lines = 0;
    int32_t columns = 0;
    int16_t names = 1;
    std::unique_ptr<int32_t[]> kinds;
    int32_t kind_lines = 0;
};

Comma_Scan Scan_Comma_Text(const std::string& text, int32_t kind_limit = 0)
{
    Text_Import_Settings settings{};
    settings.Delimited = 1;
    std::strcpy(settings.Separators, ",");
    Comma_Scan scan;
    scan.kind_lines = kind_limit;
    int32_t* kinds = nullptr;
    scan.done = Scan_Text_Columns(&scan.lines, &scan.columns, &scan.names, &kinds, &settings, text.c_str(), 0,
                                  kind_limit ? &scan.kind_lines : nullptr);
    scan.kinds.reset(kinds);
    return scan;
}

// A large text is scanned in parts; the kinds come out as a scan from the first line to the
// last gives them: a late text makes a text column, a long number met while a column still
// looked numeric does not make it a long-text one, a long text after a short one does, and a
// column that only the last line holds is counted.
TEST_F(Text_Import, A_Large_Text_Scanned_In_Parts_Gives_The_Kinds_Of_One_Scan)
{
    constexpr int LINES = 150000;
    const std::string long_number(100, '7');
    const std::string long_text(95, 'w');
    std::string text = "A,B,C,D\n";
    for (int line = 1; line <= LINES; ++line)
    {
        const std::string a = line == LINES ? "late" : std::to_string(line);
        const std::string b = line == 100 ? long_number : line == 120000 ? "word" : std::to_string(line % 9);
        const std::string c = line == 10 ? "short" : line == 140000 ? long_text : std::to_string(line);
        text += a + "," + b + "," + c + "," + std::to_string(line * 3) + (line == LINES ? ",5" : "") + "\n";
    }
    ASSERT_GT(text.size(), std::size_t{3} << 20);
    const Comma_Scan scan = Scan_Comma_Text(text);
    ASSERT_EQ(scan.done, 1);
    EXPECT_EQ(scan.lines, LINES + 1);
    EXPECT_EQ(scan.columns, 5);
    EXPECT_EQ(scan.names, 1);
    ASSERT_NE(scan.kinds, nullptr);
    EXPECT_EQ(std::vector<int32_t>(scan.kinds.get(), scan.kinds.get() + 6),
              (std::vector<int32_t>{SCAN_TEXT, SCAN_TEXT, SCAN_LONG_TEXT, SCAN_VARIATE, SCAN_VARIATE,
                                    SCAN_UNKNOWN}));
}

// Past the lines that give the kinds, the scan only counts records: the count is the one a scan
// of every line gives, whether the rest holds double quotes (a quoted line end keeps one record)
// or none, ends in a line end or not, or has blank lines and carriage returns.
TEST(Text_Import_Counting, Records_Past_The_Kind_Lines_Are_Counted_As_A_Whole_Scan_Counts_Them)
{
    std::string data;
    for (int i = 0; i < 30; ++i)
        data += std::to_string(i) + "," + std::to_string(i * 2) + "\n";
    const std::vector<std::string> texts = {
        "A,B\n" + data,
        "A,B\n" + data + "7,8",
        "A,B\n" + data + "\n\n7,8\n",
        "A,B\r\n" + data + "7,8\r\n9,10",
        "A,B\n" + data + "\"x\ny\",1\n7,8\n",
        "A,B\n" + data + "x\"y,1\n\"z,2\n",
        "A,B\n" + data + "\"open\n7,8\n",
        // Quoted items here and there: at the first line counted, several lines apart, one with
        // a doubled quote over a line end, one in a last line without a line end.
        "A,B\n" + data.substr(0, 20) + "\"q\",1\n" + data + "1,\"a\"\"b\nc\"\n" + data +
            "2,\"d\"\n3,4\n5,\"e\"",
    };
    // The records counted, with the kinds taken from the first `kind_limit` lines (0: all).
    const auto records = [](const std::string& text, int32_t kind_limit)
    {
        const Comma_Scan scan = Scan_Comma_Text(text, kind_limit);
        EXPECT_EQ(scan.done, 1) << text;
        EXPECT_EQ(scan.kind_lines, kind_limit) << text;
        return scan.lines;
    };
    for (const std::string& text : texts)
        EXPECT_EQ(records(text, 5), records(text, 0)) << text;
}

// The short list stops growing near 293 characters with one ", ..."; the long list keeps all.
TEST_F(Text_Import, The_Short_List_Is_Cut_Once)
{
    std::string text = "A#\n";
    const int bad = 60;
    for (int i = 0; i < bad; ++i)
        text += "x\n";
    shell.answers = {ANSWER_YES};
    ASSERT_NE(Import(text), nullptr);
    ASSERT_EQ(shell.questions.size(), 1u);
    const std::string list = shell.questions[0].substr(0, shell.questions[0].find("\n\n"));
    EXPECT_LE(list.size(), 400u);
    EXPECT_GE(list.size(), 293u);
    EXPECT_EQ(list.substr(list.size() - 5), ", ...");
    EXPECT_EQ(list.find(", ..."), list.size() - 5);
    std::size_t lines = 0;
    for (std::size_t at = shell.output_text.find("is invalid"); at != std::string::npos;
         at = shell.output_text.find("is invalid", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(bad));
}

// The names line renames the columns: markers removed, names made legal and kept apart.
TEST_F(Text_Import, Names_From_The_Names_Line)
{
    Sheet* sheet = Import("Yield:kg#,Yield:kg,N#o#\n1,2,3\n");
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::string> names = Names(sheet);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Yield_kg");
    EXPECT_NE(names[1], names[0]);
    EXPECT_EQ(names[2], "No");
}

// Text entered into an existing Sheet without settings (a link's data): tab-separated, the
// names line renames, refused items are reported under the link's heading.
TEST_F(Text_Import, Entry_Into_A_Sheet_Without_Settings)
{
    Sheet* sheet = Import("A#,B\n1,x\n2,y\n");
    ASSERT_NE(sheet, nullptr);
    shell.questions.clear();
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Parse_Text_Cells(sheet, 1, nullptr, "P\tQ\n5\tz\nbad\tw\textra\n"), 1);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"P", "Q"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "P")), (std::vector<double>{5, 2}));
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Q")), (std::vector<std::string>{"z", "w"}));
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0].rfind(" Bad cell data at: R2C1\n", 0), 0u);
    EXPECT_NE(shell.output_text.find("Errors occurred while reading from DDE Server:"), std::string::npos);
    EXPECT_EQ(Parse_Text_Cells(sheet, 1, nullptr, ""), 0);
    EXPECT_EQ(Parse_Text_Cells(nullptr, 1, nullptr, "a"), 0);
}

} // namespace
// A blank line inside the data is a row of empty cells and the lines after it are entered
// too: stopping at the blank line would leave the rows the scan counted for them empty.
TEST_F(Text_Import, Lines_After_A_Blank_Line_Are_Entered)
{
    Sheet* sheet = Import("A,B\n1,2\n\n3,4\n");
    ASSERT_NE(sheet, nullptr);
    const double m = sheet->missing_value;
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "A")), (std::vector<double>{1, m, 3}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "B")), (std::vector<double>{2, m, 4}));
}

namespace
{

using case_names::operator<<;

// What R, spreadsheet programs and other writers put into delimited text, and the column it
// must give: texts, or numbers (NaN for a missing cell).
struct Written_Item_Case
{
    const char* label;
    const char* text;
    const char* separators; // null: chosen from the text, as the open dispatcher does
    const char* column;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    int32_t rows;
};

class Written_Items : public Text_Import, public ::testing::WithParamInterface<Written_Item_Case>
{
};

TEST_P(Written_Items, Come_Through_Whole)
{
    const Written_Item_Case& c = GetParam();
    Sheet* sheet = Import(c.text, 1, c.separators);
    ASSERT_NE(sheet, nullptr) << c.label;
    EXPECT_EQ(sheet->row_count, c.rows) << c.label;
    Column* column = Column_Named(sheet, c.column);
    ASSERT_NE(column, nullptr) << c.label;
    if (c.numbers.empty())
    {
        EXPECT_NE(column->column_type, COLUMN_VARIATE) << c.label;
        EXPECT_EQ(Texts_Of(column), c.texts) << c.label;
        return;
    }
    ASSERT_EQ(column->column_type, COLUMN_VARIATE) << c.label;
    std::vector<double> expected = c.numbers;
    for (double& value : expected)
        if (value != value)
            value = sheet->missing_value;
    EXPECT_EQ(Numbers_Of(column), expected) << c.label;
}

const double NA = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Text_Import, Written_Items,
    ::testing::Values(
        Written_Item_Case{"quoted line break",
                          "Plot,Note,Yield\n1,\"two\nlines\",3\n2,after,4\n",
                          ",",
                          "Note",
                          {"two\nlines", "after"},
                          {},
                          2},
        Written_Item_Case{"cells after a quoted line break stay in their row",
                          "Plot,Note,Yield\n1,\"two\nlines\",3\n2,after,4\n",
                          ",",
                          "Yield",
                          {},
                          {3, 4},
                          2},
        Written_Item_Case{"doubled quote before a line break",
                          "A,B\n1,\"x\"\"\ny\"\n2,z\n",
                          ",",
                          "B",
                          {"x\"\ny", "z"},
                          {},
                          2},
        Written_Item_Case{
            "line break in the heading", "\"Plot\",\"Long\nName\"\n1,2\n", ",", "Plot", {}, {1}, 1},
        Written_Item_Case{"backslash-escaped quotes",
                          "Plot\tNote\n1\t\"say \\\"hi\\\" now\"\n2\t\"ends \\\"\"\n",
                          "\t",
                          "Note",
                          {"say \"hi\" now", "ends \""},
                          {},
                          2},
        Written_Item_Case{
            "a backslash that ends a text", "Plot,Path,Next\n1,\"C:\\\",x\n", ",", "Path", {"C:\\"}, {}, 1},
        Written_Item_Case{"a backslash before doubled quotes",
                          "Plot,Note\n1,\"a\\\"\"b\"\n",
                          ",",
                          "Note",
                          {"a\\\"b"},
                          {},
                          1},
        // Items read in one pass beside those that need the splitter's rules, in one line.
        Written_Item_Case{
            "texts of lines ended by a carriage return and line feed",
            "Plot,Note,Yield\r\n1, lead,2.5\r\n2,mid dle,*\r\n3,\"q,r\",7\r\n4,trail ,\r\n5,x,\r\n",
            ",",
            "Note",
            {"lead", "mid dle", "q,r", "trail", "x"},
            {},
            5},
        Written_Item_Case{
            "numbers of lines ended by a carriage return and line feed",
            "Plot,Note,Yield\r\n1, lead,2.5\r\n2,mid dle,*\r\n3,\"q,r\",7\r\n4,trail ,\r\n5,x,\r\n",
            ",",
            "Yield",
            {},
            {2.5, NA, 7, NA, NA},
            5},
        Written_Item_Case{"R's NA and empty items in numbers",
                          "Plot,Yield\n1,NA\n2,2.5\n3,\n4,\"NA\"\n",
                          ",",
                          "Yield",
                          {},
                          {NA, 2.5, NA, NA},
                          4},
        Written_Item_Case{
            "NA among texts stays text", "Plot,Note\n1,NA\n2,x\n", ",", "Note", {"NA", "x"}, {}, 2},
        Written_Item_Case{"semicolons with decimal commas",
                          "Plot;Yield;Note\n1;5,165;a,b\n2;-0,5;c\n3;1,5E3;d\n",
                          nullptr,
                          "Yield",
                          {},
                          {5.165, -0.5, 1500},
                          3},
        Written_Item_Case{"a comma in a text beside decimal commas",
                          "Plot;Yield;Note\n1;5,165;\"a,b\"\n2;-0,5;c,d\n",
                          nullptr,
                          "Note",
                          {"a,b", "c,d"},
                          {},
                          2},
        Written_Item_Case{"commas still separate without a semicolon heading",
                          "Plot,Yield\n1,2.5\n2,3\n",
                          nullptr,
                          "Yield",
                          {},
                          {2.5, 3},
                          2},
        // data.table's fwrite quotes only what holds its own separator.
        Written_Item_Case{"a bare semicolon in a text of a comma file",
                          "Env,Note,Yield\nA,semi;colon,1.5\nB,x,2\n",
                          nullptr,
                          "Note",
                          {"semi;colon", "x"},
                          {},
                          2},
        Written_Item_Case{"the numbers after a bare semicolon stay in their column",
                          "Env,Note,Yield\nA,semi;colon,1.5\nB,x,2\n",
                          nullptr,
                          "Yield",
                          {},
                          {1.5, 2},
                          2},
        Written_Item_Case{"a semicolon in a quoted name does not separate",
                          "\"Env;Site\",Yield\nA;1,1.5\nB;2,2\n",
                          nullptr,
                          "Yield",
                          {},
                          {1.5, 2},
                          2},
        Written_Item_Case{"a bare name with a semicolon in a comma heading",
                          "Env,Note;x,Yield\nA,b;c,1.5\n",
                          nullptr,
                          "Yield",
                          {},
                          {1.5},
                          1},
        Written_Item_Case{"a comma in a name of a tab heading",
                          "Env\tYield, t/ha\tNote\nA\t1.5\tx,y\n",
                          nullptr,
                          "Note",
                          {"x,y"},
                          {},
                          1},
        Written_Item_Case{"a bare 'single' keeps its quotes",
                          "Plot,Note\n1,'single'\n2,it's\n",
                          nullptr,
                          "Note",
                          {"'single'", "it's"},
                          {},
                          2},
        Written_Item_Case{"apostrophes quote nothing in a comma file the caller separates",
                          "Plot,Note\n1,'a,b'\n",
                          ",",
                          "Note",
                          {"'a"},
                          {},
                          1},
        Written_Item_Case{"a text column keeps its decimal commas",
                          "Plot;Code;Yield\n1;1,5;2,5\n2;A;3\n",
                          nullptr,
                          "Code",
                          {"1,5", "A"},
                          {},
                          2},
        Written_Item_Case{"numbers beside a text column of decimal commas",
                          "Plot;Code;Yield\n1;1,5;2,5\n2;A;3\n",
                          nullptr,
                          "Yield",
                          {},
                          {2.5, 3},
                          2}));

} // namespace

namespace
{

// A text large enough to be scanned in parts, in which every record holds a quoted line break:
// a part that begins inside a quoted item must not change the rows or the kinds.
TEST_F(Text_Import, Quoted_Line_Breaks_In_A_Text_Scanned_In_Parts)
{
    constexpr int RECORDS = 150000;
    std::string text = "Plot,Note,Yield\n";
    for (int i = 1; i <= RECORDS; ++i)
        text += std::to_string(i) + ",\"first, line\nsecond " + std::to_string(i % 7) + "\"," +
                std::to_string(i * 2) + "\n";
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    Sheet* sheet = Import(text);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->row_count, RECORDS);
    Column* yield = Column_Named(sheet, "Yield");
    ASSERT_EQ(yield->column_type, COLUMN_VARIATE);
    const std::vector<double> numbers = Numbers_Of(yield);
    EXPECT_EQ(numbers.front(), 2);
    EXPECT_EQ(numbers.back(), 2.0 * RECORDS);
    const std::vector<std::string> notes = Texts_Of(Column_Named(sheet, "Note"));
    EXPECT_EQ(notes[RECORDS - 1], "first, line\nsecond " + std::to_string(RECORDS % 7));
}

} // namespace

namespace
{

// A large text has its kinds guessed from its first lines; a line far past them that holds
// another kind of item, or more items, gives the columns a scan of every line gives, with every
// cell entered once and no message.
TEST_F(Text_Import, A_Late_Line_Of_Another_Kind_Gives_The_Columns_Of_A_Whole_Scan)
{
    constexpr int LINES = 30000;
    constexpr int LATE = 29000;
    const std::string long_text(95, 'w');
    struct Late_Case
    {
        const char* what;
        std::string late_line;
        std::vector<int32_t> types; // of the columns Plot, Line, Sown, Yield and any after them
    };
    const std::vector<Late_Case> cases{
        {"nothing changes",
         "29000,G29000,2024-05-01,NA",
         {COLUMN_VARIATE, COLUMN_TEXT, COLUMN_VARIATE, COLUMN_VARIATE}},
        {"a text among numbers",
         "late,G29000,2024-05-01,3",
         {COLUMN_TEXT, COLUMN_TEXT, COLUMN_VARIATE, COLUMN_VARIATE}},
        {"a date among numbers",
         "2024-05-02,G29000,2024-05-01,3",
         {COLUMN_TEXT, COLUMN_TEXT, COLUMN_VARIATE, COLUMN_VARIATE}},
        {"a long text among short ones",
         "29000," + long_text + ",2024-05-01,3",
         {COLUMN_VARIATE, COLUMN_LONG_TEXT, COLUMN_VARIATE, COLUMN_VARIATE}},
        {"a number among dates",
         "29000,G29000,7,3",
         {COLUMN_VARIATE, COLUMN_TEXT, COLUMN_TEXT, COLUMN_VARIATE}},
        {"a wider line",
         "29000,G29000,2024-05-01,3,\"x\",9",
         {COLUMN_VARIATE, COLUMN_TEXT, COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_TEXT, COLUMN_VARIATE}},
    };
    const auto field = [](const std::string& line, std::size_t k)
    {
        std::size_t at = 0;
        for (; k > 0; --k)
            at = line.find(',', at) + 1;
        return line.substr(at, line.find(',', at) - at);
    };
    for (const Late_Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first lines leave Yield empty: its kind is only known from later lines.
        std::string text = "Plot,Line,Sown,Yield\n";
        for (int line = 1; line <= LINES; ++line)
            text += line == LATE ? c.late_line + "\n"
                                 : std::to_string(line) + ",G" + std::to_string(line) + ",2024-05-01," +
                                       (line < 20000 ? "" : std::to_string(line % 9)) + "\n";
        shell.messages.clear();
        shell.questions.clear();
        Sheet* sheet = Import(text);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->row_count, LINES);
        std::vector<int32_t> types;
        for (Column* column = sheet->first_column->next; column; column = column->next)
            types.push_back(column->column_type);
        EXPECT_EQ(types, c.types);
        EXPECT_TRUE(shell.messages.empty());
        EXPECT_TRUE(shell.questions.empty());
        Column* plot = Column_Named(sheet, "Plot");
        if (plot->column_type == COLUMN_TEXT)
        {
            const std::vector<std::string> plots = Texts_Of(plot);
            EXPECT_EQ(plots[0], "1");
            EXPECT_EQ(plots[LATE - 1], field(c.late_line, 0));
            EXPECT_EQ(plots[LINES - 1], std::to_string(LINES));
        }
        else
            EXPECT_EQ(Numbers_Of(plot)[LINES - 1], LINES);
        EXPECT_EQ(Texts_Of(Column_Named(sheet, "Line"))[LATE - 1], field(c.late_line, 1));
        const std::vector<double> yields = Numbers_Of(Column_Named(sheet, "Yield"));
        EXPECT_EQ(yields[0], sheet->missing_value);
        EXPECT_EQ(yields[LINES - 1], LINES % 9);
        if (types[2] == COLUMN_VARIATE)
            EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Sown"))[LINES - 1], 45413); // 2024-05-01
        else
            EXPECT_EQ(Texts_Of(Column_Named(sheet, "Sown"))[LATE - 1], "7");
        if (types.size() > 4)
        {
            const std::vector<double> sixth = Numbers_Of(sheet->last_column);
            EXPECT_EQ(sixth[LATE - 1], 9);
            EXPECT_EQ(sixth[0], sheet->missing_value);
        }
        Deallocate_Sheet(sheet, 1, 0);
    }
}

} // namespace

namespace
{

TEST_F(Text_Import, A_Column_Of_ISO_Dates_Becomes_A_Date_Column)
{
    Sheet* sheet = Import("Plot,Sown,Mixed,Numbered\n1,2024-05-01,2024-05-01,5\n2,NA,later,2024-05-02\n"
                          "3,2024-05-03,,7\n4,,2024-13-01,\n");
    ASSERT_NE(sheet, nullptr);
    Column* sown = Column_Named(sheet, "Sown");
    ASSERT_EQ(sown->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sown->format, FORMAT_DATE);
    const std::vector<double> days = Numbers_Of(sown);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0], 45413); // 2024-05-01 in the spreadsheet's day count from 1900
    EXPECT_EQ(days[2] - days[0], 2);
    EXPECT_EQ(days[1], sheet->missing_value);
    EXPECT_EQ(days[3], sheet->missing_value);
    // A text among the dates, or numbers with a date, leave the column text.
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Mixed")),
              (std::vector<std::string>{"2024-05-01", "later", "", "2024-13-01"}));
    EXPECT_NE(Column_Named(sheet, "Numbered")->column_type, COLUMN_VARIATE);
}

} // namespace

namespace
{

// A text wider than the column limit (a genotype file of many markers) gives the columns that fit
// and a warning that names the limit's setting; the rows stay whole.
TEST_F(Text_Import, Columns_Beyond_The_Limit_Are_Left_With_A_Warning)
{
    Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    const int32_t kept_limit = limits.max_columns;
    limits.max_columns = 5;
    std::string text = "Plot";
    for (int j = 1; j < 8; ++j)
        text += ",M" + std::to_string(j);
    text += "\n";
    for (int i = 1; i <= 3; ++i)
    {
        text += std::to_string(i);
        for (int j = 1; j < 8; ++j)
            text += "," + std::to_string(i * 10 + j);
        text += "\n";
    }
    shell.messages.clear();
    Sheet* sheet = Import(text);
    limits.max_columns = kept_limit;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"Plot", "M1", "M2", "M3", "M4"}));
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "M4")), (std::vector<double>{14, 24, 34}));
    EXPECT_TRUE(
        shell.Saw_Message("Maximum number of columns (5) exceeded, ignoring extra columns.\nThe column limit "
                          "can be increased with \"Maximum Columns\" in the Spreadsheet options."));
}

} // namespace
