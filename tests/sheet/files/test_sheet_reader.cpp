// Read_Sheet_File: the golden files of the writer read back and written again byte for byte,
// in both byte orders; the oldest layout; the faults of the header and the column records;
// adding a file to an open sheet; the sections it reads.

#include "book_test_support.h"
#include "platform/hierarchical_memory.h"
#include "platform/server_temp_names.h"
#include "sheet/files/book/book_sink.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_column_reader.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/files/sheet_file/text_suffixes.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace
{

std::string Golden(const std::string& name)
{
    return MIRELTA_FIXTURES_DIR "/sheet_files/" + name;
}

// A single-sheet file built field by field, little-endian.
class Bytes
{
public:
    // The four bytes are appended as they lie in memory, so the result is little-endian only on a
    // little-endian machine. Returning the object lets a record be written as one chain of calls.
    Bytes& Int(int32_t value)
    {
        m_bytes.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    Bytes& Real(double value)
    {
        m_bytes.append(reinterpret_cast<const char*>(&value), 8);
        return *this;
    }
    Bytes& Text(const std::string& text)
    {
        // A text is its length followed by its bytes, without a terminator or padding. An empty
        // text is therefore just the word 0.
        Int(static_cast<int32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    const std::string& Get() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The version-3 header of a vector sheet, without sections.
Bytes Header_V3(int32_t columns, int32_t rows, int32_t flags = 0)
{
    Bytes bytes;
    // The fixed part is 44 bytes: magic, sheet type, columns, rows, the missing value as a double,
    // then five words, of which the third holds the section flags. The fourth marks a file from
    // the engine; tests that need it set write the header out themselves.
    bytes.Int(SHEET_FILE_MAGIC_V3).Int(SHEET_VECTOR).Int(columns).Int(rows).Real(-1e307);
    bytes.Int(0).Int(0).Int(flags).Int(0).Int(0);
    return bytes;
}

// The heading of a version-3 column record: type, length, name, description, format, width,
// justification, date word, attribute word, calculation.
Bytes& Heading_V3(Bytes& bytes, int32_t type, int32_t length, const std::string& name, int32_t format = 1)
{
    // The reference returned is the buffer passed in, so the caller chains the rest of the record
    // onto it. What must follow depends on the type: a variate has one more word and its doubles,
    // a factor its counts, level values and labels first.
    return bytes.Int(type).Int(length).Text(name).Text("").Int(format).Int(8).Int(0).Int(0).Int(0).Text("");
}

// The tests either read a golden file or build one with Bytes, pass it to Read_Sheet_File, and
// look at the resulting sheet and the messages the shell recorded. Load reads into a new sheet and
// Load_Bytes does so by way of a file in the test's folder, while Written turns a sheet back into
// bytes for comparison with what was read.
class Sheet_Reader_Test : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        // With this option on, a restriction update of the wrong length asks a question before it
        // fails. It is off here, and the test of that question turns it on for itself.
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    }

    // Reads the file into a new sheet; null when the read failed.
    Sheet* Load(const std::string& path, int16_t expected = 1)
    {
        // Both are cleared so that the current sheet after a good read can only be the one this
        // read made, not one left from an earlier load.
        Set_Target_Book(nullptr);
        Set_Current_Sheet(nullptr);
        EXPECT_EQ(Read_Sheet_File(nullptr, path.c_str(), 0), expected)
            << path << (shell.messages.empty() ? "" : ": " + shell.messages.back().text);
        return expected ? Get_Current_Sheet() : nullptr;
    }

    Sheet* Load_Bytes(const std::string& bytes, int16_t expected = 1)
    {
        // Each call overwrites the same file. The name matters to the test of corrupt seasons,
        // whose message contains the path.
        const std::string path = folder.Path("made.qsh");
        Write_File(path, bytes);
        return Load(path, expected);
    }

    // The file the writer makes of the sheet in a version.
    static std::string Written(Sheet* sheet, int version)
    {
        Memory_Book_Sink sink;
        // Write_Sheet_File returns 0 on success, the reverse of Read_Sheet_File, which returns 1.
        EXPECT_EQ(Write_Sheet_File(sink, sheet, version, Plan_Sheet_File(sheet, false, false)), 0);
        return sink.Bytes();
    }

    std::string Twin(const std::string& path)
    {
        const std::string out = folder.Path("twin.qsh");
        const std::string command = "/usr/bin/python3 '" MIRELTA_SOURCE_DIR
                                    "/tests/sheet/files/decode_sheet.py' '" +
                                    path + "' --twin '" + out + "' >/dev/null 2>&1";
        // The value from system is a wait status, not an exit code, so it has to be seen that the
        // shell exited normally before its code is read. The script's own output is discarded,
        // which leaves the message below as the only trace of a failure.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "decode_sheet.py could not make the twin";
        return out;
    }

    // Only a message equal to the whole text counts. It serves where a warning must come exactly
    // once; Saw_Message tells no more than that it came.
    int Count_Messages(const std::string& text) const
    {
        int n = 0;
        for (const Recorded_Message& message : shell.messages)
            n += message.text == text ? 1 : 0;
        return n;
    }
};

using case_names::operator<<;

struct Golden_Case
{
    const char* name;
    // The layout of the file, which is also the version the sheet must remember in save_format and
    // the one it is written back in.
    int version;
    // True reads the file through its counterpart in the other byte order, made by Twin.
    bool twin;
};

class Golden_Files : public Sheet_Reader_Test, public ::testing::WithParamInterface<Golden_Case>
{
};

// Written again, the sheet read from a golden file gives the golden file: every field came back.
TEST_P(Golden_Files, Read_Back_To_The_Sheet_That_Was_Written)
{
    // Python is required for every case, although only the cases with a twin run it.
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const Golden_Case& c = GetParam();
    const std::string golden = Read_File(Golden(c.name));
    const std::string path = c.twin ? Twin(Golden(c.name)) : Golden(c.name);
    if (c.twin)
    {
        // If the script had merely copied the file, the case would read the same byte order twice
        // and prove nothing, so the two must differ.
        ASSERT_NE(Read_File(path), golden);
    }
    Sheet* sheet = Load(path);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 7);
    EXPECT_EQ(sheet->row_count, 4);
    EXPECT_EQ(sheet->save_format, c.version);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    Column* yield = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(yield, nullptr);
    EXPECT_STREQ(yield->name, "Yield");
    // The second yield is a missing value in the file and has to be recognised by the missing
    // value the sheet took from the header.
    EXPECT_TRUE(Is_Missing_Value(yield->value_first->next->value.number, sheet->missing_value));
    // Versions 1 and 2 do not carry these fields. The width and the focus column are set back by
    // hand after their check, because the reader changes them and the rewritten bytes would
    // otherwise differ.
    if (c.version == 3)
    {
        // A file width of 91 is read into the 2..90 a column holds; the writer raises 90 back.
        EXPECT_EQ(yield->width, 90);
        yield->width = 91;
        EXPECT_EQ(sheet->created, 155000.5);
        // The focus column is brought into the columns; the file held the writer's 0.
        EXPECT_EQ(sheet->focus_column, 1);
        sheet->focus_column = 0;
        EXPECT_EQ(sheet->description_line_count, 1);
        EXPECT_STREQ(sheet->description_lines, "Fixture sheet");
    }
    // A page without a page-name section is named after its file.
    EXPECT_STREQ(sheet->page_name,
                 c.twin ? "twin" : std::string(c.name).substr(0, std::strlen(c.name) - 4).c_str());
    // The page was named after the path it was read from, so the name is put back before writing;
    // otherwise it could differ from what the golden file was written with.
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Sheet1");
    // A twin is compared with the golden file as well, not with the twin: the writer uses one byte
    // order, so equality shows that each field was turned round correctly on reading.
    EXPECT_EQ(Written(sheet, c.version), golden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Golden_Files,
    ::testing::Values(Golden_Case{"fixture_v1.qsh", 1, false}, Golden_Case{"fixture_v2.qsh", 2, false},
                      Golden_Case{"fixture_v3.qsh", 3, false}, Golden_Case{"fixture_v1.qsh", 1, true},
                      Golden_Case{"fixture_v2.qsh", 2, true}, Golden_Case{"fixture_v3.qsh", 3, true}));

TEST_F(Sheet_Reader_Test, The_Oldest_Layout_Reads_With_General_Format_Default_Width_And_No_Justification)
{
    Bytes bytes;
    // This layout has no magic number: the file starts with the sheet type, then columns, rows and
    // the missing value. Its column record goes from the name straight to the decimals, here 2,
    // and then the values.
    bytes.Int(SHEET_VECTOR).Int(1).Int(2).Real(-1e307);
    bytes.Int(COLUMN_VARIATE).Int(2).Text("x").Int(2).Real(1.5).Real(-1e307);
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    Column* x = Get_Column_Pointer(sheet, 1);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->format, FORMAT_GENERAL);
    // The file has no width: the column takes the default width, as one of width 0 does.
    const int32_t width = x->width;
    EXPECT_GT(width, 0);
    // The width is taken before this call, so the comparison still means something if the call
    // stores its result in the column.
    EXPECT_EQ(Default_Column_width(x), width);
    EXPECT_EQ(x->justification, 0);
    EXPECT_EQ(x->decimals, 2);
    EXPECT_EQ(x->value_first->value.number, 1.5);
    EXPECT_EQ(x->value_first->next->value.number, sheet->missing_value);
    // A file without a magic number is remembered as format 0, apart from the numbered versions 1
    // to 3.
    EXPECT_EQ(sheet->save_format, 0);
}

struct Fault_Case
{
    const char* what;
    std::string bytes;
    // With null the case checks only that the read fails and leaves no sheet.
    const char* message; // the message the read shows, or null
};

class Header_Faults : public Sheet_Reader_Test, public ::testing::WithParamInterface<Fault_Case>
{
};

TEST_P(Header_Faults, End_The_Read_With_Their_Message_And_No_Sheet)
{
    const Fault_Case& c = GetParam();
    // Load_Bytes itself checks that the read returns 0, so what remains here is the message and
    // that no half-read sheet is still open.
    Load_Bytes(c.bytes, 0);
    if (c.message)
    {
        EXPECT_TRUE(shell.Saw_Message(c.message)) << c.what;
    }
    EXPECT_EQ(Get_Open_Sheet(1), nullptr) << c.what;
}

// One record of a type after a version-3 header of one row; `tail` follows its heading.
std::string One_Record(int32_t type, const Bytes& tail = Bytes())
{
    Bytes bytes = Header_V3(1, 1);
    Heading_V3(bytes, type, 1, "x");
    // Only the heading and the given tail follow, so a type that is refused need not have valid
    // values behind it.
    return bytes.Get() + tail.Get();
}

std::string Cut(const std::string& bytes, std::size_t keep)
{
    return bytes.substr(0, keep);
}

// The rows of the header and the length of the record are separate arguments so that they can
// disagree: One_Variate(2, 3) is a column longer than its sheet. The values count up from 0, so a
// column of two holds 0 and 1.
Bytes One_Variate(int32_t rows, int32_t length)
{
    Bytes bytes = Header_V3(1, rows);
    Heading_V3(bytes, COLUMN_VARIATE, length, "x").Int(-1);
    for (int32_t i = 0; i < length; ++i)
        bytes.Real(i);
    return bytes;
}

// The cases go from the header to the records. A million columns are announced in a file of 44
// bytes, and the record cut short lacks just the last byte of its last double. The scalar column
// is well formed and is refused only because the sheet is a vector.
INSTANTIATE_TEST_SUITE_P(
    Cases, Header_Faults,
    ::testing::Values(
        Fault_Case{"no magic", Bytes().Int(7).Int(1).Get(),
                   "Spreadsheet Read Error: This file is not a QuarNel spreadsheet."},
        Fault_Case{"bad sheet type", Bytes().Int(SHEET_FILE_MAGIC_V2).Int(9).Get(),
                   "Spreadsheet Read Error: Unknown sheet type.\nCheck this is a QuarNel spreadsheet."},
        Fault_Case{"no columns", Header_V3(0, 3).Get(),
                   "Spreadsheet Read Error: Number of columns should be positive."},
        Fault_Case{"negative rows", Header_V3(1, -1).Get(),
                   "Spreadsheet Read Error: Number of rows should be positive."},
        Fault_Case{"more columns than bytes", Header_V3(1000000, 1).Get(), nullptr},
        Fault_Case{"a column longer than the sheet", One_Variate(2, 3).Get(),
                   "Spreadsheet Read Error: Column longer than sheet length."},
        Fault_Case{"a record cut short", Cut(One_Variate(3, 3).Get(), One_Variate(3, 3).Get().size() - 1),
                   nullptr},
        Fault_Case{"a bad column type", One_Record(99), "Spreadsheet Read Error: Invalid Column type."},
        Fault_Case{"a scalar column in a vector sheet", One_Record(COLUMN_SCALAR, Bytes().Int(0).Real(1)),
                   "Spreadsheet Read Error: Column type not allowed in Vector sheet."}));

// A width of 0 in the file asks for the default width, which the values and the name decide;
// it is not kept as 0 (which the writer would raise to 2).
TEST_F(Sheet_Reader_Test, A_Column_Of_Width_0_Takes_The_Default_Width)
{
    // The two names, one shorter and one longer than its values, give the default width different
    // things to fit.
    for (const char* name : {"x", "a_longer_name"})
    {
        Bytes bytes = Header_V3(1, 2);
        bytes.Int(COLUMN_VARIATE)
            .Int(2)
            .Text(name)
            .Text("")
            .Int(FORMAT_GENERAL)
            .Int(0)
            .Int(0)
            .Int(0)
            .Int(0)
            .Text("");
        bytes.Int(-1).Real(123456.5).Real(7);
        Sheet* sheet = Load_Bytes(bytes.Get());
        ASSERT_NE(sheet, nullptr) << name;
        Column* column = Get_Column_Pointer(sheet, 1);
        ASSERT_NE(column, nullptr);
        const int32_t width = column->width;
        // More than 2 is asked for because 2 is what a stored 0 would become on writing.
        EXPECT_GT(width, 2) << name;
        EXPECT_EQ(Default_Column_width(column), width) << name << ": the read gave the default width";
        // Each round closes its sheets, so the next file is read with none left open.
        Close_All();
    }
}

TEST_F(Sheet_Reader_Test, A_File_Without_Rows_Reads)
{
    // No rows are accepted, whereas the header cases refuse a negative count. The record is then a
    // heading and one word, with no values behind it.
    Sheet* sheet = Load_Bytes(One_Variate(0, 0).Get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 0);
    EXPECT_EQ(sheet->column_count, 1);
}

TEST_F(Sheet_Reader_Test, Factor_Values_That_Are_No_Level_Read_As_Missing_With_One_Warning)
{
    Bytes bytes = Header_V3(1, 4);
    // Three levels, no level values or labels, ordinal format.
    Heading_V3(bytes, COLUMN_FACTOR, 4, "f").Int(3).Int(0).Int(0).Int(0);
    // Of three levels, 2.5 is not whole and 4 is too high, so both become missing; 3 stays, and
    // the last value is missing already. The warning names row 1, the first bad one, and row 2
    // adds no second warning.
    bytes.Real(2.5).Real(4).Real(3).Real(-1e307);
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    Column* f = Get_Column_Pointer(sheet, 1);
    ASSERT_NE(f, nullptr);
    const double m = sheet->missing_value;
    const Cell_Node* node = f->value_first;
    EXPECT_EQ(node->value.number, m);
    EXPECT_EQ(node->next->value.number, m);
    EXPECT_EQ(node->next->next->value.number, 3);
    EXPECT_EQ(node->next->next->next->value.number, m);
    EXPECT_EQ(Count_Messages("Spreadsheet Read Error: Factor level out of bounds in f at row 1."), 1);
    EXPECT_EQ(shell.messages.size(), 1u);
}

TEST_F(Sheet_Reader_Test, Level_Values_One_To_N_Are_Dropped_And_A_Label_Count_Mismatch_Takes_The_Level_Count)
{
    Bytes bytes = Header_V3(1, 1);
    // The first three words say 2 levels, 2 level values and 3 labels, but only two labels follow.
    // Had the reader believed the 3, it would have taken the bytes of the cell value for a label
    // and lost its place.
    Heading_V3(bytes, COLUMN_FACTOR, 1, "f").Int(2).Int(2).Int(3).Int(1).Int(0).Int(1);
    bytes.Real(1).Real(2).Text("a").Text("b").Real(2);
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    Column* f = Get_Column_Pointer(sheet, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet Read Error: factor label mismatch."));
    // The level values 1 and 2 say no more than the ordinals do, so they are not kept, and the
    // display that pointed to them falls back to ordinals.
    EXPECT_EQ(f->nlevel_values, 0);
    EXPECT_EQ(f->level_display, LEVELS_ORDINALS);
    EXPECT_EQ(Read_Labels(f), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Sheet_Reader_Test, A_Text_Record_Longer_Than_90_Makes_A_Long_Text_Column)
{
    const std::string long_text(120, 'z');
    Bytes bytes = Header_V3(1, 2);
    // The word after the heading gives the text length of the column, 120, which is over the limit
    // of 90. That decides the column type for the whole column, including its empty second cell.
    Heading_V3(bytes, COLUMN_TEXT, 2, "t", 4).Int(120).Text(long_text).Text("");
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    Column* t = Get_Column_Pointer(sheet, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->column_type, COLUMN_LONG_TEXT);
    EXPECT_EQ(std::string(t->value_first->value.text), long_text);
}

TEST_F(Sheet_Reader_Test, More_Columns_Than_The_Limit_Load_The_Limit_Warn_And_Still_Read_The_Sections)
{
    Get_Spreadsheet_Limits().max_columns = 3;
    Bytes bytes = Header_V3(6, 1, Sheet_Flag_Mask(SHEET_BIT_FOCUS));
    for (int i = 1; i <= 6; ++i)
        Heading_V3(bytes, COLUMN_VARIATE, 1, "v" + std::to_string(i)).Int(-1).Real(i);
    // The focus section stands after all six records. Reading column 2 from it works only if the
    // three records over the limit are passed byte for byte, not just left unread.
    bytes.Int(2).Int(1);
    Sheet* sheet = Load_Bytes(bytes.Get());
    // The limits are shared by the whole program, so the value is put back before the first
    // assertion that could leave the test.
    Get_Spreadsheet_Limits().max_columns = 1600;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 3);
    EXPECT_EQ(sheet->focus_column, 2);
    EXPECT_TRUE(
        shell.Saw_Message("Maximum number of columns (3) exceeded, ignoring extra columns.\nThe column limit "
                          "can be increased in the Spreadsheet options."));
}

TEST_F(Sheet_Reader_Test, Skip_Column_Record_Passes_A_Record_Of_Each_Version)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    for (int version = 1; version <= 3; ++version)
    {
        const std::string bytes = Read_File(Golden("fixture_v" + std::to_string(version) + ".qsh"));
        Memory_Byte_Source memory(bytes.data(), bytes.size());
        Book_Source source(memory, 0, false);
        // The header: magic, type, columns, rows, missing, then the version's flags.
        const std::size_t header = 4 + 12 + 8 + (version >= 2 ? 4 : 0) + (version >= 3 ? 16 : 0);
        ASSERT_TRUE(source.Skip(header));
        // Each skip starts where the one before it ended, so an error in one record's length would
        // throw off those after it. For versions 1 and 2 the source must be used up exactly after
        // the seventh.
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(Skip_Column_Record(source, version, 0, 0, false), 1) << version << " record " << i;
        // What is left are the trailing sections (version 3) or nothing.
        if (version < 3)
            EXPECT_EQ(source.Remaining(), 0u) << version;
        else
            EXPECT_GT(source.Remaining(), 0u);
    }
}

TEST_F(Sheet_Reader_Test, Adding_A_File_Of_Another_Row_Count_Leaves_The_Sheet_Unchanged)
{
    Sheet* sheet = New_Window_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "a", 3, {1, 2, 3});
    Give_Rows(sheet, 3);
    const std::string path = folder.Path("add.qsh");
    Write_File(path, One_Variate(2, 2).Get());
    // A sheet as first argument with 0 as last asks for the file's columns to be added to that
    // sheet. The file has two rows and the sheet three, which is refused before a column is added.
    EXPECT_EQ(Read_Sheet_File(sheet, path.c_str(), 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet Add Error: Number of rows do not match."));
    EXPECT_EQ(sheet->column_count, 1);
}

TEST_F(Sheet_Reader_Test, Adding_Appends_The_Columns_And_A_Failing_Record_Ends_The_Add_With_0)
{
    Sheet* sheet = New_Window_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "a", 2, {1, 2});
    Give_Rows(sheet, 2);
    const std::string path = folder.Path("add.qsh");
    Write_File(path, One_Variate(2, 2).Get());
    EXPECT_EQ(Read_Sheet_File(sheet, path.c_str(), 0), 1);
    ASSERT_EQ(sheet->column_count, 2);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->value_first->next->value.number, 1.0);

    Bytes bad = Header_V3(2, 2);
    Heading_V3(bad, COLUMN_VARIATE, 2, "b").Int(-1).Real(5).Real(6);
    // The second record claims three values in a file of two rows. The heading alone is enough, as
    // the length is refused before values are needed.
    Heading_V3(bad, COLUMN_VARIATE, 3, "c");
    Write_File(path, bad.Get());
    // Adding is not undone as a whole: the result 0 tells of the failure, but columns read before
    // the faulty record remain in the sheet. A caller must not take 0 to mean that the sheet is
    // unchanged.
    EXPECT_EQ(Read_Sheet_File(sheet, path.c_str(), 0), 0);
    EXPECT_EQ(sheet->column_count, 3); // "b" was read and stays
}

TEST_F(Sheet_Reader_Test, Description_Lines_Come_Back_In_Order_Empty_Ones_Kept)
{
    Bytes with = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_DESCRIPTION));
    Heading_V3(with, COLUMN_VARIATE, 1, "x").Int(-1).Real(0);
    with.Int(6).Int(3).Text("a").Text("").Text("b");
    Sheet* sheet = Load_Bytes(with.Get());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->description_line_count, 3);
    // The lines lie one behind the other in a single buffer, each with its terminator, so the next
    // starts at strlen + 1. An empty line is one zero byte, which is why the line count is needed
    // to know where the text ends.
    const char* line = sheet->description_lines;
    EXPECT_STREQ(line, "a");
    line += std::strlen(line) + 1;
    EXPECT_STREQ(line, "");
    line += std::strlen(line) + 1;
    EXPECT_STREQ(line, "b");
}

TEST_F(Sheet_Reader_Test, A_Bounds_Section_Naming_A_Column_That_Is_Not_There_Fails)
{
    Bytes bytes = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_BOUNDS));
    Heading_V3(bytes, COLUMN_VARIATE, 1, "x").Int(-1).Real(0);
    // One entry gives column 2 the bounds 0 and 1, while the file has a single column. A bad
    // column number here fails the whole read and is not just passed over.
    bytes.Int(1).Int(2).Real(0).Real(1);
    Load_Bytes(bytes.Get(), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Spreadsheet Read Error: Minimum/Maximum restriction object contains bad data."));
}

TEST_F(Sheet_Reader_Test, A_Book_Given_The_Single_Sheet_Extension_Opens_Through_The_Book_Reader)
{
    const std::string path = folder.Path("book.qsh");
    // The bytes are those of a book and only the extension says single sheet, so the contents must
    // decide which reader is used.
    Write_File(path, Read_File(Golden("fixture_book.qwb")));
    Set_Target_Book(nullptr);
    EXPECT_EQ(Read_Sheet_File(nullptr, path.c_str(), 0), 1);
    ASSERT_NE(Get_Current_Sheet(), nullptr);
    EXPECT_GE(Open_Book_Count(), 1);
}

} // namespace

namespace
{

// The parameter is the name of a golden file. The list is filled from the same headers and column
// records that the full read uses, so each version has to give the same seven columns.
class Sheet_Lists : public Sheet_Reader_Test, public ::testing::WithParamInterface<const char*>
{
};

// The list names the columns of each version's layout, and with details a factor's labels and
// level values, without building a sheet.
TEST_P(Sheet_Lists, Name_The_Columns_Of_Every_Version)
{
    Book_Sheet_List* list = nullptr;
    // The last argument of 1 asks for the details, without which the labels and level values
    // checked below need not be there.
    ASSERT_EQ(Read_Book_Sheet_List(Golden(GetParam()).c_str(), &list, 1), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, LISTED_SHEET_FILE);
    ASSERT_EQ(list->page_count, 1);
    const Book_Sheet_Page& page = list->pages[0];
    EXPECT_STREQ(page.name, "Sheet1");
    EXPECT_EQ(page.sheet_type, SHEET_VECTOR);
    EXPECT_EQ(page.row_count, 4);
    ASSERT_EQ(page.column_count, 7);
    const char* names[] = {"Plot_id", "Yield", "Sown", "Block", "Dose", "Remark", "Odd"};
    const int32_t types[] = {COLUMN_UNIT_TEXT, COLUMN_VARIATE, COLUMN_VARIATE, COLUMN_FACTOR,
                             COLUMN_FACTOR,    COLUMN_TEXT,    COLUMN_VARIATE};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(page.columns[i].name, names[i]);
        EXPECT_EQ(page.columns[i].column_type, types[i]) << names[i];
        EXPECT_EQ(page.columns[i].value_count, 4) << names[i];
    }
    const Book_Sheet_Column& block = page.columns[3];
    EXPECT_EQ(block.level_count, 3);
    ASSERT_NE(block.labels, nullptr);
    EXPECT_STREQ(block.labels[2], "<3>");
    const Book_Sheet_Column& dose = page.columns[4];
    ASSERT_NE(dose.level_values, nullptr);
    EXPECT_EQ(dose.level_values[1], 1.5);
    // Listing must leave no sheet open, since a caller may only want to show what a file holds.
    EXPECT_EQ(Get_Open_Sheet(1), nullptr);
    // The caller owns the list and frees it with one call; the pages, columns and labels in it are
    // not freed one by one.
    platform::MemFree(list);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sheet_Lists,
                         ::testing::Values("fixture_v1.qsh", "fixture_v2.qsh", "fixture_v3.qsh"));

TEST_F(Sheet_Reader_Test, The_List_Leaves_Out_The_Restriction_Column_And_Refuses_Other_Files)
{
    Bytes bytes = One_Variate(2, 2);
    // A restriction column holds words and no doubles, one for each row: 1 restricts the first row
    // and 0 leaves the second free.
    Heading_V3(bytes, COLUMN_RESTRICTION, 2, "").Int(1).Int(0);
    std::string file = bytes.Get();
    // The column count is the third word of the header, behind magic and sheet type, so byte 8 is
    // its low byte. One_Variate had written 1 there.
    file[8] = 2; // two records
    const std::string path = folder.Path("restricted.qsh");
    Write_File(path, file);
    Book_Sheet_List* list = nullptr;
    ASSERT_EQ(Read_Book_Sheet_List(path.c_str(), &list, 0), 1);
    EXPECT_EQ(list->pages[0].column_count, 1);
    platform::MemFree(list);

    // The same file read as a sheet restricts its first row.
    Sheet* sheet = Load(path);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->restricted_count, 1);
    EXPECT_EQ(sheet->restriction_active, 1);
    EXPECT_EQ(sheet->first_row->restricted, 1);

    Write_File(path, "not a sheet at all");
    EXPECT_EQ(Read_Book_Sheet_List(path.c_str(), &list, 0), 0);
    // The pointer still held the freed list before this call, so null shows that a failing call
    // resets it.
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet Read Error: This file is not a QuarNel spreadsheet."));
}

} // namespace

namespace
{

// The writer's file of every section read back: each section lands where it came from, and the
// sheet written again gives the same bytes but for what the reader settles by rule.
TEST_F(Sheet_Reader_Test, Every_Section_Of_The_Writer_Comes_Back)
{
    const std::string golden = Read_File(Golden("fixture_sections.qsh"));
    // With windows, so that the notes and the window have somewhere to go.
    Set_Windowless_Build(0);
    shell.make_windows = true;
    Sheet* sheet = Load(Golden("fixture_sections.qsh"));
    // The window settings belong to the whole test program and are set back right after the load,
    // before an assertion could end the test with windows still on.
    shell.make_windows = false;
    Set_Windowless_Build(1);
    ASSERT_NE(sheet, nullptr);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    EXPECT_STREQ(sheet->page_name, "Trial");
    ASSERT_EQ(sheet->pointer_count, 1);
    EXPECT_STREQ(sheet->pointers[0].name, "Numbers");
    EXPECT_EQ(sheet->window_rect.bottom, 300);
    EXPECT_EQ(sheet->saved_restriction_count, 1);
    EXPECT_EQ(sheet->frozen, 1);
    EXPECT_EQ(sheet->iprint, 1);
    EXPECT_EQ(sheet->colour_text, 1);
    EXPECT_EQ(sheet->subset_on_update, 1);
    Column* yield = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(yield, nullptr);
    EXPECT_EQ(yield->has_conditional_format, 1);
    EXPECT_EQ(yield->condition_colours[0], 255);
    EXPECT_EQ(yield->minimum, 0);
    EXPECT_EQ(yield->background_colour, 65280);
    EXPECT_EQ(yield->iprint, 2);
    EXPECT_EQ(yield->column_text_colour, 7);
    EXPECT_EQ(yield->colour_count, 1);
    Column* block = Get_Column_Pointer(sheet, 4);
    // The file can only refer to a column by number or name; after the read the source is a
    // pointer to the loaded column itself.
    EXPECT_EQ(yield->colour_source, block);
    EXPECT_EQ(block->reference_level, 2);
    ASSERT_NE(block->level_colours, nullptr);
    EXPECT_EQ(block->level_colours[2], 0x333333);
    EXPECT_EQ(Get_Column_Pointer(sheet, 5)->hidden, 1);

    // Settled by rule: the widest width, and the link, which only a live link sets.
    yield->width = 91;
    sheet->dde_linked = 1;
    // A saved restriction's name is made legal as it is read.
    EXPECT_STREQ(sheet->saved_restrictions[0].name, "Odd_rows");
    // The blank is put back because the golden file holds the name as it was before the reader
    // made it legal. Without this step the bytes would differ in that section.
    std::snprintf(sheet->saved_restrictions[0].name, sizeof sheet->saved_restrictions[0].name, "%s",
                  "Odd rows");
    EXPECT_EQ(Written(sheet, 3), golden);
    // The call takes no sheet, as the notes are kept in one list for the program; they would
    // otherwise still be counted in a later test.
    Free_Cell_Note_List();
}

} // namespace

namespace
{

struct Suffix_Case
{
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> expected;
    // True when a name nests deeper than six levels and the message about it must appear; in the
    // other cases it must not.
    bool warned;
};

class Text_Suffixes : public Sheet_Reader_Test, public ::testing::WithParamInterface<Suffix_Case>
{
};

TEST_P(Text_Suffixes, Become_The_Smallest_Free_Numbers_Of_Their_Group)
{
    const Suffix_Case& c = GetParam();
    Sheet* sheet = New_Sheet();
    std::vector<Column*> columns;
    for (const std::string& name : c.names)
    {
        Column* column = Add_Column(sheet, COLUMN_VARIATE, "v", 1);
        // The name is written straight into the record, after the column was made as "v", so that
        // quotes and brackets reach Number_Text_Suffixes unchanged.
        std::snprintf(column->name, sizeof column->name, "%s", name.c_str());
        columns.push_back(column);
    }
    EXPECT_EQ(Number_Text_Suffixes(sheet), 1);
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_STREQ(columns[i]->name, c.expected[i].c_str()) << c.what;
    EXPECT_EQ(shell.Saw_Message("Too many nested pointers (maximum of 6 levels of nesting allowed)."),
              c.warned)
        << c.what;
}

// In the first case 'low' gets 1, 'high' gets 2, and the second 'low' finds its number again. In
// the nested case 'p' under 'a' and 'p' under 'b' are both 1, since each parent counts on its own.
// With seven levels the last suffix is cut off, so [6] is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, Text_Suffixes,
    ::testing::Values(
        Suffix_Case{"equal texts share a number",
                    {"x['low']", "x['high']", "x['low']"},
                    {"x[1]", "x[2]", "x[1]"},
                    false},
        Suffix_Case{"a number in use is passed over", {"x[1]", "x['low']"}, {"x[1]", "x[2]"}, false},
        Suffix_Case{"groups are by base, case aside",
                    {"x['a']", "X['B']", "y['b']"},
                    {"x[1]", "X[2]", "y[1]"},
                    false},
        Suffix_Case{"a deeper level counts within its parent",
                    {"x['a']['p']", "x['a']['q']", "x['b']['p']"},
                    {"x[1][1]", "x[1][2]", "x[2][1]"},
                    false},
        Suffix_Case{"seven levels keep six", {"x['a'][1][2][3][4][5][6]"}, {"x[1][1][2][3][4][5]"}, true},
        Suffix_Case{"names without a quoted first suffix stay", {"x[1]", "y"}, {"x[1]", "y"}, false}));

TEST_F(Sheet_Reader_Test, Suffixed_Names_Keep_What_They_Were_In_Their_Description)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "v", 1);
    std::snprintf(column->name, sizeof column->name, "%s", "x['low'][2]");
    ASSERT_EQ(Number_Text_Suffixes(sheet), 1);
    EXPECT_STREQ(column->name, "x[1][2]");
    // The description takes everything from the first bracket on, including the [2] that was a
    // number already.
    EXPECT_STREQ(column->description, "['low'][2]");
}

} // namespace

namespace
{

// A version-3 vector file of variates, each with its values, and the flags given.
std::string Variates(int32_t rows, const std::vector<std::pair<std::string, std::vector<double>>>& columns,
                     int32_t flags = 0)
{
    // The rows go into the header as given, while each record takes its length from its own
    // values. A test has to pass a matching number unless it wants the file refused.
    Bytes bytes = Header_V3(static_cast<int32_t>(columns.size()), rows, flags);
    for (const auto& [name, values] : columns)
    {
        Heading_V3(bytes, COLUMN_VARIATE, static_cast<int32_t>(values.size()), name).Int(-1);
        for (double value : values)
            bytes.Real(value);
    }
    return bytes.Get();
}

std::vector<double> Values_Of(Column* column)
{
    std::vector<double> values;
    int32_t row = 0;
    // The walk stops at value_count as well as at the end of the list, so cells beyond the
    // column's length are not compared.
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        values.push_back(node->value.number);
    return values;
}

// These tests pass 1 as the last argument of Read_Sheet_File, which updates the given sheet from
// the file, in contrast to 0, which adds to it or loads anew. Trial supplies the sheet to be
// updated, and Variates or a hand-built header supplies the file.
class Sheet_Updates : public Sheet_Reader_Test
{
protected:
    // An open vector sheet "trial" of three rows: plot 1..3 and yield 4..6, yield 17 wide.
    Sheet* Trial()
    {
        Sheet* sheet = New_Window_Sheet();
        Add_Column(sheet, COLUMN_VARIATE, "plot", 3, {1, 2, 3});
        Column* yield = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
        Give_Rows(sheet, 3);
        // The width is an unusual one on purpose: no file here carries 17, so finding it after an
        // update shows that the old column's display was kept.
        yield->width = 17;
        yield->empty_mark = 0;
        std::snprintf(sheet->file_name, sizeof sheet->file_name, "%s", "trial.qsh");
        return sheet;
    }

    int16_t Update(Sheet* sheet, const std::string& bytes)
    {
        // The name has nothing of the engine's temporary names, so in spite of being called engine
        // the file is treated as one from elsewhere.
        const std::string path = folder.Path("engine.qsh");
        Write_File(path, bytes);
        return Read_Sheet_File(sheet, path.c_str(), 1);
    }
};

TEST_F(Sheet_Updates, A_File_Of_The_Sheets_Shape_Replaces_Its_Columns_In_Place)
{
    Sheet* sheet = Trial();
    const int books = Open_Book_Count();
    // Columns are matched by name. "yield" is replaced where it stands, as column 2 with its old
    // width, "height" is new and goes to the end, and "plot", which the file does not hold, stays
    // as it is.
    ASSERT_EQ(Update(sheet, Variates(3, {{"yield", {40, 50, 60}}, {"height", {7, 8, 9}}})), 1);
    EXPECT_EQ(Open_Book_Count(), books);
    EXPECT_EQ(Get_Current_Sheet(), sheet);
    ASSERT_EQ(sheet->column_count, 3);
    Column* yield = Get_Column_Pointer(sheet, 2);
    EXPECT_STREQ(yield->name, "yield");
    EXPECT_EQ(Values_Of(yield), (std::vector<double>{40, 50, 60}));
    EXPECT_EQ(yield->width, 17);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "height");
    EXPECT_STREQ(sheet->file_name, "trial.qsh");
    EXPECT_TRUE(shell.questions.empty());
    // The same file again updates the same columns: nothing is left marked as replaced.
    ASSERT_EQ(Update(sheet, Variates(3, {{"yield", {41, 51, 61}}})), 1);
    EXPECT_EQ(Values_Of(Get_Column_Pointer(sheet, 2)), (std::vector<double>{41, 51, 61}));
    EXPECT_EQ(sheet->column_count, 3);
}

TEST_F(Sheet_Updates, A_Subset_On_Update_Sheet_Takes_The_Values_Into_Its_Unrestricted_Rows)
{
    Sheet* sheet = Trial();
    sheet->subset_on_update = 1;
    sheet->restriction_active = 1;
    sheet->restricted_count = 1;
    // The second of three rows is restricted, so two rows are open and a file of two rows fits.
    // Its 40 goes to row 1 and its 60 to row 3, and the row between them becomes missing instead
    // of keeping its old 5.
    sheet->first_row->next->restricted = 1;
    ASSERT_EQ(Update(sheet, Variates(2, {{"yield", {40, 60}}})), 1);
    ASSERT_EQ(sheet->column_count, 2);
    const std::vector<double> values = Values_Of(Get_Column_Pointer(sheet, 2));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 40);
    EXPECT_TRUE(Is_Missing_Value(values[1], sheet->missing_value));
    EXPECT_EQ(values[2], 60);
}

// What the engine sends of a subset-on-update sheet is its unrestricted rows; the sheet goes
// back to the engine whole after the update. An update from any other file sends nothing.
TEST_F(Sheet_Updates, A_Subset_Update_From_The_Engine_Sends_The_Sheet_Back)
{
    for (const bool from_engine : {true, false})
    {
        Sheet* sheet = Trial();
        sheet->subset_on_update = 1;
        sheet->restriction_active = 1;
        sheet->restricted_count = 1;
        sheet->first_row->next->restricted = 1;
        // The time of sending is cleared so that any other value after the update shows that the
        // sheet was sent.
        sheet->last_sent = 0;
        // The engine's files are known by their name, a temporary prefix with a short ending. Both
        // rounds write the same bytes, so the name alone makes the difference in what is sent.
        const std::string path = folder.Path(from_engine ? platform::MakeTempPrefix('Q', "S") + "1f.TMP"
                                                         : std::string("subset.qsh"));
        Write_File(path, Variates(2, {{"yield", {40, 60}}}));
        ASSERT_EQ(Read_Sheet_File(sheet, path.c_str(), 1), 1);
        EXPECT_EQ(Values_Of(Get_Column_Pointer(sheet, 2))[2], 60);
        EXPECT_EQ(sheet->last_sent != 0, from_engine) << (from_engine ? "from the engine" : "from a file");
    }
}

// An engine update carrying a restriction column: the file's restriction is applied, unless the
// sheet keeps its own (the mark is then used up) or has one waiting, which the read applies at
// its end. Either way the values after the restriction column are read in step.
TEST_F(Sheet_Updates, The_Sheets_Own_Or_Waiting_Restriction_Outlasts_The_Files)
{
    // The three states differ in the flags set below. With None the sheet has an active
    // restriction but no claim to keep it, with Keep it is marked to be kept once, and with
    // Pending it is set on the rows but not yet active.
    enum class Mark
    {
        None,
        Keep,
        Pending
    };
    for (const Mark mark : {Mark::None, Mark::Keep, Mark::Pending})
    {
        SCOPED_TRACE(static_cast<int>(mark));
        Sheet* sheet = Trial();
        sheet->first_row->next->next->restricted = 1; // the sheet's own: row 3
        sheet->restricted_count = 1;
        sheet->restriction_active = mark != Mark::Pending;
        sheet->keep_restriction = mark == Mark::Keep;
        sheet->restriction_pending = mark == Mark::Pending;
        Bytes bytes = Header_V3(2, 3, 0);
        // The restriction column comes first in the file. Even when its contents are not wanted
        // its three words must be read, or the heading of "yield" would be looked for in the wrong
        // place.
        Heading_V3(bytes, COLUMN_RESTRICTION, 3, "").Int(1).Int(0).Int(0); // the file's: row 1
        Heading_V3(bytes, COLUMN_VARIATE, 3, "yield").Int(-1).Real(40).Real(50).Real(60);
        const std::string path = folder.Path(platform::MakeTempPrefix('Q', "S") + "2f.TMP");
        Write_File(path, bytes.Get());
        ASSERT_EQ(Read_Sheet_File(sheet, path.c_str(), 1), 1);
        EXPECT_EQ(Values_Of(Find_Column_By_Name(sheet, "yield")), (std::vector<double>{40, 50, 60}));
        // For None the restriction moves from row 3 to row 1; for Keep and Pending it stays on row
        // 3. The count is 1 either way, so the rows have to be looked at and not only the count.
        const bool own = mark != Mark::None;
        EXPECT_EQ(sheet->first_row->restricted, own ? 0 : 1);
        EXPECT_EQ(sheet->first_row->next->next->restricted, own ? 1 : 0);
        EXPECT_EQ(sheet->restricted_count, 1);
        EXPECT_EQ(sheet->restriction_active, 1);
        // Both marks are good for one update: they are clear afterwards, and the next file's
        // restriction would apply.
        EXPECT_EQ(sheet->keep_restriction, 0);
        EXPECT_EQ(sheet->restriction_pending, 0);
    }
}

TEST_F(Sheet_Updates, A_File_Of_Another_Length_Loads_Into_A_New_Sheet_After_The_Question)
{
    Sheet* sheet = Trial();
    shell.answers = {ANSWER_YES};
    // The file has two rows against the sheet's three. The update still returns 1, because the
    // file was loaded, though into a sheet of its own.
    ASSERT_EQ(Update(sheet, Variates(2, {{"yield", {40, 50}}})), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "Spreadsheet columns requested for update are an incompatible length.\nDo you "
              "want to delete any columns of the same names from the existing spreadsheet?");
    Sheet* loaded = Get_Current_Sheet();
    ASSERT_NE(loaded, sheet);
    EXPECT_EQ(loaded->row_count, 2);
    // Yes: the old sheet's column of that name went.
    EXPECT_EQ(sheet->column_count, 1);
    EXPECT_EQ(Find_Column_By_Name(sheet, "yield"), nullptr);
}

TEST_F(Sheet_Updates, A_Restriction_Update_Of_Another_Length_Fails_With_Its_Reason)
{
    Sheet* sheet = Trial();
    sheet->from_server = 1;
    sheet->subset_on_update = 1;
    sheet->restriction_active = 1;
    // The flag makes this file a restriction and not a set of columns: its 1 and 0 are meant for
    // the rows. Two of them do not fit three rows, and the message gives the cause, here that
    // subset on update is on.
    EXPECT_EQ(Update(sheet, Variates(2, {{"r", {1, 0}}}, Sheet_Flag_Mask(SHEET_BIT_RESTRICTION_UNDO))), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Spreadsheet restriction update failed due to\nRestrict/Filter>Subset on Update "
                          "being enabled\nTurn this off for a Logical Restriction/Filter to work"));
    // The first yield is still 4, so a failed restriction has not touched the data.
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->value_first->value.number, 4);

    sheet->subset_on_update = 0;
    Get_Spreadsheet_Options()->auto_ignore_empty = 1;
    shell.answers = {ANSWER_YES};
    // With the option on the read asks first. Yes only turns the option off, for the sake of later
    // files; this update fails all the same. The same file then fails again without a question and
    // with the plain message about the length.
    EXPECT_EQ(Update(sheet, Variates(2, {{"r", {1, 0}}}, Sheet_Flag_Mask(SHEET_BIT_RESTRICTION_UNDO))), 0);
    EXPECT_EQ(Get_Spreadsheet_Options()->auto_ignore_empty, 0); // Yes turned it off
    EXPECT_EQ(Update(sheet, Variates(2, {{"r", {1, 0}}}, Sheet_Flag_Mask(SHEET_BIT_RESTRICTION_UNDO))), 0);
    EXPECT_TRUE(shell.Saw_Message("Spreadsheet restriction update failed due to incompatible column length"));
}

TEST_F(Sheet_Updates, A_Matrix_Sheet_Is_Replaced_By_A_New_Sheet_That_Takes_Its_Identity)
{
    Sheet* matrix = New_Window_Sheet();
    matrix->sheet_type = SHEET_MATRIX;
    std::snprintf(matrix->structure_name, sizeof matrix->structure_name, "%s", "M");
    Add_Column(matrix, COLUMN_MATRIX, "1", 2, {1, 0});
    Give_Rows(matrix, 2);
    std::snprintf(matrix->file_name, sizeof matrix->file_name, "%s", "distances.qsh");
    std::snprintf(matrix->page_name, 32, "%s", "Distances");
    // The book is kept because the matrix is replaced in the second update. From then on the
    // checks go through the book and must not use the matrix pointer.
    Book* book = matrix->book;

    // A vector file asks first; No leaves the matrix beside the new sheet.
    shell.answers = {ANSWER_NO};
    ASSERT_EQ(Update(matrix, Variates(2, {{"x", {1, 2}}})), 1);
    EXPECT_EQ(shell.questions.back(), "A QuarNel Spreadsheet requested for update has changed to an "
                                      "incompatible type.\nDo you want to delete "
                                      "the old spreadsheet?");
    EXPECT_NE(Get_Current_Sheet(), matrix);
    EXPECT_EQ(matrix->book, book);
    // The book still has its one page, so after No the new sheet was placed in a book of its own.
    EXPECT_EQ(book->page_count, 1);

    shell.answers = {ANSWER_YES};
    ASSERT_EQ(Update(matrix, Variates(2, {{"x", {3, 4}}})), 1);
    Sheet* fresh = Get_Current_Sheet();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(book->page_count, 1);
    // After Yes the new sheet sits in the old one's place in the same book. It takes over the file
    // name and the page name but not the type, which is that of the file.
    EXPECT_EQ(book->pages[0], fresh);
    EXPECT_EQ(fresh->book, book);
    EXPECT_EQ(fresh->sheet_type, SHEET_VECTOR);
    EXPECT_STREQ(fresh->file_name, "distances.qsh");
    EXPECT_STREQ(fresh->page_name, "Distances");
}

TEST_F(Sheet_Updates, An_Update_Of_A_Sheet_That_Is_Gone_Asks_To_Make_It_Again)
{
    Sheet* sheet = Trial();
    const std::string bytes = Variates(3, {{"yield", {40, 50, 60}}});
    Deallocate_Sheet(sheet, 1, 0);
    // An empty record that was never registered plays the closed sheet. The reader has to notice
    // that the address is not among the open sheets, and the test does not have to pass a pointer
    // to freed memory.
    Sheet dead{};
    shell.answers = {ANSWER_NO};
    // No returns 0, as nothing was read. After Yes the sheet made again holds only what the file
    // has, so "yield" is column 1 and "plot" is not there.
    EXPECT_EQ(Update(&dead, bytes), 0);
    EXPECT_EQ(
        shell.questions.back(),
        "QuarNel Spreadsheet not found for update from server.\nDo you want to recreate the spreadsheet?");
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Update(&dead, bytes), 1);
    ASSERT_NE(Get_Current_Sheet(), nullptr);
    EXPECT_EQ(Values_Of(Get_Column_Pointer(Get_Current_Sheet(), 1)), (std::vector<double>{40, 50, 60}));
}

TEST_F(Sheet_Updates, An_Added_File_Brings_The_Sheet_To_Its_Missing_Value)
{
    Sheet* sheet = Trial();
    sheet->missing_value = -1e300;
    // One cell is missing under the sheet's own code, -1e300. When the sheet changes over to the
    // file's -1e307 this cell has to be rewritten with it, or it would turn into an ordinary, very
    // large negative number.
    Get_Column_Pointer(sheet, 2)->value_first->value.number = -1e300;
    const std::string path = folder.Path("add.qsh");
    Write_File(path, Variates(3, {{"height", {7, -1e307, 9}}}));
    ASSERT_EQ(Read_Sheet_File(sheet, path.c_str(), 0), 1);
    EXPECT_EQ(sheet->missing_value, -1e307);
    EXPECT_EQ(Get_Column_Pointer(sheet, 2)->value_first->value.number, -1e307); // missing as the file has it
    EXPECT_TRUE(Is_Missing_Value(Get_Column_Pointer(sheet, 3)->value_first->next->value.number, -1e307));
}

TEST_F(Sheet_Updates, Genotype_Scores_Are_Recoded_When_The_File_Asks)
{
    Bytes bytes = Header_V3(1, 2, Sheet_Flag_Mask(SHEET_BIT_GENOTYPE_SCORES));
    // A factor of two levels labelled "1/1" and "1/2".
    Heading_V3(bytes, COLUMN_FACTOR, 2, "marker");
    // Two levels, no level values and two labels are announced. The recoding adds a third level
    // "-/-" behind them and gives the levels colours, neither of which is in the file.
    bytes.Int(2).Int(0).Int(2).Int(2).Int(3).Text("1/1").Text("1/2").Real(2).Real(1);
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    Column* marker = Get_Column_Pointer(sheet, 1);
    ASSERT_EQ(marker->nlevels, 3);
    EXPECT_EQ(Read_Labels(marker), (std::vector<std::string>{"1/1", "1/2", "-/-"}));
    EXPECT_NE(marker->level_colours, nullptr);
}

TEST_F(Sheet_Updates, The_Seasons_Of_A_Field_Plan_File_Are_Read_Past)
{
    std::string raw =
        Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_SEASONS) | Sheet_Flag_Mask(SHEET_BIT_COLUMN_COLOURS)).Get();
    Bytes body;
    Heading_V3(body, COLUMN_VARIATE, 1, "x").Int(-1).Real(5);
    raw += body.Get();
    Bytes section;
    // There are two seasons, each made of a name length, the name and 8 more bytes: 3 + 8 bytes
    // for the first, 2 + 8 for the second. The length in front of each name is the only way to
    // find the next season.
    section.Int(2).Int(3);
    raw += section.Get() + std::string(3 + 8, 'a');
    Bytes second;
    second.Int(2);
    raw += second.Get() + std::string(2 + 8, 'b');
    Bytes rest;
    rest.Int(2).Int(10).Int(20).Real(1).Real(2);
    rest.Int(1).Int(1).Int(7).Int(9); // the column colours after them
    raw += rest.Get();
    Sheet* sheet = Load_Bytes(raw);
    ASSERT_NE(sheet, nullptr);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    // The colours stand directly behind the seasons. Text colour 7 and background 9 come out right
    // only if the seasons were passed to the last byte.
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->column_text_colour, 7);
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->column_background, 9);

    // A season of 41 name bytes is no season.
    Bytes bad = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_SEASONS));
    Heading_V3(bad, COLUMN_VARIATE, 1, "x").Int(-1).Real(5);
    bad.Int(1).Int(41);
    // The name bytes and the 8 behind them are all there, 49 in total, so it is the length 41 that
    // is refused and not a short file. The sheet still loads; there is only the warning.
    ASSERT_NE(Load_Bytes(bad.Get() + std::string(49, 'c')), nullptr);
    EXPECT_TRUE(shell.Saw_Message("Plotrun file " + folder.Path("made.qsh") + " has corrupt seasons"));
}

TEST_F(Sheet_Updates, The_Analysis_Section_Comes_Back_As_It_Was_Written)
{
    Bytes bytes = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_ANALYSIS));
    Heading_V3(bytes, COLUMN_VARIATE, 1, "x").Int(-1).Real(5);
    // Setup "a" and "" (3 bytes with terminators), dummy name "-d", commands "anova x".
    bytes.Int(3).Int(2).Text("a").Text("").Text("-d").Int(8).Int(1).Text("anova x");
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    ASSERT_EQ(sheet->analysis_setup_count, 2);
    EXPECT_STREQ(sheet->analysis_setup, "a");
    // The first line takes two bytes with its terminator, so the second starts at offset 2, where
    // it is a single zero byte.
    EXPECT_STREQ(sheet->analysis_setup + 2, "");
    // The minus sign in front of the name is not part of it: the reader strips it and sets the
    // flag to 0. The writer must put it back, which the comparison of the bytes below covers.
    EXPECT_STREQ(sheet->analysis_dummy_name, "d");
    EXPECT_EQ(sheet->analysis_dummy_flag, 0);
    ASSERT_EQ(sheet->analysis_command_count, 1);
    EXPECT_STREQ(sheet->analysis_commands, "anova x");
    // Written again, the section holds the same bytes.
    const std::string written = Written(sheet, 3);
    const std::string section =
        Bytes().Int(3).Int(2).Text("a").Text("").Text("-d").Int(8).Int(1).Text("anova x").Get();
    EXPECT_NE(written.find(section), std::string::npos);

    // Lines longer than their total, a huge total: the read fails with the message.
    Bytes longer = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_ANALYSIS));
    Heading_V3(longer, COLUMN_VARIATE, 1, "x").Int(-1).Real(5);
    // The total allows 2 bytes, but "abc" alone needs 4 with its terminator. Copying it into a
    // buffer of the stated size would run over the end, so the read has to stop.
    longer.Int(2).Int(2).Text("abc").Text("d").Int(0).Int(0);
    Load_Bytes(longer.Get(), 0);
    EXPECT_TRUE(shell.Saw_Message("Corrupt Analysis command in QSH file"));
    Bytes huge = Header_V3(1, 1, Sheet_Flag_Mask(SHEET_BIT_ANALYSIS));
    Heading_V3(huge, COLUMN_VARIATE, 1, "x").Int(-1).Real(5);
    // Nothing follows this total, and the message names the length, so the number itself is
    // refused before any line is read.
    huge.Int(2000001);
    Load_Bytes(huge.Get(), 0);
    EXPECT_TRUE(shell.Saw_Message("Invalid analysis setup length in QSH File."));
}

} // namespace

namespace
{

// A one-way table with its margin: the margin is the level after the factor's last one, and a
// table from the engine restricts its margin row when the body has no value there.
TEST_F(Sheet_Updates, A_Table_With_Margins_Knows_Its_Margin_Level)
{
    for (const int32_t engine : {0, 1})
    {
        Bytes bytes;
        bytes.Int(SHEET_FILE_MAGIC_V3).Int(SHEET_TABLE).Int(2).Int(3).Real(-1e307);
        // The fourth of these words is the mark of a file from the engine. It is the only
        // difference between the two rounds.
        bytes.Int(0).Int(0).Int(0).Int(engine).Int(0);
        bytes.Int(1).Int(1); // one way, with margins
        // Three levels counting the margin: labels a, b and the margin's name.
        Heading_V3(bytes, COLUMN_FACTOR, 3, "block");
        bytes.Int(3).Int(0).Int(3).Int(2).Int(5).Text("a").Text("b").Text("Total").Real(1).Real(2).Real(3);
        // The two body rows have the values 5 and 6, and the margin row is missing.
        Heading_V3(bytes, COLUMN_TABLE_BODY, 3, "T").Int(-1).Real(5).Real(6).Real(-1e307);
        Sheet* sheet = Load_Bytes(bytes.Get());
        ASSERT_NE(sheet, nullptr) << "engine " << engine;
        for (const Recorded_Message& message : shell.messages)
            ADD_FAILURE() << "message: " << message.text;
        ASSERT_EQ(sheet->has_margins, 1);
        // The file counts three levels with the margin, but the factor is left with the two real
        // ones, a and b. The margin is then known as level 3, one past the last.
        EXPECT_EQ(Get_Column_Pointer(sheet, 1)->nlevels, 2);
        EXPECT_EQ(sheet->margin_level, 3);
        EXPECT_EQ(sheet->restricted_count, engine ? 1 : 0) << "engine " << engine;
    }
}

TEST_F(Sheet_Updates, The_Column_Factor_Of_A_Two_Way_Table_Is_Read_With_Its_Date_Levels)
{
    Bytes bytes;
    bytes.Int(SHEET_FILE_MAGIC_V3).Int(SHEET_TABLE).Int(2).Int(2).Real(-1e307);
    bytes.Int(0).Int(0).Int(Sheet_Flag_Mask(SHEET_BIT_COLUMN_FACTOR)).Int(0).Int(0);
    // Two ways without margins, the table "T" with its body columns named by level values, the
    // column factor "Year".
    bytes.Int(2).Int(0).Int(0).Text("T").Int(1).Text("Year");
    Heading_V3(bytes, COLUMN_FACTOR, 2, "block");
    bytes.Int(2).Int(0).Int(2).Int(2).Int(1).Text("a").Text("b").Real(1).Real(2);
    // The body column is named by the level value it belongs to, the day number 40000. As the
    // settings at the end of the file say that the levels are dates, the reader replaces the name
    // by the written date.
    Heading_V3(bytes, COLUMN_TABLE_BODY, 2, "40000").Int(-1).Real(5).Real(6);
    // The settings: a description, dated levels in date format 1 of the spreadsheet's base, 2 decimals.
    bytes.Text("Year of harvest").Int(5).Int(1).Int(2);
    Sheet* sheet = Load_Bytes(bytes.Get());
    ASSERT_NE(sheet, nullptr);
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    EXPECT_EQ(sheet->row_factor_kind, 5);
    EXPECT_EQ(sheet->row_factor_number, 1);
    EXPECT_EQ(sheet->row_factor_decimals, 2);
    Column* body = Get_Column_Pointer(sheet, 2);
    ASSERT_NE(body, nullptr);
    std::string date;
    ASSERT_EQ(Write_Date(&date, 40000, 0, 1), 1);
    EXPECT_STREQ(body->name, date.c_str());

    // A date word of the engine's base is kept negated; a bad code warns and takes 1.
    Bytes engine = bytes;
    std::string raw = engine.Get();
    // The last two words of the file are the date word and the decimals, so the date word starts 8
    // bytes before the end. The length 4 is given to the string because the bytes contain zeros,
    // at which it would otherwise end.
    raw.replace(raw.size() - 8, 4, std::string("\x43\x00\x00\x00", 4)); // 67: code 3, engine base
    sheet = Load_Bytes(raw);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_factor_number, -3);
    raw.replace(raw.size() - 8, 4, std::string("\x2d\x00\x00\x00", 4)); // 45: no such code
    sheet = Load_Bytes(raw);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(shell.Saw_Message("Unknown Date format in table factor."));
    // A code that is not known does not fail the read: the sheet is there, with a warning and date
    // format 1.
    EXPECT_EQ(sheet->row_factor_number, 1);
}

TEST_F(Sheet_Updates, A_Scratch_File_Keeps_No_Undo_And_Leaves_The_Current_Sheet)
{
    Sheet* before = Trial();
    Set_Current_Sheet(before);
    const std::string path = folder.Path("scratch.qsh");
    Write_File(path, Variates(2, {{"x", {1, 2}}}, Sheet_Flag_Mask(SHEET_BIT_SCRATCH)));
    Set_Windowless_Build(0);
    shell.make_windows = true;
    Set_Target_Book(nullptr);
    const int16_t read = Read_Sheet_File(nullptr, path.c_str(), 0);
    shell.make_windows = false;
    Set_Windowless_Build(1);
    ASSERT_EQ(read, 1);
    EXPECT_EQ(Get_Current_Sheet(), before);
    // The scratch sheet did not become the current one, so it has to be found by going through the
    // pages of the open books and taking the one that is not the earlier sheet.
    Sheet* scratch = nullptr;
    for (int n = 1; Book* book = Get_Open_Book(n); ++n)
        for (int32_t p = 0; p < book->page_count; ++p)
            if (book->pages[p] != before)
                scratch = book->pages[p];
    ASSERT_NE(scratch, nullptr);
    // Both are checked, as a ring without memory must also have the size 0 for code that goes by
    // the size.
    EXPECT_EQ(scratch->undo_ring, nullptr);
    EXPECT_EQ(scratch->undo_size, 0);
}

// A scratch sheet that the engine sends is a working copy: its cell notes are read past and
// dropped, while the same file from anywhere else keeps them.
TEST_F(Sheet_Updates, An_Engine_Scratch_File_Drops_Its_Cell_Notes)
{
    for (const int32_t engine : {1, 0})
    {
        Bytes bytes;
        bytes.Int(SHEET_FILE_MAGIC_V3).Int(SHEET_VECTOR).Int(1).Int(2).Real(-1e307);
        bytes.Int(0).Int(0).Int(Sheet_Flag_Mask(SHEET_BIT_SCRATCH) | Sheet_Flag_Mask(SHEET_BIT_CELL_NOTES));
        bytes.Int(engine).Int(0);
        Heading_V3(bytes, COLUMN_VARIATE, 2, "x").Int(-1).Real(1).Real(2);
        // One note on row 0 of column 1: row, column, its window rectangle, text kind, text.
        bytes.Int(1).Int(0).Int(1).Int(0).Int(0).Int(1).Text("note");
        const std::string path = folder.Path("engine_scratch.qsh");
        Write_File(path, bytes.Get());
        Set_Windowless_Build(0);
        shell.make_windows = true;
        Set_Target_Book(nullptr);
        const int16_t read = Read_Sheet_File(nullptr, path.c_str(), 0);
        shell.make_windows = false;
        Set_Windowless_Build(1);
        ASSERT_EQ(read, 1) << "engine " << engine;
        EXPECT_EQ(Get_Cell_Note_Count(), engine ? 0 : 1) << "engine " << engine;
        // The list outlives the sheet, so it is emptied in each round; a note from one round would
        // be counted in another.
        Free_Cell_Note_List();
    }
}

} // namespace
