// The xlsx reader: the zip and XML access, the part parsers' rules, packages made by hand, and
// workbooks written by peer programs (openpyxl, xlsxwriter in constant-memory mode,
// LibreOffice), each read to the values openpyxl reads from the same file.

#include "format_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/import_wizard.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "xlsx_worksheet_cells.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <minizip/unzip.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Exercises xlsx reading at three levels: single helpers, part parsers fed XML from memory through
// Parse_Xml_Buffer and a Xlsx_Read_State, and whole packages through q5s_read_xlsx. Most packages
// come from a Python script run in a shell, which also dumps the cells openpyxl sees, so that
// Expect_Peer_Values can set both readings side by side. Results arrive through shared state: the
// current sheet, the selection from Get_Xlsx_Selection and the recorded shell messages. Tests that
// read more than once therefore clear messages or release sheets in between, and the wizard tests
// reset g_script before each run.
constexpr const char* PYTHON = "/usr/bin/python3";
// Built from the source directory that the build passes in, so the script is not looked up
// relative to the directory the tests are started from.
const std::string PEER_SCRIPT = std::string(MIRELTA_SOURCE_DIR) + "/tests/sheet/formats/xlsx_peer.py";

// Returns what the command prints and stores the raw status of pclose, where 0 means that the
// command ended normally with exit code 0. When no pipe can be opened, the status is -1 and the
// text is empty.
std::string Run_Command(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n = 0;
    // Reads to the end of the stream before pclose. The command may print more than a pipe holds,
    // and closing early could end it with a broken pipe and a false failure status.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    *status = ::pclose(pipe);
    return output;
}

// One cell as openpyxl reads it.
struct Peer_Cell
{
    char kind; // 'n' number, 's' text, 'd' date serial
    // Kept as the printed text. Numbers and date serials are converted with std::stod at the
    // comparison, while texts and factor labels are compared as they are.
    std::string value;
};
using Peer_Cells = std::map<std::pair<int, int>, Peer_Cell>;

// Adds the peer script and the comparisons to Format_Test, whose folder, recorded shell messages
// and sheet helpers the tests use. Expectations inside a helper do not end the calling test, so a
// test that goes on to use a result checks it again itself.
class Xlsx_Reader : public Format_Test
{
protected:
    void SetUp() override
    {
        Format_Test::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a machine without Python
        // gives one clear message instead of a string of failed reads.
        ASSERT_TRUE(std::filesystem::exists(PYTHON)) << "the peer checks need " << PYTHON;
        // Set before each test so that a value left by another cannot bring the wizard up: whether
        // its pages are shown is meant to rest on the last argument of q5s_read_xlsx.
        Get_Spreadsheet_Options()->always_use_excel_wizard = 0;
    }
    void TearDown() override
    {
        // Uninstalls Scripted_Page, which answers from a global script, so that no later test has
        // its wizard answered by leftovers.
        Set_Import_Dialog_Shower(nullptr);
        Format_Test::TearDown();
    }

    // Joins the name to the test's folder and creates nothing, so it also serves for files that
    // are meant to be missing.
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Runs the peer script; the test fails when python or a module it needs is missing.
    std::string Peer(const std::string& arguments)
    {
        int status = 0;
        // The arguments reach the shell as one string, which is how callers pass several words at
        // once. Error output is joined to normal output so that a Python traceback appears in the
        // failure message below.
        const std::string output =
            Run_Command(std::string(PYTHON) + " " + PEER_SCRIPT + " " + arguments + " 2>&1", &status);
        EXPECT_EQ(status, 0) << "xlsx_peer.py " << arguments << ":\n" << output;
        return output;
    }
    std::string Handmade(const std::string& kind)
    {
        // The file is named after its kind, so different kinds can stand side by side within one
        // test. The path is returned even when the script fails, and the read that follows then
        // fails too.
        const std::string path = Path(kind + ".xlsx");
        Peer("handmade " + kind + " " + path);
        return path;
    }

    Peer_Cells Peer_Read(const std::string& path)
    {
        // Filled from one line per cell: row, column, kind and value, parted by tabs. Rows and
        // columns count from zero, with the headings in row 0. A blank cell that has no line gets
        // no entry, which the comparison treats as empty.
        Peer_Cells cells;
        std::istringstream lines(Peer("dump " + path));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream fields(line);
            std::string row, column, kind, value;
            std::getline(fields, row, '\t');
            std::getline(fields, column, '\t');
            std::getline(fields, kind, '\t');
            // Read without a tab as its end, so a tab inside a text stays part of the value.
            std::getline(fields, value);
            // Error output is mixed into the dump, so a line such as a warning may turn up here.
            // Without a kind of one character it is skipped before std::stoi could throw on it.
            if (kind.size() == 1)
                cells[{std::stoi(row), std::stoi(column)}] = {kind[0], value};
        }
        return cells;
    }

    // Reads without the wizard, into no given sheet unless the caller names one. The path goes
    // over in a writable, zeroed buffer of XLSX_PATH_SIZE, and snprintf cuts a longer path instead
    // of writing past the end.
    int Read(const std::string& path, Sheet* target = nullptr)
    {
        char buffer[XLSX_PATH_SIZE] = {};
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        return q5s_read_xlsx(target, buffer, nullptr, nullptr, 0);
    }

    // Compares whole messages, so a text with a different path or a missing final line break does
    // not count. It searches what was recorded since the messages were last cleared.
    bool Said(const std::string& text) const
    {
        for (const Recorded_Message& message : shell.messages)
            if (message.text == text)
                return true;
        return false;
    }

    // The sheet's cells beside what openpyxl read: the heading row names the columns, the
    // peer's rows 1.. are the sheet's rows (the fixtures have no blank rows).
    void Expect_Peer_Values(Sheet* sheet, const Peer_Cells& cells)
    {
        ASSERT_NE(sheet, nullptr);
        // Becomes the highest row number among the cells. As the headings are row 0, this is also
        // the number of data rows: cells in rows 0 to 9 mean nine values per column.
        int rows = 0;
        for (const auto& cell : cells)
            rows = std::max(rows, cell.first.first);
        // Has no bound of its own and ends at the first column without a heading, so a gap between
        // headings would leave the columns after it unchecked.
        for (int column = 0;; ++column)
        {
            const auto heading = cells.find({0, column});
            if (heading == cells.end())
                break;
            // Found by name and not by position, so the order of the columns in the sheet is not
            // part of this check.
            Column* found = Column_Named(sheet, heading->second.value);
            ASSERT_NE(found, nullptr) << "no column " << heading->second.value;
            const std::vector<double> numbers = Numbers_Of(found);
            // Fatal because the row loop below indexes numbers without a check of its own. The
            // list has an entry per row for text and factor columns too, so it serves as the row
            // count for every type.
            ASSERT_EQ(numbers.size(), static_cast<std::size_t>(rows)) << heading->second.value;
            for (int row = 1; row <= rows; ++row)
            {
                // How the cell is compared depends on the column's type first and on the peer's
                // kind second. In a number column a blank cell must equal the sheet's missing
                // value exactly. A date serial below 1 is a time of day, so only the fraction of
                // the sheet's number counts: a peer value of 0.75 accepts both 0.75 and 1.75. The
                // remaining values must agree to 1e-9.
                const auto cell = cells.find({row, column});
                const std::size_t at = static_cast<std::size_t>(row - 1);
                SCOPED_TRACE(heading->second.value + " row " + std::to_string(row));
                if (found->column_type == COLUMN_TEXT || found->column_type == COLUMN_LONG_TEXT)
                {
                    EXPECT_EQ(Texts_Of(found)[at], cell == cells.end() ? "" : cell->second.value);
                }
                else if (found->column_type == COLUMN_FACTOR)
                {
                    // A factor stores codes counted from 1, so code 2 stands for labels[1]. A code
                    // outside the list, as for a missing value, is read as an empty label and so
                    // matches a blank cell of the peer.
                    const std::vector<std::string> labels = Labels_Of(found);
                    const double code = numbers[at];
                    const std::string label =
                        code >= 1 && code <= labels.size() ? labels[static_cast<std::size_t>(code) - 1] : "";
                    EXPECT_EQ(label, cell == cells.end() ? "" : cell->second.value);
                }
                else if (cell == cells.end())
                    EXPECT_EQ(numbers[at], sheet->missing_value);
                else if (cell->second.kind == 'd' && std::stod(cell->second.value) < 1)
                    EXPECT_NEAR(std::fmod(numbers[at], 1.0), std::stod(cell->second.value),
                                1e-9); // a time of day
                else
                    EXPECT_NEAR(numbers[at], std::stod(cell->second.value), 1e-9);
            }
        }
    }
};

// Zip and XML access.

TEST(Xlsx_Package, Cell_References)
{
    struct Case
    {
        const char* text;
        // Chooses between the call with four outputs and the one with two. The short call never
        // sees the last column and row, which therefore keep their starting value.
        bool range;
        int result;
        int32_t first_column, first_row, last_column, last_row;
    };
    // Columns and rows come out counted from zero: AB12 is column 1 * 26 + 2 - 1 = 27 and row 11.
    // ZZ to AAA is the step from 701 to 702. XFD and row 1048576 are the last ones accepted; XFE,
    // row 1048577 and row 0 are refused. A range that fails after its first corner has already
    // written that corner, as "B2:" shows with 1 and 1, so a caller must go by the result and not
    // by the outputs.
    const Case cases[] = {
        {"AB12", false, 1, 27, 11, -9, -9},
        {"AB12", true, 0, 27, 11, -9, -9},
        {"A1:XFD1048576", true, 1, 0, 0, 16383, 1048575},
        {"a1:c10", true, 1, 0, 0, 2, 9},
        {"ZZ1", false, 1, 701, 0, -9, -9},
        {"AAA3", false, 1, 702, 2, -9, -9},
        {"1A", false, 0, -9, -9, -9, -9},
        {"A0", false, 0, -9, -9, -9, -9},
        {"A1048577", false, 0, -9, -9, -9, -9},
        {"XFE1", false, 0, -9, -9, -9, -9},
        {"ABCD1", false, 0, -9, -9, -9, -9},
        {"B2:", true, 0, 1, 1, -9, -9},
        {"B2:7", true, 0, 1, 1, -9, -9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // -9 is no possible index, so an output that the parser leaves alone can be told from one
        // set to 0.
        int32_t fc = -9, fr = -9, lc = -9, lr = -9;
        const int result =
            c.range ? Parse_Cell_Range(c.text, &fc, &fr, &lc, &lr) : Parse_Cell_Range(c.text, &fc, &fr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(fc, c.first_column);
        EXPECT_EQ(fr, c.first_row);
        EXPECT_EQ(lc, c.last_column);
        EXPECT_EQ(lr, c.last_row);
    }
}

TEST(Xlsx_Package, Text_Buffer_Grows_And_Keeps_Empty_Texts_Out)
{
    // Appending an empty text succeeds without allocating, so the buffer is still null afterwards.
    // Code that uses such a buffer must allow for that. A null pointer to the buffer itself is
    // refused with 0.
    char* buffer = nullptr;
    std::size_t capacity = 0, length = 0;
    EXPECT_EQ(Append_Text_Buffer(&buffer, &capacity, &length, ""), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Append_Text_Buffer(nullptr, &capacity, &length, "x"), 0);
    std::string expected;
    // The pieces add up to 31890 bytes, so the buffer has to grow while it holds text, and the
    // comparison at the end would show bytes lost in a move.
    for (int i = 0; i < 3000; ++i)
    {
        const std::string piece = "piece " + std::to_string(i) + ";";
        ASSERT_EQ(Append_Text_Buffer(&buffer, &capacity, &length, piece.c_str()), 1);
        expected += piece;
    }
    EXPECT_EQ(length, expected.size());
    // Strictly greater, because the closing zero needs a byte that length does not count. Building
    // a std::string from the bare pointer on the next line relies on that zero.
    EXPECT_GT(capacity, length);
    EXPECT_EQ(std::string(buffer), expected);
    // The caller owns the grown buffer and releases it with free, not delete.
    std::free(buffer);
}

TEST(Xlsx_Package, Utf8_Cuts_Never_Split_A_Character)
{
    // The characters take 1, 2, 3 and 4 bytes, so the places where a cut may fall are 0, 1, 3, 6
    // and 10.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 100), text.size());
    // Byte 2 lies inside the second character, so the cut falls back to 1. In the same way 5 falls
    // back to 3, and 9 to 6, while limits that already lie on a boundary are kept.
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 2), 1u);
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 3), 3u);
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 5), 3u);
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 6), 6u);
    EXPECT_EQ(Utf8_Cut(text.data(), text.size(), 9), 6u);
}

// The part parsers' rules.

TEST(Xlsx_Parts, Style_Categories)
{
    struct Code
    {
        const char* code;
        int category;
    };
    // A category from 0 up is the number of decimals, 10 is a date, 11 a time, 12 both, and -1 a
    // code that gets no category, such as a percentage or mm:ss. Parts in brackets like [Red] do
    // not disturb the result, and the sections of a code are not added together: "0.0;-0.0" has
    // one decimal, not two.
    const Code codes[] = {{"dd/mm/yyyy", 10},
                          {"hh:mm", 11},
                          {"dd/mm/yyyy hh:mm", 12},
                          {"0.000", 3},
                          {"0", 0},
                          {"#,##0.00;[Red]-#,##0.00", 2},
                          {"0.0;-0.0", 1},
                          {"mm:ss", -1},
                          {"General", -1},
                          {"yyyy-mm-dd", 10},
                          {"[$-409]mmmm d, yyyy", 10},
                          {"0.00%", -1}};
    for (const Code& c : codes)
        EXPECT_EQ(Format_Code_Category(c.code), c.category) << c.code;
    // The built-in formats alone: 17 is mmm-yy, 27 to 36 and 50 to 58 the East Asian dates and times.
    const std::pair<int, int> ids[] = {{14, 10},  {17, 10},  {1, 0},   {2, 2},   {22, 12}, {20, 11}, {0, -1},
                                       {164, -1}, {100, -1}, {27, 10}, {32, 11}, {58, 10}, {59, -1}};
    for (const auto& id : ids)
        EXPECT_EQ(Number_Format_Id_Category(id.first), id.second) << id.first;
    // The four spellings of true are accepted and other words are false. Null is false as well, so
    // the value of an absent attribute can be passed on without a check.
    for (const char* yes : {"1", "true", "TRUE", "True"})
        EXPECT_TRUE(Xml_Boolean(yes)) << yes;
    for (const char* no : {"0", "false", "", "yes", "2"})
        EXPECT_FALSE(Xml_Boolean(no)) << no;
    EXPECT_FALSE(Xml_Boolean(nullptr));
}

TEST(Xlsx_Parts, Styles_Give_Cell_Formats_Their_Categories)
{
    Xlsx_Read_State state;
    // The xf under cellStyleXfs must not be counted: cells refer to the cellXfs entries by
    // position, so one entry too many would shift the format of every cell. It carries a date
    // format, which would show up as a 10 at the front of the list.
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/><numFmt numFmtId=\"165\" "
        "formatCode=\"hh:mm\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"165\" applyNumberFormat=\"true\"/><xf numFmtId=\"14\" applyNumberFormat=\"0\"/>"
        "<xf numFmtId=\"14\" applyNumberFormat=\"false\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    ASSERT_EQ(Parse_Xml_Buffer(state, styles.data(), styles.size(), Styles_Start, Styles_End, nullptr), 1);
    // Six entries for six xf. The codes of 164 and 165 give 3 and 11. Format 14 is a date, yet it
    // gives -1 where applyNumberFormat is "0" or "false"; leaving the attribute out does not
    // switch the format off, so the last entry is 10.
    EXPECT_EQ(state.xf_categories, (std::vector<int8_t>{-1, 3, 11, -1, -1, 10}));
}

// The escapes of shared strings, in one pass from the left: a control character, the
// underscore that keeps a literal escape, a character beyond ASCII, and near misses left alone.
TEST(Xlsx_Parts, Shared_String_Escapes_Are_Decoded)
{
    // The second case shows why one pass matters: _x005F_ becomes an underscore, and the _x0041_
    // which that completes must stay as text instead of turning into A.
    const std::pair<std::string, std::string> cases[] = {
        {"cr_x000D_here", "cr\rhere"},
        {"_x005F_x0041_ stays", "_x0041_ stays"},
        {"_x0041__x0042_", "AB"},
        {"caf_x00E9_ _x20AC_", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"_x00zz_ _x0041 x0041_ _X0041_", "_x00zz_ _x0041 x0041_ _X0041_"},
        {"tail _x004", "tail _x004"},
        {"no escape", "no escape"}};
    for (const auto& [written, read] : cases)
    {
        std::string text = written;
        // Decoding works within the text's own bytes and returns the new length. The text can only
        // shrink, as seven characters become at most three bytes, and the resize drops what is
        // left behind the end.
        text.resize(Decode_Xstring_Escapes(text.data(), text.size()));
        EXPECT_EQ(text, read) << written;
    }
}

// A file's own number formats give their cell formats the category of their code whatever id
// the writer chose (gnumeric numbers its own from 100, a file may give a built-in id a code of
// its own), and a numFmts or cellXfs without its optional count still counts every entry.
TEST(Xlsx_Parts, Own_Number_Formats_Of_Any_Id_And_Without_Counts)
{
    Xlsx_Read_State state;
    const std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"100\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"50\" "
        "formatCode=\"0.00\"/><numFmt numFmtId=\"14\" formatCode=\"0.0\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"100\" applyNumberFormat=\"1\"/><xf numFmtId=\"50\"/>"
        "<xf numFmtId=\"14\"/><xf numFmtId=\"17\"/></cellXfs></styleSheet>";
    ASSERT_EQ(Parse_Xml_Buffer(state, styles.data(), styles.size(), Styles_Start, Styles_End, nullptr), 1);
    // Id 50 alone would be a date and id 14 too, but the codes in the file win and give 2 and 1.
    // Id 17 has no code in the file and falls back to its built-in date category.
    EXPECT_EQ(state.xf_categories, (std::vector<int8_t>{-1, 10, 2, 1, 10}));
}

TEST_F(Xlsx_Reader, Shared_Strings_And_Cell_Types)
{
    // The sixth shared string is three rich-text runs (the reading guide left out); t="b" 1 is
    // the number 1, t="e" is empty, t="str" is its cached text, an empty v is 0.
    ASSERT_EQ(Read(Handmade("cell-types")), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Shared")), (std::vector<std::string>{"Rich text", "s0"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Bool")), (std::vector<double>{1, 0}));
    // The error cell holds the sheet's missing value. That value compares equal to itself here, so
    // it is an ordinary number set aside for the purpose and not a NaN.
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Error")), (std::vector<double>{sheet->missing_value, 2}));
    EXPECT_EQ(Texts_Of(Column_Named(sheet, "Str")), (std::vector<std::string>{"cached", "inline"}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Empty")), (std::vector<double>{0, 4}));
}

TEST_F(Xlsx_Reader, Shared_String_Counts_Are_Checked)
{
    struct Case
    {
        const char* sst;
        const char* message;
    };
    // A count is needed, must not be negative and is refused at 16777216, which is 2 to the power
    // 24. The last case promises one string and brings three, so the count is a bound on what is
    // stored and not a mere hint.
    const Case cases[] = {
        {"<sst><si><t>a</t></si></sst>", "Missing Unique count in Excel Shared String Table"},
        {"<sst uniqueCount=\"-1\"/>", "Illegal Unique count in Excel Shared String Table"},
        {"<sst uniqueCount=\"16777216\"/>", "Illegal Unique count in Excel Shared String Table"},
        {"<sst uniqueCount=\"1\"><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si></sst>",
         "Too many strings in Excel Shared String Table"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sst);
        // Needed between cases: two of them expect the same first message and all share the
        // second, so an old message could make a later case pass.
        shell.messages.clear();
        Xlsx_Read_State state;
        state.text_limit = 100;
        EXPECT_EQ(Parse_Xml_Buffer(state, c.sst, std::strlen(c.sst), Shared_Strings_Start, Shared_Strings_End,
                                   Shared_Strings_Text),
                  0);
        // The handler names the cause itself, and the general message about ill-formed contents
        // comes in addition, even though the XML is well formed in these cases.
        EXPECT_TRUE(Said(c.message));
        EXPECT_TRUE(Said("Ill formed XML contents in Excel 2007-2010 file"));
    }
    // A string longer than the text limit is cut to it, on a character boundary.
    Xlsx_Read_State state;
    // The limit counts bytes: 60 letters of two bytes make 120, and the 100 that remain are 50
    // whole letters.
    state.text_limit = 100;
    std::string long_text;
    for (int i = 0; i < 60; ++i)
        long_text += "\xC3\xA9"; // é, two bytes
    const std::string sst = "<sst uniqueCount=\"1\"><si><t>" + long_text + "</t></si></sst>";
    ASSERT_EQ(Parse_Xml_Buffer(state, sst.data(), sst.size(), Shared_Strings_Start, Shared_Strings_End,
                               Shared_Strings_Text),
              1);
    ASSERT_EQ(state.strings.size(), 1u);
    EXPECT_EQ(std::string(state.strings[0]), long_text.substr(0, 100));
}

TEST_F(Xlsx_Reader, Malformed_Xml_Names_Its_Line)
{
    const char* xml = "<sst uniqueCount=\"1\">\n<si><t>a</si></sst>";
    Xlsx_Read_State state;
    EXPECT_EQ(Parse_Xml_Buffer(state, xml, std::strlen(xml), Shared_Strings_Start, Shared_Strings_End,
                               Shared_Strings_Text),
              0);
    EXPECT_TRUE(Said("XML Parse error at line 2:\nmismatched tag\n"));
}

// Packages made by hand.

TEST_F(Xlsx_Reader, Package_Refusals)
{
    struct Case
    {
        std::string kind;
        int result;
        std::string message;
    };
    // The first three give 0, but a worksheet whose one cell is blank gives 1 with a message and
    // still no sheet. A caller that gets 1 must therefore check that there is a current sheet
    // before using it.
    const std::vector<Case> cases = {
        {"empty", 0, "Excel 2007-2010 file " + Path("empty.xlsx") + " is empty"},
        {"no-workbook", 0, "Worksheet part not found in Excel 2007-2010 file"},
        {"too-large", 0, "Spreadsheet too large for this version of QuarNel"},
        {"one-cell-blank", 1, "The selected worksheet Data is blank."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        shell.messages.clear();
        EXPECT_EQ(Read(Handmade(c.kind)), c.result);
        EXPECT_TRUE(Said(c.message)) << (shell.messages.empty() ? "" : shell.messages.front().text);
        // Holds for the blank worksheet as well as the failures: no half-built sheet may be left
        // behind as the current one.
        EXPECT_EQ(Get_Current_Sheet(), nullptr);
    }
    shell.messages.clear();
    EXPECT_EQ(Read(Path("missing.xlsx")), 0);
    EXPECT_TRUE(Said("Excel 2007-2010 file " + Path("missing.xlsx") + " not found"));
    // A file that exists but is no zip gets a message of its own, different from those for a
    // missing file and an empty one.
    const std::string text = Path("text.xlsx");
    std::FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("not a zip", file);
    std::fclose(file);
    EXPECT_EQ(Read(text), 0);
    EXPECT_TRUE(Said("Cannot open " + text + " as a Excel 2007-2010 XLSX file (maybe corrupt?)"));
    // No path and no file chooser: nothing is read.
    EXPECT_EQ(Read(""), 0);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
    // openpyxl's workbook with a wrong CRC stored for its relationships part (openpyxl refuses
    // it too): refused with a message that names the part.
    shell.messages.clear();
    // The result is kept in a variable so that the two checks after it look at the state the read
    // left. This package is a stored fixture, since the script's other packages have correct
    // checksums.
    const int damaged = Read(MIRELTA_FIXTURES_DIR "/foreign_files/bad_crc_relationships.xlsx");
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
    EXPECT_TRUE(
        Said("The Excel 2007-2010 file is damaged: its part xl/_rels/workbook.xml.rels fails its CRC check."))
        << (shell.messages.empty() ? "no message" : shell.messages.front().text);
}

TEST_F(Xlsx_Reader, One_Cell_Dimension_With_A_Value)
{
    // A1 with a value is one cell: a heading with no data rows gives the no-data error of the
    // columns, not the blank-worksheet warning.
    shell.messages.clear();
    // The lone value ends up as data, in one column with one row, and no message is shown.
    ASSERT_EQ(Read(Handmade("one-cell-value")), 1);
    EXPECT_TRUE(shell.messages.empty());
    ASSERT_NE(Get_Current_Sheet(), nullptr);
    ASSERT_EQ(Get_Current_Sheet()->column_count, 1);
    // The count is 1, yet the value is in the second link of the column list. The link at the head
    // is not counted, so a walk over the data columns starts at its next.
    EXPECT_EQ(Numbers_Of(Get_Current_Sheet()->first_column->next), (std::vector<double>{42}));
}

TEST_F(Xlsx_Reader, Named_Ranges_Of_The_Workbook)
{
    // Names on worksheets that do not exist warn once per worksheet; #REF! and formulas are
    // dropped silently; whole columns and rows take every row or column; a quoted name with
    // accented letters finds its worksheet; the 1904 flag reads "true" as the format writes it.
    const std::string workbook =
        "<workbook><workbookPr date1904=\"true\"/><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Ern\xC3\xA9\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
        "<definedName name=\"Lost\">Missing!$A$1:$B$2</definedName>"
        "<definedName name=\"Lost2\">missing!$A$1:$B$9</definedName>"
        "<definedName name=\"Gone\">#REF!$A$1:$B$2</definedName>"
        "<definedName name=\"Columns\">Data!$A:$C</definedName>"
        "<definedName name=\"Rows\">Data!$2:$5</definedName>"
        "<definedName name=\"Accents\">'Ern\xC3\xA9'!$B$2:$D$4</definedName>"
        "<definedName name=\"Formula\">SUM(Data!$A$1:$A$3)</definedName>"
        "</definedNames></workbook>";
    // No file is involved: the workbook part goes through the parser alone. The ranges are still
    // read from the shared selection below and not from this state.
    Xlsx_Read_State state;
    ASSERT_EQ(Parse_Xml_Buffer(state, workbook.data(), workbook.size(), Workbook_Start, Workbook_End,
                               Workbook_Text),
              1);
    EXPECT_EQ(state.date_1904, 1);
    // Counts messages by their beginning. Lost and Lost2 spell the worksheet as Missing and
    // missing, so a single warning, in the first spelling, shows that the names are compared
    // without regard to case.
    int warnings = 0;
    for (const Recorded_Message& message : shell.messages)
        warnings += message.text.rfind("Named range's sheet not found in Excel workbook: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Said("Named range's sheet not found in Excel workbook: Missing"));
    const Excel_Import_Selection* selection = Get_Xlsx_Selection();
    ASSERT_NE(selection, nullptr);
    // Of seven names three remain: two were lost with their worksheet, one points to #REF! and one
    // is a formula. The rest keep the order of the file.
    ASSERT_EQ(selection->named_range_count, 3);
    const auto range = [&](int i)
    {
        const Named_Range_Entry& r = selection->named_ranges[i];
        return std::vector<int32_t>{r.sheet_ordinal, r.first_column, r.first_row, r.last_column, r.last_row};
    };
    // Limits count from zero and include the last cell. $A:$C has no rows, so it gets 0 to
    // 1048575; $2:$5 has no columns and gets 0 to 16383. The first number is the worksheet's place
    // in the workbook, which is 1 for the quoted name.
    EXPECT_EQ(range(0), (std::vector<int32_t>{0, 0, 0, 2, 1048575}));
    EXPECT_EQ(range(1), (std::vector<int32_t>{0, 0, 1, 16383, 4}));
    EXPECT_EQ(range(2), (std::vector<int32_t>{1, 1, 1, 3, 3}));
}

TEST_F(Xlsx_Reader, First_Worksheet_Found_Through_The_Relationships)
{
    // Read after a workbook with named ranges, it lists only its own worksheets.
    const std::string fixture = Path("fixture.xlsx");
    // This first read is there only to leave named ranges in the shared selection; without it the
    // check for a count of 0 below would prove little.
    Peer("openpyxl " + fixture);
    ASSERT_EQ(Read(fixture), 1);
    Deallocate_Sheet(Get_Current_Sheet(), 1, 0);
    ASSERT_EQ(Read(Handmade("sheet3")), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Third")), (std::vector<double>{3}));
    const Excel_Import_Selection* selection = Get_Xlsx_Selection();
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->worksheet_count, 2);
    EXPECT_EQ(selection->named_range_count, 0);
    // The list follows the order of the workbook and not the stored positions, which are 2 and
    // then 0. An index into the list must not be used as a position, nor the other way round.
    EXPECT_EQ(selection->worksheets[0].stream_position, 2);
    EXPECT_EQ(selection->worksheets[1].stream_position, 0);
}

TEST_F(Xlsx_Reader, Rows_And_Cells_Without_References_Follow_The_One_Before)
{
    ASSERT_EQ(Read(Handmade("no-r")), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    const double m = sheet->missing_value;
    // In the second row A is missing while 5 and 6 stand in B and C, and 7 of the third row stands
    // in A. The running column must therefore start afresh with each row instead of counting on.
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "A")), (std::vector<double>{1, m, 7}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "B")), (std::vector<double>{2, 5, m}));
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "C")), (std::vector<double>{3, 6, m}));
}

TEST_F(Xlsx_Reader, A_Part_Of_Exactly_One_Piece_Is_Read_To_Its_End)
{
    // When a part ends just where a piece does, the last piece is full and no short read marks the
    // end. The 7 in the last row shows that the rows up to the end were still taken in.
    ASSERT_EQ(Read(Handmade("exact-piece")), 1);
    EXPECT_EQ(Numbers_Of(Column_Named(Get_Current_Sheet(), "Value")), (std::vector<double>{2.5, 7}));
}

// Workbooks written by peers.

TEST_F(Xlsx_Reader, Openpyxl_Workbook_Reads_As_Openpyxl_Reads_It)
{
    const std::string path = Path("fixture.xlsx");
    Peer("openpyxl " + path);
    ASSERT_EQ(Read(path), 1);
    Sheet* sheet = Get_Current_Sheet();
    Expect_Peer_Values(sheet, Peer_Read(path));
    // The number formats: a date, a time and three decimals.
    Column* sown = Column_Named(sheet, "Sown");
    ASSERT_NE(sown, nullptr);
    // The fixture is made without the 1904 argument here, so its date column keeps base 0.
    EXPECT_EQ(sown->date_base, 0);
    // The comment on the Yield heading is the column's description.
    EXPECT_NE(std::string(Column_Named(sheet, "Yield")->description).find("Plot yield in t/ha"),
              std::string::npos);

    // The worksheets (the chart sheet left out, the hidden one kept) and the named ranges (the
    // single cell and #REF! dropped, without a message).
    const Excel_Import_Selection* selection = Get_Xlsx_Selection();
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->worksheet_count, 3);
    EXPECT_STREQ(selection->worksheets[0].name, "My Sheet");
    EXPECT_STREQ(selection->worksheets[1].name, "It's");
    EXPECT_STREQ(selection->worksheets[2].name, "Hidden");
    ASSERT_EQ(selection->named_range_count, 2);
    const Named_Range_Entry& block = selection->named_ranges[0];
    EXPECT_STREQ(block.name, "Block");
    EXPECT_EQ(block.sheet_ordinal, 0);
    // First column, first row, last column, last row, from zero with the last included: A1 to C10.
    EXPECT_EQ(std::vector<int32_t>({block.first_column, block.first_row, block.last_column, block.last_row}),
              std::vector<int32_t>({0, 0, 2, 9}));
    const Named_Range_Entry& column_b = selection->named_ranges[1];
    EXPECT_STREQ(column_b.name, "Column_B");
    EXPECT_EQ(column_b.sheet_ordinal, 1);
    // B2 to B9 on the second worksheet, eight cells. The wizard test reads this very range and
    // expects eight numbers.
    EXPECT_EQ(std::vector<int32_t>(
                  {column_b.first_column, column_b.first_row, column_b.last_column, column_b.last_row}),
              std::vector<int32_t>({1, 1, 1, 8}));
    for (const Recorded_Message& message : shell.messages)
        EXPECT_EQ(message.text.find("Named range"), std::string::npos) << message.text;
}

TEST_F(Xlsx_Reader, Dates_Of_1904_Workbooks_From_Openpyxl_And_LibreOffice)
{
    const std::string path = Path("fixture1904.xlsx");
    // The extra word makes the script write a workbook that counts its dates from 1904. Both
    // readers must then arrive at the same serials from it.
    Peer("openpyxl " + path + " 1904");
    ASSERT_EQ(Read(path), 1);
    Expect_Peer_Values(Get_Current_Sheet(), Peer_Read(path));
    Deallocate_Sheet(Get_Current_Sheet(), 1, 0);

    // LibreOffice writes date1904="true".
    const std::filesystem::path converted = folder / "calc";
    // The converted file keeps the name of its source, so it needs a folder of its own or it would
    // replace the workbook it is made from.
    std::filesystem::create_directories(converted);
    int status = 0;
    // HOME points into the test's folder, so LibreOffice sets up its profile there and neither
    // reads nor changes the one of the user running the tests.
    const std::string output =
        Run_Command("cd '" + converted.string() + "' && HOME='" + folder.string() +
                        "' soffice --headless --calc --convert-to xlsx:'Calc MS Excel 2007 XML' --outdir '" +
                        converted.string() + "' '" + path + "' 2>&1",
                    &status);
    ASSERT_EQ(status, 0) << "LibreOffice (soffice) is needed for this check:\n" << output;
    const std::string calc = (converted / "fixture1904.xlsx").string();
    // Checked apart from the status, as an exit code of 0 does not prove that a file was written.
    // The output is added to the failure message to show why.
    ASSERT_TRUE(std::filesystem::exists(calc)) << output;
    ASSERT_EQ(Read(calc), 1);
    // Compared with what openpyxl reads from the converted file, not from the first one, so a
    // change made by the conversion does not count against the reader.
    Expect_Peer_Values(Get_Current_Sheet(), Peer_Read(calc));
}

TEST_F(Xlsx_Reader, Constant_Memory_Xlsxwriter_Inline_Strings)
{
    const std::string path = Path("constant.xlsx");
    // In this mode xlsxwriter puts the texts into the cells themselves instead of a shared table,
    // which takes the reader down its path for inline strings.
    Peer("xlsxwriter " + path);
    ASSERT_EQ(Read(path), 1);
    Expect_Peer_Values(Get_Current_Sheet(), Peer_Read(path));
}

// The bytes of one part of an xlsx package ("" when it has none).
std::string Package_Part(const std::string& path, const char* part)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return "";
    std::string bytes;
    unz_file_info64 info{};
    // The size must be known before the read, as the buffer is made to fit the whole part. Both
    // calls have to succeed, and the second works on the entry that the first has made current.
    if (unzLocateFile(zip, part, 0) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
    {
        bytes.resize(static_cast<std::size_t>(info.uncompressed_size));
        // On failure the partly filled buffer is dropped, so a damaged part looks like an absent
        // one to the caller, and half a part is never parsed.
        if (!Read_Zip_Entry(zip, bytes.data(), bytes.size(), ""))
            bytes.clear();
    }
    unzClose(zip);
    return bytes;
}

// The first worksheet of a package into the cell store, through the worksheet scanner or the
// general XML parser, after its shared strings and styles.
std::vector<std::string> Worksheet_Cells_Of(const std::string& path, bool scanner)
{
    Xlsx_Read_State state;
    // Set by hand, since the state is not made by the reader here. Both ways of parsing get the
    // same limit, so a long text is cut alike in both lists.
    state.text_limit = 1000;
    const std::string strings = Package_Part(path, "xl/sharedStrings.xml");
    const std::string styles = Package_Part(path, "xl/styles.xml");
    const std::string sheet = Package_Part(path, "xl/worksheets/sheet1.xml");
    EXPECT_FALSE(sheet.empty()) << path;
    // Optional, as a workbook with inline strings may have no such part. Strings and styles must
    // be parsed before the worksheet, whose cells refer to both by number.
    if (!strings.empty())
    {
        EXPECT_EQ(Parse_Xml_Buffer(state, strings.data(), strings.size(), Shared_Strings_Start,
                                   Shared_Strings_End, Shared_Strings_Text),
                  1);
    }
    if (!styles.empty())
    {
        EXPECT_EQ(Parse_Xml_Buffer(state, styles.data(), styles.size(), Styles_Start, Styles_End, nullptr),
                  1);
    }
    // The one step that differs between the two calls a test makes for a file. Everything before
    // it is the same, so a difference in the lists comes from the scanner or the parser.
    EXPECT_EQ(scanner ? Scan_Worksheet_Xml(state, sheet.data(), sheet.size())
                      : Parse_Xml_Buffer(state, sheet.data(), sheet.size(), Worksheet_Start, Worksheet_End,
                                         Worksheet_Text),
              1);
    std::vector<std::string> cells;
    // Without a store there is nothing to list and the result stays empty, which the calling test
    // treats as a failure.
    if (state.store)
        cells = Worksheet_Cells(*state.store);
    return cells;
}

// The worksheets each peer writes, with its own shape of XML (shared or inline strings, spans,
// styles, declarations, prefixes), read as openpyxl reads them; the worksheet scanner gives
// the cells the general XML parser gives.
TEST_F(Xlsx_Reader, Workbooks_Of_Every_Peer_Read_As_Openpyxl_Reads_Them)
{
    const std::string fixture = Path("fixture.xlsx");
    // Must come before the loop: the LibreOffice and gnumeric entries convert this workbook, and
    // the first entry hands it over as it is.
    Peer("openpyxl " + fixture);
    const std::filesystem::path converted = folder / "converted";
    std::filesystem::create_directories(converted);
    // Runs a converter and names the program in the failure message, so that a missing
    // installation is not taken for a fault of the reader. It does not end the test; the check for
    // the file after it does.
    const auto run = [&](const std::string& command, const std::string& needs)
    {
        int status = 0;
        const std::string output = Run_Command(command + " 2>&1", &status);
        EXPECT_EQ(status, 0) << needs << " is needed for this check:\n" << output;
    };
    struct Peer_Workbook
    {
        const char* peer;
        // Called inside the loop and not while the table is built, so a failure while the file is
        // made is reported under the name of its peer.
        std::function<std::string()> make; // the workbook's path
    };
    const std::vector<Peer_Workbook> workbooks = {
        {"openpyxl", [&] { return fixture; }},
        {"xlsxwriter, constant memory",
         [&]
         {
             Peer("xlsxwriter " + Path("constant.xlsx"));
             return Path("constant.xlsx");
         }},
        {"xlsxwriter, shared strings",
         [&]
         {
             Peer("xlsxwriter " + Path("shared.xlsx") + " shared");
             return Path("shared.xlsx");
         }},
        {"LibreOffice",
         [&]
         {
             run("cd '" + converted.string() + "' && HOME='" + folder.string() +
                     "' soffice --headless --calc --convert-to xlsx:'Calc MS Excel 2007 XML' --outdir '" +
                     converted.string() + "' '" + fixture + "'",
                 "LibreOffice (soffice)");
             return (converted / "fixture.xlsx").string();
         }},
        {"gnumeric",
         [&]
         {
             const std::string out = Path("gnumeric.xlsx");
             run("HOME='" + folder.string() + "' ssconvert --export-type=Gnumeric_Excel:xlsx2 '" + fixture +
                     "' '" + out + "'",
                 "gnumeric (ssconvert)");
             return out;
         }},
    };
    for (const Peer_Workbook& workbook : workbooks)
    {
        SCOPED_TRACE(workbook.peer);
        const std::string path = workbook.make();
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::vector<std::string> scanned = Worksheet_Cells_Of(path, true);
        // Two empty lists would be equal, so the comparison that follows means something only if
        // cells were found.
        EXPECT_FALSE(scanned.empty());
        EXPECT_EQ(scanned, Worksheet_Cells_Of(path, false));
        ASSERT_EQ(Read(path), 1);
        Expect_Peer_Values(Get_Current_Sheet(), Peer_Read(path));
        // Closes the whole book and clears the current sheet, so that the next peer's comparison
        // cannot pass on the sheet of the one before.
        Close_Book(Get_Current_Sheet()->book, 0);
        Set_Current_Sheet(nullptr);
    }
}

TEST_F(Xlsx_Reader, The_Open_Dispatcher_Reads_Kind_73)
{
    const std::string path = Path("fixture.xlsx");
    Peer("openpyxl " + path);
    Sheet_Readers readers = Get_Sheet_Readers();
    readers.read_xlsx = Open_Xlsx_File;
    Set_Sheet_Readers(readers);
    EXPECT_EQ(Open_Xlsx_File(nullptr, path.c_str()), 1);
    // Taken out again before the values are compared, so a failed check there cannot leave the
    // reader installed for later tests. Get_Sheet_Readers is held as a copy, so a change takes
    // effect only once it is set.
    readers.read_xlsx = nullptr;
    Set_Sheet_Readers(readers);
    Expect_Peer_Values(Get_Current_Sheet(), Peer_Read(path));
}

TEST_F(Xlsx_Reader, Conversion_To_A_Book_Leaves_The_Current_Sheet)
{
    const std::string path = Path("fixture.xlsx");
    Peer("openpyxl " + path);
    // An unrelated workbook is opened first, so that there is a current sheet for the conversion
    // to disturb.
    ASSERT_EQ(Read(Handmade("sheet3")), 1);
    Sheet* before = Get_Current_Sheet();
    const std::string book = Path("fixture.qwb");
    EXPECT_EQ(Convert_XLSX_To_Book(path.c_str(), book.c_str(), 0), 1);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << message.text;
    // Compares pointers: the very same sheet must be current, not an equal one. The conversion has
    // to put it back after reading into a sheet of its own.
    EXPECT_EQ(Get_Current_Sheet(), before);
    Book_Sheet_List* list = nullptr;
    ASSERT_GE(Read_Book_Sheet_List(book.c_str(), &list, 0), 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->page_count, 1);
    std::vector<std::string> names;
    // The names are copied into strings because the list they stand in is released right after the
    // loop.
    for (int32_t i = 0; i < list->pages[0].column_count; ++i)
        names.emplace_back(list->pages[0].columns[i].name);
    platform::MemFree(list);
    EXPECT_EQ(names, (std::vector<std::string>{"Genotype", "Yield", "Sown", "Time", "Weight", "Place"}));
    // A failed read saves nothing and still leaves the current sheet.
    EXPECT_EQ(Convert_XLSX_To_Book(Handmade("no-workbook").c_str(), Path("none.qwb").c_str(), 0), 0);
    EXPECT_EQ(Get_Current_Sheet(), before);
    // The read fails before anything is saved, so not even an empty book may appear at the target
    // path.
    EXPECT_FALSE(std::filesystem::exists(Path("none.qwb")));
}

// The wizard's pages as the shell installs them.

struct Page_Script
{
    // Scripted_Page uses just the button. The kind beside it makes the script readable, and the
    // test compares the kinds really shown afterwards.
    std::vector<std::pair<int, int32_t>> pages; // kind shown, button pressed
    std::size_t next = 0;
    // Entry chosen on the first page. Worksheets come first and named ranges after them: with
    // three worksheets, 0 to 2 are worksheets, 3 is the first range and 4 the second.
    int32_t chosen = 0;
    std::vector<int> shown;
};
// Global because the wizard calls a plain function that is handed no data of the test. Each run
// assigns it as a whole, which also resets the position and the list of pages shown.
Page_Script g_script;

// Stands in for the dialogs: it records the page, makes the choice on page 1 and presses the next
// scripted button.
bool Scripted_Page(Excel_Import_Wizard& wizard, int kind)
{
    g_script.shown.push_back(kind);
    if (kind == 1)
        wizard.selection->chosen = g_script.chosen;
    // A page beyond the end of the script is cancelled, so a wizard that shows more pages than
    // expected ends instead of waiting or looping, and the extra page is found in shown.
    wizard.result =
        g_script.next < g_script.pages.size() ? g_script.pages[g_script.next++].second : IMPORT_CANCEL;
    return true;
}

TEST_F(Xlsx_Reader, Wizard_Pages_Choose_A_Named_Range_Or_Cancel)
{
    const std::string path = Path("fixture.xlsx");
    Peer("openpyxl " + path);
    Set_Import_Dialog_Shower(Scripted_Page);
    char buffer[XLSX_PATH_SIZE] = {};
    std::snprintf(buffer, sizeof buffer, "%s", path.c_str());

    // Cancel on the cell-range page: 1 and no sheet.
    g_script = {{{1, IMPORT_NEXT}, {2, IMPORT_CANCEL}}, 0, 0, {}};
    // The last argument of 1 turns the wizard on. Cancelling is no failure and gives 1 like a good
    // read, so only the missing current sheet tells the two apart.
    EXPECT_EQ(q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 1), 1);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
    EXPECT_EQ(g_script.shown, (std::vector<int>{1, 2}));

    // The named range Column_B (entry 3 + 1) reads its own worksheet, only its cells.
    g_script = {{{1, IMPORT_FINISH}}, 0, 4, {}};
    EXPECT_EQ(q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 1), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(g_script.shown, (std::vector<int>{1}));
    ASSERT_EQ(sheet->column_count, 1);
    // Eight numbers from a range of eight cells: the first cell is taken as data and not used up
    // as a heading.
    EXPECT_EQ(Numbers_Of(sheet->first_column->next), (std::vector<double>{4, 6, 8, 10, 12, 14, 16, 18}));

    // An Excel 2-97 file chosen in the wizard goes to the Excel 2-97 reader, which refuses this
    // one (a compound-document header without a workbook) with its own message.
    const std::string xls = Path("old.xls");
    std::FILE* file = std::fopen(xls.c_str(), "wb");
    const unsigned char sign[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::fwrite(sign, 1, sizeof sign, file);
    // Brings the file to 512 bytes, all zero after the eight at the start.
    std::vector<char> rest(504, 0);
    std::fwrite(rest.data(), 1, rest.size(), file);
    std::fclose(file);
    std::snprintf(buffer, sizeof buffer, "%s", xls.c_str());
    shell.messages.clear();
    // An empty script: should the xlsx wizard come up after all, its page would be cancelled and
    // recorded, and the check of shown below would fail.
    g_script = {{}, 0, 0, {}};
    q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 1);
    EXPECT_FALSE(shell.messages.empty());
    EXPECT_FALSE(Said("Cannot open " + xls + " as a Excel 2007-2010 XLSX file (maybe corrupt?)"));
    EXPECT_TRUE(g_script.shown.empty()); // the xlsx wizard showed nothing
    // The refused file must leave the sheet of the run before in place.
    EXPECT_EQ(Get_Current_Sheet(), sheet);
    // Without the wizard the same file is no xlsx package.
    shell.messages.clear();
    EXPECT_EQ(q5s_read_xlsx(nullptr, buffer, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(Said("Cannot open " + xls + " as a Excel 2007-2010 XLSX file (maybe corrupt?)"));
}

} // namespace

namespace
{

// Worksheets whose cells lie outside their dimension, or that have none, are read to the cells
// found, as openpyxl reads them; a text "NA" in a column of numbers is a missing number.
TEST_F(Xlsx_Reader, Cells_Outside_The_Dimension_Or_Without_One_Are_Read)
{
    // The three kinds share one set of expectations, so the same cells must come out whether the
    // dimension is too small, absent or elsewhere.
    for (const std::string kind : {"dimension-a1", "no-dimension", "outside-dimension"})
    {
        SCOPED_TRACE(kind);
        shell.messages.clear();
        const std::string path = Handmade(kind);
        ASSERT_EQ(Read(path), 1);
        // The message text is evaluated only when the check fails, and then the list has a first
        // entry, so front() is not called on an empty list.
        EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->row_count, 3); // the empty rows between are left out
        const std::vector<double> plots = Numbers_Of(Column_Named(sheet, "Plot"));
        EXPECT_EQ(plots.front(), 1);
        EXPECT_EQ(plots.back(), 3);
        Column* yield = Column_Named(sheet, "Yield");
        // One text among the numbers must not turn the column into text; the check of yields[1]
        // then shows that it became the missing value.
        ASSERT_EQ(yield->column_type, COLUMN_VARIATE);
        const std::vector<double> yields = Numbers_Of(yield);
        EXPECT_EQ(yields[0], 2.5);
        EXPECT_EQ(yields[1], sheet->missing_value);
        EXPECT_EQ(yields.back(), 4);
        const std::vector<std::string> notes = Texts_Of(Column_Named(sheet, "Note"));
        // The line break inside a cell is kept as it is, neither dropped nor turned into a blank.
        EXPECT_EQ(notes.front(), "two\nlines");
        EXPECT_EQ(notes.back(), "last");
        Close_Book(sheet->book, 0);
        Set_Current_Sheet(nullptr);
    }
}

} // namespace
