// Reading CSV files: the line rules and options of the reader, appending to a sheet, the
// conversion to a book file, and files that R and LibreOffice write, compared with what R's
// read.csv reads from them.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/text_output/sheet_text_writer.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Every column of the sheet in order: its name (with its type when `with_types`), then its
// numbers or texts.
std::vector<std::string> Cells_Shown(Sheet* sheet, bool with_types)
{
    std::vector<std::string> shown;
    // The first node of the column list is not a column of the data: `column_count` leaves it out,
    // and the walks over a sheet here start at the node after it.
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        // With types, a heading looks like the name, a colon and the type's number, so two sheets
        // with equal values but different column kinds compare as unequal.
        shown.emplace_back(with_types ? column->name + std::string(":") + std::to_string(column->column_type)
                                      : std::string(column->name));
        if (column->column_type == COLUMN_VARIATE)
            for (double number : Numbers_Of(column))
                shown.push_back(std::to_string(number));
        else
            for (const std::string& text : Texts_Of(column))
                shown.push_back(text);
    }
    return shown;
}

// Shared helpers: `Write` puts bytes into the test's folder, `Read` passes them through the
// reader, and `Shown` looks in the messages recorded so far. Messages gather until a test clears
// them, so a check for no messages needs a clear after an expected one.
class CSV_Reader : public Format_Test
{
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        // Binary mode keeps CR LF and single bytes such as 0xE9 as given. The stream is a
        // temporary that closes at the end of the statement, so the file is complete before the
        // reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    CSV_Import_Options Options(const char* separators = ",")
    {
        // The braces set all options to zero; a test then switches on just what it is about.
        CSV_Import_Options options{};
        std::snprintf(options.Separators, sizeof options.Separators, "%s", separators);
        return options;
    }

    // Gives the sheet that is current after a successful read, which is `target` itself when the
    // columns were appended to it, and null when the reader answered 0.
    Sheet* Read(const std::string& name, const std::string& bytes, CSV_Import_Options* options,
                Sheet* target = nullptr)
    {
        const std::string path = Write(name, bytes);
        result = Read_CSV_File(target, path.c_str(), options);
        return result ? Get_Current_Sheet() : nullptr;
    }

    bool Shown(const std::string& text) const
    {
        // The whole text has to match, line breaks included; a message that merely contains the
        // text does not count.
        for (const Recorded_Message& message : shell.messages)
            if (message.text == text)
                return true;
        return false;
    }

    int16_t result = 0;
};

TEST_F(CSV_Reader, Files_Too_Small_Or_Missing)
{
    CSV_Import_Options options = Options();
    // A single byte counts as an empty file. Two bytes, "7" and a line end, are the smallest
    // content read here, and they give one data row without a heading.
    const std::string one = Write("one.csv", "a");
    EXPECT_EQ(Read_CSV_File(nullptr, one.c_str(), &options), 0);
    EXPECT_TRUE(Shown("CSV file " + one + " is empty.")) << shell.messages.size();
    EXPECT_EQ(Read_CSV_File(nullptr, (folder / "none.csv").c_str(), &options), 0);
    EXPECT_TRUE(Shown("CSV file " + (folder / "none.csv").string() + " not found."));
    Sheet* two = Read("two.csv", "7\n", &options);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->row_count, 1);
    EXPECT_EQ(two->file_type, FILE_CSV_TEXT);
}

TEST_F(CSV_Reader, Leading_Blank_Lines_Go_Later_Ones_Stay)
{
    CSV_Import_Options options = Options();
    // The two blank lines before the heading go, also the one made of blanks. The one between the
    // data lines stays as a row with a missing value: 1, missing, 3. The blanks after B do not
    // become part of its name.
    Sheet* sheet = Read("blank.csv", "\n   \r\nA,B   \r\n1,2\r\n\r\n3,4\r\n", &options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "A")), (std::vector<double>{1, sheet->missing_value, 3}));
    EXPECT_NE(Column_Named(sheet, "B"), nullptr);
}

TEST_F(CSV_Reader, Lines_Per_Record_Join_Physical_Lines)
{
    CSV_Import_Options options = Options();
    // Three physical lines make one record: "1,2", "3 " and "4" become 1,2,3,4, and "5,", "6" and
    // "7" become 5,6,7. A second comma after "5," would push the 6 out of the second column.
    options.Lines_Per_Record = 3;
    // The middle chunk ends in a blank, the last already in a comma: one comma between each.
    Sheet* plain = Read("join.csv", "1,2\n3 \n4\n5,\n6\n7\n", &options);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->column_count, 4);
    EXPECT_EQ(plain->row_count, 2);
    std::vector<double> row;
    for (Column* c = plain->first_column->next; c; c = c->next)
        row.push_back(Numbers_Of(c)[0]);
    EXPECT_EQ(row, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers_Of(plain->first_column->next->next)[1], 6);
}

TEST_F(CSV_Reader, Markers_Start_End_Header_And_Limits)
{
    CSV_Import_Options options = Options();
    options.Use_Markers = 1;
    options.Header_Line = 1;
    std::snprintf(options.Start_String, sizeof options.Start_String, "%s", "DATA");
    Sheet* sheet = Read("start.csv", "Plot,Yield\nnoise\nmore noise\nnoise\nDATA,1\n2,3\n", &options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Plot")), (std::vector<std::string>{"DATA", "2"}));
    // Now the line that holds the start string is left out as well. Only the 2 remains under Plot,
    // and the column is numeric.
    options.Skip_Start_Line = 1;
    sheet = Read("start2.csv", "Plot,Yield\nnoise\nDATA,1\n2,3\n", &options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Plot")), (std::vector<double>{2}));

    // A start string that is not found makes the read fail, while a missing end string or too few
    // lines, further down, give a warning and still a sheet.
    std::snprintf(options.Start_String, sizeof options.Start_String, "%s", "NEVER");
    EXPECT_EQ(Read("never.csv", "A\n1\n", &options), nullptr);
    EXPECT_TRUE(Shown("CSV Read Error: Start string 'NEVER' not found."));

    CSV_Import_Options limited = Options();
    limited.Use_Markers = 1;
    limited.Header_Line = 1;
    limited.Max_Data_Lines = 10;
    std::string many = "N\n";
    for (int i = 0; i < 25; ++i)
        many += std::to_string(i) + "\n";
    // The message about the start string is still recorded. Without this the check below for no
    // messages would fail.
    shell.messages.clear();
    sheet = Read("many.csv", many, &limited);
    ASSERT_NE(sheet, nullptr);
    // Stopping at the maximum is the normal case and stays silent: 10 of 25 lines are read. A file
    // that runs out before the maximum gives the warning, with its 4 rows kept.
    EXPECT_EQ(sheet->row_count, 10);
    EXPECT_TRUE(shell.messages.empty());
    sheet = Read("few.csv", "N\n1\n2\n3\n4\n", &limited);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 4);
    EXPECT_TRUE(
        Shown("CSV Read Warning: Only 4 data lines were found\n when a maximum of 10 were specified."));

    CSV_Import_Options ended = Options();
    ended.Use_Markers = 1;
    std::snprintf(ended.End_String, sizeof ended.End_String, "%s", "END");
    // The line with the end string is not data, and nothing after it is read: of 1, END and 2 only
    // the 1 arrives.
    sheet = Read("end.csv", "N\n1\nEND\n2\n", &ended);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 1);
    sheet = Read("noend.csv", "N\n1\n2\n", &ended);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(Shown("CSV Read Warning: End string 'END' not found."));
}

TEST_F(CSV_Reader, Tab_Files_By_Name_And_Separator_Text)
{
    CSV_Import_Options automatic = Options("");
    Sheet* tabbed = Read("data.TAB", "A\tB\n1,5\t2\n", &automatic);
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(tabbed->column_count, 2);
    // Split at the tab, the first field is "1,5", which stays together as one text.
    EXPECT_EQ(Texts_Of(Column_Named(tabbed, "A")), (std::vector<std::string>{"1,5"}));
    CSV_Import_Options commas = Options(",");
    Sheet* comma = Read("data2.TAB", "A\tB\n1,5\t2\n", &commas);
    ASSERT_NE(comma, nullptr);
    EXPECT_EQ(comma->column_count, 2);
    // Split at the comma, the same line gives 1 and the rest. The column is taken by its position,
    // because the heading has no comma that would separate a column named A.
    EXPECT_EQ(Numbers_Of(comma->first_column->next), (std::vector<double>{1}));
}

TEST_F(CSV_Reader, Appending_Needs_The_Same_Rows)
{
    CSV_Import_Options options = Options();
    std::string twenty = "A\n";
    std::string nineteen = "B\n";
    for (int i = 0; i < 20; ++i)
    {
        twenty += std::to_string(i) + "\n";
        if (i < 19)
            nineteen += std::to_string(i) + "\n";
    }
    Sheet* target = Read("twenty.csv", twenty, &options);
    ASSERT_NE(target, nullptr);
    options.Append_Columns = 1;
    // 19 rows do not fit a sheet of 20. The file is not refused; it becomes a sheet of its own,
    // and the target keeps its single column.
    Sheet* other = Read("nineteen.csv", nineteen, &options, target);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, target);
    EXPECT_EQ(target->column_count, 1);
    // Dropping the two characters "A" and line end leaves the same 20 values, which then stand
    // under the new name C. With equal rows the column joins the target, and the target is the
    // current sheet.
    Sheet* same = Read("twenty_more.csv", "C\n" + twenty.substr(2), &options, target);
    EXPECT_EQ(same, target);
    EXPECT_EQ(target->column_count, 2);
    ASSERT_NE(Column_Named(target, "C"), nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(target, "C")).back(), 19);
}

TEST_F(CSV_Reader, Long_Lines_And_Windows_1252_Text)
{
    CSV_Import_Options options = Options();
    // One line of 300000 characters, with a short one after it: the row count shows that the long
    // line was neither split nor allowed to swallow the next.
    const std::string wide(300000, 'w');
    Sheet* sheet = Read("wide.csv", "T\n" + wide + "\nshort\n", &options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 2);
    // The byte 0xE9 followed by a line end is not valid UTF-8, so it is taken as Windows-1252 and
    // arrives as the two UTF-8 bytes C3 A9.
    sheet = Read("ansi.csv", "Place\nCaf\xE9\n", &options);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Place")), (std::vector<std::string>{"Caf\xC3\xA9"}));
}

// Text held in memory reads as the same bytes in a file do, and no further than its size: the
// bytes after it are another text's.
TEST_F(CSV_Reader, Text_In_Memory_Reads_As_The_Same_Bytes_In_A_File)
{
    struct Memory_Case
    {
        const char* what;
        std::string bytes;
    };
    const std::vector<Memory_Case> cases{
        {"plain lines", "Plot,Line\n1,G1\n2,G2\n"},
        {"no last line end", "Plot,Line\n1,G1\n2,G2"},
        {"CR LF and a byte-order mark", "\xEF\xBB\xBFPlot,Line\r\n1,G1\r\n2,G2\r\n"},
        {"Windows-1252 text", "Plot,Line\n1,Caf\xE9\n2,G2\n"},
        {"blank lines first", "\n \nPlot,Line\n1,G1\n2,G2\n"},
    };
    const auto cells = [](Sheet* sheet) { return Cells_Shown(sheet, false); };
    for (const Memory_Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSV_Import_Options options = Options();
        Sheet* from_file = Read("memory.csv", c.bytes, &options);
        ASSERT_NE(from_file, nullptr);
        const std::vector<std::string> expected = cells(from_file);
        // Two names and two rows of two values make 6 entries. The count also shows that a
        // byte-order mark or leading blank lines added no row or column.
        EXPECT_EQ(expected.size(), 6u);
        // Two more rows follow directly after the counted bytes. A reader that ran on would show
        // 10 entries, or, where the last line has no line end, join "2,G2" and "3,G3" into one
        // line.
        const std::string held = c.bytes + "3,G3\n4,G4\n";
        // The path names no file that is opened here. It supplies the sheet's file name and
        // folder, and the name in messages.
        ASSERT_EQ(Read_CSV_Memory(nullptr, "/data/memory.csv", held.data(), c.bytes.size(), &options), 1);
        Sheet* from_memory = Get_Current_Sheet();
        ASSERT_NE(from_memory, from_file);
        EXPECT_EQ(cells(from_memory), expected);
        EXPECT_STREQ(from_memory->file_name, "memory.csv");
        EXPECT_STREQ(from_memory->folder, "/data");
        EXPECT_EQ(from_memory->file_type, FILE_CSV_TEXT);
    }
    CSV_Import_Options options = Options();
    EXPECT_EQ(Read_CSV_Memory(nullptr, "one byte", "ab", 1, &options), 0);
    EXPECT_TRUE(Shown("CSV file one byte is empty."));
}

// A file is read from its mapping, whose pages go back as the entry passes them: a file of many
// pages reads as the same bytes held in memory do, also when a late line of another kind makes
// the entry start again from the first line, over pages it gave back.
TEST_F(CSV_Reader, A_Large_File_Reads_As_Its_Bytes_In_Memory_Also_When_The_Entry_Starts_Again)
{
    // The line number serves as the Plot value, so a row that was lost, doubled or read from the
    // wrong place shows up in the comparison.
    constexpr int LINES = 40000;
    constexpr int LATE = 39000;
    struct Large_Case
    {
        const char* what;
        std::string late_plot;
        int32_t plot_type;
    };
    const std::vector<Large_Case> cases{
        {"the kinds hold", "39000", COLUMN_VARIATE},
        {"a late text among numbers", "late", COLUMN_TEXT},
    };
    const auto cells = [](Sheet* sheet) { return Cells_Shown(sheet, true); };
    for (const Large_Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each fifth line has a quoted note with a comma and doubled quotes, and the others an
        // empty one. 40000 is divisible by 5, so the last line has a note whose text can be
        // checked.
        std::string bytes = "Plot,Line,Yield,Note\n";
        for (int line = 1; line <= LINES; ++line)
            bytes += (line == LATE ? c.late_plot : std::to_string(line)) + ",G" +
                     std::to_string(line % 2500) + "," + std::to_string(line % 97) + ".25," +
                     (line % 5 == 0 ? "\"a, \"\"b\"\"\"" : "") + "\n";
        ASSERT_GT(bytes.size(), 600000u); // pages past a few steps of the entry
        CSV_Import_Options options = Options();
        Sheet* from_file = Read("large.csv", bytes, &options);
        ASSERT_NE(from_file, nullptr);
        // The row count has to be right before `expected` is indexed by line number below.
        ASSERT_EQ(from_file->row_count, LINES);
        EXPECT_EQ(Column_Named(from_file, "Plot")->column_type, c.plot_type);
        const std::vector<std::string> expected = cells(from_file);
        // Entry 0 is the heading, so entry n belongs to line n. As a number it reads
        // "39000.000000", the six decimals of std::to_string; in the second case the one late text
        // has turned the whole column into texts.
        EXPECT_EQ(expected[LATE], c.late_plot == "late" ? "late" : std::to_string(double{LATE}));
        EXPECT_EQ(expected.back(), "a, \"b\"") << "the last line's note";
        ASSERT_EQ(Read_CSV_Memory(nullptr, "large.csv", bytes.data(), bytes.size(), &options), 1);
        Sheet* from_memory = Get_Current_Sheet();
        // Two distinct sheets are a condition for what follows: both are released at the end of
        // the round, and the same sheet must not be released twice.
        ASSERT_NE(from_memory, from_file);
        EXPECT_EQ(cells(from_memory), expected);
        Deallocate_Sheet(from_memory, 1, 0);
        Deallocate_Sheet(from_file, 1, 0);
    }
}

TEST_F(CSV_Reader, The_Read_Count_Counts_Only_When_Switched_On)
{
    CSV_Import_Options options = Options();
    // -1 switches the counting off, and a read leaves it at -1. Set to 0, it counts successful
    // reads: the empty file adds nothing, so one remains.
    Set_CSV_Read_Count(-1);
    ASSERT_NE(Read("a.csv", "A\n1\n", &options), nullptr);
    EXPECT_EQ(Get_CSV_Read_Count(), -1);
    Set_CSV_Read_Count(0);
    ASSERT_NE(Read("b.csv", "A\n1\n", &options), nullptr);
    EXPECT_EQ(Read("c.csv", "", &options), nullptr);
    EXPECT_EQ(Get_CSV_Read_Count(), 1);
    // The count is kept outside the fixture and would go on counting in later tests.
    Set_CSV_Read_Count(-1);
}

} // namespace

namespace
{

// A column as R prints it below: numbers with 15 digits, missing numbers NA, texts as they are.
std::string Column_Line(Sheet* sheet, Column* column)
{
    std::string line = std::string(column->name) + "\t";
    bool first = true;
    // `first` turns false in the loop's step, so a separator stands before each value except the
    // first, and a missing or empty value still keeps its place between two separators.
    for (Cell_Node* node = column->value_first; node; node = node->next, first = false)
    {
        if (!first)
            line += "|";
        if (column->column_type == COLUMN_VARIATE)
        {
            // Missing values lie at the sheet's `missing_value` or below, so this test must come
            // before the date branch, which would make a calendar day of them. A stored 45413
            // prints as 2024-05-01, the form in which R reads and prints that column.
            if (node->value.number <= sheet->missing_value)
                line += "NA";
            else if (column->format == FORMAT_DATE)
            {
                // The spreadsheet counts days from 1899-12-30.
                const std::chrono::year_month_day day{
                    std::chrono::sys_days{std::chrono::year{1899} / 12 / 30} +
                    std::chrono::days{static_cast<int>(node->value.number)}};
                char date[16];
                std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                              static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
                line += date;
            }
            else
            {
                char number[40];
                // 15 significant digits in the general form match formatC with digits = 15 and
                // format = 'g' in the R script. The two outputs are compared as text, so both
                // sides have to change together.
                std::snprintf(number, sizeof number, "%.15g", node->value.number);
                line += number;
            }
        }
        else
            line += node->value.text ? node->value.text : "";
    }
    return line + "\n";
}

// The script expects a variable `file`, which the callers define in a line before it. Each column
// becomes one line: name, tab, and the values joined by "|".
const char R_PRINT[] = R"(
show <- function(d) for (n in names(d)) {
  x <- d[[n]]
  v <- if (is.numeric(x)) ifelse(is.na(x), 'NA', formatC(x, digits = 15, format = 'g')) else x
  cat(n, '\t', paste(trimws(v), collapse = '|'), '\n', sep = '')
}
show(read.csv(file, stringsAsFactors = FALSE, encoding = 'UTF-8'))
)";

class CSV_To_Book : public CSV_Reader
{
protected:
    // Converts the CSV file to a book and checks it: the current sheet stays, the book lists
    // the columns with their kinds, and its values are those R's read.csv reads.
    void Check_Conversion(const std::string& csv, const std::vector<std::pair<std::string, int32_t>>& kinds)
    {
        // A new sheet of its own is made current, so that a conversion that left its working sheet
        // current would be noticed.
        Sheet* current = New_Sheet();
        Set_Current_Sheet(current);
        const std::string book = (folder / "converted.qwb").string();
        CSV_Import_Options options = Options();
        ASSERT_EQ(Convert_CSV_To_Book(csv.c_str(), book.c_str(), &options), 1);
        EXPECT_EQ(Get_Current_Sheet(), current);

        Book_Sheet_List* list = nullptr;
        ASSERT_GE(Read_Book_Sheet_List(book.c_str(), &list, 0), 1);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->page_count, 1);
        std::vector<std::pair<std::string, int32_t>> listed;
        for (int32_t i = 0; i < list->pages[0].column_count; ++i)
            listed.emplace_back(list->pages[0].columns[i].name, list->pages[0].columns[i].column_type);
        // The names were copied into `listed` as strings, so the list can be released before the
        // comparison.
        platform::MemFree(list);
        EXPECT_EQ(listed, kinds);

        // The conversion is checked twice: the sheet list gives the kinds without loading the
        // values, and the full read gives the values.
        ASSERT_EQ(Read_Book(book.c_str(), nullptr, 0), 1);
        Sheet* read = Get_Current_Sheet();
        ASSERT_NE(read, current);
        std::string ours;
        for (Column* column = read->first_column->next; column; column = column->next)
            ours += Column_Line(read, column);
        int status = 0;
        const std::string theirs = Run_R(folder, "file <- '" + csv + "'\n" + R_PRINT, &status);
        ASSERT_EQ(status, 0) << theirs;
        // R can end with status 0 and still have printed too little. The last column's name in the
        // output shows that the script got through all columns; `kinds` must not be empty for
        // this.
        ASSERT_NE(theirs.find(kinds.back().first + "\t"), std::string::npos) << theirs;
        EXPECT_EQ(ours, theirs);
    }
};

TEST_F(CSV_To_Book, A_File_That_R_Writes)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    const std::string csv = (folder / "from_r.csv").string();
    int status = 0;
    // The table has a missing number written as an empty field, a small number, a comma and quotes
    // inside texts, an empty text and a non-ASCII letter. The empty field must not turn Yield into
    // a text column.
    const std::string output = Run_R(folder,
                                     "d <- data.frame(Plot = 1:5, Yield = c(12.5, NA, 0.125, -3, 1e-4),\n"
                                     "  Variety = c('Alpha', 'Beta, late', 'say \"hi\"', '', 'Caf\\u00e9'),\n"
                                     "  Env = c('E1', 'E1', 'E2', 'E2', 'E2'), stringsAsFactors = FALSE)\n"
                                     "write.csv(d, '" +
                                         csv +
                                         "', row.names = FALSE, na = '', fileEncoding = 'UTF-8')\n"
                                         "cat('made\\n')\n",
                                     &status);
    ASSERT_EQ(status, 0) << output;
    Check_Conversion(csv, {{"Plot", COLUMN_VARIATE},
                           {"Yield", COLUMN_VARIATE},
                           {"Variety", COLUMN_TEXT},
                           {"Env", COLUMN_TEXT}});
}

TEST_F(CSV_To_Book, A_File_That_LibreOffice_Writes)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    // A flat spreadsheet document: a names row, then rows with a comma, a quote, non-ASCII text
    // and an empty (missing) number.
    const std::string rows[][3] = {{"Plot", "Yield", "Note"},
                                   {"1", "4.25", "plain"},
                                   {"2", "", "comma, inside"},
                                   {"3", "7", "a \"quoted\" word"},
                                   {"4", "0.5",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e"}};
    std::string body;
    for (const auto& row : rows)
    {
        body += "<table:table-row>";
        for (int c = 0; c < 3; ++c)
        {
            std::string text = row[c];
            std::string escaped;
            for (char ch : text)
                escaped += ch == '"' ? std::string("&quot;") : std::string(1, ch);
            // A cell is a number in the first two columns unless it is empty or belongs to the
            // heading. The heading row is recognised by its address, which works because the loop
            // runs over references to the rows themselves.
            const bool number = c < 2 && !text.empty() && &row != &rows[0];
            if (text.empty())
                body += "<table:table-cell/>";
            else if (number)
                body += "<table:table-cell office:value-type=\"float\" office:value=\"" + text +
                        "\"><text:p>" + text + "</text:p></table:table-cell>";
            else
                body += "<table:table-cell office:value-type=\"string\"><text:p>" + escaped +
                        "</text:p></table:table-cell>";
        }
        body += "</table:table-row>\n";
    }
    const std::string fods =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Trial\">\n" +
        body + "</table:table></office:spreadsheet></office:body></office:document>\n";
    Write("trial.fods", fods);
    const std::string command =
        "cd '" + folder.string() + "' && HOME='" + folder.string() +
        "' /usr/bin/soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
        "--outdir '" +
        folder.string() + "' trial.fods > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string csv = (folder / "trial.csv").string();
    // The exit status tells how the program ended, not that it wrote the file under the expected
    // name, so the output is checked before the conversion uses it.
    ASSERT_FALSE(File_Bytes(csv).empty());
    Check_Conversion(csv, {{"Plot", COLUMN_VARIATE}, {"Yield", COLUMN_VARIATE}, {"Note", COLUMN_TEXT}});
}

// One table with the awkward contents of breeders' files, written by R with its defaults in
// each of the forms R users hand on, read by the open dispatcher's reader and compared cell for
// cell with what R's read.csv reads from the plain form.
TEST_F(CSV_Reader, Files_That_R_Writes_With_Its_Defaults_Come_Through_Whole)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    const std::string f = folder.string() + "/";
    int status = 0;
    // The row patterns have the periods 7, 11 and 13, so missing values and awkward notes meet in
    // changing combinations over the 240 rows. The same data goes out as a plain file, with a
    // byte-order mark, tab-separated, and with semicolons and decimal commas.
    const std::string made = Run_R(
        folder,
        "n <- 240\n"
        "notes <- c('plain', 'two\\nlines', 'say \"hi\"', '\\u0141\\u00f3d\\u017a', 'a, b; c', '', NA)\n"
        "d <- data.frame(Plot = 1:n, Yield = ifelse(1:n %% 7 == 3, NA, (1:n) * 1.25 + 123456.789012),\n"
        "  Note = notes[(0:(n - 1)) %% length(notes) + 1],\n"
        "  Sown = ifelse(1:n %% 11 == 5, NA, as.character(as.Date('2024-05-01') + 0:(n - 1) %% 30)),\n"
        "  Score = ifelse(1:n %% 13 == 0, NA, (1:n) %% 5 - 2), stringsAsFactors = FALSE)\n"
        "d$Sown <- as.Date(d$Sown)\n"
        "write.csv(d, '" +
            f +
            "plain.csv', row.names = FALSE)\n"
            "plain <- readBin('" +
            f +
            "plain.csv', 'raw', 1e7)\n"
            "writeBin(c(as.raw(c(0xEF, 0xBB, 0xBF)), plain), '" +
            f +
            "marked.csv')\n"
            "write.table(d, '" +
            f +
            "escaped.tab', sep = '\\t', row.names = FALSE)\n"
            "write.csv2(d, '" +
            f +
            "european.csv', row.names = FALSE)\n"
            "cat('made\\n')\n",
        &status);
    ASSERT_EQ(status, 0) << made;
    // R reads the plain form once, and all four forms are held against that one text. A difference
    // in separator, decimal sign or byte-order mark must leave no trace in the cells.
    const std::string theirs = Run_R(folder, "file <- '" + f + "plain.csv'\n" + R_PRINT, &status);
    ASSERT_EQ(status, 0) << theirs;
    // R's own reading has the line break and the 240 rows.
    ASSERT_NE(theirs.find("two\nlines"), std::string::npos) << theirs;
    for (const char* name : {"plain.csv", "marked.csv", "escaped.tab", "european.csv"})
    {
        shell.messages.clear();
        // The reader gets nothing but the path, so it has to find the separator and the decimal
        // sign of each form by itself.
        ASSERT_EQ(Open_CSV_File(nullptr, (f + name).c_str()), 1) << name;
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_EQ(sheet->row_count, 240) << name;
        std::string ours;
        for (Column* column = sheet->first_column->next; column; column = column->next)
            ours += Column_Line(sheet, column);
        EXPECT_EQ(ours, theirs) << name;
        EXPECT_EQ(Column_Named(sheet, "Sown") ? Column_Named(sheet, "Sown")->format : -1, FORMAT_DATE)
            << name;
        EXPECT_TRUE(shell.messages.empty()) << name << ": " << shell.messages.front().text;
    }
}

} // namespace

namespace
{

// One awkward table written by openpyxl as a workbook, which LibreOffice and gnumeric save as CSV
// with their defaults: the workbook and both CSV files read to the table, cell for cell.
TEST_F(CSV_Reader, Spreadsheet_Programs_CSV_And_Workbooks_Read_To_The_Same_Cells)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    constexpr int ROWS = 30;
    const std::vector<std::string> notes = {"plain",
                                            "two\nlines",
                                            "say \"hi\"",
                                            "\xC5\x81\xC3\xB3"
                                            "d\xC5\xBA",
                                            "a, b; c",
                                            "NA"};
    std::vector<double> plots;
    std::vector<std::string> texts;
    std::vector<double> yields; // NaN: missing
    // These rules and those in the Python script below have to stay the same. A yield is missing
    // where i % 5 is 2, as an empty cell, or where i % 7 is 3, as the text "NA"; at 17 both hold,
    // and the cell is empty.
    for (int i = 0; i < ROWS; ++i)
    {
        plots.push_back(i + 1);
        texts.push_back(notes[static_cast<std::size_t>(i) % notes.size()]);
        yields.push_back(i % 5 == 2 || i % 7 == 3 ? std::nan("") : 12.5 + i * 0.25);
    }
    const std::string f = folder.string() + "/";
    // "NA" stands in two columns with different results: among the yields it is a missing number
    // and the column stays numeric, while among the notes it remains the text "NA".
    const std::string script =
        "import openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "ws = wb.active\n"
        "ws.append(['Plot', 'Note', 'Yield'])\n"
        "notes = ['plain', 'two\\nlines', 'say \"hi\"', '\\u0141\\u00f3d\\u017a', 'a, b; c', 'NA']\n"
        "for i in range(" +
        std::to_string(ROWS) +
        "):\n"
        "    y = None if i % 5 == 2 else ('NA' if i % 7 == 3 else 12.5 + i * 0.25)\n"
        "    ws.append([i + 1, notes[i % len(notes)], y])\n"
        "wb.save('" +
        f + "table.xlsx')\n";
    Write("make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + f + "make.py'").c_str()), 0);
    const std::string lo =
        "cd '" + f + "' && HOME='" + f + "' /usr/bin/soffice -env:UserInstallation=file://" + f +
        "profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + f +
        "lo' '" + f + "table.xlsx' > /dev/null 2>&1";
    ASSERT_EQ(std::system(lo.c_str()), 0);
    ASSERT_EQ(
        std::system(
            ("/usr/bin/ssconvert '" + f + "table.xlsx' '" + f + "gnumeric.csv' > /dev/null 2>&1").c_str()),
        0);
    for (const std::string name : {"lo/table.csv", "gnumeric.csv", "table.xlsx"})
    {
        SCOPED_TRACE(name);
        shell.messages.clear();
        if (name.ends_with(".csv"))
        {
            ASSERT_EQ(Open_CSV_File(nullptr, (f + name).c_str()), 1);
        }
        else
        {
            // The workbook reader is given a character array of XLSX_PATH_SIZE bytes, zeroed
            // first, instead of the string's own storage.
            char path[XLSX_PATH_SIZE] = {};
            std::snprintf(path, sizeof path, "%s", (f + name).c_str());
            ASSERT_EQ(q5s_read_xlsx(nullptr, path, nullptr, nullptr, 0), 1);
        }
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->row_count, ROWS);
        EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Plot")), plots);
        EXPECT_EQ(Texts_Of(Column_Named(sheet, "Note")), texts);
        Column* yield = Column_Named(sheet, "Yield");
        ASSERT_EQ(yield->column_type, COLUMN_VARIATE);
        // NaN is unequal even to itself, so the marks are replaced by this sheet's missing value
        // before the vectors are compared. The other yields are multiples of 0.25 and exact in
        // binary, so equality without a tolerance holds.
        std::vector<double> expected = yields;
        for (double& value : expected)
            if (std::isnan(value))
                value = sheet->missing_value;
        EXPECT_EQ(Numbers_Of(yield), expected);
    }
}

} // namespace

namespace
{

// Files that data.table's fwrite made with its defaults (tests/fixtures/foreign_files, made by
// make_foreign_files.py), read by the open dispatcher's reader: a bare ";" in a text of a comma
// file and a bare 'single' stay in their cell as fread and read.csv read them; in a ";" file with
// decimal commas a text column keeps its "1,5" (read.csv2 reads it so) and the numbers read; a
// heading without rows is refused with a message that says so (read.csv gives no rows, a sheet
// has at least one).
TEST_F(CSV_Reader, Files_That_Fwrite_Writes_Read_Cell_For_Cell)
{
    const std::filesystem::path fixtures = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "foreign_files";
    ASSERT_EQ(Open_CSV_File(nullptr, (fixtures / "fwrite.csv").c_str()), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 4);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Env")), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Note")),
              (std::vector<std::string>{"semi;colon", "'single'", "a, b"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")),
              (std::vector<double>{1.5, sheet->missing_value, 2.25}));
    std::string sown;
    // If there is no column of that name, `sown` stays empty and the comparison fails with a
    // readable text; nothing is read through a null column.
    for (Column* column = sheet->first_column->next; column; column = column->next)
        if (std::string(column->name) == "Sown")
            sown = Column_Line(sheet, column);
    EXPECT_EQ(sown, "Sown\t2024-05-01|NA|2024-06-30\n");
    EXPECT_TRUE(shell.messages.empty());

    ASSERT_EQ(Open_CSV_File(nullptr, (fixtures / "fwrite_european.csv").c_str()), 1);
    sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Plot")), (std::vector<double>{1, 2, 3}));
    // The "A" makes Code a text column, so its "1,5" keeps the comma. In Yield each entry is a
    // number, and there the comma is the decimal sign: "1,5" gives 1.5.
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Code")), (std::vector<std::string>{"1,5", "A", "2,5"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{1.5, 2.25, -0.5}));
    EXPECT_TRUE(shell.messages.empty());

    // Kept to show that the refused file neither replaces nor clears the current sheet.
    Sheet* before = sheet;
    const std::string heading_only = (fixtures / "fwrite_heading_only.csv").string();
    EXPECT_EQ(Open_CSV_File(nullptr, heading_only.c_str()), 0);
    EXPECT_EQ(Get_Current_Sheet(), before);
    EXPECT_TRUE(Shown("CSV file " + heading_only + " holds column names but no data rows."))
        << (shell.messages.empty() ? "no message" : shell.messages.front().text);
}

TEST_F(CSV_Reader, The_Open_Dispatcher_Reads_Kinds_6_And_38)
{
    // Only the CSV entry is filled in. Kinds 6 and 38 both go through it, and the tab in the
    // second file is found by the reader, not told by the kind.
    Sheet_Readers readers;
    readers.read_csv = Open_CSV_File;
    Set_Sheet_Readers(readers);
    const std::string csv = Write("trial.csv", "Plot,Yield\n1,2.5\n2,3\n");
    const std::string tab = Write("trial.tab", "Plot\tYield\n1\t2.5\n");
    ASSERT_EQ(Open_Sheet_File(nullptr, csv.c_str(), FILE_CSV_TEXT, 0), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{2.5, 3}));
    ASSERT_EQ(Open_Sheet_File(nullptr, tab.c_str(), FILE_DELIMITED_TEXT, 0), 1);
    sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{2.5}));
    Sheet* before = sheet;
    EXPECT_EQ(Open_Sheet_File(nullptr, (folder / "missing.csv").c_str(), FILE_CSV_TEXT, 0), 0);
    EXPECT_EQ(Get_Current_Sheet(), before);
    // The table of readers, the open books and the current sheet live outside the fixture, so the
    // test puts each back for those that follow.
    Set_Sheet_Readers(Sheet_Readers{});
    // The first open book is fetched anew in each round. The loop ends because closing a book
    // takes it off the list, until none is left in first place.
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Current_Sheet(nullptr);
}

} // namespace

namespace
{

// What kind 38 writes (comma-separated values) reads back to the same cells: every digit, quotes,
// line breaks, dates and missing cells.
TEST_F(CSV_Reader, What_Save_Sheet_As_Text_Writes_Reads_Back)
{
    CSV_Import_Options options = Options();
    // The mark at the end of "Env!" makes the column a factor and is not part of its name. Row 2
    // has both a missing number and a missing date, and row 3 a line break inside quotes.
    Sheet* sheet =
        Read("first.csv",
             "Plot,Yield,Note,Sown,Env!\n1,123456.789012,plain,2024-05-01,E1\n2,,\"it's \"\"here\"\"\",,E2\n"
             "3,-0.125,\"two\nlines, and more\",2024-06-30,E1\n",
             &options);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Column_Named(sheet, "Env")->column_type, COLUMN_FACTOR);
    const std::string path = (folder / "written.csv").string();
    ASSERT_EQ(Save_Sheet_As_Text(sheet, path.c_str(), 1), 1);
    // Other programs take the names as they stand: the factor's heading has no marker (R would
    // name "Env!" "Env.").
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    int status = 0;
    const std::string names =
        Run_R(folder, "cat(names(read.csv('" + path + "')), sep = ' ')\ncat('\\n')\n", &status);
    ASSERT_EQ(status, 0) << names;
    EXPECT_EQ(names, "Plot Yield Note Sown Env\n");
    CSV_Import_Options again = Options();
    // File_Bytes has read the whole file before `Read` runs, so writing the same bytes back under
    // the same name does no harm.
    Sheet* read = Read("written.csv", File_Bytes(path), &again);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read, sheet);
    EXPECT_EQ(Numbers_Of(Column_Named(read, "Plot")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Numbers_Of(Column_Named(read, "Yield")),
              (std::vector<double>{123456.789012, read->missing_value, -0.125}));
    EXPECT_EQ(Texts_Of(Column_Named(read, "Note")),
              (std::vector<std::string>{"plain", "it's \"here\"", "two\nlines, and more"}));
    Column* sown = Column_Named(read, "Sown");
    ASSERT_EQ(sown->format, FORMAT_DATE);
    // Dates are compared as the stored day numbers, the missing one in row 2 included, so both
    // sheets must use the same value for missing.
    EXPECT_EQ(Numbers_Of(sown), Numbers_Of(Column_Named(sheet, "Sown")));
    // The written heading has no factor mark any more, so the check is on the texts and not on the
    // kind of the column.
    EXPECT_EQ(Texts_Of(Column_Named(read, "Env")), (std::vector<std::string>{"E1", "E2", "E1"}));
}

} // namespace
