// Writing sheets as R data files: the items written for each column kind, the symbol
// references, selections and row names, the golden files of the fixture, and R itself loading
// what we write.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/formats/r_data/r_data_writer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_creation.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A final newline adds no empty last line, while empty lines in between are kept, so lines[n] is
// the line after the n-th newline of the file.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tags of every tagged pair of an ASCII file in order: a symbol written in full by its name,
// a reference by its word.
std::vector<std::string> Tags(const std::string& ascii)
{
    // The scan knows nothing of the nesting of items. A sheet passed through here must hold no
    // cell or text that prints as a bare 1026 line, or it would be taken for a pair.
    const std::vector<std::string> lines = Lines(ascii);
    std::vector<std::string> tags;
    // The bound i + 1 < size keeps the look at the next line in range, and on empty text the loop
    // does not run at all.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i] != "1026")
            continue;
        // A symbol in full takes four lines after the pair's flags: 1026, 1, 5129, 6, levels gives
        // the name at i + 4. A reference has its single word at i + 1, such as 767.
        if (lines[i + 1] == "1" && i + 4 < lines.size() && lines[i + 2] == "5129")
            tags.push_back(lines[i + 4]);
        else
            tags.push_back(lines[i + 1]);
    }
    return tags;
}

} // namespace

// Each test builds its sheet in memory, writes it below the fixture's folder and examines the
// bytes, or hands the file to R.
class R_Data_Writer : public Format_Test
{
protected:
    // Returns the raw bytes of the written file. The file name matters, as the object in the file
    // is named after it. The row records are given first, so a test that calls Write_R_Data_File
    // itself has to see to them for a sheet it builds. The check is an EXPECT since an ASSERT
    // cannot be used in a function that returns a value.
    std::string Write(Sheet* sheet, const std::string& name, int ascii, int selection_only = 0)
    {
        const std::filesystem::path path = folder / name;
        Give_Row_Records(sheet);
        EXPECT_EQ(Write_R_Data_File(sheet, path.c_str(), selection_only, ascii), 1);
        return File_Bytes(path);
    }
};

TEST_F(R_Data_Writer, Symbol_References_Follow_The_First_Use)
{
    // A reference word is the symbol's place in the order of first use, times 256, plus 255. Here
    // factor_first is 1, levels 2 and class 3, so D's class is 3 * 256 + 255 = 1023, and F2 gives
    // 767 for levels and 1023 for class. The last three tags belong to the data frame itself,
    // whose class is expected in full again.
    Sheet* factor_first = New_Sheet();
    Add_Factor(factor_first, "F1", {1, 2}, {"x", "y"});
    Add_Dates(factor_first, "D", {1, 2}, 1);
    Add_Factor(factor_first, "F2", {2, 1}, {"p", "q"});
    EXPECT_EQ(Tags(Write(factor_first, "factor_first.rda", 1)),
              (std::vector<std::string>{"factor_first", "levels", "class", "1023", "767", "1023", "names",
                                        "class", "row.names"}));

    // With the date column first, class takes place 2 and levels place 3, so the two words change
    // meaning: F refers to class as 767, and T to levels as 1023. A writer with fixed reference
    // numbers would pass only one of the two halves.
    Sheet* date_first = New_Sheet();
    Add_Dates(date_first, "D", {1, 2}, 1);
    Add_Factor(date_first, "F", {2, 1}, {"p", "q"});
    Add_Texts(date_first, "T", {"u", "v"});
    EXPECT_EQ(Tags(Write(date_first, "date_first.rda", 1)),
              (std::vector<std::string>{"date_first", "class", "levels", "767", "1023", "767", "names",
                                        "class", "row.names"}));
}

TEST_F(R_Data_Writer, Texts_Become_Factors_Of_Their_Distinct_Texts)
{
    Sheet* sheet = New_Sheet();
    // Levels stand in the order of first appearance, not sorted: b is 1 and a is 2, so the cells
    // become 1, 2, 1, NA.
    Add_Texts(sheet, "T", {"b", "a", "b", ""});
    Add_Texts(sheet, "Blank", {"a b", "a b", "a b", "a b"});
    const std::string ascii = Write(sheet, "texts.rda", 1);
    // The empty text is a missing cell, NA, not a level.
    EXPECT_NE(
        ascii.find("1805\n4\n1\n2\n1\nNA\n1026\n1\n5129\n6\nlevels\n1040\n2\n1033\n1\nb\n1033\n1\na\n1026\n"),
        std::string::npos)
        << ascii;
    // The length before the text counts the bytes of the text itself, 3 for "a b", not the six
    // characters of its escaped form.
    EXPECT_NE(ascii.find("1040\n1\n1033\n3\na\\040b\n"), std::string::npos) << "a blank is written \\040";
}

TEST_F(R_Data_Writer, Missing_Values_And_Dates)
{
    Sheet* sheet = New_Sheet();
    // The negative zero checks that the sign survives into the ASCII form, where it reads -0.
    Add_Column(sheet, COLUMN_VARIATE, "X", 3, {DEFAULT_MISSING_VALUE, 2.5, -0.0});
    Set_Date_Base(0);
    const double epoch = Make_Date(1, 1, 1970);
    Add_Dates(sheet, "D", {epoch, -3, DEFAULT_MISSING_VALUE}, 0);
    // Codes below 1 name no level, so both 0 and -1 are expected as NA, while 2 stays 2.
    Add_Factor(sheet, "F", {0, -1, 2}, {"p", "q"});
    const std::string ascii = Write(sheet, "values.rda", 1);
    EXPECT_NE(ascii.find("1038\n3\nNA\n2.5\n-0\n"), std::string::npos) << ascii;
    EXPECT_NE(ascii.find("1806\n3\n0\nNA\nNA\n"), std::string::npos)
        << "day 0 of 1970, a date before day 0, a gap";
    EXPECT_NE(ascii.find("1805\n3\nNA\nNA\n2\n"), std::string::npos);

    const std::string binary = Write(sheet, "values.RData", 0);
    // The bytes are big-endian: 0x040E is 1038, the same item flags as in the ASCII form, then the
    // length 3, then R's NA for reals, a NaN whose low word is 1954 (0x7A2). The count of 16 is
    // needed because the string would otherwise end at its first zero byte.
    EXPECT_NE(
        binary.find(std::string("\x00\x00\x04\x0E\x00\x00\x00\x03\x7F\xF8\x00\x00\x00\x00\x07\xA2", 16)),
        std::string::npos);
}

TEST_F(R_Data_Writer, Row_Names_Of_A_Selection_And_Of_A_Label_Column)
{
    Sheet* sheet = New_Sheet();
    // Each cell holds its own row number counted from 1, so the values written show which rows
    // were taken.
    Add_Column(sheet, COLUMN_VARIATE, "X", 6, {1, 2, 3, 4, 5, 6});
    sheet->selection_mode = SELECT_CELL_RANGE;
    // Range rows count from 0: rows 2 to 4 are the third to the fifth, with the values 3, 4 and 5.
    const int32_t rows[3] = {2, 2, 4};
    const int32_t columns[3] = {1, 1, 1};
    std::copy(rows, rows + 3, sheet->range_rows);
    std::copy(columns, columns + 3, sheet->range_columns);
    const std::string ascii = Write(sheet, "part.rda", 1, 1);
    EXPECT_NE(ascii.find("1038\n3\n3\n4\n5\n"), std::string::npos);
    // The row names are the numbers the rows have in the sheet, 3 to 5, not a new count from 1.
    // The two closing 254 items end the frame's attributes and then the outer list of objects.
    EXPECT_NE(ascii.find("row.names\n1040\n3\n1033\n1\n3\n1033\n1\n4\n1033\n1\n5\n254\n254\n"),
              std::string::npos)
        << ascii;
    EXPECT_STREQ(sheet->file_name, "") << "a selection leaves the sheet's own file alone";

    Sheet* labelled = New_Sheet();
    Column* label = Add_Texts(labelled, "Plot", {"p1", "", "p3"});
    // The text column is turned into a label column by hand, so its type and the sheet's count of
    // label columns have to change together.
    label->column_type = COLUMN_UNIT_TEXT;
    ++labelled->label_column_count;
    Add_Column(labelled, COLUMN_VARIATE, "X", 3, {1, 2, 3});
    const std::string named = Write(labelled, "named.rda", 1);
    EXPECT_NE(named.find("names\n1040\n1\n1033\n1\nX\n"), std::string::npos)
        << "the label column is no data column";
    // The second row has an empty label and takes its row number instead, which gives p1, 2, p3.
    EXPECT_NE(named.find("row.names\n1040\n3\n1033\n2\np1\n1033\n1\n2\n1033\n2\np3\n"), std::string::npos)
        << named;
}

TEST_F(R_Data_Writer, Object_Name_And_Columns_Without_An_R_Kind)
{
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "X", 2, {1, 2});
    ASSERT_NE(Create_Column(sheet, COLUMN_RESTRICTION, "Mark", 0), nullptr);
    const std::string ascii = Write(sheet, "trial.2024.rda", 1);
    // The expected name goes through Make_Legal_Name too, so the test does not repeat the rules
    // for legal names. The function changes the text in place, hence the writable buffer of full
    // name size.
    char expected[NAME_BUFFER_SIZE] = "trial.2024";
    Make_Legal_Name(expected);
    const std::vector<std::string> lines = Lines(ascii);
    ASSERT_GT(lines.size(), 10u);
    // Index 9 follows from the fixed start of the file: two header lines, three version lines,
    // then 1026, 1, 5129, the length of the name and the name. The list of columns comes next, its
    // flags at 10 and its length at 11.
    EXPECT_EQ(lines[9], expected) << "the name up to the last dot, made legal";
    EXPECT_EQ(lines[10], "1811");
    EXPECT_EQ(lines[11], "1") << "the column of no R kind is left out";
    EXPECT_NE(ascii.find("names\n1040\n1\n1033\n1\nX\n"), std::string::npos);
}

TEST_F(R_Data_Writer, Refusals_And_Failures)
{
    Sheet* symmetric = New_Sheet();
    Add_Column(symmetric, COLUMN_SYMMETRIC, "S", 2, {1, 2});
    symmetric->sheet_type = SHEET_SYMMETRIC_MATRIX;
    EXPECT_EQ(Write_R_Data_File(symmetric, (folder / "s.RData").c_str(), 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Write R File - cannot export symmetric matrix to R data.frame."));
    {
        // The spreadsheet's own saves of temporary files show nothing and change no sheet.
        const Internal_Save_Scope internal;
        // The refusal above has left its message, which must go before the check that the internal
        // save adds none.
        shell.messages.clear();
        EXPECT_EQ(Write_R_Data_File(symmetric, (folder / "s.RData").c_str(), 0, 0), 0);
        Sheet* quiet = Fixture_Sheet();
        EXPECT_EQ(Write_R_Data_File(quiet, (folder / "quiet.RData").c_str(), 0, 0), 1);
        EXPECT_TRUE(shell.messages.empty());
        // An ordinary save would have set the file name, as the last part of this test shows;
        // inside the scope the file is written but the sheet keeps its empty name.
        EXPECT_STREQ(quiet->file_name, "");
        EXPECT_TRUE(std::filesystem::exists(folder / "quiet.RData"));
    }

    Sheet* empty = New_Sheet();
    // The column is given two rows but no values, so there is no data to save. The refusal must
    // also leave no file behind.
    Add_Column(empty, COLUMN_VARIATE, "X", 2);
    Give_Row_Records(empty);
    EXPECT_EQ(Write_R_Data_File(empty, (folder / "e.RData").c_str(), 0, 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("The Remove empty rows and columns on save option is selected and there no data "
                          "in the spreadsheet to save."));
    EXPECT_FALSE(std::filesystem::exists(folder / "e.RData"));

    Sheet* sheet = Fixture_Sheet();
    const std::string missing_folder = (folder / "no such folder" / "f.RData").string();
    EXPECT_EQ(Write_R_Data_File(sheet, missing_folder.c_str(), 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Writing R File - could not open file: " + missing_folder));
    // A failed write must not tie the sheet to a file that was never made.
    EXPECT_STREQ(sheet->file_name, "");

    const std::filesystem::path target = folder / "kept.RData";
    {
        // The stream is a temporary that closes at the end of the statement, so the old text is on
        // disk before the writer opens the same path.
        std::ofstream(target) << "old";
    }
    ASSERT_EQ(Write_R_Data_File(sheet, target.c_str(), 0, 1), 1);
    // After a full save the sheet takes on the file: its type follows the ascii argument, not the
    // extension, and its name is kept without the folder.
    EXPECT_EQ(sheet->file_type, FILE_R_DATA_ASCII);
    EXPECT_EQ(sheet->read_file_type, FILE_R_DATA_ASCII);
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_STREQ(sheet->file_name, "kept.RData");
    // The new header in place of "old" shows that the existing file was replaced.
    EXPECT_EQ(File_Bytes(target).substr(0, 7), "RDA2\nA\n");
}

// The golden files pin the bytes of the fixture in both forms; R loading the same bytes (below)
// is what shows that they are right. MIRELTA_WRITE_GOLDEN=1 writes them anew.
TEST_F(R_Data_Writer, Golden_Files_Of_The_Fixture)
{
    Sheet* sheet = Fixture_Sheet();
    for (const int ascii : {0, 1})
    {
        const std::string name = ascii ? "fixture.rda2" : "fixture.rdx2";
        // Both forms are written under the same file name, so the object is called fixture in
        // each; the other name only picks the golden file.
        const std::string bytes = Write(sheet, "fixture.RData", ascii);
        const std::filesystem::path golden = std::filesystem::path(MIRELTA_FIXTURES_DIR) / "r_data" / name;
        // The variable counts as set whatever its value, even 0. The temporary stream closes
        // before the golden file is read back below, so such a run compares the new bytes with
        // themselves.
        if (std::getenv("MIRELTA_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << bytes;
        EXPECT_EQ(bytes, File_Bytes(golden)) << name;
    }
}

TEST_F(R_Data_Writer, R_Loads_What_We_Write)
{
    // Where R is not found the test fails here rather than being skipped.
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    Sheet* sheet = Fixture_Sheet();
    const std::filesystem::path binary = folder / "fixture.RData";
    // The stem differs from that of the binary file, so R finds this object as fixture_ascii, the
    // name passed to check below.
    const std::filesystem::path ascii = folder / "fixture_ascii.rda";
    ASSERT_EQ(Write_R_Data_File(sheet, binary.c_str(), 0, 0), 1);
    ASSERT_EQ(Write_R_Data_File(sheet, ascii.c_str(), 0, 1), 1);
    const std::string script = R"(
expected <- data.frame(
  Yield = c(1.5, NA, -2.25, 1e-3),
  Env = factor(c("North", "", NA, "South"), levels = c("North", "", "South")),
  Place = factor(c("H\u00f6he", "\u0141\u00f3d\u017a", "a b", "H\u00f6he"),
                 levels = c("H\u00f6he", "\u0141\u00f3d\u017a", "a b")),
  Sown = as.Date(c("2024-04-15", NA, "1970-01-01", "2024-04-16")))
# Every row is written: R's compact row names 1 to n, as data.frame makes them.
stopifnot(identical(.row_names_info(expected), -4L))
check <- function(path, object) {
  e <- new.env()
  loaded <- load(path, envir = e)
  x <- get(object, envir = e)
  cat(path, identical(loaded, object), identical(x, expected),
      identical(Encoding(levels(x$Place)), c("UTF-8", "UTF-8", "unknown")),
      identical(charToRaw(levels(x$Place)[2]), as.raw(c(0xc5, 0x81, 0xc3, 0xb3, 0x64, 0xc5, 0xba))), "\n")
}
)" + std::string("check('") + binary.string() +
                               "', 'fixture')\ncheck('" + ascii.string() + "', 'fixture_ascii')\n";
    int status = 0;
    const std::string output = Run_R(folder, script, &status);
    ASSERT_EQ(status, 0) << output;
    // R's cat puts a blank between its items, the closing line break included, hence the blank
    // before each \n.
    EXPECT_EQ(output,
              binary.string() + " TRUE TRUE TRUE TRUE \n" + ascii.string() + " TRUE TRUE TRUE TRUE \n");
}

// Texts of two lines and empty text cells, as R loads them and as we read them back: the line
// break stays, and the empty cell is NA in R and a missing cell here.
TEST_F(R_Data_Writer, Line_Breaks_And_Empty_Texts_Reach_R_And_Come_Back)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    Sheet* sheet = New_Sheet();
    Add_Texts(sheet, "Note", {"two\nlines", "", "a b", "two\nlines"});
    // Code 0 is the missing cell. The levels keep the given order although the first cell uses the
    // second one.
    Add_Factor(sheet, "Env", {2, 1, 0, 2}, {"North", "two\nlines"});
    Give_Row_Records(sheet);
    const std::filesystem::path binary = folder / "lines.RData";
    const std::filesystem::path ascii = folder / "lines_ascii.RData";
    ASSERT_EQ(Write_R_Data_File(sheet, binary.c_str(), 0, 0), 1);
    ASSERT_EQ(Write_R_Data_File(sheet, ascii.c_str(), 0, 1), 1);
    const std::string script = R"(
check <- function(path, object) {
  e <- new.env(); load(path, envir = e); x <- get(object, envir = e)
  cat(identical(x$Note, factor(c("two\nlines", NA, "a b", "two\nlines"), levels = c("two\nlines", "a b"))),
      identical(x$Env, factor(c("two\nlines", "North", NA, "two\nlines"), levels = c("North", "two\nlines"))), "\n")
}
)" + std::string("check('") + binary.string() +
                               "', 'lines')\ncheck('" + ascii.string() + "', 'lines_ascii')\n";
    int status = 0;
    const std::string output = Run_R(folder, script, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "TRUE TRUE \nTRUE TRUE \n");

    for (const std::filesystem::path& path : {binary, ascii})
    {
        SCOPED_TRACE(path.string());
        ASSERT_EQ(Read_R_Data_File(nullptr, path.c_str(), 0), 1);
        Sheet* back = Get_Current_Sheet();
        // Reading must make a new current sheet; were it still the one written, the checks below
        // would pass without having read anything.
        ASSERT_NE(back, sheet);
        Column* note = Column_Named(back, "Note");
        ASSERT_NE(note, nullptr);
        // The text column comes back as level numbers with labels: "two\nlines" is 1, the empty
        // cell is missing and "a b" is 2.
        EXPECT_EQ(Numbers_Of(note), (std::vector<double>{1, DEFAULT_MISSING_VALUE, 2, 1}));
        EXPECT_EQ(Labels_Of(note), (std::vector<std::string>{"two\nlines", "a b"}));
        EXPECT_EQ(Labels_Of(Column_Named(back, "Env")), (std::vector<std::string>{"North", "two\nlines"}));
    }
}

// A sheet of many rows goes out in runs of items through the sink's buffer, the disk taking the
// first bytes while the rest is made: R must load every cell in its place, numbers with their
// missing cells, a factor of thousands of labels with missing codes, a factor that shows its
// level numbers, and a text column of thousands of distinct texts.
TEST_F(R_Data_Writer, R_Loads_A_Large_Sheet_Whole)
{
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    constexpr int32_t ROWS = 300000;
    std::vector<double> yields, heights, genotypes, reps;
    std::vector<std::string> plots, labels;
    for (int32_t r = 0; r < ROWS; ++r)
    {
        // Quarters here and eighths below are exact in binary, so R's own arithmetic gives the
        // same bits and identical() can be used. As the values change from row to row, a cell lost
        // or doubled would shift the rest and show.
        yields.push_back(r % 13 == 0 ? DEFAULT_MISSING_VALUE : r * 0.25 + 0.5);
        heights.push_back(r % 7 == 0 ? DEFAULT_MISSING_VALUE : 100 + (r % 1000) / 8.0);
        // For r = 1 the code is 1 + 7 = 8, label G0008. The product r * 7 stays below 2.1 million,
        // well within 32 bits.
        genotypes.push_back(r % 11 == 0 ? 0 : 1 + (r * 7) % 3000);
        reps.push_back(1 + r % 4);
        // The texts first appear as P0, P1 up to P4999, and the R script expects the levels in
        // that order, not in alphabetical order.
        plots.push_back("P" + std::to_string(r % 5000));
    }
    for (int32_t g = 1; g <= 3000; ++g)
    {
        char label[8];
        std::snprintf(label, sizeof label, "G%04d", static_cast<int>(g));
        labels.push_back(label);
    }
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "Yield", ROWS, yields);
    Add_Column(sheet, COLUMN_VARIATE, "Height", ROWS, heights);
    Add_Factor(sheet, "Genotype", genotypes, labels);
    Column* rep = Add_Column(sheet, COLUMN_FACTOR, "Rep", ROWS, reps);
    // This factor has no labels, so its number of levels is set by hand. Shown as ordinals, it
    // must reach R with the level texts "1" to "4".
    rep->nlevels = 4;
    rep->level_display = LEVELS_ORDINALS;
    Add_Texts(sheet, "Plot", plots);
    Give_Row_Records(sheet);
    const std::filesystem::path path = folder / "large.RData";
    ASSERT_EQ(Write_R_Data_File(sheet, path.c_str(), 0, 0), 1);
    // The object is reached as e$large because the file is large.RData. The script makes each
    // column anew from the row number with the same formulas as the loop above, so a change to one
    // must be made in both.
    const std::string script =
        "e <- new.env(); load('" + path.string() + "', envir = e); x <- e$large\n" + R"(
r <- 0:299999
cat(identical(x$Yield, ifelse(r %% 13 == 0, NA, r * 0.25 + 0.5)),
    identical(x$Height, ifelse(r %% 7 == 0, NA, 100 + (r %% 1000) / 8)),
    identical(x$Genotype, factor(ifelse(r %% 11 == 0, NA, sprintf("G%04d", 1 + (r * 7) %% 3000)),
                                 levels = sprintf("G%04d", 1:3000))),
    identical(x$Rep, factor(as.character(1 + r %% 4), levels = c("1", "2", "3", "4"))),
    identical(x$Plot, factor(sprintf("P%d", r %% 5000), levels = sprintf("P%d", 0:4999))),
    identical(.row_names_info(x), -300000L), "\n")
)";
    int status = 0;
    const std::string output = Run_R(folder, script, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "TRUE TRUE TRUE TRUE TRUE TRUE \n");
}
