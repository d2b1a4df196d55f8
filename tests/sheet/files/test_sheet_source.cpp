// Where a sheet's data came from: the data-source notes with their time line, the description
// lines they go into, the sheet's file name and default source names, the engine's temporary
// sheet files, the kind names and the byte-order reversal of the file readers.

#include "platform/hierarchical_memory.h"
#include "platform/server_temp_names.h"
#include "sheet/files/byte_order.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_source.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// 9:05:03 on 7 March 2026.
std::tm Fixed_Time()
{
    // std::tm counts years from 1900 and months from 0, so 126 stands for 2026 and 2 for March.
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    return time;
}

// Splits the sheet's description block back into lines. The block is a run of NUL-terminated
// texts, and the walk stops by the line count, not by a closing NUL, because an empty line is a
// lone NUL too: "a\0\0b\0" with a count of 3 gives "a", "" and "b". A sheet without a block gives
// an empty list.
std::vector<std::string> Description_Lines(const Sheet* sheet)
{
    std::vector<std::string> lines;
    const char* at = sheet->description_lines;
    for (int32_t i = 0; at && i < sheet->description_line_count; ++i)
    {
        lines.emplace_back(at);
        // Steps over the text and its NUL; an empty line still moves on by one byte.
        at += lines.back().size() + 1;
    }
    return lines;
}

// Hands over a NUL-terminated copy that is gone when this returns, so the lines the tests read
// back afterwards must be the sheet's own. A null sheet is passed on as it is.
void Append(Sheet* sheet, const std::string& text)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    Append_Sheet_Description(sheet, copy.data());
}

// getcwd gives null when it fails, which becomes an empty string here.
std::string Current_Folder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Runs each test with a fixed clock, because the time line of a note is compared character for
// character. The clock is process-wide state, so it is put back before the base fixture is taken
// down.
class SheetSourceTest : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        Set_Sheet_Clock(&Fixed_Time);
    }
    void TearDown() override
    {
        Set_Sheet_Clock(nullptr);
        Sheet_Test::TearDown();
    }
};

struct Note_Case
{
    const char* what;
    std::string path; // "" for none
    int16_t added;
    int32_t kind;
    // The whole description expected afterwards; empty when the kind gives no note at all, not
    // even a time line.
    std::vector<std::string> lines;
    std::string page_name; // "" when the page keeps its name
};

// The path decides the wording as well as the kind: code 9 names the spreadsheet and its path for
// an ordinary sheet file, but only the server for one of the engine's temporary files. In these
// cases the page is renamed just for the CSV and R data kinds, and only when the data is imported
// rather than added; "old.trial.RData" gives "old", the part before the first dot.
TEST_F(SheetSourceTest, TheNoteNamesKindAndPathWithTheTimeAndRenamesThePageWhereTheFileHasNoSheetNames)
{
    // The line starts with a space; day and hour have no leading zero, while minutes and seconds
    // keep two digits.
    const std::string time_line = " on: 7-Mar-2026 9:05:03";
    // The prefix is built by the platform's own function and the ending is in upper case, since
    // both are needed for the name to count as an engine temporary sheet file.
    const std::string server_file = "/tmp/x/" + platform::MakeTempPrefix('Q', "S") + "1f.TMP";
    const std::vector<Note_Case> cases = {
        {"csv imported",
         "/data/trial.csv",
         0,
         38,
         {"Data imported from CSV Text file: /data/trial.csv", time_line},
         "trial"},
        {"csv added to a sheet",
         "/data/trial.csv",
         1,
         38,
         {"Data added from CSV Text file: /data/trial.csv", time_line},
         ""},
        {"Excel keeps its sheet names",
         "/data/trial.xls",
         0,
         12,
         {"Data imported from Excel file: /data/trial.xls", time_line},
         ""},
        {"xlsx",
         "/data/trial.xlsx",
         0,
         73,
         {"Data imported from Excel file: /data/trial.xlsx", time_line},
         ""},
        {"R data",
         "/data/old.trial.RData",
         0,
         57,
         {"Data imported from R data file: /data/old.trial.RData", time_line},
         "old"},
        {"engine temporary sheet", server_file, 0, 9, {"Data imported from QuarNel Server", time_line}, ""},
        {"engine temporary sheet added",
         server_file,
         1,
         9,
         {"Data added from QuarNel Server", time_line},
         ""},
        {"sheet file",
         "/data/s.gsh",
         0,
         9,
         {"Data imported from QuarNel Spreadsheet: /data/s.gsh", time_line},
         ""},
        {"no path", "", 0, 7, {"Data imported from Clipboard", time_line}, ""},
        {"sized engine file", "/data/a.dat", 0, 5, {}, ""},
        {"unknown", "/data/a.dat", 0, 92, {}, ""},
        {"bookmarks", "/data/a.txt", 0, 31, {}, ""},
        {"outside the codes", "/data/a.txt", 0, 93, {}, ""},
    };
    for (const Note_Case& c : cases)
    {
        // A new sheet for each case, as notes are appended to the description and a renamed page
        // would carry over to the next case.
        Sheet* sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        // Taken before the note is set, to compare with where the page must keep its name.
        const std::string page_before = sheet->page_name;
        Set_Data_Source_Note(sheet, c.path.empty() ? nullptr : c.path.c_str(), c.added, c.kind);
        EXPECT_EQ(Description_Lines(sheet), c.lines) << c.what;
        EXPECT_EQ(sheet->page_name, c.page_name.empty() ? page_before : c.page_name) << c.what;
        Deallocate_Sheet(sheet, 1, 0);
    }
}

// For kind 9 a description that is already there wins over an import note. With the added flag
// set, the note and its time line go after the existing lines.
TEST_F(SheetSourceTest, ASheetFileWithItsOwnDescriptionGetsANoteOnlyWhenAdded)
{
    Sheet* sheet = New_Sheet();
    Append(sheet, "Read from the file");
    Set_Data_Source_Note(sheet, "/data/s.gsh", 0, 9);
    EXPECT_EQ(Description_Lines(sheet), std::vector<std::string>{"Read from the file"});
    Set_Data_Source_Note(sheet, "/data/s.gsh", 1, 9);
    EXPECT_EQ(
        Description_Lines(sheet),
        (std::vector<std::string>{"Read from the file", "Data added from QuarNel Spreadsheet: /data/s.gsh",
                                  " on: 7-Mar-2026 9:05:03"}));
}

TEST_F(SheetSourceTest, TheTimeLineShowsTheCalendarYearAndTwoDigitMinutesAndSeconds)
{
    // Replaces the fixture's clock for this test alone; TearDown resets it. The year count 99 is
    // printed as 99, whereas the fixture's 126 is printed as 2026.
    Set_Sheet_Clock(
        []
        {
            std::tm time{};
            time.tm_year = 99; // 1999
            time.tm_mon = 11;
            time.tm_mday = 31;
            time.tm_hour = 23;
            time.tm_min = 59;
            time.tm_sec = 9;
            return time;
        });
    Sheet* sheet = New_Sheet();
    Set_Data_Source_Note(sheet, nullptr, 0, 41);
    EXPECT_EQ(Description_Lines(sheet),
              (std::vector<std::string>{"Data imported from Text file", " on: 31-Dec-99 23:59:09"}))
        << "a count below 100 is shown as it stands";
}

TEST_F(SheetSourceTest, DescriptionLinesFollowTheNewlinesAndKeepUtf8)
{
    Sheet* sheet = New_Sheet();
    Append(sheet, "a\n\nb\n");
    // A newline ends a line rather than separating two, so the last one does not open a fourth,
    // empty line.
    EXPECT_EQ(Description_Lines(sheet), (std::vector<std::string>{"a", "", "b"}));
    // The length counts each line with its NUL: 2 for "a", 1 for the empty line and 2 for "b".
    EXPECT_EQ(sheet->description_length, 5);
    // Control characters are dropped one by one: 0x01, the escape byte (its "[1m" stays as
    // ordinary text) and the two-byte U+0085. The two bytes of the ö are kept.
    Append(sheet, "H\xC3\xB6he\x01 \x1b[1m\xC2\x85");
    EXPECT_EQ(Description_Lines(sheet), (std::vector<std::string>{"a", "", "b", "H\xC3\xB6he [1m"}));
    // The block: the lines with their NULs and one more NUL.
    EXPECT_EQ(std::string(sheet->description_lines, sheet->description_length + 1),
              std::string("a\0\0b\0H\xC3\xB6he [1m\0\0", 16));
    // The 5 from before plus 9 bytes of text and a NUL; the block's closing NUL is not counted.
    EXPECT_EQ(sheet->description_length, 15);

    Clear_Sheet_Description(sheet);
    EXPECT_EQ(sheet->description_lines, nullptr);
    EXPECT_EQ(sheet->description_line_count, 0);
    // The mark records that the description was cleared, and it lasts until a line is really
    // added.
    EXPECT_EQ(sheet->description_cleared, 1);
    Append(sheet, "\x01\x02\t\r");
    EXPECT_EQ(sheet->description_line_count, 0) << "control characters alone add nothing";
    EXPECT_EQ(sheet->description_cleared, 1) << "and leave the cleared mark";
    // A lone newline does count as a line, an empty one, so it takes the cleared mark away.
    Append(sheet, "\n");
    EXPECT_EQ(Description_Lines(sheet), std::vector<std::string>{""});
    EXPECT_EQ(sheet->description_cleared, 0);

    // A null sheet and a null text are both accepted and leave the single empty line as it was.
    Append(nullptr, "x");
    Append_Sheet_Description(sheet, nullptr);
    EXPECT_EQ(sheet->description_line_count, 1);
}

TEST_F(SheetSourceTest, ADescriptionThatCannotGrowKeepsItsLines)
{
    Sheet* sheet = New_Sheet();
    Append(sheet, "first\nsecond");
    // Makes the allocation for the longer description fail. The -1 below ends this before anything
    // later needs memory.
    platform::MemFailAfter(0);
    Append(sheet, "third");
    platform::MemFailAfter(-1);
    EXPECT_EQ(Description_Lines(sheet), (std::vector<std::string>{"first", "second"}));
    // "first" and "second" with their NULs are 6 + 7 bytes, the same as before the failed append.
    EXPECT_EQ(sheet->description_length, 13);
    shell.messages.clear(); // the memory failure message
}

TEST_F(SheetSourceTest, DefaultSourceNamesTakeTheirNumberOnceAndFilesShowTheirFolder)
{
    char name[300];
    // The size leaves out the closing NUL, hence 299 for a buffer of 300; the call with 8 further
    // down gives eight characters.
    Get_Sheet_File_Name(nullptr, name, 299);
    EXPECT_STREQ(name, "Unknown Spreadsheet");

    Sheet* sheet = New_Sheet();
    std::strcpy(sheet->file_name, "New Data");
    // This call uses up a number itself, so the name made next gets the one after it: if it
    // returns 4, the name is "New Data;5".
    const int next = Next_Page_Number(PAGE_NEW_DATA) + 1;
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_EQ(name, "New Data;" + std::to_string(next));
    EXPECT_EQ(sheet->loaded_number, next);
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_EQ(name, "New Data;" + std::to_string(next)) << "the number is kept";

    sheet->file_name[0] = '\0';
    // A loaded number of 0 means that none has been taken yet, so the next call draws a new one.
    // Without the reset the old number would be shown again.
    sheet->loaded_number = 0;
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_EQ(name, ";" + std::to_string(next + 1)) << "an empty name counts as New Data";

    std::strcpy(sheet->file_name, "ODBC Data");
    sheet->loaded_number = 0;
    // Default names are numbered by kind, so the expected number is asked for under the ODBC kind.
    const int odbc = Next_Page_Number(PAGE_ODBC_DATA) + 1;
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_EQ(name, "ODBC Data;" + std::to_string(odbc));

    std::strcpy(sheet->file_name, "trial.csv");
    std::strcpy(sheet->folder, "/data");
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_STREQ(name, "/data/trial.csv");
    std::strcpy(sheet->folder, "/data/");
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_STREQ(name, "/data/trial.csv") << "a folder with its separator";
    Get_Sheet_File_Name(sheet, name, 8);
    EXPECT_STREQ(name, "/data/tr") << "cut to the size";
    sheet->folder[0] = '\0';
    Get_Sheet_File_Name(sheet, name, 299);
    EXPECT_STREQ(name, "trial.csv");
}

// The path is split at its last separator, slash or backslash. A number after a semicolon is
// dropped from a default name because Get_Sheet_File_Name puts one there itself; "Loaded Data;x"
// has no number and stays whole.
TEST_F(SheetSourceTest, APathIsSplitIntoFolderAndNameAndANumberedDefaultNameLosesItsNumber)
{
    Sheet* sheet = New_Sheet();
    Set_Sheet_File_Path(sheet, "/data/trials/trial.csv");
    EXPECT_STREQ(sheet->file_name, "trial.csv");
    EXPECT_STREQ(sheet->folder, "/data/trials");
    EXPECT_STREQ(sheet->book->title, "/data/trials/trial.csv") << "a Book of one page takes the path";

    Set_Sheet_File_Path(sheet, "C:\\data\\old.xls");
    EXPECT_STREQ(sheet->file_name, "old.xls");
    EXPECT_STREQ(sheet->folder, "C:\\data");

    Set_Sheet_File_Path(sheet, "Loaded Data;2");
    EXPECT_STREQ(sheet->file_name, "Loaded Data");
    EXPECT_EQ(sheet->folder, Current_Folder()) << "a bare name gets the current folder";
    Set_Sheet_File_Path(sheet, "Loaded Data;x");
    EXPECT_STREQ(sheet->file_name, "Loaded Data;x");

    // A null path leaves the stored name alone, and a null sheet only has to be survived.
    Set_Sheet_File_Path(sheet, nullptr);
    EXPECT_STREQ(sheet->file_name, "Loaded Data;x");
    Set_Sheet_File_Path(nullptr, "/x");
}

TEST_F(SheetSourceTest, APageNamedFromAPathIsCutAndMadeUniqueInItsBook)
{
    Sheet* first = New_Sheet();
    // The name ends at the first dot, not at the last, but a dot in first place does not end it,
    // as ".hidden" shows.
    Set_Sheet_Name_From_Path(first, "/data/a.very.long.name.csv");
    EXPECT_STREQ(first->page_name, "a");
    Set_Sheet_Name_From_Path(first, "/data/.hidden");
    EXPECT_STREQ(first->page_name, ".hidden");
    Set_Sheet_Name_From_Path(first, "/d/abcdefghijklmnopqrstuvwxyz0123456789.txt");
    // The limit is 32 bytes: the 26 letters and the first six digits.
    EXPECT_STREQ(first->page_name, "abcdefghijklmnopqrstuvwxyz012345");
    Set_Sheet_Name_From_Path(first,
                             "/d/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                             "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.csv");
    // Each é takes two bytes, so 32 bytes are sixteen of them.
    EXPECT_EQ(std::strlen(first->page_name), 32u) << "whole characters only";

    // A second page of the same Book.
    Book* book = first->book;
    // The loading mark and the target Book together make the new window's sheet a page of this
    // Book instead of a Book of its own. The mark is set just for the creation.
    book->loading = 1;
    Set_Target_Book(book);
    Sheet* second = Create_Spreadsheet_Window();
    book->loading = 0;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, book);
    // The first page has to take "trial" before the second asks for it; only then does the second
    // get the number.
    Set_Sheet_Name_From_Path(first, "/data/trial.csv");
    Set_Sheet_Name_From_Path(second, "/data/trial.txt");
    EXPECT_STREQ(first->page_name, "trial");
    EXPECT_STREQ(second->page_name, "trial1");
}

// The test is on the last part of the path, after either separator: it must begin with the sheet
// prefix and end in ".TMP", case included. A folder that bears the prefix does not count, nor does
// the prefix made with "C".
TEST(ServerSheetFile, OnlyTheEnginesTemporarySheetFilesInUpperCase)
{
    const std::string prefix = platform::MakeTempPrefix('Q', "S");
    const struct
    {
        std::string path;
        int expected;
    } cases[] = {
        {"/tmp/m/" + prefix + "1f.TMP", 1},
        {prefix + ".TMP", 1},
        {"C:\\temp\\" + prefix + "2.TMP", 1},
        {"/tmp/m/" + prefix + "1f.tmp", 0},
        {"/tmp/m/" + platform::MakeTempPrefix('Q', "C") + "1f.TMP", 0},
        {"/tmp/" + prefix + "/data.TMP", 0},
        {".TMP", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_Server_Sheet_File(c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(Is_Server_Sheet_File(nullptr), 0);
}

// Several codes may share one name, as 12 and 73 do. A code without a name gives null, and the
// codes 5, 31, 92 and 93 in this list are those that leave a sheet without a data-source note
// above.
TEST(FileKindNames, TheNamedKindsAndTheFreeNumbers)
{
    const struct
    {
        int32_t code;
        const char* name;
    } named[] = {
        {7, "Clipboard"},
        {8, "QuarNel file"},
        {9, "QuarNel Spreadsheet"},
        {10, "Lotus file"},
        {12, "Excel file"},
        {17, "ODBC query"},
        {25, "Gauss file"},
        {30, "Notarix file"},
        {33, "Word RTF file"},
        {36, "DDE Link"},
        {38, "CSV Text file"},
        {41, "Text file"},
        {43, "BMP Graphics"},
        {50, "Quattro Windows"},
        {56, "SPlus file"},
        {58, "R data file"},
        {63, "OSIRIS file"},
        {64, "Affymetrix CEL file"},
        {68, "Affymetrix CDF file"},
        {69, "Affymetrix CHP file"},
        {71, "Compressed GZP file"},
        {72, "QuarNel Book"},
        {73, "Excel file"},
        {80, "Graphics file"},
        {81, "Open Office file"},
        {84, "Affymetrix CHP file"},
        {86, "Cornell Ecology file"},
        {88, "MapQTL Quantitative Data file"},
        {89, "Triple-S XML file"},
        {91, "CSPro Survey file"},
    };
    for (const auto& kind : named)
        EXPECT_STREQ(File_Kind_Name(kind.code), kind.name) << kind.code;
    for (const int32_t code : {0, 4, 5, 6, 31, 32, 34, 37, 42, 44, 47, 70, 90, 92, -1, 93})
        EXPECT_EQ(File_Kind_Name(code), nullptr) << code;
}

TEST(ByteOrder, NumbersFromTheOtherByteOrderAreReversedInPlace)
{
    int16_t small = 0x0102;
    Swap_Int16(&small);
    EXPECT_EQ(small, 0x0201);
    int32_t word = 0x0332D870;
    Swap_Int32(&word);
    // The bytes 03 32 D8 70 become 70 D8 32 03; the cast keeps the comparison unsigned.
    EXPECT_EQ(static_cast<uint32_t>(word), 0x70D83203u);
    double number = 1.5;
    Swap_Double(&number);
    unsigned char bytes[8];
    // The reversed value is looked at as bytes, since it is no longer a meaningful number. 1.5 is
    // 3F F8 followed by zeros from its high end, and a little-endian machine stores that end last,
    // so after the swap it comes first.
    std::memcpy(bytes, &number, 8);
    EXPECT_EQ(bytes[0], 0x3F);
    EXPECT_EQ(bytes[1], 0xF8);
    // A second swap restores the number exactly.
    Swap_Double(&number);
    EXPECT_EQ(number, 1.5);
    Swap_Int32(nullptr);
}

} // namespace
