// A sheet as text: the padded columns of the text kinds, the comma-separated text with quoted
// texts, the symmetric matrix's lower triangle, wrapping, the print limit and a failed write; and
// python3's csv module and R reading the comma-separated text back to the same cells.

#include "../../outside_programs.h"
#include "book_test_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/files/text_output/sheet_text_writer.h"
#include "sheet/files/text_output/wrapped_line.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{

class Text_Writer : public Book_File_Test
{
protected:
    // Two variates and a text column of three rows.
    Sheet* Trial()
    {
        Sheet* sheet = New_Sheet();
        Column* yield = Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1.5, 12.25, -3});
        Column* height = Add_Column(sheet, COLUMN_VARIATE, "Height", 3, {100, 98, 105});
        Column* note = Add_Column(sheet, COLUMN_TEXT, "Note", 3);
        Set_Texts(note, {"ok", "it's", "late"});
        Give_Rows(sheet, 3);
        yield->decimals = 2;
        yield->format = FORMAT_FIXED;
        height->decimals = 0;
        height->format = FORMAT_FIXED;
        yield->width = height->width = note->width = 8;
        return sheet;
    }
};

TEST_F(Text_Writer, TheTextKindsWritePaddedColumnsUnderTheNames)
{
    Sheet* sheet = Trial();
    const std::string expected = Read_Fixture("text_output/trial_padded.txt");
    for (int32_t kind : {FILE_DELIMITED_TEXT, FILE_TEXT})
    {
        const std::string path = folder.Path("trial" + std::to_string(kind) + ".txt");
        ASSERT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), kind, 0), 1);
        EXPECT_EQ(Read_File(path), expected) << kind;
    }
    EXPECT_TRUE(shell.messages.empty());
}

// With empty columns left out, a sheet whose every cell is missing still gives a file: the
// headings of all its columns and no rows, rather than a failure that says nothing.
TEST_F(Text_Writer, AnAllMissingSheetWritesItsHeadingsWhenEmptyColumnsAreLeftOut)
{
    Get_Spreadsheet_Options()->auto_ignore_empty = 1;
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "Yield", 3)->width = 6;
    Add_Column(sheet, COLUMN_TEXT, "Note", 3)->width = 6;
    Give_Rows(sheet, 3);
    Text_Output_Options options;
    options.title = 0;
    options.tabs = 1;
    const std::string path = folder.Path("empty.txt");
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    EXPECT_EQ(Read_File(path), "Yield\tNote\r\n");
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Text_Writer, SaveSheetAsTextWritesCommaSeparatedValues)
{
    Sheet* sheet = Trial();
    const std::string path = folder.Path("trial.csv");
    ASSERT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_CSV_TEXT, 0), 1);
    EXPECT_EQ(Read_File(path), Read_Fixture("text_output/trial_commas.csv"));
    EXPECT_EQ(sheet->file_type, FILE_CSV_TEXT);
    EXPECT_EQ(sheet->saved, 1);
}

// Number and text columns are measured side by side, dated and fixed ones after them: each
// field still gets its own column's cells, widths and alignment, and a column of non-ASCII
// texts is cut and padded by characters.
// A date column goes out as yyyy-mm-dd from either date base, four-digit years padded and a
// fifth digit kept; a row of missing dates only is left out, as every empty row is.
TEST_F(Text_Writer, DatesInCommaSeparatedTextAreIsoDates)
{
    Sheet* sheet = New_Sheet();
    // Days since 1899-12-30: the base day, 2021-03-04, a missing date, 1900-03-01, 0999-01-01,
    // 10000-01-01.
    Column* spreadsheet_days =
        Add_Column(sheet, COLUMN_VARIATE, "Sown", 6, {0, 44259, sheet->missing_value, 61, -329081, 2958466});
    spreadsheet_days->format = DISPLAY_DATE;
    Column* engine_days = Add_Column(sheet, COLUMN_VARIATE, "Cut", 6,
                                     {0.0 + ENGINE_EXCEL_OFFSET, 44259.0 + ENGINE_EXCEL_OFFSET,
                                      sheet->missing_value, 61.0 + ENGINE_EXCEL_OFFSET,
                                      -329081.0 + ENGINE_EXCEL_OFFSET, 2958466.0 + ENGINE_EXCEL_OFFSET});
    engine_days->format = DISPLAY_DATE;
    engine_days->date_base = 1;
    Give_Rows(sheet, 6);
    const std::string path = folder.Path("dates.csv");
    ASSERT_EQ(Save_Sheet_As_Text(sheet, path.c_str(), 1), 1);
    EXPECT_EQ(Read_File(path),
              "Sown,Cut\r\n1899-12-30,1899-12-30\r\n2021-03-04,2021-03-04\r\n"
              "1900-03-01,1900-03-01\r\n0999-01-01,0999-01-01\r\n10000-01-01,10000-01-01\r\n");
}

// A number of the general format goes out as the shortest text that reads back to it, the text
// std::to_chars gives: measurements of a few decimals, whole numbers with and without the
// trailing zeros that make the exponent form shorter, numbers near the edges of the short cases
// (0.001, 2^51) and beyond them, and a spread of numbers of up to nine decimals.
TEST_F(Text_Writer, NumbersInCommaSeparatedTextAreTheShortestTextsThatReadBack)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  -3.25,
                                  6.09,
                                  77.3,
                                  43.53,
                                  0.814,
                                  0.1,
                                  0.3,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  2.0 / 3,
                                  10000,
                                  100000,
                                  -100000,
                                  120000,
                                  1200000,
                                  12000000,
                                  123456.789,
                                  0.001,
                                  0.00123,
                                  0.0009999,
                                  0.0005,
                                  9.999999999999999e-4,
                                  1e15,
                                  2251799813685247.0,
                                  2251799813685248.0,
                                  9007199254740993.0,
                                  1.0000000000000002,
                                  12345678.12345678,
                                  99999.99999999,
                                  1e21,
                                  1.5e300,
                                  5e-324,
                                  1.7976931348623157e308};
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const int decimals = static_cast<int>(state % 10);
        const double units = static_cast<double>((state >> 8) % 100000000000ull);
        values.push_back((i % 2 ? -units : units) / std::pow(10.0, decimals));
    }
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "X", static_cast<int32_t>(values.size()), values);
    Give_Rows(sheet, static_cast<int32_t>(values.size()));
    const std::string path = folder.Path("numbers.csv");
    ASSERT_EQ(Save_Sheet_As_Text(sheet, path.c_str(), 1), 1);
    const std::vector<std::string> lines = Split_Lines(Read_File(path));
    ASSERT_EQ(lines.size(), values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        char expected[40];
        const auto end = std::to_chars(expected, expected + sizeof expected, values[i]).ptr;
        EXPECT_EQ(lines[i + 1], std::string(expected, end) + "\r") << i;
    }
}

// A save replaces the old file whole, whether the old file is small or large enough to be
// held open across the rename and let go afterwards, and keeps the old file's permissions.
TEST_F(Text_Writer, ASaveReplacesAnOldFileOfAnySize)
{
    Sheet* sheet = Trial();
    const std::string expected = Read_Fixture("text_output/trial_commas.csv");
    for (const std::size_t old_size : {std::size_t{10}, std::size_t{3} << 20})
    {
        const std::string path = folder.Path("trial.csv");
        Write_File(path, std::string(old_size, 'o'));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(Save_Sheet_As_Text(sheet, path.c_str(), 1), 1) << old_size;
        EXPECT_EQ(Read_File(path), expected) << old_size;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"trial.csv"});
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << old_size;
    }
}

TEST_F(Text_Writer, ColumnsOfEveryKindKeepTheirOwnCellsAndWidths)
{
    Sheet* sheet = New_Sheet();
    Column* yield = Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {45.25, -1e307, 1234567});
    Column* place = Add_Column(sheet, COLUMN_TEXT, "Place", 3);
    Set_Texts(place, {"Łódź", "it's", "x"});
    Column* plot = Add_Column(sheet, COLUMN_VARIATE, "Plot", 3, {1, 22, 333});
    Column* fixed = Add_Column(sheet, COLUMN_VARIATE, "Fixed", 3, {0.5, 2, 3.25});
    fixed->format = FORMAT_FIXED;
    fixed->decimals = 1;
    Column* tiny = Add_Column(sheet, COLUMN_VARIATE, "Tiny", 3, {0.00012, 1e-7, 98765.4321});
    Give_Rows(sheet, 3);
    sheet->missing_value = -1e307;
    for (Column* column : {yield, place, plot, fixed, tiny})
        column->width = 3;
    const std::string path = folder.Path("kinds.txt");
    Text_Output_Options options;
    options.title = 0;
    options.commas = 1;
    options.quote_texts = 1;
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 1, &options, TEXT_WINDOW_NONE), 1);
    // The names line runs past the narrow fields; the rows keep to them. Numbers of the general
    // format keep every digit; fixed ones show their decimals.
    EXPECT_EQ(Read_File(path), " Yield, Place,  Plot,Fixed,  Tiny\r\n"
                               "  45.25,'Łódź' ,  1,0.5,   0.00012\r\n"
                               "      *,'it''s', 22,2.0,     1e-07\r\n"
                               "1234567,'x'    ,333,3.2,98765.4321\r\n");
}

// A large sheet's row lines are made in blocks side by side: the file is byte for byte the one
// the lines give when made one after another (as they are for lines that may wrap, here at a
// width none of them reaches), with restricted rows left out across the blocks' edges.
TEST_F(Text_Writer, Lines_Made_In_Blocks_Equal_Lines_Made_In_Turn)
{
    constexpr int32_t ROWS = 40000;
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    std::vector<double> yields, plots, codes;
    std::vector<std::string> places;
    for (int32_t row = 0; row < ROWS; ++row)
    {
        yields.push_back(row % 13 == 0 ? -1e307 : row * 0.25 + 0.01);
        plots.push_back(row + 1);
        codes.push_back(row % 3);
        places.push_back(row % 7 == 0    ? "\xC5\x81"
                                           "\xC3\xB3"
                                           "d\xC5\xBA"
                         : row % 11 == 0 ? "it's"
                                         : "F" + std::to_string(row));
    }
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "Yield", ROWS, yields);
    Column* place = Add_Column(sheet, COLUMN_TEXT, "Place", ROWS);
    Set_Texts(place, places);
    Add_Column(sheet, COLUMN_VARIATE, "Plot", ROWS, plots);
    Column* block = Add_Factor(sheet, "Block", ROWS, 2, codes, {"North", "South"});
    block->level_display = LEVELS_LABELS;
    Give_Rows(sheet, ROWS);
    sheet->missing_value = -1e307;
    Text_Output_Options options;
    options.title = 0;
    options.commas = 1;
    options.quote_texts = 1;
    const std::string blocks = folder.Path("blocks.csv");
    const std::string in_turn = folder.Path("in_turn.csv");
    ASSERT_EQ(Write_Sheet_Text(sheet, blocks.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    options.line_width = 399;
    ASSERT_EQ(Write_Sheet_Text(sheet, in_turn.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    const std::string written = Read_File(blocks);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), ROWS + 1);
    EXPECT_NE(written.find("'\xC5\x81"
                           "\xC3\xB3"
                           "d\xC5\xBA'"),
              std::string::npos);
    EXPECT_TRUE(written == Read_File(in_turn));

    // Rows restricted away on both sides of a block's edge are left out of both files alike.
    Row_Record* record = sheet->first_row;
    for (int32_t row = 0; record; record = record->next, ++row)
        record->restricted = row >= 8000 && row < 8400 ? 1 : 0;
    sheet->restriction_active = 1;
    shell.answers = {ANSWER_YES, ANSWER_YES}; // only the displayed rows, each time
    options.line_width = 0;
    ASSERT_EQ(Write_Sheet_Text(sheet, blocks.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    options.line_width = 399;
    ASSERT_EQ(Write_Sheet_Text(sheet, in_turn.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    EXPECT_EQ(shell.questions.size(), 2u);
    const std::string restricted = Read_File(blocks);
    EXPECT_EQ(std::count(restricted.begin(), restricted.end(), '\n'), ROWS - 400 + 1);
    EXPECT_TRUE(restricted == Read_File(in_turn));
}

// A comma-separated text saved on a single core (cells measured and lines made in turn, as the
// benchmarks time it against a single-threaded peer) is byte for byte the one every core writes
// in blocks side by side: numbers of the general and fixed formats, dates, quoted and non-ASCII
// texts, factor labels and missing cells, with restricted rows left out or not.
TEST_F(Text_Writer, CommaSeparatedTextOnOneCoreEqualsTheTextOnEveryCore)
{
    constexpr int32_t ROWS = 20000;
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    std::vector<double> yields, fixed, dates, codes;
    std::vector<std::string> notes;
    for (int32_t row = 0; row < ROWS; ++row)
    {
        yields.push_back(row % 13 == 0 ? -1e307 : row * 0.37 + 1e-5);
        fixed.push_back(row * 1.25);
        dates.push_back(row % 17 == 0 ? -1e307 : 40000 + row % 900);
        codes.push_back(row % 5 == 0 ? 0 : 1 + row % 3);
        notes.push_back(row % 7 == 0   ? "\xC5\x81\xC3\xB3"
                                         "d\xC5\xBA, \"old\""
                        : row % 3 == 0 ? ""
                                       : "N" + std::to_string(row));
    }
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "Yield", ROWS, yields);
    Column* kept = Add_Column(sheet, COLUMN_VARIATE, "Kept", ROWS, fixed);
    kept->format = FORMAT_FIXED;
    kept->decimals = 2;
    Column* sown = Add_Column(sheet, COLUMN_VARIATE, "Sown", ROWS, dates);
    sown->format = DISPLAY_DATE;
    Column* note = Add_Column(sheet, COLUMN_TEXT, "Note", ROWS);
    Set_Texts(note, notes);
    Column* block = Add_Factor(sheet, "Block", ROWS, 3, codes, {"North", "South", "East, far"});
    block->level_display = LEVELS_LABELS;
    Give_Rows(sheet, ROWS);
    sheet->missing_value = -1e307;

    cpu_set_t every_core;
    ASSERT_EQ(::sched_getaffinity(0, sizeof every_core, &every_core), 0);
    cpu_set_t one_core;
    CPU_ZERO(&one_core);
    CPU_SET(::sched_getcpu(), &one_core);
    const auto write_both = [&](const char* name)
    {
        const std::string every = folder.Path(std::string(name) + "_every.csv");
        const std::string one = folder.Path(std::string(name) + "_one.csv");
        EXPECT_EQ(Save_Sheet_As_Text(sheet, every.c_str(), 1), 1);
        EXPECT_EQ(::sched_setaffinity(0, sizeof one_core, &one_core), 0);
        EXPECT_EQ(Save_Sheet_As_Text(sheet, one.c_str(), 1), 1);
        EXPECT_EQ(::sched_setaffinity(0, sizeof every_core, &every_core), 0);
        const std::string written = Read_File(every);
        EXPECT_NE(written.find("\"East, far\""), std::string::npos);
        EXPECT_TRUE(written == Read_File(one)) << name;
        return written;
    };
    const std::string all = write_both("all");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), ROWS + 1);

    Row_Record* record = sheet->first_row;
    for (int32_t row = 0; record; record = record->next, ++row)
        record->restricted = row >= 8000 && row < 8400 ? 1 : 0;
    sheet->restriction_active = 1;
    shell.answers = {ANSWER_YES, ANSWER_YES}; // only the displayed rows, each time
    const std::string displayed = write_both("displayed");
    EXPECT_EQ(std::count(displayed.begin(), displayed.end(), '\n'), ROWS - 400 + 1);
}

TEST_F(Text_Writer, FactorsShowTheirLabelsAndAMissingLevelAsABlank)
{
    Get_Spreadsheet_Options()->auto_ignore_empty = 0; // the row of the missing level stays
    Sheet* sheet = New_Sheet();
    Column* block = Add_Factor(sheet, "Block", 3, 2, {1, 0, 2}, {"North", "South"});
    block->level_display = LEVELS_LABELS;
    block->width = 6;
    Give_Rows(sheet, 3);
    Text_Output_Options options;
    options.title = 0;
    options.tabs = 1;
    const std::string path = folder.Path("block.txt");
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    EXPECT_EQ(Read_File(path), "Block!\r\nNorth\r\n \r\nSouth\r\n");
}

TEST_F(Text_Writer, ASymmetricMatrixWritesItsLowerTriangle)
{
    // Column j holds the triangle's cells from the diagonal down: its k-th value is the cell of
    // row j + k. Every cell holds its own (row, column) number and the unused tail 99, so a
    // cell taken from the wrong place shows in the text.
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    const std::vector<std::pair<const char*, std::vector<double>>> columns = {
        {"A", {11, 21, 31}}, {"B", {22, 32, 99}}, {"C", {33, 99, 99}}};
    for (const auto& [name, values] : columns)
    {
        Column* column = Add_Column(sheet, COLUMN_SYMMETRIC, name, 3, values);
        column->width = 4;
        column->decimals = 0;
        column->format = FORMAT_FIXED;
    }
    Give_Rows(sheet, 3);
    Text_Output_Options options;
    options.title = 0;
    options.names = 0;
    options.tabs = 1;
    const std::string path = folder.Path("sym.txt");
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    EXPECT_EQ(Read_File(path), "11\r\n21\t22\r\n31\t32\t33\r\n");
}

TEST_F(Text_Writer, LongLinesWrapAfterASeparatorOnlyForWidthsFrom40)
{
    std::string line;
    for (int i = 0; i < 20; ++i)
        line += "abcd,"; // 100 characters
    struct Case
    {
        int32_t width;
        std::size_t pieces;
    };
    for (const Case& c : {Case{40, 3}, Case{30, 1}})
    {
        Sheet* sheet = New_Sheet();
        Column* text = Add_Column(sheet, COLUMN_TEXT, "T", 1);
        Set_Texts(text, {line});
        Give_Rows(sheet, 1);
        Text_Output_Options options;
        options.title = 0;
        options.names = 0;
        options.tabs = 1;
        options.commas = 1;
        options.line_width = c.width;
        const std::string path = folder.Path("wrap" + std::to_string(c.width) + ".txt");
        ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
        const std::string written = Read_File(path);
        const std::vector<std::string> lines = Split_Lines(written);
        ASSERT_EQ(lines.size(), c.pieces) << written;
        std::string joined;
        for (const std::string& piece : lines)
        {
            ASSERT_FALSE(piece.empty());
            EXPECT_EQ(piece.back(), '\r');
            const std::string text_part = piece.substr(0, piece.size() - 1);
            if (c.pieces > 1)
            {
                EXPECT_LE(text_part.size(), 40u);
                if (&piece != &lines.back())
                {
                    EXPECT_EQ(text_part.back(), ',') << text_part;
                }
            }
            joined += text_part;
        }
        EXPECT_EQ(joined + ",", line); // the line's last comma is dropped
    }
}

TEST_F(Text_Writer, PrintingStopsAbove65500Rows)
{
    struct Case
    {
        int32_t rows;
        int16_t result;
    };
    for (const Case& c : {Case{65500, 1}, Case{65501, 0}})
    {
        shell.messages.clear();
        shell.output_text.clear();
        Sheet* sheet = New_Sheet();
        Add_Column(sheet, COLUMN_VARIATE, "X", c.rows,
                   std::vector<double>(static_cast<std::size_t>(c.rows), 7));
        Give_Rows(sheet, c.rows);
        Text_Output_Options options;
        options.title = 0;
        EXPECT_EQ(Write_Sheet_Text(sheet, TEXT_TO_PRINTER, 0, &options, TEXT_WINDOW_OUTPUT), c.result);
        if (c.result)
        {
            EXPECT_TRUE(shell.messages.empty());
            EXPECT_EQ(Split_Lines(shell.output_text).size(), 65501u);
        }
        else
        {
            EXPECT_TRUE(
                shell.Saw_Message("This QuarNel spreadsheet it too long to print.\nPlease restrict or select "
                                  "the lines to print\nto be less than 65500 lines."));
            EXPECT_TRUE(shell.output_text.empty());
        }
        Deallocate_Sheet(sheet, 1, 0);
    }
}

TEST_F(Text_Writer, RestrictedRowsAreLeftOutWhenPrintingAndAskedAboutForAFile)
{
    Sheet* sheet = Trial();
    sheet->restriction_active = 1;
    sheet->first_row->next->restricted = 1;
    Text_Output_Options options;
    options.title = 0;
    options.tabs = 1;
    ASSERT_EQ(Write_Sheet_Text(sheet, TEXT_TO_PRINTER, 0, &options, TEXT_WINDOW_OUTPUT), 1);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(Split_Lines(shell.output_text).size(), 3u) << shell.output_text;

    shell.answers.push_back(ANSWER_YES);
    const std::string path = folder.Path("shown.txt");
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(Split_Lines(Read_File(path)).size(), 3u);
    shell.answers.push_back(ANSWER_NO);
    ASSERT_EQ(Write_Sheet_Text(sheet, path.c_str(), 0, &options, TEXT_WINDOW_NONE), 1);
    EXPECT_EQ(Split_Lines(Read_File(path)).size(), 4u);
}

TEST_F(Text_Writer, AFailedWriteLeavesTheOldFileAsItWas)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "X", 20000, std::vector<double>(20000, 123456.5));
    Give_Rows(sheet, 20000);
    const std::string path = folder.Path("old.txt");
    Write_File(path, "old contents\n");
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int16_t result = Write_Sheet_Text(sheet, path.c_str(), 0, nullptr, TEXT_WINDOW_NONE);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shell.Saw_Message("Error Saving Spreadsheet to Text File."));
    EXPECT_EQ(Read_File(path), "old contents\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.txt"});
}

// The comma-separated text of 1,000 rows with quotes, commas, line breaks and texts beyond
// ASCII, read back by python3's csv module, by R's read.csv, and by LibreOffice and gnumeric (each
// converting it to a workbook that openpyxl reads), all with their defaults: every one must give
// the cells the sheet holds.
TEST_F(Text_Writer, Python3RLibreOfficeAndGnumericReadTheCommaSeparatedTextBackToTheSameCells)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    const int32_t rows = 1000;
    Sheet* sheet = New_Sheet();
    std::vector<double> numbers;
    std::vector<double> precise;
    std::vector<std::string> texts;
    const std::vector<std::string> kinds = {"it's",  "a,b",  "Größe",      "naïve 'x'",
                                            "plain", "日本", "say \"hi\"", "two\nlines"};
    for (int32_t i = 0; i < rows; ++i)
    {
        numbers.push_back(i * 0.5 - 100);
        precise.push_back(123456.789012 + i / 1024.0);
        texts.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()] + std::to_string(i));
    }
    Column* x = Add_Column(sheet, COLUMN_VARIATE, "X", rows, numbers);
    x->format = FORMAT_FIXED;
    x->decimals = 1;
    Add_Column(sheet, COLUMN_VARIATE, "Precise", rows, precise);
    Column* t = Add_Column(sheet, COLUMN_TEXT, "Name", rows);
    Set_Texts(t, texts);
    Give_Rows(sheet, rows);
    const std::string path = folder.Path("peer.csv");
    ASSERT_EQ(Save_Sheet_As_Text(sheet, path.c_str(), 0), 1);

    // The cells as the readers below print them: the precise numbers with 17 significant
    // digits (every digit of a double), or 14 for the spreadsheet programs, which keep 15 and
    // may cut the last rather than round it.
    const auto cells = [&](int digits)
    {
        std::string lines = "X|Precise|Name\n";
        char number[80];
        for (int32_t i = 0; i < rows; ++i)
        {
            std::snprintf(number, sizeof number, "%.1f|%.*g", numbers[static_cast<std::size_t>(i)], digits,
                          precise[static_cast<std::size_t>(i)]);
            lines += std::string(number) + "|" + texts[static_cast<std::size_t>(i)] + "\n";
        }
        return lines;
    };
    const std::string expected = cells(17);
    const std::string python_out = folder.Path("python.txt");
    const std::string python =
        "/usr/bin/python3 -c \"import csv,sys\n"
        "out=open(sys.argv[2],'w',encoding='utf-8',newline='')\n"
        "rows=csv.reader(open(sys.argv[1],encoding='utf-8',newline=''))\n"
        "out.write('|'.join(next(rows))+'\\n')\n"
        "for row in rows:\n"
        "  out.write('%.1f|%.17g|%s\\n' % (float(row[0]), float(row[1]), row[2]))\" '" +
        path + "' '" + python_out + "' 2>&1";
    ASSERT_EQ(std::system(python.c_str()), 0);
    EXPECT_EQ(Read_File(python_out), expected) << "python3 csv";

    const std::string r_out = folder.Path("r.txt");
    const std::string r =
        "/usr/bin/Rscript -e \"a <- commandArgs(TRUE); d <- read.csv(a[1], encoding='UTF-8', "
        "stringsAsFactors=FALSE); "
        "con <- file(a[2], 'w', encoding='UTF-8'); "
        "writeLines(c(paste(names(d), collapse='|'), paste(sprintf('%.1f', d[[1]]), "
        "sprintf('%.17g', d[[2]]), d[[3]], sep='|')), con); close(con)\" '" +
        path + "' '" + r_out + "' 2>&1";
    ASSERT_EQ(std::system(r.c_str()), 0);
    EXPECT_EQ(Read_File(r_out), expected) << "R read.csv";

    // The spreadsheet programs import the file (UTF-8, comma-separated, double quotes) into
    // workbooks, which openpyxl reads cell for cell.
    const std::string lo = "cd '" + folder.Path("") + "' && HOME='" + folder.Path("") +
                           "' /usr/bin/soffice -env:UserInstallation=file://" + folder.Path("profile") +
                           " --headless --infilter=CSV:44,34,76,1 --convert-to xlsx --outdir '" +
                           folder.Path("lo") + "' '" + path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(lo.c_str()), 0);
    const std::string gnumeric = "/usr/bin/ssconvert --import-encoding=UTF-8 '" + path + "' '" +
                                 folder.Path("gnumeric.xlsx") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(gnumeric.c_str()), 0);
    for (const std::string& workbook : {folder.Path("lo/peer.xlsx"), folder.Path("gnumeric.xlsx")})
    {
        const std::string out = folder.Path("cells.txt");
        const std::string read = "/usr/bin/python3 -c \"import openpyxl,sys\n"
                                 "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                 "out=open(sys.argv[2],'w',encoding='utf-8',newline='')\n"
                                 "rows=ws.iter_rows(values_only=True)\n"
                                 "out.write('|'.join(next(rows))+'\\n')\n"
                                 "for row in rows:\n"
                                 "  out.write('%.1f|%.14g|%s\\n' % (row[0], row[1], row[2]))\" '" +
                                 workbook + "' '" + out + "' 2>&1";
        ASSERT_EQ(std::system(read.c_str()), 0) << workbook;
        EXPECT_EQ(Read_File(out), cells(14)) << workbook;
    }
}

} // namespace
