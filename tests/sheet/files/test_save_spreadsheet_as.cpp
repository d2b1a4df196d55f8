// Save_Spreadsheet_As: the reserved names, the writer of each kind, the kinds whose writers are
// not installed, the split of wide sheets over Excel worksheets and the saved marks.

#include "book_test_support.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "tests/case_names.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// Runs Save_Spreadsheet_As on small sheets built in memory and judges each save by its return
// value, the messages and questions the shell received, the files left in the test folder and the
// sheet's saved mark. The Excel and R data writers are reached through a replaceable table, so
// tests put recorders there that log their calls in globals; the book, sheet and text kinds write
// real files. Table and globals outlive a single test, so the fixture resets them before each one.
// A test must queue the user's answer before the save that asks for it.
struct Worksheet_Call
{
    int32_t selected; // data columns selected when the writer ran
    // 1 on each call of a split, 0 when the sheet fits on one worksheet.
    int16_t copy;
    // 0 on the call that starts the file, 1 on the later calls of a split, which add to it.
    int16_t append;
};

// One entry per call in call order, the failing call included.
std::vector<Worksheet_Call> g_worksheets;
int g_fail_worksheet = -1; // the call (from 0) that fails; -1: none
std::vector<int> g_r_forms;

// Stands in for the xls writer. The split tells the writer which columns to take by selecting them
// and puts the selection back afterwards, so the count has to be taken here, during the call.
// Counting starts after first_column, which is not one of the data columns.
int16_t Record_Worksheet(Sheet* sheet, const char*, int16_t copy, int16_t append)
{
    int32_t selected = 0;
    for (const Column* column = sheet->first_column->next; column; column = column->next)
        selected += column->selected ? 1 : 0;
    g_worksheets.push_back({selected, copy, append});
    // The call is already logged, so size - 1 is its own index: with g_fail_worksheet at 1, the
    // second call makes the size 2 and returns 0. The cast to int keeps the comparison with -1
    // signed.
    return static_cast<int16_t>(static_cast<int>(g_worksheets.size()) - 1 == g_fail_worksheet ? 0 : 1);
}

// Keeps only the form flag, 0 for XDR and 1 for ASCII, and returns 1 so that the save goes on to
// mark the sheet saved.
int Record_R_Data(Sheet*, const char*, int, int ascii)
{
    g_r_forms.push_back(ascii);
    return 1;
}

class Save_As_Test : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        g_worksheets.clear();
        g_fail_worksheet = -1;
        g_r_forms.clear();
        // An empty table makes the Excel and R kinds count as not installed until a test sets a
        // writer; Writer_Not_Installed rests on this.
        Set_Sheet_Writers(Sheet_Writers{});
    }
    void TearDown() override
    {
        // Takes out the recorders, which would otherwise still be called by later tests in the
        // same program.
        Set_Sheet_Writers(Sheet_Writers{});
        Book_File_Test::TearDown();
    }

    // Builds a one-row sheet with columns C1, C2 and so on, each holding its index from 0. A
    // failed column is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; hence the null check before the value is set.
    Sheet* Sheet_Of_Columns(int32_t columns)
    {
        Sheet* sheet = New_Sheet();
        for (int32_t i = 0; i < columns; ++i)
        {
            const std::string name = "C" + std::to_string(i + 1);
            Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name.c_str(), 1);
            EXPECT_NE(column, nullptr);
            if (column)
                column->value_first->value.number = i;
        }
        sheet->row_count = 1;
        Give_Rows(sheet, 1);
        return sheet;
    }
};

// The read-only guard runs before any writer: protection alone does not stop a save, a view-only
// sheet whose loading the user declines is not written.
TEST_F(Save_As_Test, The_Read_Only_Guard_Runs_Before_The_Writer)
{
    Sheet* sheet = Sheet_Of_Columns(1);
    sheet->is_protected = 1;
    const std::string protected_path = folder.Path("protected.QWB");
    EXPECT_NE(Save_Spreadsheet_As(sheet, protected_path.c_str(), FILE_BOOK, 1), 0);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_TRUE(std::filesystem::exists(protected_path));

    // is_protected is still 1 from the save above, which asked nothing, so the question that
    // follows can only come from view_only.
    sheet->view_only = 1;
    shell.answers.push_back(ANSWER_NO);
    const std::string view_path = folder.Path("view only.QWB");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, view_path.c_str(), FILE_BOOK, 1), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_NE(shell.questions[0].find("Read Only mode"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(view_path));
    sheet->view_only = 0;
}

TEST_F(Save_As_Test, A_Reserved_Name_Is_Refused_And_A_Name_Beginning_With_One_In_A_Folder_Is_Not)
{
    Sheet* sheet = Sheet_Of_Columns(2);
    EXPECT_EQ(Save_Spreadsheet_As(sheet, "New Data", FILE_BOOK, 0), 0);
    EXPECT_TRUE(shell.Saw_Message(
        "Cannot save a spreadsheet with the name\nNew Data\nas this is a reserved filename."));
    EXPECT_EQ(Save_Spreadsheet_As(sheet, "", FILE_BOOK, 0), 0);
    EXPECT_TRUE(folder.Names().empty());

    // The reserved name now has a folder before it and an extension after it, so the path as a
    // whole is no longer the reserved name.
    const std::string path = folder.Path("New Data.qsh");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_BOOK, 0), 1);
    // The kind argument decides the format, not the extension: a .qsh path saved as FILE_BOOK
    // starts with the book's magic bytes.
    EXPECT_EQ(Read_File(path).substr(0, 8), std::string(reinterpret_cast<const char*>(BOOK_MAGIC), 8));
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(sheet->book->saved, 1);
    EXPECT_EQ(Save_Spreadsheet_As(nullptr, path.c_str(), FILE_BOOK, 0), 0);
    EXPECT_EQ(Save_Spreadsheet_As(sheet, nullptr, FILE_BOOK, 0), 0);
}

TEST_F(Save_As_Test, The_Book_Kind_Follows_The_Compression_Option)
{
    Sheet* sheet = Sheet_Of_Columns(2);
    Get_Spreadsheet_Options()->compress_qwb_files = 1;
    const std::string path = folder.Path("packed.qwb");
    ASSERT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_BOOK, 0), 1);
    const std::string bytes = Read_File(path);
    ASSERT_GE(bytes.size(), 2u);
    // 0x1f 0x8b is the gzip signature. The casts matter because plain char may be signed, and 0x8b
    // would then compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);
}

TEST_F(Save_As_Test, A_Wide_Sheet_Goes_To_Excel_In_Worksheets_Of_256_Columns_After_Yes)
{
    Get_Sheet_Writers().write_xls = Record_Worksheet;
    Sheet* sheet = Sheet_Of_Columns(600);
    // first_column->next is C1, so this is C3. One selected column and a cell range mode give the
    // split a selection that it must overwrite and then restore.
    Column* marked = sheet->first_column->next->next->next;
    marked->selected = 1;
    sheet->selection_mode = SELECT_CELL_RANGE;
    shell.answers.push_back(ANSWER_YES);
    const std::string path = folder.Path("wide.xls");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_EXCEL, 0), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], "This sheet has more than 256 columns and\nso cannot fit on a single Excel "
                                  "worksheet.\n\nDo you want to split it across multiple worksheets?");
    ASSERT_EQ(g_worksheets.size(), 3u);
    EXPECT_EQ(g_worksheets[0].selected, 256);
    EXPECT_EQ(g_worksheets[1].selected, 256);
    // 600 columns make 256 + 256 + 88.
    EXPECT_EQ(g_worksheets[2].selected, 88);
    EXPECT_EQ(g_worksheets[0].append, 0);
    EXPECT_EQ(g_worksheets[1].append, 1);
    EXPECT_EQ(g_worksheets[2].append, 1);
    for (const Worksheet_Call& call : g_worksheets)
        EXPECT_EQ(call.copy, 1);
    // The selection is as it was.
    int32_t selected = 0;
    for (const Column* column = sheet->first_column->next; column; column = column->next)
        selected += column->selected ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(marked->selected, 1);
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE);
    EXPECT_EQ(sheet->saved, 1);
}

TEST_F(Save_As_Test, A_Wide_Sheet_Answered_No_Writes_Nothing_And_Says_Nothing)
{
    Get_Sheet_Writers().write_xls = Record_Worksheet;
    Sheet* sheet = Sheet_Of_Columns(600);
    shell.answers.push_back(ANSWER_NO);
    const std::string path = folder.Path("wide.xls");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_EXCEL, 0), 0);
    EXPECT_TRUE(g_worksheets.empty());
    // Declining the split is the user's choice, not an error, so the save returns 0 without a
    // message.
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(sheet->saved, 0);
}

// 256 is the largest width that still fits, so the writer gets a single call with neither copy nor
// append set.
TEST_F(Save_As_Test, A_Sheet_Of_256_Columns_Is_One_Worksheet_Without_A_Question)
{
    Get_Sheet_Writers().write_xls = Record_Worksheet;
    Sheet* sheet = Sheet_Of_Columns(256);
    const std::string path = folder.Path("fits.xls");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_EXCEL, 0), 1);
    EXPECT_TRUE(shell.questions.empty());
    ASSERT_EQ(g_worksheets.size(), 1u);
    EXPECT_EQ(g_worksheets[0].copy, 0);
    EXPECT_EQ(g_worksheets[0].append, 0);
}

TEST_F(Save_As_Test, A_Worksheet_That_Cannot_Be_Added_Ends_The_Split_With_The_Count_Written)
{
    Get_Sheet_Writers().write_xls = Record_Worksheet;
    g_fail_worksheet = 1;
    Sheet* sheet = Sheet_Of_Columns(600);
    shell.answers.push_back(ANSWER_YES);
    const std::string path = folder.Path("wide.xls");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_EXCEL, 0), 0);
    // The failing second call is logged too, so two calls stand against the one page the message
    // reports as written.
    EXPECT_EQ(g_worksheets.size(), 2u);
    EXPECT_TRUE(shell.Saw_Message(
        "Could not add any more pages to the Excel file\nOnly 1 page(s) written to the file."));
    EXPECT_EQ(sheet->saved, 0);
}

TEST_F(Save_As_Test, The_R_Data_Kinds_Reach_Their_Writer_In_Their_Form)
{
    Get_Sheet_Writers().write_r_data = Record_R_Data;
    Sheet* sheet = Sheet_Of_Columns(2);
    const std::string path = folder.Path("data.RData");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_R_DATA_XDR, 0), 1);
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_R_DATA_ASCII, 0), 1);
    EXPECT_EQ(g_r_forms, (std::vector<int>{0, 1}));
    EXPECT_EQ(sheet->saved, 1);
}

class Writer_Not_Installed : public Save_As_Test, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(Writer_Not_Installed, Is_Refused_With_A_Message_And_Never_Reported_Saved)
{
    const int32_t kind = GetParam();
    Sheet* sheet = Sheet_Of_Columns(2);
    const std::string path = folder.Path("out.dat");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), kind, 0), 0);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    EXPECT_NE(shell.messages[0].text.find("is not available yet"), std::string::npos)
        << shell.messages[0].text;
    EXPECT_NE(shell.messages[0].text.find("(file type " + std::to_string(kind) + ")"), std::string::npos);
    EXPECT_EQ(sheet->saved, 0);
    EXPECT_TRUE(folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, Writer_Not_Installed,
                         ::testing::Values(FILE_EXCEL, FILE_R_DATA_XDR, FILE_R_DATA_ASCII, FILE_XLSX));

using case_names::operator<<;

struct Refused_Case
{
    int32_t kind;
    const char* message; // null: refused without one
};

class Refused_Kinds : public Save_As_Test, public ::testing::WithParamInterface<Refused_Case>
{
};

TEST_P(Refused_Kinds, Write_Nothing)
{
    const Refused_Case& c = GetParam();
    Sheet* sheet = Sheet_Of_Columns(2);
    const std::string path = folder.Path("out.dat");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), c.kind, 0), 0);
    if (c.message)
    {
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, c.message);
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    }
    else
    {
        // A null message means the kind is still refused with 0, but in silence.
        EXPECT_TRUE(shell.messages.empty());
    }
    EXPECT_TRUE(folder.Names().empty());
}

constexpr const char* UNKNOWN = "Unknown file type on Save Spreadsheet As command.";

// The first five kinds share the unknown type message, 39 has a text of its own, and the last five
// are refused without a word.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Refused_Kinds,
    ::testing::Values(Refused_Case{7, UNKNOWN}, Refused_Case{5, UNKNOWN}, Refused_Case{-1, UNKNOWN},
                      Refused_Case{89, UNKNOWN}, Refused_Case{13, UNKNOWN},
                      Refused_Case{
                          39, "Cannot save Kestrum Mac Files with File | Save, use the Plotrun | Save | Mac "
                              "File menu item."},
                      Refused_Case{36, nullptr}, Refused_Case{10, nullptr}, Refused_Case{74, nullptr},
                      Refused_Case{81, nullptr}, Refused_Case{88, nullptr}));

// Every writer of the spreadsheet's own kinds saves through the one save scheme: a file that
// another program holds a lock on is refused before anything is written, and so is a read-only
// file, each with its message; the file stays the very same file.
TEST_F(Save_As_Test, Every_Writer_Refuses_A_Locked_Or_Read_Only_Target)
{
    struct Case
    {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {{"book.qwb", FILE_BOOK},
                          {"sheet.qsh", FILE_SHEET},
                          {"text.csv", FILE_CSV_TEXT},
                          {"text.txt", FILE_TEXT}};
    for (const Case& c : cases)
    {
        Sheet* sheet = Sheet_Of_Columns(2);
        const std::string path = folder.Path(c.name);
        // Known old contents let the end of the loop show that neither refused save touched the
        // file.
        Write_File(path, "old");
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0) << c.name;

        const int fd = ::open(path.c_str(), O_RDONLY);
        // An flock lock belongs to the open file description, so one held through this descriptor
        // also conflicts with a separate open in the same process. That lets the test play the
        // other application.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0) << c.name;
        shell.messages.clear();
        EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), c.kind, 0), 0) << c.name;
        EXPECT_TRUE(shell.Saw_Message("File not saved.\nFile is currently open within another application."))
            << c.name;
        ::close(fd);

        // Closing the descriptor has released the lock, so the missing write permission is the
        // only reason left to refuse.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0) << c.name;
        shell.messages.clear();
        EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), c.kind, 0), 0) << c.name;
        EXPECT_TRUE(shell.Saw_Message("Document not saved.\nFile is read-only.\n" + path +
                                      ": the file has no write permission."))
            << c.name;

        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0) << c.name;
        // Equal contents alone would not show a file that was replaced under the same name; the
        // inode number would change.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(Read_File(path), "old") << c.name;
    }
    // Each case leaves just its own target, so a leftover scratch file would push the count above
    // four.
    EXPECT_EQ(folder.Names().size(), std::size(cases)) << "no scratch file is left";
}

} // namespace
