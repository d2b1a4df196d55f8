// The xlsx save-as: the extension rules, the pages written, the questions that stop a write
// with the target untouched, what the written pages record, and the packages as openpyxl,
// unzip and LibreOffice see them.

#include "../../outside_programs.h"
#include "format_test_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/formats/xlsx/xlsx_writer.h"
#include "sheet/formats/xlsx/xlsx_writing.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"

#include <cstdio>
#include <cstring>

namespace
{

// Runs a shell command and returns what it printed on standard output. The status is the raw one
// from pclose, so 0 means the command ran and exited with 0, and -1 also stands for a pipe that
// could not be opened. Error output is not captured unless the command itself ends in 2>&1, as the
// callers here do.
std::string Run_Command(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got = 0;
    // A short read at the end of the stream is normal, so the loop runs until fread gives 0. The
    // buffer has no terminating null, which is why the count is passed to append.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    *status = ::pclose(pipe);
    return output;
}

// One row of the extension table: a path below the test folder, the answer queued for the
// question, the path expected afterwards and the expected return value.
struct Extension_Case
{
    const char* path;
    int answer; // 0: no question expected
    const char* result;
    // The return value of Fix_Xlsx_Extension: 1 when the save may go on, 0 when it was cancelled.
    int written;
};

} // namespace

// Fixture for saves through Write_Xlsx_File. It keeps a copy of the spreadsheet limits, since a
// test here raises max_columns and the limits are reached through a global accessor that outlives
// the test.
class Xlsx_Writer_Test : public Format_Test
{
protected:
    void TearDown() override
    {
        // Restored here and not in the test body, so that a test left early by a failed ASSERT
        // still hands the next one the limits it started with.
        Get_Spreadsheet_Limits() = m_limits;
        Format_Test::TearDown();
    }

    // A page added to the Book of `sheet`.
    Sheet* Add_Page(Sheet* sheet, const char* name)
    {
        // The new page joins the target Book, so this has to come before the window is created.
        // The loading flag is up just for the creation and is lowered before the result is looked
        // at.
        Set_Target_Book(sheet->book);
        sheet->book->loading = 1;
        Sheet* page = Create_Spreadsheet_Window();
        sheet->book->loading = 0;
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns a pointer.
        EXPECT_NE(page, nullptr);
        if (page)
            std::snprintf(page->page_name, PAGE_NAME_SIZE, "%s", name);
        return page;
    }

    // A named page holding the two rows of Fill_Page, for tests where the values matter less than
    // the page they are on.
    Sheet* Trial_Page(const char* name, double first)
    {
        Sheet* sheet = New_Sheet();
        std::snprintf(sheet->page_name, PAGE_NAME_SIZE, "%s", name);
        Fill_Page(sheet, first);
        return sheet;
    }

    // Two rows and two columns. The factor codes are 2 and 1 with the labels wet and dry, so the
    // rows read dry, then wet: Fill_Page(sheet, 10) comes out as (10, 'dry') and (11, 'wet'). The
    // row records are made last, when the columns are there.
    void Fill_Page(Sheet* sheet, double first)
    {
        Add_Column(sheet, COLUMN_VARIATE, "Yield", 2, {first, first + 1});
        Add_Factor(sheet, "Env", {2, 1}, {"wet", "dry"});
        Give_Row_Records(sheet);
    }

    // Saves the Book of a sheet, or passes a null Book for a null sheet. The path goes both ways:
    // the writer gets a buffer of PATH_SIZE that it may change, for instance to correct the
    // extension, and the caller's string takes over whatever name is in it afterwards.
    int Write(Sheet* sheet, std::string& path, int selection = 0, int all = 0, int choose = 0)
    {
        char target[PATH_SIZE];
        std::snprintf(target, sizeof target, "%s", path.c_str());
        const int written = Write_Xlsx_File(sheet ? sheet->book : nullptr, target, sizeof target,
                                            static_cast<int16_t>(selection), static_cast<int16_t>(all),
                                            static_cast<int16_t>(choose));
        path = target;
        return written;
    }

    // Gives a workbook as openpyxl sees it: for each sheet a line with its title and tabSelected,
    // then one tuple for each row of values. A Python error fails the test and shows its
    // traceback, because standard error is joined to the output.
    std::string Openpyxl(const std::string& path)
    {
        const std::filesystem::path script = folder / "dump.py";
        {
            std::FILE* file = std::fopen(script.c_str(), "w");
            std::fputs("import sys, openpyxl\n"
                       "book = openpyxl.load_workbook(sys.argv[1])\n"
                       "for sheet in book.worksheets:\n"
                       "    print(sheet.title, sheet.sheet_view.tabSelected)\n"
                       "    for row in sheet.iter_rows(values_only=True):\n"
                       "        print(row)\n",
                       file);
            // The script must be closed, and so flushed to disk, before Python is started on it.
            std::fclose(file);
        }
        int status = 0;
        const std::string out =
            Run_Command("/usr/bin/python3 '" + script.string() + "' '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

private:
    // Copied when the fixture is constructed. gtest builds a new fixture for each test, so this
    // holds the limits from before the test body ran.
    Spreadsheet_Limits m_limits = Get_Spreadsheet_Limits();
};

// An .xls name just gains an x in its own case, without a question; other extensions need an
// answer. No keeps the name and still lets the save go on, while Cancel returns 0. Yes replaces
// the extension: "a.b.cd" loses both short endings, "my.data.txt" loses the last one alone, and
// the dot in the directory "x.y" is not taken for the start of an extension.
TEST_F(Xlsx_Writer_Test, Extensions_Become_Xlsx_As_Asked)
{
    const Extension_Case cases[] = {
        {"data.xls", 0, "data.xlsx", 1},
        {"data.XLS", 0, "data.XLSX", 1},
        {"data.xlsx", 0, "data.xlsx", 1},
        {"data.csv", ANSWER_YES, "data.xlsx", 1},
        {"data.csv", ANSWER_NO, "data.csv", 1},
        {"data.csv", ANSWER_CANCEL, "data.csv", 0},
        {"a.b.cd", ANSWER_YES, "a.xlsx", 1},
        {"my.data.txt", ANSWER_YES, "my.data.xlsx", 1},
        {"x.y/data", ANSWER_YES, "x.y/data.xlsx", 1},
    };
    std::filesystem::create_directory(folder / "x.y");
    for (const Extension_Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The cases share one shell, so questions and unused answers of the case before would
        // otherwise be counted here.
        shell.questions.clear();
        shell.answers.clear();
        if (c.answer)
            shell.answers.push_back(c.answer);
        char path[PATH_SIZE];
        std::snprintf(path, sizeof path, "%s/%s", folder.c_str(), c.path);
        EXPECT_EQ(Fix_Xlsx_Extension(path, sizeof path), c.written);
        EXPECT_EQ(std::string(path), folder.string() + "/" + c.result);
        EXPECT_EQ(shell.questions.size(), c.answer ? 1u : 0u);
        // The second condition keeps questions[0] from being read when the count above has already
        // failed.
        if (c.answer && !shell.questions.empty())
        {
            EXPECT_EQ(shell.questions[0],
                      "The filename extension is not that of a Excel 2007-2010 Spreadsheet "
                      "(.XLSX)\nDo you want to Change the extension to .XLSX?");
        }
    }
    // The 11 characters of "abcdefg.csv" and the null fill the 12 bytes exactly. "abcdefg.xlsx"
    // would need 13, so even after Yes the name cannot be changed and the save is refused with a
    // message.
    char tight[12] = "abcdefg.csv";
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Fix_Xlsx_Extension(tight, sizeof tight), 0);
    EXPECT_TRUE(shell.Saw_Message("Filename too long to add correct extension"));
}

// Two pages are both called South, so this also covers the renaming of a repeated name: the later
// one is written as "South (2)".
TEST_F(Xlsx_Writer_Test, A_Book_Of_Three_Pages_Opens_With_Its_Current_Page_Selected)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    ASSERT_TRUE(HaveProgram("/usr/bin/unzip", "unzip"));
    Sheet* first = Trial_Page("North", 1);
    Sheet* second = Add_Page(first, "South");
    Fill_Page(second, 10);
    Sheet* third = Add_Page(first, "South");
    Fill_Page(third, 20);
    // Pages count from 0, so 1 is the second page, the one expected to report tabSelected as True.
    first->book->current_page = 1;

    std::string path = (folder / "book.xlsx").string();
    ASSERT_EQ(Write(first, path, 0, 1), 1);
    int status = 0;
    const std::string tested = Run_Command("/usr/bin/unzip -t '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << tested;
    // None for the other two pages means that openpyxl found no tabSelected value on them. The
    // heading "Env!" carries the mark that a factor gets in the file; the variate's heading is
    // written as it is.
    EXPECT_EQ(Openpyxl(path), "North None\n('Yield', 'Env!')\n(1, 'dry')\n(2, 'wet')\n"
                              "South True\n('Yield', 'Env!')\n(10, 'dry')\n(11, 'wet')\n"
                              "South (2) None\n('Yield', 'Env!')\n(20, 'dry')\n(21, 'wet')\n");
    // A save of the whole Book makes the file the source of each page: two columns and a heading
    // above two rows give A1:B3.
    for (Sheet* page : {first, second, third})
    {
        EXPECT_EQ(page->file_type, FILE_XLSX);
        EXPECT_STREQ(page->source_range, "A1:B3");
    }
    EXPECT_STREQ(first->book->title, path.c_str());

    // With no page chosen, a save of the Book writes every page.
    std::string chosen = (folder / "chosen.xlsx").string();
    ASSERT_EQ(Write(first, chosen, 0, 0, 1), 1);
    EXPECT_EQ(Openpyxl(chosen), Openpyxl(path));
}

// Three columns with the middle one left out: the chosen columns close up to A and B in the file.
TEST_F(Xlsx_Writer_Test, A_Selection_Is_A_Copy_Of_Its_Cells)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    Sheet* sheet = Trial_Page("Trial", 1);
    Add_Column(sheet, COLUMN_VARIATE, "Height", 2, {50, 60});
    sheet->selection_mode = SELECT_COLUMNS;
    for (Column* column = sheet->first_column; column; column = column->next)
        column->selected = column->position == 1 || column->position == 3;
    std::string path = (folder / "part.xlsx").string();
    ASSERT_EQ(Write(sheet, path, 1), 1);
    EXPECT_EQ(Openpyxl(path), "Trial True\n('Yield', 'Height')\n(1, 50)\n(2, 60)\n");
    // The range is that of the block written, two columns by three rows, where the whole sheet
    // would be A1:C3. The sheet itself does not become an xlsx sheet and does not count as saved,
    // as the file holds just part of it.
    EXPECT_STREQ(sheet->source_range, "A1:B3");
    EXPECT_NE(sheet->file_type, FILE_XLSX);
    EXPECT_EQ(sheet->saved, 0);
}

TEST_F(Xlsx_Writer_Test, Questions_Answered_Cancel_Leave_The_Target_As_It_Was)
{
    // The target starts as bytes that are no workbook, so even a complete and correct write to it
    // would show up in the comparisons below.
    const std::string old_bytes = "not a workbook";
    std::string path = (folder / "keep.xlsx").string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(old_bytes.c_str(), file);
        std::fclose(file);
    }
    Sheet* dated = Trial_Page("Old", 1);
    // One day before Excel's first is enough to raise the question for the column; the other lies
    // within Excel's range.
    Column* sown = Add_Dates(dated, "Sown", {EXCEL_DAY_ZERO - 3, EXCEL_DAY_ZERO + 3}, 1);
    sown->date_format = 1;
    shell.answers = {ANSWER_CANCEL};
    EXPECT_EQ(Write(dated, path), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "Dates and times < 1/1/1900 are illegal in Excel\nDo you want to use a general "
              "format for these columns?");
    EXPECT_EQ(File_Bytes(path), old_bytes);

    // Raised so that a sheet wider than the 16384 columns of an xlsx sheet can be built at all.
    // TearDown puts the limit back.
    Get_Spreadsheet_Limits().max_columns = 50000;
    Sheet* wide = New_Sheet();
    for (int c = 0; c < 20000; ++c)
        Add_Column(wide, COLUMN_VARIATE, ("C" + std::to_string(c)).c_str(), 1, {1.0 * c});
    Give_Row_Records(wide);
    shell.answers = {ANSWER_CANCEL};
    EXPECT_EQ(Write(wide, path), 0);
    // The question about the dates is still in the list, so the new one is read from the end.
    EXPECT_NE(shell.questions.back().find("has more than 16384 columns"), std::string::npos);
    EXPECT_EQ(File_Bytes(path), old_bytes);

    // OK to the dates: the column is written in the engine's day count without a format, and
    // the next write asks nothing.
    shell.answers = {ANSWER_OK};
    // Cleared so that the count below belongs to this write alone. The question comes again, which
    // shows that the earlier Cancel left no decision behind on the sheet.
    shell.questions.clear();
    EXPECT_EQ(Write(dated, path), 1);
    EXPECT_EQ(shell.questions.size(), 1u);
    EXPECT_NE(File_Bytes(path), old_bytes);
    // A different sheet, with just a variate and a factor, saved after the answered question:
    // nothing in it calls for a question, and none may be carried over.
    Sheet* fresh = Trial_Page("New", 5);
    shell.questions.clear();
    std::string other = (folder / "other.xlsx").string();
    EXPECT_EQ(Write(fresh, other), 1);
    EXPECT_TRUE(shell.questions.empty());
}

// LibreOffice opens what the writer wrote, dates, labels and texts included.
// What the writer writes, the reader reads back into the same columns.
TEST_F(Xlsx_Writer_Test, Our_Reader_Reads_The_Written_Sheet_Back)
{
    Sheet* original = Fixture_Sheet();
    std::string path = (folder / "back.xlsx").string();
    ASSERT_EQ(Write(original, path), 1);
    // Opening makes the sheet that was read the current one. The check that it is not the original
    // matters, since otherwise the comparisons below would compare a sheet with itself.
    ASSERT_EQ(Open_Xlsx_File(nullptr, path.c_str()), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet, original);
    // Reading back our own file should be silent, so a message of any kind fails the test with its
    // text.
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    const double m = sheet->missing_value;
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{1.5, m, -2.25, 1e-3}));
    Column* env = Column_Named(sheet, "Env");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Labels_Of(env), Labels_Of(Column_Named(original, "Env")));
    // The cells of the labelled levels; an empty label leaves an empty cell, which reads back
    // as missing.
    const std::vector<double> levels = Numbers_Of(env);
    // Stops the test before levels[0] and levels[3] are read from a shorter list. Just these two
    // rows are checked because the ones between them have no label in the file.
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0], 1);
    EXPECT_EQ(levels[3], 3);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Place")), (std::vector<std::string>{"H\xC3\xB6he",
                                                                                "\xC5\x81\xC3\xB3"
                                                                                "d\xC5\xBA",
                                                                                "a b", "H\xC3\xB6he"}));
    // The same days, whichever date base each side counts them in.
    const auto days = [](Column* column)
    {
        // Turns a date column into texts so that columns counting from different day bases can be
        // compared. A missing day gives an empty text instead of being skipped, which keeps the
        // rows aligned.
        std::vector<std::string> texts;
        for (const double value : Numbers_Of(column))
        {
            std::string text;
            if (value > DEFAULT_MISSING_VALUE)
                Write_Date(&text, value, column->date_base, 1);
            texts.push_back(text);
        }
        return texts;
    };
    EXPECT_EQ(days(Column_Named(sheet, "Sown")), days(Column_Named(original, "Sown")));
}

// Factors whose cells alone would give another level order or other codes: Score's labels 1,
// 2, 10 sort as 1, 10, 2, and Dose shows level values that are not in its labels' order. The
// heading comments bring back the order, the level values and so the codes.
TEST_F(Xlsx_Writer_Test, Factor_Level_Order_And_Codes_Come_Back)
{
    // Score's codes 3, 1, 2 show as the cells 10, 1, 2. Were the levels sorted as text, to 1, 10,
    // 2, the cell 10 would come back as code 2 instead of 3.
    Sheet* original = New_Sheet();
    Add_Factor(original, "Score", {3, 1, 2}, {"1", "2", "10"});
    Column* dose = Add_Factor(original, "Dose", {1, 3, 2}, {"high", "mid", "low"});
    ASSERT_EQ(Install_Level_Values(dose, {10, 5, 1}), 1);
    // Dose is written by its level values, so its codes 1, 3, 2 give the cells 10, 1, 5. Rebuilt
    // in ascending order the value 10 would become code 3; the comment keeps it at 1.
    dose->level_display = LEVELS_VALUES;
    Give_Row_Records(original);
    std::string path = (folder / "levels.xlsx").string();
    ASSERT_EQ(Write(original, path), 1);
    ASSERT_EQ(Open_Xlsx_File(nullptr, path.c_str()), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, original);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    for (const char* name : {"Score", "Dose"})
    {
        SCOPED_TRACE(name);
        Column* written = Column_Named(original, name);
        Column* column = Column_Named(sheet, name);
        ASSERT_NE(column, nullptr);
        ASSERT_EQ(column->column_type, COLUMN_FACTOR);
        // Labels and level values are compared as lists first, so a wrong order is told apart from
        // wrong codes in the cells.
        EXPECT_EQ(Labels_Of(column), Labels_Of(written));
        EXPECT_EQ(Read_Level_Values(column), Read_Level_Values(written));
        EXPECT_EQ(Numbers_Of(column), Numbers_Of(written)) << "the level codes";
    }
}

TEST_F(Xlsx_Writer_Test, LibreOffice_Gnumeric_And_Readxl_Read_The_Written_Values)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    Sheet* sheet = Fixture_Sheet();
    std::string path = (folder / "fixture.xlsx").string();
    ASSERT_EQ(Write(sheet, path), 1);
    // HOME and the user profile point into the test folder, so the run neither uses nor changes
    // the profile of whoever runs the tests. In the filter options 44 and 34 are the character
    // codes of the comma and the double quote, and 76 selects UTF-8.
    const std::string soffice = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' /usr/bin/soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                                "--outdir '" +
                                (folder / "lo").string() + "' '" + path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(soffice.c_str()), 0);
    // LibreOffice exports cells as they are displayed, so the dates test the number format as well
    // as the serial numbers. Missing values and the empty label are expected as empty fields.
    EXPECT_EQ(File_Bytes(folder / "lo" / "fixture.csv"), "Yield,Env!,Place,Sown:D\n"
                                                         "1.5,North,H\xC3\xB6he,15-Apr-24\n"
                                                         ",,\xC5\x81\xC3\xB3"
                                                         "d\xC5\xBA,\n"
                                                         "-2.25,,a b,1-Jan-70\n"
                                                         "0.001,South,H\xC3\xB6he,16-Apr-24\n");

    // gnumeric and R's readxl read the same cells.
    ASSERT_TRUE(HaveProgram("/usr/bin/ssconvert", "gnumeric"));
    const std::string gnumeric =
        "/usr/bin/ssconvert '" + path + "' '" + (folder / "gnumeric.csv").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(gnumeric.c_str()), 0);
    // The same cells in gnumeric's own manner: the dates come as year/month/day and the text with
    // a space is quoted, so the expected text differs from the one above though the values agree.
    EXPECT_EQ(File_Bytes(folder / "gnumeric.csv"), "Yield,Env!,Place,Sown:D\n"
                                                   "1.5,North,H\xC3\xB6he,2024/04/15\n"
                                                   ",,\xC5\x81\xC3\xB3"
                                                   "d\xC5\xBA,\n"
                                                   "-2.25,,\"a b\",1970/01/01\n"
                                                   "0.001,South,H\xC3\xB6he,2024/04/16\n");
    ASSERT_TRUE(HaveProgram(RSCRIPT, "r-base-core"));
    int status = 0;
    // The format call works only if readxl has recognised the column as dates, so it tests the
    // style too. The empty na and quote = FALSE bring the output into the same shape as the CSV
    // files above.
    const std::string readxl =
        Run_R(folder,
              "suppressMessages(library(readxl))\n"
              "d <- read_excel('" +
                  path +
                  "')\n"
                  "d$`Sown:D` <- format(d$`Sown:D`, '%Y-%m-%d')\n"
                  "write.csv(d, stdout(), row.names = FALSE, na = '', quote = FALSE)\n",
              &status);
    ASSERT_EQ(status, 0) << readxl << "\n(readxl: r-cran-readxl)";
    EXPECT_EQ(readxl, "Yield,Env!,Place,Sown:D\n"
                      "1.5,North,H\xC3\xB6he,2024-04-15\n"
                      ",,\xC5\x81\xC3\xB3"
                      "d\xC5\xBA,\n"
                      "-2.25,,a b,1970-01-01\n"
                      "0.001,South,H\xC3\xB6he,2024-04-16\n");
}

// Dates of January and February 1900, before Excel's phantom 29 February: openpyxl reads the
// days written (1900-02-28 is serial 59, 1 March 61), from a column of either date base, and our
// reader reads the same days back.
TEST_F(Xlsx_Writer_Test, Dates_Before_March_1900_Get_The_Serials_Peers_Read)
{
    ASSERT_TRUE(HavePythonModule("openpyxl", "python3-openpyxl"));
    Sheet* sheet = New_Sheet();
    std::snprintf(sheet->page_name, PAGE_NAME_SIZE, "Trial");
    for (const int base : {1, 0})
    {
        // Make_Date counts from the base in force, so the base is switched for these three days
        // and put back to 0 at once. Add_Dates is told the base as an argument instead.
        Set_Date_Base(base);
        const std::vector<double> days = {Make_Date(2, 1, 1900), Make_Date(28, 2, 1900),
                                          Make_Date(1, 3, 1900)};
        Set_Date_Base(0);
        Column* column = Add_Dates(sheet, base ? "Sown" : "Cut", days, base);
        column->date_format = 1;
    }
    Give_Row_Records(sheet);
    std::string path = (folder / "early.xlsx").string();
    ASSERT_EQ(Write(sheet, path), 1);
    const std::filesystem::path script = folder / "early.py";
    {
        std::FILE* file = std::fopen(script.c_str(), "w");
        // Row 1 holds the headings and is skipped. Each line printed has the same day from both
        // columns side by side, so a difference between the bases would show within the line.
        std::fputs(
            "import sys, openpyxl\n"
            "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(min_row=2, values_only=True):\n"
            "    print(' '.join(v.date().isoformat() for v in row))\n",
            file);
        std::fclose(file);
    }
    int status = 0;
    const std::string read =
        Run_Command("/usr/bin/python3 '" + script.string() + "' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << read;
    EXPECT_EQ(read, "1900-01-02 1900-01-02\n1900-02-28 1900-02-28\n1900-03-01 1900-03-01\n");

    ASSERT_EQ(Open_Xlsx_File(nullptr, path.c_str()), 1);
    Sheet* back = Get_Current_Sheet();
    ASSERT_NE(back, nullptr);
    for (const char* name : {"Sown", "Cut"})
    {
        Column* column = Column_Named(back, name);
        ASSERT_NE(column, nullptr) << name;
        std::vector<std::string> texts;
        for (const double value : Numbers_Of(column))
        {
            std::string text;
            // Each column is written out from its own date_base, so the expected texts hold
            // whichever base the reader chose.
            Write_Date(&text, value, column->date_base, 20);
            texts.push_back(text);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"1900/01/02", "1900/02/28", "1900/03/01"})) << name;
    }
}
