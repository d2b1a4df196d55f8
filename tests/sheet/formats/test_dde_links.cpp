// DDE links: XlTable blocks applied to a linked sheet, DDE link files, and links to the stand-in
// DDE spreadsheet server (standins/dde_sheet_server), which the tests start themselves.

#include "../../platform/scratch_environment.h"
#include "../model/sheet_test_support.h"
#include "core/registry_settings.h"
#include "platform/dde_errors.h"
#include "platform/process.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/formats/dde/dde_link.h"
#include "sheet/formats/dde/dde_link_file.h"
#include "sheet/formats/dde/xltable.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An XlTable block written record by record.
class XlTable_Block
{
public:
    // The row count comes first, then the column count, four data bytes in all. The counts are not
    // checked, so a test can ask for 0 rows or 257 columns.
    XlTable_Block& Table(uint32_t rows, uint32_t columns)
    {
        Record(XLTABLE_TABLE, Words({rows, columns}));
        return *this;
    }
    // Each value goes in as its eight raw bytes, so one call makes one record of 8 * n bytes. A
    // run may cover part of a row or several rows, since the table record alone says how cells
    // fall into rows.
    XlTable_Block& Floats(const std::vector<double>& values)
    {
        std::string data;
        for (double value : values)
            data.append(reinterpret_cast<const char*>(&value), 8);
        Record(XLTABLE_FLOAT, data);
        return *this;
    }
    // Each text is preceded by one length byte and has no terminator, so a text must be at most
    // 255 bytes. With 256 the byte would wrap to 0 and the reader would lose its place in the
    // record.
    XlTable_Block& Strings(const std::vector<std::string>& texts)
    {
        std::string data;
        for (const std::string& text : texts)
        {
            data += static_cast<char>(text.size());
            data += text;
        }
        Record(XLTABLE_STRING, data);
        return *this;
    }
    // For kinds whose data is one count rather than values: Counted(XLTABLE_BLANK, 3) writes a
    // size of 2 and then the word 3, which stands for three cells.
    XlTable_Block& Counted(uint16_t type, uint32_t count)
    {
        Record(type, Words({count}));
        return *this;
    }
    // The other record builders end here. The size in the header is that of the data as passed,
    // with no check that it suits the type, which is how the tests build records with sizes of 0,
    // 3 or 6. The size is one word, so data must stay below 65536 bytes.
    XlTable_Block& Record(uint16_t type, const std::string& data)
    {
        m_bytes += Words({type, static_cast<uint32_t>(data.size())});
        m_bytes += data;
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

    // Writes 16-bit words, low byte first, whatever the byte order of the machine: 257 becomes the
    // bytes 01 01 and 65535 becomes FF FF. Higher bits of a value are dropped without notice.
    static std::string Words(std::initializer_list<uint32_t> words)
    {
        std::string out;
        for (uint32_t word : words)
        {
            out += static_cast<char>(word & 0xFF);
            out += static_cast<char>((word >> 8) & 0xFF);
        }
        return out;
    }

private:
    std::string m_bytes;
};

// The pages of every open Book (sheets made without windows are pages, not open sheets).
int32_t Count_Open_Sheets()
{
    int32_t count = 0;
    // Books are numbered from 1, and the first number that yields no Book ends the walk.
    for (int n = 1; Book* book = Get_Open_Book(n); ++n)
        count += book->page_count;
    return count;
}

// Read in binary, so the bytes of a book file come through unchanged. A file that cannot be opened
// gives an empty string, which lets a test poll the server's log before the server has created it.
std::string File_Text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes have been handed over before a caller renames the file or starts a reader on it.
void Write_File(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Gives the tests small sheets built from a list of column types, and reads a column back whole by
// following its linked cells, so that one comparison checks both the values and the number of
// rows.
class XlTable_Updates : public Sheet_Test
{
protected:
    // Adds one column for each type, in order, with `rows` passed as its length. The names run A,
    // B, C and so on.
    Sheet* Sheet_Of(const std::vector<int32_t>& types, int32_t rows)
    {
        Sheet* sheet = New_Sheet();
        char name[8] = "A";
        for (int32_t type : types)
        {
            Add_Column(sheet, type, name, rows);
            // Steps the one-letter name to the next letter; the rest of the buffer stays zero, so
            // the name remains terminated.
            ++name[0];
        }
        return sheet;
    }
    // Reads the number member of each cell's value, so it is meant for columns that hold numbers;
    // text columns go through Texts.
    std::vector<double> Numbers(Column* column)
    {
        std::vector<double> values;
        for (Cell_Node* node = column->value_first; node; node = node->next)
            values.push_back(node->value.number);
        return values;
    }
    // A cell without text holds a null pointer and is given as an empty string, so empty cells
    // still count in the comparison.
    std::vector<std::string> Texts(Column* column)
    {
        std::vector<std::string> texts;
        for (Cell_Node* node = column->value_first; node; node = node->next)
            texts.emplace_back(node->value.text ? node->value.text : "");
        return texts;
    }
    // Position 0 would be the first column in the sheet's list; the tests find the first column
    // they added at position 1. A position past the end gives null.
    Column* Column_At(Sheet* sheet, int position)
    {
        Column* column = sheet->first_column;
        for (int i = 0; i < position && column; ++i)
            column = column->next;
        return column;
    }
};

// One malformed block and the words that name it when an expectation fails, since the cases share
// a loop.
struct Refused_Table
{
    const char* why;
    std::string block;
};

TEST_F(XlTable_Updates, A_Block_Without_A_Valid_Table_Record_Changes_Nothing)
{
    // Each case spoils one thing. The size 6 record starts with an acceptable 1 by 2 and is
    // refused for its size. The last block promises four data bytes and brings one; its length is
    // passed explicitly because the literal holds zero bytes, which would otherwise end it early.
    const Refused_Table cases[] = {
        {"first record not a table", XlTable_Block().Floats({7, 8}).Bytes()},
        {"no rows", XlTable_Block().Table(0, 2).Floats({7, 8}).Bytes()},
        {"257 columns", XlTable_Block().Table(1, 257).Floats({7, 8}).Bytes()},
        {"table record of size 6",
         XlTable_Block().Record(XLTABLE_TABLE, XlTable_Block::Words({1, 2, 0})).Bytes()},
        {"too short for a table", std::string("\x10\0\x04\0\x01", 5)},
    };
    for (const Refused_Table& c : cases)
    {
        Sheet* sheet = Sheet_Of({COLUMN_VARIATE, COLUMN_VARIATE}, 1);
        // The starting values 1 and 2 differ from the 7 and 8 in the blocks, so a cell stored
        // before the refusal would show.
        Column_At(sheet, 1)->value_first->value.number = 1;
        Column_At(sheet, 2)->value_first->value.number = 2;
        // Without this a message left by the previous case would satisfy the check below.
        shell.messages.clear();
        EXPECT_EQ(Apply_XlTable(sheet, nullptr, 0, c.block), 0) << c.why;
        EXPECT_EQ(Numbers(Column_At(sheet, 1)), std::vector<double>{1}) << c.why;
        EXPECT_EQ(Numbers(Column_At(sheet, 2)), std::vector<double>{2}) << c.why;
        EXPECT_TRUE(shell.Saw_Message("Invalid XlTable! Cannot update DDE from Excel.")) << c.why;
        // The refusal must also leave the busy mark at 0, or the sheet would still count as being
        // worked on after the call.
        EXPECT_EQ(sheet->busy, 0) << c.why;
        Deallocate_Sheet(sheet, 1, 0);
    }
}

TEST_F(XlTable_Updates, Cells_Of_Every_Record_Kind_Reach_Their_Columns)
{
    Sheet* sheet = Sheet_Of({COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_VARIATE}, 3);
    const double missing = sheet->missing_value;
    // Fills the cells with 5, so a blank or error that merely skipped its cell would show as 5
    // instead of the missing value.
    for (int p = 1; p <= 3; ++p)
        for (Cell_Node* node = Column_At(sheet, p)->value_first; node; node = node->next)
            node->value.number = 5;
    // Row 1: a float run that goes on into row 2; then blanks for three cells; then a bool, an
    // int and an error; the record boundaries do not follow the rows.
    const std::string block = XlTable_Block()
                                  .Table(3, 3)
                                  .Floats({1.5, 2.5, 3.5, 4.5})
                                  .Counted(XLTABLE_BLANK, 2)
                                  .Record(XLTABLE_BOOL, XlTable_Block::Words({1}))
                                  .Record(XLTABLE_INT, XlTable_Block::Words({65535}))
                                  .Record(XLTABLE_ERROR, XlTable_Block::Words({42}))
                                  .Bytes();
    // Four floats, two blanks, a bool, an int and an error make the nine cells of 3 by 3. Row by
    // row they are 1.5, 2.5, 3.5; then 4.5, missing, missing; then 1, 65535, missing. The int is
    // read as unsigned, as 65535 and not -1, and the error becomes a missing value.
    EXPECT_EQ(Apply_XlTable(sheet, nullptr, 0, block), 1);
    EXPECT_EQ(Numbers(Column_At(sheet, 1)), (std::vector<double>{1.5, 4.5, 1}));
    EXPECT_EQ(Numbers(Column_At(sheet, 2)), (std::vector<double>{2.5, missing, 65535}));
    EXPECT_EQ(Numbers(Column_At(sheet, 3)), (std::vector<double>{3.5, missing, missing}));
    // A blank record's count covers that many cells, across a row's end.
    for (int p = 1; p <= 3; ++p)
        Column_At(sheet, p)->value_first->value.number = 5;
    // The three blanks use up the first row and 1, 2, 3 fill the second. The sheet has a third row
    // that this two-row block does not reach.
    EXPECT_EQ(Apply_XlTable(sheet, nullptr, 0,
                            XlTable_Block().Table(2, 3).Counted(XLTABLE_BLANK, 3).Floats({1, 2, 3}).Bytes()),
              1);
    // The last value in each list is left from the first update: 1 in column 1 and missing in
    // column 3. A block smaller than the sheet leaves the rows below it alone.
    EXPECT_EQ(Numbers(Column_At(sheet, 1)), (std::vector<double>{missing, 1, 1}));
    EXPECT_EQ(Numbers(Column_At(sheet, 3)), (std::vector<double>{missing, 3, missing}));
    // The changed rows are marked.
    EXPECT_TRUE(Column_At(sheet, 1)->changed || Column_At(sheet, 1)->modified_count > 0);
}

TEST_F(XlTable_Updates, Strings_Of_Any_Length_Byte_Are_Read_And_Cut_To_The_Cell)
{
    Sheet* sheet = Sheet_Of({COLUMN_TEXT, COLUMN_TEXT}, 1);
    // A length of 200 does not fit a signed byte, where it would read as -56, so this catches a
    // reader that takes the length byte as signed.
    const std::string long_text(200, 'x');
    EXPECT_EQ(
        Apply_XlTable(sheet, nullptr, 0, XlTable_Block().Table(1, 2).Strings({"abc", long_text}).Bytes()), 1);
    EXPECT_EQ(Texts(Column_At(sheet, 1)), std::vector<std::string>{"abc"});
    // The cell keeps the first 90 characters. The other 110 still belong to the record and are
    // passed over.
    EXPECT_EQ(Texts(Column_At(sheet, 2)), std::vector<std::string>{std::string(90, 'x')});
}

TEST_F(XlTable_Updates, Columns_Beyond_The_Sheet_Are_Dropped_With_A_Warning)
{
    Sheet* sheet = Sheet_Of({COLUMN_VARIATE, COLUMN_VARIATE}, 2);
    // The third value of each row has no column to go to, but it must still be consumed: if 3 were
    // left unread, it would land in the second row and shift 4 and 5. The update counts as done,
    // with 1 returned, in spite of the warning.
    EXPECT_EQ(
        Apply_XlTable(sheet, nullptr, 0, XlTable_Block().Table(2, 3).Floats({1, 2, 3, 4, 5, 6}).Bytes()), 1);
    EXPECT_TRUE(shell.Saw_Message("Excel DDE update size larger than current spreadsheet."));
    EXPECT_EQ(Numbers(Column_At(sheet, 1)), (std::vector<double>{1, 4}));
    EXPECT_EQ(Numbers(Column_At(sheet, 2)), (std::vector<double>{2, 5}));
}

TEST_F(XlTable_Updates, A_Broken_Record_Stops_With_The_Cells_Before_It_Stored)
{
    // The blocks share a valid 1 by 3 table and a first cell of 1, so each fault comes after one
    // stored cell. The header added for "size beyond the bytes" announces 16 bytes and none
    // follow. In the string case the literal is split after \x05 because the hex escape would
    // otherwise take in the letters "ab".
    const Refused_Table cases[] = {
        {"unknown type", XlTable_Block().Table(1, 3).Floats({1}).Record(9, "ab").Bytes()},
        {"size 0", XlTable_Block().Table(1, 3).Floats({1}).Record(XLTABLE_FLOAT, "").Bytes()},
        {"float size not whole",
         XlTable_Block().Table(1, 3).Floats({1}).Record(XLTABLE_FLOAT, "abc").Bytes()},
        {"size beyond the bytes",
         XlTable_Block().Table(1, 3).Floats({1}).Bytes() + XlTable_Block::Words({1, 16})},
        {"string longer than its record", XlTable_Block()
                                              .Table(1, 3)
                                              .Floats({1})
                                              .Record(XLTABLE_STRING, "\x05"
                                                                      "ab")
                                              .Bytes()},
        {"block ends early", XlTable_Block().Table(1, 3).Floats({1}).Bytes()},
    };
    for (const Refused_Table& c : cases)
    {
        Sheet* sheet = Sheet_Of({COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_VARIATE}, 1);
        shell.messages.clear();
        // The result is 0 although one cell has been stored: the update is not rolled back, so a
        // caller cannot take 0 to mean that the sheet is untouched.
        EXPECT_EQ(Apply_XlTable(sheet, nullptr, 0, c.block), 0) << c.why;
        EXPECT_TRUE(shell.Saw_Message("Invalid XlTable Entry! Cannot update DDE from Excel.")) << c.why;
        EXPECT_EQ(Numbers(Column_At(sheet, 1)), std::vector<double>{1}) << c.why;
        Deallocate_Sheet(sheet, 1, 0);
    }
}

TEST_F(XlTable_Updates, A_Names_Row_Renames_Only_Columns_Whose_Name_Changed)
{
    Sheet* sheet = Sheet_Of({COLUMN_VARIATE, COLUMN_VARIATE}, 1);
    // The first name equals the one the block brings and the second differs, so one update covers
    // both outcomes.
    std::strcpy(Column_At(sheet, 1)->name, "Yield");
    std::strcpy(Column_At(sheet, 2)->name, "Plot");
    // Clears the marks so that a mark seen after the update comes from the update itself.
    Column_At(sheet, 1)->changed = 0;
    Column_At(sheet, 2)->changed = 0;
    // The third argument, 1, says that the block's first row holds names. This block is one row
    // high, so it carries names and no cells. "Height:2" is split at the colon into the name
    // Height and 2 decimals.
    EXPECT_EQ(
        Apply_XlTable(sheet, nullptr, 1, XlTable_Block().Table(1, 2).Strings({"Yield", "Height:2"}).Bytes()),
        1);
    EXPECT_STREQ(Column_At(sheet, 1)->name, "Yield");
    EXPECT_EQ(Column_At(sheet, 1)->changed, 0) << "a column that keeps its name is left alone";
    EXPECT_STREQ(Column_At(sheet, 2)->name, "Height");
    EXPECT_EQ(Column_At(sheet, 2)->changed, 1);
    EXPECT_EQ(Column_At(sheet, 2)->decimals, 2);
    // With the names row, the cells fill the sheet from its first row.
    EXPECT_EQ(Apply_XlTable(sheet, nullptr, 1,
                            XlTable_Block().Table(2, 2).Strings({"Yield", "Height"}).Floats({7, 8}).Bytes()),
              1);
    // The block is two rows high and the sheet one: the names take the first block row, so 7 and 8
    // go to the sheet's first row and nothing falls outside it.
    EXPECT_EQ(Numbers(Column_At(sheet, 1)), std::vector<double>{7});
    EXPECT_EQ(Numbers(Column_At(sheet, 2)), std::vector<double>{8});
}

TEST_F(XlTable_Updates, A_Symmetric_Matrix_Takes_Its_Lower_Triangle_And_Stays_Aligned)
{
    Sheet* sheet = Sheet_Of({COLUMN_SYMMETRIC, COLUMN_SYMMETRIC}, 2);
    // The matrix type is set by hand on an ordinary sheet, and it is what makes the update keep to
    // the lower triangle.
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    sheet->label_column_count = 0;
    for (int p = 1; p <= 2; ++p)
        for (Cell_Node* node = Column_At(sheet, p)->value_first; node; node = node->next)
            node->value.number = 0;
    // The block is the full square, row by row: 1, 9 and then 3, 4. The 9 lies above the diagonal
    // and is read but not stored, so 3 and 4 still land in the second row, and the upper cell
    // keeps the 0 set above.
    EXPECT_EQ(Apply_XlTable(sheet, nullptr, 0, XlTable_Block().Table(2, 2).Floats({1, 9, 3, 4}).Bytes()), 1);
    EXPECT_EQ(Numbers(Column_At(sheet, 1)), (std::vector<double>{1, 3}));
    EXPECT_EQ(Numbers(Column_At(sheet, 2)), (std::vector<double>{0, 4})) << "the upper cell is dropped";
}

// Link files.
// Records what the links ask of the windows.
class Recording_Window_Services : public DDE_Window_Services
{
public:
    void Show_Busy_Cursor() override { ++busy_cursors; }
    // Notes the request and starts no timer, so a test sees the state of the sheet as it is while
    // the refresh is still pending.
    void Start_Sheet_Timer(Sheet* sheet, int milliseconds) override
    {
        sheet_timers.emplace_back(sheet, milliseconds);
    }
    int busy_cursors = 0;
    // The sheet pointers are kept for comparison and are not owned. The list is in the order of
    // the requests, with the delay in milliseconds second.
    std::vector<std::pair<Sheet*, int>> sheet_timers;
};

// Writes link files into a scratch folder and puts a recorder in place of the window services, so
// that links can be read and started without windows.
class Link_Files : public Sheet_Test
{
protected:
    // The DDE code is handed the address of a member of this fixture, so TearDown has to withdraw
    // it before the fixture is destroyed.
    void SetUp() override
    {
        Sheet_Test::SetUp();
        Set_DDE_Window_Services(&window_services);
    }
    // Undoes SetUp in reverse. The links are released while the window services are still in
    // place, then the pointer is cleared, and the sheets of the base fixture go last.
    void TearDown() override
    {
        Release_DDE();
        Set_DDE_Window_Services(nullptr);
        Sheet_Test::TearDown();
    }

    // The counter gives each call its own file, link1.qde, link2.qde and so on, so a test can
    // write several and check separately which of them were deleted.
    std::string Link_File(const std::string& text)
    {
        const std::string path = folders.scratch() / ("link" + std::to_string(++m_count) + ".qde");
        Write_File(path, text);
        return path;
    }

    test_support::IsolatedUserFolders folders;
    Recording_Window_Services window_services;

private:
    int m_count = 0;
};

TEST_F(Link_Files, The_Header_Is_Matched_In_Any_Case_With_Nothing_After_It)
{
    struct Case
    {
        const char* header;
        bool accepted;
    };
    // A carriage return before the line feed is part of the line end and is accepted, while a
    // blank or a letter after the bracket is not. The last case lacks the final k.
    const Case cases[] = {
        {"[QuarNel DDE Link]\n", true},   {"[quarnel dde link]\n", true},   {"[QUARNEL DDE LINK]\r\n", true},
        {"[QuarNel DDE Link] \n", false}, {"[QuarNel DDE Link]x\n", false}, {"[QuarNel DDE Lin]\n", false},
    };
    for (const Case& c : cases)
    {
        // The server, topic and item lines are the same and valid in each case, so the header
        // alone decides the result.
        const std::string path = Link_File(std::string(c.header) + "EXCEL\n[trial.xls]Sheet1\nR1C1:R2C2\n");
        shell.output_text.clear();
        DDE_Link* link = nullptr;
        // The second argument tells whose file it is: 1 is a user's file, which is kept, and 0 a
        // temporary one, which the reader deletes.
        EXPECT_EQ(Read_DDE_Link_Lines(path.c_str(), 1, &link), c.accepted ? 1 : 0) << c.header;
        EXPECT_EQ(link != nullptr, c.accepted) << c.header;
        if (!c.accepted)
        {
            EXPECT_NE(shell.output_text.find("has an incorrect format"), std::string::npos) << c.header;
        }
        // The caller owns the link it is given. After a refusal the pointer is still null, and
        // deleting null does nothing.
        delete link;
    }
}

TEST_F(Link_Files, Options_Set_The_Link_And_Names_Follow_When_Asked)
{
    struct Case
    {
        const char* rest;
        // These are the values expected after reading, not those written in the file: a HotLink of
        // 2 or 5 is stored as 1, and a GetNames of 2 or 3 also as 1.
        int16_t hot_link, send_back, size_limit, get_names;
        const char* file;
        std::vector<std::string> names;
    };
    // The first case shows the defaults: the size limit on and the rest off. Where a key comes
    // twice the later line wins, so xHotLink=5 overrides HotLink=0, and a value that is no number
    // reads as 0. GetNames=1 asks for names but takes none from the file. In the list of names an
    // empty line is kept as an empty name, so that later names stay with their columns.
    const Case cases[] = {
        {"", 0, 0, 1, 0, "", {}},
        {"HotLink=2\nSizeLimit=0\nGetNames=1\nYield\n", 1, 0, 0, 1, "", {}},
        // A key counts wherever it stands in its line.
        {"SendBack=1\nHotLink=0\nxHotLink=5\n", 1, 1, 1, 0, "", {}},
        {"File=/data/trial.xls\nHotLink=abc\n", 0, 0, 1, 0, "/data/trial.xls", {}},
        // The fifth line holds no key: with GetNames of 2 it is the first name.
        {"HotLink=1\nSendBack=0\nSizeLimit=1\nGetNames=2\nYield#\nVariety!\n\nSown:D\n",
         1,
         0,
         1,
         1,
         "",
         {"Yield#", "Variety!", "", "Sown:D"}},
        // A sixth line is a name only with GetNames of 2 or more.
        {"HotLink=1\nSendBack=0\nSizeLimit=1\nGetNames=0\nSomething\nYield\n", 1, 0, 1, 0, "", {}},
        // Five lines are option lines, whatever they hold.
        {"GetNames=3\nYield\nPlot\n", 0, 0, 1, 1, "", {}},
    };
    for (const Case& c : cases)
    {
        // The four lines written here are fixed, so what a case adds starts at the first option
        // line.
        const std::string path =
            Link_File(std::string("[QuarNel DDE Link]\nEXCEL\n[trial.xls]Sheet1\nR1C1:R2C2\n") + c.rest);
        DDE_Link* link = nullptr;
        // An ASSERT, because a failed read leaves the link null and the lines below read through
        // it.
        ASSERT_EQ(Read_DDE_Link_Lines(path.c_str(), 1, &link), 1) << c.rest;
        EXPECT_STREQ(link->server, "EXCEL");
        EXPECT_STREQ(link->topic, "[trial.xls]Sheet1");
        EXPECT_STREQ(link->item, "R1C1:R2C2");
        EXPECT_EQ(link->hot_link, c.hot_link) << c.rest;
        EXPECT_EQ(link->send_back, c.send_back) << c.rest;
        EXPECT_EQ(link->size_limit, c.size_limit) << c.rest;
        EXPECT_EQ(link->get_names, c.get_names) << c.rest;
        EXPECT_STREQ(link->file, c.file) << c.rest;
        EXPECT_EQ(link->names, c.names) << c.rest;
        EXPECT_TRUE(fs::exists(path)) << "a user's link file stays";
        delete link;
    }
}

TEST_F(Link_Files, A_Short_File_Fails_Without_A_Report_And_A_Temporary_One_Is_Deleted)
{
    // The topic line is empty. The header is good, so this is not the format error: the read
    // returns 0, leaves the link null and writes nothing to the output, yet still deletes the
    // file.
    const std::string shorter = Link_File("[QuarNel DDE Link]\nEXCEL\n\nR1C1\n");
    shell.output_text.clear();
    DDE_Link* link = nullptr;
    EXPECT_EQ(Read_DDE_Link_Lines(shorter.c_str(), 0, &link), 0);
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(shell.output_text, "");
    EXPECT_FALSE(fs::exists(shorter));

    // The blank after the bracket spoils the header, this time through the function that reads the
    // file and starts the link.
    const std::string refused = Link_File("[QuarNel DDE Link] \nEXCEL\n[trial.xls]Sheet1\nR1C1\n");
    EXPECT_EQ(Read_DDE_Link_File(refused.c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(refused)) << "a refused temporary file is deleted too";

    // Nothing could be read from this file, so the report has no server or topic to give and names
    // both as unknown. The path itself is in the second line of the report.
    const std::string missing = folders.scratch() / "none.qde";
    EXPECT_EQ(Read_DDE_Link_File(missing.c_str(), 1), 0);
    EXPECT_NE(shell.output_text.find(" DDE Error: Server Unknown Server, Topic Unknown Topic"),
              std::string::npos);
    EXPECT_NE(shell.output_text.find("Read DDE Link File - could not open file " + missing),
              std::string::npos);
}

TEST_F(Link_Files, Without_A_Server_Or_A_Configured_Program_Nothing_Runs_And_No_Sheet_Is_Made)
{
    // The link file names a program as its workbook; it must never run.
    const std::string marker = folders.scratch() / "ran";
    const std::string program = folders.scratch() / "workbook.sh";
    // If the script ran it would create the marker file, whose absence is checked at the end. It
    // is made executable so that a start would really succeed.
    Write_File(program, "#!/bin/sh\ntouch '" + marker + "'\n");
    ::chmod(program.c_str(), 0700);
    // HotLink=1 asks for the fullest kind of link, and the File line points at the script.
    const std::string path = Link_File(
        "[QuarNel DDE Link]\nEXCEL\n[trial.xls]Sheet1\nR1C1:R2C2\nFile=" + program + "\nHotLink=1\n");
    // Taken before the attempt, so that the comparison shows a sheet created and then left behind
    // by the failed link.
    const int32_t open_before = Count_Open_Sheets();
    shell.output_text.clear();
    EXPECT_EQ(Read_DDE_Link_File(path.c_str(), 0), 0);
    EXPECT_NE(shell.output_text.find("Unable to connect to this DDE service"), std::string::npos)
        << shell.output_text;
    EXPECT_NE(shell.output_text.find("DDE Server Request failed"), std::string::npos);
    EXPECT_EQ(Count_Open_Sheets(), open_before);
    // A program started by mistake would run beside the test, so it gets a moment to leave its
    // marker before the test looks for it.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(path));
}

// Links to the stand-in server.
class Stand_In_Links : public Link_Files
{
protected:
    // The scenario must exist before a server starts, since its path is passed on the server's
    // command line. The log is not created here; the server writes it.
    void SetUp() override
    {
        Link_Files::SetUp();
        scenario = folders.scratch() / "scenario.txt";
        log = folders.scratch() / "server.log";
        Write_Scenario(false);
    }

    // The client side lets go of its links before the server is killed. The table of server
    // programs is emptied as well, so a program set by one test is not started by the next.
    void TearDown() override
    {
        Release_DDE();
        Clear_DDE_Server_Programs();
        // Covers a server started through Start_Server that is still running; a test that has
        // already killed its server skips this. Wait collects the ended process.
        if (server.GetState() == platform::Process::State::Running)
        {
            server.Kill();
            server.Wait();
        }
        Link_Files::TearDown();
    }

    // Writes ten rows of five columns for Sheet1. `changed` alters one cell, and `extra` adds
    // lines such as "disconnect" or "quit" for the server to act on.
    void Write_Scenario(bool changed, const std::string& extra = "")
    {
        std::string text = "workbook /data/trial.xls\nsheet Sheet1\n";
        for (int row = 1; row <= 10; ++row)
        {
            text += "row ";
            for (int column = 1; column <= 5; ++column)
            {
                if (column > 1)
                    text += '\t';
                // The second row holds the column names from column 3 on. It is tested before the
                // rule for column 5, so that cell reads Variety and not Beta.
                if (row == 2 && column >= 3)
                    text += column == 3 ? "Plot" : column == 4 ? "Yield" : "Variety";
                else if (column == 5)
                    text += row % 2 ? "Alpha" : "Beta";
                else
                    text +=
                        std::to_string(row * 10 + column + (changed && row == 3 && column == 4 ? 1000 : 0));
            }
            text += '\n';
        }
        // What is added belongs to the first workbook.
        text += extra + "workbook /data/trial.wq1\nsheet A\nrow 1\t2\nrow 3\t4\n";
        // A new file, so that the server sees the change by its time stamp and size.
        const fs::path temporary = scenario + ".new";
        Write_File(temporary, text);
        // The rename puts the finished file in place in one step, so a server that looks at the
        // scenario meanwhile finds the old text or the new one, not half of it.
        fs::rename(temporary, scenario);
    }

    std::vector<std::string> Server_Arguments() const { return {"--scenario", scenario, "--log", log}; }

    // Returns nothing because the ASSERT macros leave the function with a plain return.
    void Start_Server()
    {
        ASSERT_TRUE(fs::exists(DDE_SHEET_SERVER))
            << "the stand-in DDE server is missing: " << DDE_SHEET_SERVER;
        platform::ProcessOptions options;
        options.program = DDE_SHEET_SERVER;
        options.arguments = Server_Arguments();
        ASSERT_TRUE(server.Start(options)) << server.Error();
        // A started process may not be answering yet. Waiting for READY in the log keeps the first
        // link from failing only because it came too early.
        ASSERT_TRUE(Await([&] { return File_Text(log).find("READY") != std::string::npos; }))
            << "the stand-in DDE server did not start";
    }

    // Tests the condition first, then the time, and gives up with false after ten seconds. The
    // clock is the steady one, so a change of the system time does not shorten or stretch the
    // wait.
    bool Await(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Messages from the server are handled here, between two tests of the condition. A
            // plain sleep would leave updates and disconnects unprocessed, and the condition would
            // not come true.
            Process_DDE_Messages(20);
        }
        return true;
    }

    // Writes the link file with a good header, reads it as a temporary file and returns the sheet
    // that is current afterwards. A result other than 1 gives null, so the callers check the
    // pointer before using the sheet. The output is cleared first, so it holds the reports of this
    // link.
    Sheet* Start_Link(const std::string& lines)
    {
        const std::string path = Link_File("[QuarNel DDE Link]\n" + lines);
        shell.output_text.clear();
        if (Read_DDE_Link_File(path.c_str(), 0) != 1)
            return nullptr;
        return Get_Current_Sheet();
    }

    // Gives a row as the cells show, not as stored numbers. Columns count from 1 and rows from 0,
    // so the first data row is row 0.
    std::vector<std::string> Row_Texts(Sheet* sheet, int32_t row)
    {
        std::vector<std::string> texts;
        for (int32_t position = 1; position <= sheet->column_count; ++position)
        {
            std::string text;
            Get_Cell_Text(sheet, position, row, &text);
            texts.push_back(text);
        }
        return texts;
    }

    std::string scenario;
    std::string log;
    platform::Process server;
};

TEST_F(Stand_In_Links, An_Excel_Link_Opens_Its_Workbook_And_Requests_Its_Range)
{
    Start_Server();
    // The range is given in small letters on purpose: the request and the sheet's link text below
    // carry it in capitals.
    Sheet* sheet = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nr2c3:r10c5\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    const std::string served = File_Text(log);
    EXPECT_NE(served.find("EXECUTE System [Open(\"/data/trial.xls\")]"), std::string::npos) << served;
    EXPECT_NE(served.find("REQUEST [trial.xls]Sheet1 R2C3:R10C5 TEXT"), std::string::npos) << served;
    EXPECT_EQ(served.find("POKE"), std::string::npos) << "the link writes nothing into the server's cells";
    // The file line's topic is split in two: the folder goes into the path used to open the
    // workbook, and the conversation and the stored topic use the bare file name in brackets.
    EXPECT_STREQ(sheet->link_topic, "[trial.xls]Sheet1");
    EXPECT_STREQ(sheet->link_path, "/data/trial.xls");
    EXPECT_STREQ(sheet->link_item, "R2C3:R10C5");
    EXPECT_STREQ(sheet->source_worksheet, "Sheet1");
    EXPECT_EQ(sheet->read_file_type, FILE_DDE_LINK);
    // Columns 3 to 5 make three. Rows 2 to 10 make nine, but row 2 holds the names, which leaves
    // eight. The sheet's row 0 is therefore row 3 of the workbook: 33, 34, Alpha.
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_EQ(sheet->row_count, 8);
    EXPECT_EQ(Row_Texts(sheet, 0), (std::vector<std::string>{"33", "34", "Alpha"}));
    // A one-time copy leaves no link and no link marks.
    EXPECT_EQ(Find_DDE_Link(sheet), nullptr);
    EXPECT_EQ(sheet->dde_linked, 0);
    EXPECT_EQ(sheet->dde_active, 0);
}

TEST_F(Stand_In_Links, A_Reversed_Range_Is_Refused)
{
    // With a server running, the refusal comes from the range itself and not from a failed
    // connection.
    Start_Server();
    const int32_t open_before = Count_Open_Sheets();
    EXPECT_EQ(Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR10C5:R2C3\n"), nullptr);
    EXPECT_NE(shell.output_text.find("DDE Range [R10C5:R2C3] is not valid"), std::string::npos)
        << shell.output_text;
    EXPECT_EQ(Count_Open_Sheets(), open_before);
}

TEST_F(Stand_In_Links, A_Workbook_File_With_Command_Characters_Is_Never_Sent)
{
    Start_Server();
    // Put into the Open command as it stands, this name would close the quotes and add a second
    // command: [Open("/data/a"),Quit("x.xls")]. The link has to fail before such a command is
    // sent, so the log must show no EXECUTE at all.
    EXPECT_EQ(Start_Link("EXCEL\n[/data/a\"),Quit(\"x.xls]Sheet1\nR2C3:R3C4\n"), nullptr);
    EXPECT_NE(shell.output_text.find("DDE Server Topic is not available"), std::string::npos)
        << shell.output_text;
    EXPECT_EQ(File_Text(log).find("EXECUTE"), std::string::npos) << File_Text(log);
}

TEST_F(Stand_In_Links, A_Linked_Page_Takes_The_First_Free_Number)
{
    Start_Server();
    Sheet* first = New_Sheet();
    std::strcpy(first->page_name, "DDE1");
    // Without windows a Book takes further pages while it loads.
    first->book->loading = 1;
    Set_Target_Book(first->book);
    Sheet* third = Create_Spreadsheet_Window();
    ASSERT_NE(third, nullptr);
    // The Book now has DDE1 and DDE3. A name made from the number of pages would be DDE3 again,
    // while the first free one is DDE2.
    std::strcpy(third->page_name, "DDE3");
    ASSERT_EQ(first->book->page_count, 2);
    // Names the Book once more, so that the linked sheet becomes its third page and the gap in the
    // numbers matters.
    Set_Target_Book(first->book);
    Sheet* sheet = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R4C4\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    first->book->loading = 0;
    EXPECT_EQ(sheet->book, first->book);
    EXPECT_STREQ(sheet->page_name, "DDE2");
}

TEST_F(Stand_In_Links, A_Hot_Excel_Link_Takes_XlTable_Updates_Until_The_Server_Ends_It)
{
    Start_Server();
    Sheet* sheet = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R10C5\nHotLink=1\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    ASSERT_EQ(Find_DDE_Link(sheet) != nullptr, true);
    EXPECT_EQ(sheet->dde_hot_link, 1);
    EXPECT_EQ(sheet->dde_linked, 1);
    EXPECT_EQ(sheet->dde_active, 1);
    EXPECT_EQ(sheet->is_protected, 1) << "without SendBack the sheet is read-only";
    // Asks the read-only guard as an edit would; its message must name the server the data come
    // from.
    Check_Read_Only(sheet, 0);
    EXPECT_TRUE(
        shell.Saw_Message("This sheet has an active DDE link\nChange the data in the DDE server EXCEL"));
    // The hot link asks for its updates as XLTABLE, the block format tested above, while the
    // one-time copy requests TEXT.
    EXPECT_NE(File_Text(log).find("ADVSTART [trial.xls]Sheet1 R2C3:R10C5 XLTABLE"), std::string::npos)
        << File_Text(log);
    // A freshly linked sheet counts as saved. This has to hold here, or the 0 expected after the
    // update would prove nothing.
    ASSERT_EQ(sheet->saved, 1);

    // Changes row 3, column 4 of the workbook from 34 to 1034. That is the second cell of the
    // sheet's row 0, and the change must arrive without a new request from the test.
    Write_Scenario(true);
    ASSERT_TRUE(Await([&] { return Row_Texts(sheet, 0)[1] == "1034"; }))
        << Row_Texts(sheet, 0)[1] << File_Text(log) << shell.output_text;
    EXPECT_EQ(Row_Texts(sheet, 0), (std::vector<std::string>{"33", "1034", "Alpha"}));
    EXPECT_EQ(sheet->saved, 0) << "the update is a change to save";

    // `changed` stays true so that the cells are the same as before and the disconnect is the one
    // new thing in the scenario.
    Write_Scenario(true, "disconnect\n");
    // When the server ends the conversation the link object goes, and the sheet stays with its
    // data. The marks for a live link fall to 0 and the broken mark is set in their place.
    ASSERT_TRUE(Await([&] { return Find_DDE_Link(sheet) == nullptr; }));
    EXPECT_EQ(sheet->dde_linked, 0);
    EXPECT_EQ(sheet->dde_active, 0);
    EXPECT_EQ(sheet->dde_hot_link, 0);
    EXPECT_EQ(sheet->dde_broken, 1);
    EXPECT_STREQ(sheet->link_item, "R2C3:R10C5") << "the link's texts stay with the sheet";
    EXPECT_EQ(File_Text(log).find("POKE"), std::string::npos);
}

TEST_F(Stand_In_Links, A_Hot_Link_Larger_Than_Its_Sheet_Is_Resized_To_It)
{
    Start_Server();
    // Column 6 of the range holds nothing.
    Sheet* sheet = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R10C6\nHotLink=1\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    // The range covers columns 3 to 6, four in all, and the sheet should keep the three that hold
    // data. If the empty one were kept, range and sheet would match and there would be no resizing
    // to check.
    if (sheet->column_count == 4)
        GTEST_FAIL() << "the empty column was kept; the link has nothing to resize";
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_NE(
        shell.output_text.find("Data Item R2C3:R10C6 contains empty cells, resizing DDE link item to match"),
        std::string::npos)
        << shell.output_text;
    const std::string served = File_Text(log);
    // The updates for the old range are stopped and started again for the smaller one. Otherwise
    // the server would go on sending blocks one column wider than the sheet.
    EXPECT_NE(served.find("ADVSTOP [trial.xls]Sheet1 R2C3:R10C6 XLTABLE"), std::string::npos) << served;
    EXPECT_NE(served.find("ADVSTART [trial.xls]Sheet1 R2C3:R10C5 XLTABLE"), std::string::npos) << served;
    EXPECT_STREQ(sheet->link_item, "R2C3:R10C5");
    EXPECT_EQ(sheet->dde_hot_link, 1);
}

TEST_F(Stand_In_Links, A_Hot_Quattro_Link_Takes_Text_Updates)
{
    Start_Server();
    // Here the topic is the plain file path and the range is written with sheet letters. The open
    // command takes braces, and the hot link's updates come as TEXT instead of XLTABLE.
    Sheet* sheet = Start_Link("QPW\n/data/trial.wq1\nA:A1..A:B2\nHotLink=1\nSendBack=1\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    EXPECT_NE(File_Text(log).find("EXECUTE System {FileOpen \"/data/trial.wq1\"}"), std::string::npos)
        << File_Text(log);
    EXPECT_EQ(sheet->dde_hot_link, 1);
    EXPECT_EQ(sheet->dde_send_back, 1);
    // With SendBack=1 the sheet can be edited, in contrast to the hot link without it, which is
    // protected.
    EXPECT_EQ(sheet->is_protected, 0);
    EXPECT_NE(File_Text(log).find("ADVSTART /data/trial.wq1 A:A1..A:B2 TEXT"), std::string::npos)
        << File_Text(log);
    // Both rows of this range are data, so the second workbook row, 3 and 4, is the sheet's row 1.
    EXPECT_EQ(Row_Texts(sheet, 1), (std::vector<std::string>{"3", "4"}));
    ASSERT_EQ(sheet->saved, 1);
    // The first sheet of the workbook changes.
    std::string text = File_Text(scenario);
    // The text replaced is seven characters long, the tab counted as one. It occurs in the second
    // workbook alone, since in Sheet1 the row that starts with 3 begins "row 31".
    text.replace(text.find("row 3\t4"), 7, "row 3\t44");
    Write_File(scenario + ".new", text);
    fs::rename(scenario + ".new", scenario);
    ASSERT_TRUE(Await([&] { return Row_Texts(sheet, 1)[1] == "44"; })) << Row_Texts(sheet, 1)[1];
    EXPECT_EQ(sheet->saved, 0) << "the update is a change to save";

    // The server going away ends the link as a disconnect does.
    server.Kill();
    // Waits until the process is really gone, so that the wait below sees the broken connection.
    server.Wait();
    ASSERT_TRUE(Await([&] { return Find_DDE_Link(sheet) == nullptr; }));
    EXPECT_EQ(sheet->dde_linked, 0);
    EXPECT_EQ(sheet->dde_active, 0);
    EXPECT_EQ(File_Text(log).find("POKE"), std::string::npos);
}

TEST_F(Stand_In_Links, Opening_A_Users_Link_File_Only_Checks_Its_Data)
{
    Start_Server();
    // Takes the present set of readers, changes one entry and puts the set back, so the other
    // readers stay as they were.
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_dde_link = Read_DDE_Link_File;
    Set_Sheet_Readers(readers);
    Sheet* before = New_Sheet();
    // The mark is set to unsaved so that an opener which took the current sheet for the new one
    // and marked it as saved would be noticed.
    before->saved = 0;
    const int32_t open_before = Count_Open_Sheets();
    const std::string path = Link_File("[QuarNel DDE Link]\nEXCEL\n[/data/trial.xls]Sheet1\nR2C3:R4C4\n");
    const int16_t status = Open_Sheet_File(nullptr, path.c_str(), FILE_DDE_LINK, 0);
    // The entry is cleared before the checks, so it does not stay behind for later tests whatever
    // the checks find.
    readers.read_dde_link = nullptr;
    Set_Sheet_Readers(readers);
    // A user's file stays; the data are requested and checked, and no sheet is made (the import
    // side shows its options first).
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_NE(File_Text(log).find("REQUEST [trial.xls]Sheet1 R2C3:R4C4 TEXT"), std::string::npos)
        << File_Text(log);
    EXPECT_EQ(Count_Open_Sheets(), open_before);
    EXPECT_EQ(Get_Current_Sheet(), before);
    EXPECT_EQ(before->saved, 0) << "the sheet that was current is not taken for the link's";
}

// A factor cell the server sends in another letter case takes its level, whose label shows
// otherwise: the sheet is marked for a refresh and a 500 ms timer is asked of its window.
TEST_F(Stand_In_Links, An_Update_That_Changes_How_A_Factor_Cell_Shows_Starts_The_Refresh_Timer)
{
    Start_Server();
    // Four option lines stand before the names, so "Plot" is on the fifth line and, with
    // GetNames=2, is the first name. The third, "Variety!", makes its column a factor, as the next
    // check confirms.
    Sheet* sheet = Start_Link("EXCEL\n[/data/"
                              "trial.xls]Sheet1\nR2C3:R10C5\nHotLink=1\nSendBack=1\nSizeLimit=1\nGetNames="
                              "2\nPlot\nYield\nVariety!\n");
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    ASSERT_EQ(Get_Column_Pointer(sheet, 3)->column_type, COLUMN_FACTOR);
    ASSERT_GT(Get_Column_Pointer(sheet, 3)->nlabels, 0);
    EXPECT_GT(window_services.busy_cursors, 0) << "the start shows the busy cursor";
    // No timer is asked for while the link starts, so the one awaited below belongs to the update.
    EXPECT_TRUE(window_services.sheet_timers.empty());
    // Row 3 of the workbook is the sheet's first row; its variety is sent in capitals.
    std::string text = File_Text(scenario);
    // Odd rows hold Alpha in column 5, so the first match is in row 1, outside the link's range,
    // and the second is in row 3.
    const std::size_t first = text.find("Alpha");
    const std::size_t second = text.find("Alpha", first + 1);
    ASSERT_NE(second, std::string::npos);
    text.replace(second, 5, "ALPHA");
    Write_File(scenario + ".new", text);
    fs::rename(scenario + ".new", scenario);
    ASSERT_TRUE(Await([&] { return !window_services.sheet_timers.empty(); }))
        << File_Text(log) << shell.output_text;
    // The cell still shows Alpha afterwards: ALPHA matched the existing level and its label is
    // what is displayed. What the server sent and what the sheet shows differ, which is why a
    // refresh is wanted.
    EXPECT_EQ(window_services.sheet_timers[0], (std::pair<Sheet*, int>{sheet, 500}));
    EXPECT_EQ(sheet->dde_refresh_pending, 1);
    EXPECT_EQ(Row_Texts(sheet, 0)[2], "Alpha");
}

// The table of programs comes from the user's settings ("DDE Servers", one command line per
// service); an empty value names no program, so nothing is started.
TEST_F(Stand_In_Links, A_Program_From_The_Settings_Is_Started_For_A_Service_That_Does_Not_Answer)
{
    ASSERT_TRUE(fs::exists(DDE_SHEET_SERVER)) << "the stand-in DDE server is missing: " << DDE_SHEET_SERVER;
    // The settings are set up from a program path inside the scratch folder, with an empty file as
    // the program, so the test keeps away from the user's own settings.
    fs::create_directory(folders.scratch() / "bin");
    Write_File(folders.scratch() / "bin/mirelta", "");
    ResetRegistrySettings();
    SetRegistryProgramPath(folders.scratch() / "bin/mirelta");
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    // A local object whose destructor resets the settings when the test leaves, also when a failed
    // ASSERT returns early. The path would otherwise still point into this test's scratch folder.
    struct Registry_Reset
    {
        ~Registry_Reset()
        {
            ResetRegistrySettings();
            SetRegistryProgramPath("");
        }
    } reset;

    ASSERT_EQ(WriteRegistryString(DDE_SERVERS_KEY, "EXCEL", ""), kRegistryOk);
    Read_DDE_Server_Programs();
    EXPECT_EQ(Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R3C4\n"), nullptr);
    EXPECT_NE(shell.output_text.find("Unable to connect to this DDE service"), std::string::npos)
        << shell.output_text;
    // The server creates the log, so the absence of the file shows that no process was started.
    EXPECT_FALSE(fs::exists(log)) << "no server was started";

    // The split follows the other platform's rules: double quotes group.
    const std::string command =
        std::string("\"") + DDE_SHEET_SERVER + "\" --scenario \"" + scenario + "\" --log \"" + log + "\"";
    // The table in use is filled by Read_DDE_Server_Programs, so the settings are read again after
    // the new command line is written.
    ASSERT_EQ(WriteRegistryString(DDE_SERVERS_KEY, "EXCEL", command.c_str()), kRegistryOk);
    Read_DDE_Server_Programs();
    Sheet* sheet = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R3C4\n");
    // The started server is not ours to wait for: it is asked to end through its scenario.
    Write_Scenario(false, "quit\n");
    // The server is told to quit and awaited before the sheet is checked. If the ASSERT came
    // first, a failed link would leave the process running.
    EXPECT_TRUE(Await([&] { return File_Text(log).find("QUIT") != std::string::npos; }))
        << "the started stand-in server did not end";
    ASSERT_NE(sheet, nullptr) << shell.output_text;
    EXPECT_NE(File_Text(log).find("READY"), std::string::npos);
    // Rows 2 to 3 are two rows, and the first of them holds the names.
    EXPECT_EQ(sheet->row_count, 1);
}

namespace
{

// Record 28 of a book file: the four link texts and the five bytes (hot link, automatic update,
// active, send back, live when saved), inserted after the first page start of `bytes`.
std::string With_Link_Record(std::string bytes, const std::vector<std::string>& texts,
                             const std::string& flags)
{
    // The body is built first because the record's header has to state its length.
    std::string body;
    for (const std::string& text : texts)
    {
        const auto n = static_cast<int32_t>(text.size());
        // A text is stored as a four-byte length followed by its characters, without a terminator,
        // so an empty text would be four zero bytes.
        body.append(reinterpret_cast<const char*>(&n), 4);
        body += text;
    }
    body += flags;
    // The header is six bytes without padding: a two-byte type and a four-byte body length. They
    // are copied in one by one, since a struct with these members would usually be eight bytes.
    std::string record(6, '\0');
    const int16_t type = 28;
    const auto length = static_cast<int32_t>(body.size());
    std::memcpy(record.data(), &type, 2);
    std::memcpy(record.data() + 2, &length, 4);
    record += body;
    std::size_t at = 12; // magic, byte-order mark, book count
    // Steps from record to record by the stored sizes and stops when fewer than six bytes, less
    // than a header, are left.
    while (at + 6 <= bytes.size())
    {
        int16_t each = 0;
        int32_t size = 0;
        std::memcpy(&each, bytes.data() + at, 2);
        std::memcpy(&size, bytes.data() + at + 2, 4);
        // Moves past the whole record before its type is looked at, so `at` is already the place
        // just behind the page start when the insertion is made.
        at += 6 + static_cast<std::size_t>(size);
        if (each == 16)
        {
            bytes.insert(at, record);
            break;
        }
    }
    return bytes;
}

} // namespace

// A book page whose link was live when it was saved: answered Yes, the link is made again from
// the page's link texts, the page takes the server's present data under its own column names and
// keeps taking its updates; answered No, it stays ordinary data with its link texts.
TEST_F(Stand_In_Links, A_Book_Page_With_A_Live_Link_Is_Reconnected_When_The_User_Says_Yes)
{
    Start_Server();
    // A one-time copy provides a real page with the server's data and column names. Saved without
    // a link, it is the base into which the link record is put.
    Sheet* copy = Start_Link("EXCEL\n[/data/trial.xls]Sheet1\nR2C3:R10C5\n");
    ASSERT_NE(copy, nullptr) << shell.output_text;
    std::string saved = folders.scratch() / "linked.qwb";
    ASSERT_EQ(Save_Book(copy->book, saved, 0, nullptr, 0, 0), 1);
    Close_Book(copy->book, 0);
    const std::string path = folders.scratch() / "live-link.qwb";
    // The five flag bytes say hot link 1, automatic update 0, active 1, send back 0 and live when
    // saved 1. Their length is given explicitly because two of them are zero. The four texts are
    // the server, topic, item and workbook path.
    Write_File(path, With_Link_Record(File_Text(saved),
                                      {"EXCEL", "[trial.xls]Sheet1", "R2C3:R10C5", "/data/trial.xls"},
                                      std::string("\x01\x00\x01\x00\x01", 5)));
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.reconnect_dde_link = Reconnect_DDE_Link;
    Set_Sheet_Readers(readers);
    // Takes the reconnect entry out again when the test ends, also after a failed ASSERT. The
    // other readers are fetched at that moment and kept.
    struct Readers_Reset
    {
        ~Readers_Reset()
        {
            Sheet_Readers readers = Get_Sheet_Readers();
            readers.reconnect_dde_link = nullptr;
            Set_Sheet_Readers(readers);
        }
    } reset;

    // No: the page is the file's, nothing is asked of the server.
    shell.answers = {ANSWER_NO};
    Set_Target_Book(nullptr);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 0), 1);
    Sheet* unlinked = Get_Current_Sheet();
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(Find_DDE_Link(unlinked), nullptr);
    EXPECT_EQ(unlinked->dde_linked, 0);
    EXPECT_STREQ(unlinked->link_application, "EXCEL");
    EXPECT_EQ(File_Text(log).find("ADVSTART"), std::string::npos);
    Close_Book(unlinked->book, 0);

    // The server's data changed since the book was saved.
    Write_Scenario(true);
    // Drops the question asked during the first read, so the count of one below belongs to this
    // read.
    shell.questions.clear();
    shell.answers = {ANSWER_YES};
    Set_Target_Book(nullptr);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 0), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "This Book contained active DDE Links\nDo you want to reconnect links to the DDE server?");
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(Find_DDE_Link(sheet), nullptr) << shell.output_text;
    EXPECT_EQ(sheet->dde_linked, 1);
    EXPECT_EQ(sheet->dde_active, 1);
    EXPECT_EQ(sheet->dde_hot_link, 1);
    EXPECT_EQ(sheet->is_protected, 1) << "without send-back the linked page is read-only";
    ASSERT_EQ(sheet->row_count, 8);
    // The file was saved with 34 in this cell, so 1034 can only have come from the server when the
    // link was made again.
    EXPECT_EQ(Row_Texts(sheet, 0), (std::vector<std::string>{"33", "1034", "Alpha"}));
    EXPECT_STREQ(Get_Column_Pointer(sheet, 2)->name, "Yield") << "the page keeps its column names";
    const std::string served = File_Text(log);
    EXPECT_NE(served.find("ADVSTART [trial.xls]Sheet1 R2C3:R10C5 XLTABLE"), std::string::npos) << served;

    Write_Scenario(false);
    // Setting the scenario back to 34 shows that the link made again is a live one and did not
    // merely fetch the data once.
    ASSERT_TRUE(Await([&] { return Row_Texts(sheet, 0)[1] == "34"; })) << Row_Texts(sheet, 0)[1];
    EXPECT_EQ(File_Text(log).find("POKE"), std::string::npos);
}

} // namespace
