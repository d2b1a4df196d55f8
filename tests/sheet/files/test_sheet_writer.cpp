// Save_Sheet: the golden files of the fixture sheets in every version, read back by an
// independent decoder (decode_sheet.py); the per-version cuts; the missing-value bytes; the
// book and compressed formats; what is left out; failed writes and a failed compression.

#include "book_test_support.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

// The bytes of -1e307, the missing value, in little-endian order: 0x33 is the lowest-order byte
// and 0xFF holds the sign. Tests search for these bytes in a saved file, so they check what is on
// disk and not a value read back.
const std::string MISSING_BYTES("\x33\x74\xAC\x3C\x1F\x7B\xAC\xFF", 8);

// Runs the Python decoder as a separate process, so the format is judged by code that shares
// nothing with the writer. Standard error is folded into the output, so that when the decoder
// fails its traceback appears in the text the tests print.
Decoded_Book Decode_Sheet(const std::string& path)
{
    Decoded_Book decoded;
    const std::string command =
        "/usr/bin/python3 '" MIRELTA_SOURCE_DIR "/tests/sheet/files/decode_sheet.py' '" + path + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return decoded;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        decoded.output.append(block, got);
    const int status = ::pclose(pipe);
    // An exit status has meaning only after a normal exit. A decoder ended by a signal gives -1,
    // which cannot be taken for the 0 that the tests demand.
    decoded.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return decoded;
}

// Matches whole lines exactly, leading blanks included. The two blanks before "codes" or "labels"
// in the expected lines are therefore part of the check, and a mere prefix of a printed line does
// not count.
bool Has_Line(const Decoded_Book& decoded, const std::string& line)
{
    for (const std::string& each : Split_Lines(decoded.output))
        if (each == line)
            return true;
    return false;
}

std::string Golden(const std::string& name)
{
    return MIRELTA_FIXTURES_DIR "/sheet_files/" + name;
}

// Compares with the golden file, or rewrites it with MIRELTA_UPDATE_GOLDEN=1.
void Expect_Golden(const std::string& bytes, const std::string& name)
{
    // Only the presence of the variable is tested, so even MIRELTA_UPDATE_GOLDEN=0 rewrites the
    // files. After a rewrite the comparison below reads back the bytes just written, so an update
    // run proves nothing about them.
    if (std::getenv("MIRELTA_UPDATE_GOLDEN"))
        Write_File(Golden(name), bytes);
    EXPECT_EQ(bytes, Read_File(Golden(name))) << "the file differs from " << Golden(name);
}

// The value whose bytes differ from the missing value's in the lowest-order byte only.
double Near_Missing()
{
    // Starts from the missing value itself, -1e307. Going through a byte array with memcpy changes
    // a single byte without breaking the aliasing rules.
    double value = -1e307;
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    // On a little-endian machine byte 0 is the lowest-order one: 0x33 ^ 0x5a = 0x69. The number
    // stays next to -1e307 but no longer compares equal to it, so a plain equality test would let
    // it through.
    bytes[0] ^= 0x5a;
    std::memcpy(&value, bytes, 8);
    return value;
}

class Sheet_Writer_Test : public Book_File_Test
{
protected:
    // Turns off the dropping of empty rows and columns after the base set-up has run. The
    // fixture's Odd column holds only missing values, and with the option on it could not be
    // relied on to be among the seven columns the golden files expect.
    void SetUp() override
    {
        Book_File_Test::SetUp();
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    }

    // Sets the option from which Save_Sheet takes its format. It applies to later saves until it
    // is set again, so a test may save one sheet in two formats by calling this in between.
    void Use_Format(int format)
    {
        Get_Spreadsheet_Options()->save_qsh_version = static_cast<int16_t>(format);
    }

    // A vector sheet of four rows: a unit column, a variate with a calculation, a date column, a
    // factor with labels only (one empty), a factor with level values, a text column and a
    // variate of values that are all missing in their own ways. Fixed dates, widths and a
    // description (so no data-source note is added, which would hold the folder).
    Sheet* Fixture_Sheet(Sheet* sheet = nullptr)
    {
        // A caller that needs a sheet with a book window passes its own; the others get a plain
        // new sheet.
        if (!sheet)
            sheet = New_Sheet();
        // A fixed creation time, as are the column times set below. Version 3 writes them to the
        // file, so the clock's time would change the golden bytes on each run.
        sheet->created = 155000.5;
        const double m = sheet->missing_value;
        Column* unit = Create_Column_With_Values(sheet, COLUMN_UNIT_TEXT, "Plot_id", 4);
        Set_Texts(unit, {"p1", "p2", "p3", "p4"});
        Column* yield = Add_Column(sheet, COLUMN_VARIATE, "Yield", 4, {1.5, m, 3.25, -2});
        yield->decimals = 2;
        std::snprintf(yield->description, sizeof yield->description, "%s", "grain t/ha");
        // Static because the column keeps only the pointer: the text has to outlive this function,
        // as the sheet is saved after it returns.
        static char calculation[] = "Weight/Area";
        yield->calculation = calculation;
        yield->calculation_mode = 1;
        yield->justification = 3;
        // Wider than any version stores. The decoder shows 40 in version 1, 60 in version 2 and 91
        // in version 3, so this one value exercises the clamp and both version cuts.
        yield->width = 120;
        Column* sown = Add_Column(sheet, COLUMN_VARIATE, "Sown", 4, {153000, 153001, m, 153003.5});
        sown->format = FORMAT_DATE;
        sown->date_format = 1;
        sown->date_base = 1;
        // Code 0 stands for a missing factor value, which the decoder prints as "*". The empty
        // third label is written as "<3>", and that makes the label width 3 although "II" is the
        // longest label given here.
        Add_Factor(sheet, "Block", 4, 3, {1, 2, 3, 0}, {"I", "II", ""});
        // The counterpart of Block: level values and no labels. Codes 3 1 2 0 pick levels by
        // position, so the first row means 2.5 and not 3.
        Column* dose = Add_Factor(sheet, "Dose", 4, 3, {3, 1, 2, 0}, {}, {0.5, 1.5, 2.5});
        dose->decimals = 1;
        Column* remark = Create_Column_With_Values(sheet, COLUMN_TEXT, "Remark", 4);
        Set_Texts(remark, {"good", "", "lodged", "x"});
        // Four ways to be missing: the missing value itself, NaN, infinity and a neighbour of the
        // missing value. NaN is unequal even to itself, so comparing with the missing value would
        // not catch all four.
        Add_Column(sheet, COLUMN_VARIATE, "Odd", 4,
                   {-1e307, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                    Near_Missing()});
        int32_t width = 8;
        // Starts at the second column of the list, because the first is not among the seven the
        // file counts. So Plot_id is column 1 and Yield column 2, the numbers the decoder prints.
        for (Column* column = sheet->first_column->next; column; column = column->next)
        {
            if (column != yield)
                column->width = width;
            // Counts on for Yield too, although its width of 120 is kept. The widths are therefore
            // 8 for Plot_id, 10 for Sown and 11 for Block, and a width written to the wrong column
            // shows up at once.
            ++width;
            column->created = 155000.75;
        }
        Give_Rows(sheet, 4);
        char line[] = "Fixture sheet";
        Append_Sheet_Description(sheet, line);
        return sheet;
    }

    // Saves into the test's own folder and returns the path after the save, since Save_Sheet takes
    // it by reference and may change its extension. A wrong result is reported but does not stop
    // the test.
    std::string Save(Sheet* sheet, const std::string& name, int16_t expected = 1)
    {
        std::string path = folder.Path(name);
        EXPECT_EQ(Save_Sheet(sheet, path, 0), expected) << name;
        return path;
    }
};

struct Version_Case
{
    int format;
    const char* golden;
    std::vector<std::string> lines; // lines the decoder must print
};

class Sheet_Versions : public Sheet_Writer_Test, public ::testing::WithParamInterface<Version_Case>
{
};

// Checks each version twice. The golden file catches any changed byte, and the decoder's lines
// show that the bytes mean what the sheet holds, which a golden file made from wrong output could
// not show.
TEST_P(Sheet_Versions, Match_Their_Golden_Files_And_Decode_Cleanly)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const Version_Case& c = GetParam();
    Use_Format(c.format);
    Sheet* sheet = Fixture_Sheet();
    const std::string path = Save(sheet, "fixture.qsh");
    // A difference here does not end the test, so the decoder still runs. In an update run this
    // means the newly written golden bytes are decoded as well.
    Expect_Golden(Read_File(path), c.golden);
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    for (const std::string& line : c.lines)
        EXPECT_TRUE(Has_Line(decoded, line)) << "missing line: " << line << "\n" << decoded.output;
    EXPECT_EQ(sheet->save_format, c.format);
    EXPECT_EQ(sheet->file_type, FILE_SHEET);
    // This is Yield, whose width began as 120. It must be 91 in all three cases, although version
    // 1 writes 40 and version 2 writes 60: a save in an old version must not narrow the column in
    // memory.
    EXPECT_EQ(sheet->saved, 1);
    // The clamp is stored back; the version cut is not.
    EXPECT_EQ(sheet->first_column->next->next->width, 91);
}

// The lines show what the older versions lose. Yield's justification 3 is 0 in version 2 and
// absent in version 1, and its description and calculation appear only in version 3. Sown falls
// from format 5 to format 1. The eight created times in version 3 are the sheet's and those of its
// seven columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sheet_Versions,
    ::testing::Values(
        Version_Case{1,
                     "fixture_v1.qsh",
                     {"version 1 type=1 columns=7 rows=4 missing=*",
                      "column \"Yield\" type=4 values=4 format=1 width=40", "  numbers 1.5 * 3.25 -2",
                      "column \"Sown\" type=4 values=4 format=1 width=10",
                      "column \"Block\" type=2 values=4 format=1 width=11",
                      "  factor levels=3 values=0 labels=3", "  label width 3", "  labels I|II|<3>",
                      "  codes 1 2 3 *", "  numbers * * * *", "ok"}},
        Version_Case{2,
                     "fixture_v2.qsh",
                     {"version 2 type=1 columns=7 rows=4 missing=* show_restricted=0",
                      "column \"Yield\" type=4 values=4 format=1 width=60 just=0",
                      "column \"Sown\" type=4 values=4 format=1 width=10 just=0",
                      "  factor levels=3 values=3 labels=0 kind=1", "  decimals 1",
                      "  level values 0.5 1.5 2.5", "  codes 3 1 2 *", "ok"}},
        Version_Case{
            3,
            "fixture_v3.qsh",
            {"version 3 type=1 columns=7 rows=4 missing=* show_restricted=0 protected=0 flags=00004018",
             "column \"Yield\" type=4 values=4 desc=\"grain t/ha\" format=1 width=91 just=3 date=1 attr=0 "
             "calc='Weight/Area\\x01'",
             "column \"Sown\" type=4 values=4 desc=\"\" format=5 width=10 just=0 date=65 attr=0 calc=''",
             "  factor levels=3 values=0 labels=3 kind=2", "  label width 3", "  labels I|II|<3>",
             "  longest 6", "  texts good||lodged|x", "description 14 ['Fixture sheet']", "focus 0 1",
             "created 155000.5 155000.75 155000.75 155000.75 155000.75 155000.75 155000.75 155000.75",
             "ok"}}));

TEST_F(Sheet_Writer_Test, Missing_Values_Of_Every_Kind_Are_Written_As_The_File_Missing_Value)
{
    Use_Format(3);
    Sheet* sheet = Fixture_Sheet();
    const std::string bytes = Read_File(Save(sheet, "missing.qsh"));
    // The Odd column's four values follow its decimals word, one after another.
    const std::string four = MISSING_BYTES + MISSING_BYTES + MISSING_BYTES + MISSING_BYTES;
    // Finds the column by its name as stored, a four-byte length of 3 and then the letters. The
    // length 7 must be given because the string holds zero bytes, at which a C string would end.
    const std::size_t at = bytes.find(std::string("\x03\x00\x00\x00Odd", 7));
    ASSERT_NE(at, std::string::npos);
    // Searching from the name onwards keeps the header and the earlier columns from supplying the
    // match.
    EXPECT_NE(bytes.find(four, at), std::string::npos);
    // The header's missing value too.
    EXPECT_EQ(bytes.substr(16, 8), MISSING_BYTES);
}

// Every section bit of version 3 set once on one sheet, but the column factor of multi-way
// tables, which a vector sheet cannot have.
TEST_F(Sheet_Writer_Test, Every_Section_Is_Written_Once_And_Decodes)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Use_Format(3);
    // A window sheet is needed here because the note is tied to the window of the sheet's book.
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Fixture_Sheet(sheet);
    sheet->window_rect = Window_Rect{10, 20, 300, 400};
    Cell_Note* note = Append_Cell_Note();
    ASSERT_NE(note, nullptr);
    note->book_window = sheet->book->window;
    note->kind = NOTE_CELL;
    note->page = 0;
    note->row = 1;
    note->column = 2;
    note->window_rect = Window_Rect{1, 2, 3, 4};
    note->text = Allocate_Cell_Note_Text(5);
    // Copies six bytes, the five letters and the closing zero, whereas text_length counts the
    // letters only.
    std::memcpy(note->text, "check", 6);
    note->text_kind = 6;
    note->text_length = 5;
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Numbers", POINTER_VARIATES), 1);
    sheet->heading_lines = 1;
    sheet->dde_linked = 1;
    sheet->subset_on_update = 1;
    sheet->frozen = 1;
    // The decoder shows this count of 2 as "frozen 3".
    sheet->frozen_count = 2;
    const unsigned char flags[4] = {1, 0, 0, 1};
    // One flag for each of the four rows: the first and last are set, and the decoder prints them
    // as 1001.
    ASSERT_EQ(Add_Saved_Restriction(sheet, "Odd rows", 4, flags), 1);
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Trial");
    sheet->iprint = 1;
    sheet->colour_text = 1;
    sheet->focus_column = 3;
    // The focus row is written one higher than it is held here: column 3 and row 2 become "focus 3
    // 3". The untouched fixture gives "focus 0 1" for the same reason.
    sheet->focus_row = 2;
    Column* yield = sheet->first_column->next->next;
    // Only the first of three conditions is in use. The decoder prints each as kind:value:colour,
    // so this gives 2:2:255, then 0:*:0 for the slot with a missing value and 0:0:0 for the
    // untouched one.
    yield->has_conditional_format = 1;
    yield->condition_kinds[0] = 2;
    yield->condition_values[0] = 2.0;
    yield->condition_values[1] = sheet->missing_value;
    yield->condition_colours[0] = 255;
    // A lower bound alone: the upper one is the missing value, so the section is written with "0
    // *".
    yield->minimum = 0;
    yield->maximum = sheet->missing_value;
    yield->background_kind = 1;
    yield->background_colour = 65280;
    yield->background_values[0] = 1;
    yield->iprint = 2;
    yield->column_text_colour = 7;
    yield->column_background = 9;
    ASSERT_EQ(Set_Cell_Colour(yield, 3, 1, 2), 1);
    // Two steps on from Yield, past Sown, so this is column 4. The reference level and factor
    // colour lines below name it by that number.
    Column* block = yield->next->next;
    block->reference_level = 2;
    auto* colours = static_cast<int32_t*>(Sheet_Alloc(4 * sizeof(int32_t), block));
    ASSERT_NE(colours, nullptr);
    colours[0] = 0x111111;
    colours[1] = 0x222222;
    colours[2] = 0x333333;
    block->level_colours = colours;
    // Yield takes its colours from Block, while Block has colours of its own. The section must
    // record both: column 2 with source 4, and column 4 with source 0 and its three colours.
    yield->colour_source = block;
    // Hides Dose, column 5. The sheet's count of hidden columns is set by hand on the next line so
    // that the two agree.
    block->next->hidden = 1;
    sheet->hidden_columns = 1;

    const std::string path = Save(sheet, "sections.qsh");
    // Notes are appended to a list without naming a sheet, so they must be released by hand. This
    // comes after the save, which reads them, and before the first check that could end the test.
    Free_Cell_Note_List();
    Expect_Golden(Read_File(path), "fixture_sections.qsh");
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    for (const std::string& line : std::vector<std::string>{
             "version 3 type=1 columns=7 rows=4 missing=* show_restricted=0 protected=0 flags=15F5FEFA",
             "note row=1 column=2 rect=[1, 2, 3, 4] kind=6 check",
             "description 14 ['Fixture sheet']",
             "focus 3 3",
             "pointer \"Numbers\" kind=1 ",
             "window 10 20 300 400",
             "conditional formats setting=0",
             "  condition column=2 2:2:255 0:*:0 0:0:0",
             "bounds column=2 0 *",
             "background column=2 kind=1 colour=65280 1 0 0",
             "created 155000.5 155000.75 155000.75 155000.75 155000.75 155000.75 155000.75 155000.75",
             "frozen 3",
             "saved restriction \"Odd rows\" rows=4 1001",
             "page name \"Trial\"",
             "reference column=4 level=2",
             "cell colours column=2 3:1:2",
             "iprint 1 2:2",
             "hidden 5",
             "factor colours column=2 source=4",
             "factor colours column=4 source=0 colours=111111,222222,333333",
             "column colours column=2 text=7 background=9",
             "ok"})
        EXPECT_TRUE(Has_Line(decoded, line)) << "missing line: " << line << "\n" << decoded.output;
}

struct Table_Case
{
    int format;
    int32_t ways;
    std::string table_line; // the decoder's line of the sheet block
};

class Table_Blocks : public Sheet_Writer_Test, public ::testing::WithParamInterface<Table_Case>
{
};

// A one-way table has no name block in any version; a two-way table has it and, in version 3,
// its column-factor section.
TEST_P(Table_Blocks, Hold_The_Names_Only_For_Several_Ways)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const Table_Case& c = GetParam();
    Use_Format(c.format);
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = c.ways;
    sheet->table_kind = 1;
    // The names the decoder must find in a table of several ways. The row_factor_ fields come out
    // as the table's column factor: "Site" is printed as column_factor, and the kind 5 below
    // appears in the column-factor section.
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", "Means");
    std::snprintf(sheet->row_factor_name, sizeof sheet->row_factor_name, "%s", "Site");
    std::snprintf(sheet->column_factor_description, sizeof sheet->column_factor_description, "%s",
                  "site of trial");
    sheet->row_factor_kind = 5;
    sheet->row_factor_number = -3;
    // More decimals than the file will hold: the decoder must show 18, so this also tests the
    // limit.
    sheet->row_factor_decimals = 30;
    Add_Factor(sheet, "Variety", 2, 2, {1, 2}, {"A", "B"});
    Add_Column(sheet, COLUMN_TABLE_BODY, "North", 2, {1, 2});
    Give_Rows(sheet, 2);
    const std::string path = Save(sheet, "table.qsh");
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, c.table_line)) << decoded.output;
    // The comparison below works both ways: the section must be present for version 3 with two
    // ways and absent in the four other cases, although the same fields are filled in on the sheet
    // each time.
    const bool column_factor = c.format == 3 && c.ways >= 2;
    // The section holds the column factor's description; its name is in the sheet block.
    EXPECT_EQ(Has_Line(decoded, "column factor \"site of trial\" kind=5 date=67 decimals=18"), column_factor)
        << decoded.output;
}

// Margins appear in version 3 only, one for each way: "0" for a one-way table and "0,0" for two
// ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, Table_Blocks,
    ::testing::Values(
        Table_Case{1, 1, "table ways=1"}, Table_Case{2, 1, "table ways=1"},
        Table_Case{3, 1, "table ways=1 margins=0"},
        Table_Case{2, 2, "table ways=2 structure=\"Means\" kind=1 column_factor=\"Site\""},
        Table_Case{3, 2, "table ways=2 margins=0,0 structure=\"Means\" kind=1 column_factor=\"Site\""}));

// Uses the plan and the writer directly, because Save_Sheet asks about such a table and then
// writes a book or nothing. The decoded type is 5, and the table line has two ways but no names,
// since the classifying factors are ordinary columns here.
TEST_F(Sheet_Writer_Test, Tables_In_Columns_Are_Announced_By_Their_Bit)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 2;
    sheet->tables_in_columns = 1;
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Sheet1");
    Add_Factor(sheet, "Variety", 2, 2, {1, 2}, {"A", "B"});
    Add_Factor(sheet, "Site", 2, 2, {1, 2}, {"N", "S"});
    Add_Column(sheet, COLUMN_TABLE_BODY, "Mean", 2, {1, 2});
    Give_Rows(sheet, 2);
    const Sheet_File_Plan plan = Plan_Sheet_File(sheet, false, false);
    Memory_Book_Sink sink;
    // The return values run opposite to Save_Sheet's: the writer gives 0 for success and 1 for a
    // refused write, where Save_Sheet gives 1 for success and 0 for failure.
    ASSERT_EQ(Write_Sheet_File(sink, sheet, 3, plan), 0);
    const std::string path = folder.Path("columns.qsh");
    Write_File(path, sink.Bytes());
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "version 3 type=5 columns=3 rows=2 missing=* show_restricted=0 protected=0 "
                                  "flags=20004010"))
        << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "table ways=2 margins=0,0")) << decoded.output;
}

struct Column_Table_Case
{
    int answer;
    const char* magic; // the file's first bytes; null: nothing written
};

class Tables_In_Columns : public Sheet_Writer_Test, public ::testing::WithParamInterface<Column_Table_Case>
{
};

// The option asks for version 3, which the save does not use for this kind of sheet. Agreeing
// gives a book and sets the sheet's format to 5, while cancelling returns 0 and creates no file.
TEST_P(Tables_In_Columns, Go_Into_A_Book_Only_When_The_User_Agrees)
{
    Use_Format(3);
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 1;
    sheet->tables_in_columns = 1;
    Add_Factor(sheet, "Variety", 2, 2, {1, 2}, {"A", "B"});
    Add_Column(sheet, COLUMN_TABLE_BODY, "Mean", 2, {1, 2});
    Give_Rows(sheet, 2);
    // The reply is queued before the save, because the question is put and answered inside
    // Save_Sheet.
    shell.answers.push_back(GetParam().answer);
    std::string path = folder.Path("t.qsh");
    EXPECT_EQ(Save_Sheet(sheet, path, 0), GetParam().magic ? 1 : 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "A table in column format cannot be saved in an older QSH format.\nDo you want to use "
              "the updated format?");
    if (!GetParam().magic)
    {
        EXPECT_TRUE(folder.Names().empty());
        return;
    }
    // Both lengths are 8 because the last of the magic bytes is zero, and a string built without a
    // length would stop before it.
    EXPECT_EQ(Read_File(path).substr(0, 8), std::string(GetParam().magic, 8));
    EXPECT_EQ(sheet->save_format, 5);
}

// The magic is written as two adjacent literals because a hex escape takes in all the hex digits
// that follow: in "\x01DBB" the D and both Bs would become part of the number.
INSTANTIATE_TEST_SUITE_P(Cases, Tables_In_Columns,
                         ::testing::Values(Column_Table_Case{ANSWER_CANCEL, nullptr},
                                           Column_Table_Case{ANSWER_OK, "QWB\x01"
                                                                        "DBB\0"}));

// The book-created record holds the time of the save: blanked for comparing two saves.
std::string Without_Book_Time(std::string bytes)
{
    // Walks the records from the end of the book header. Each has a two-byte type and a four-byte
    // length, then its contents, so the next one is found by adding the header size and the
    // length.
    std::size_t at = BOOK_HEADER_SIZE;
    while (at + BOOK_RECORD_HEADER_SIZE <= bytes.size())
    {
        int16_t type = 0;
        int32_t length = 0;
        // The records follow one another without regard to alignment, so the fields are copied out
        // and not read through a cast pointer.
        std::memcpy(&type, bytes.data() + at, 2);
        std::memcpy(&length, bytes.data() + at + 2, 4);
        // The second condition keeps the blanking inside the string when a file is cut short. Only
        // the first such record is blanked, and bytes without one are returned unchanged.
        if (type == REC_BOOK_CREATED && at + BOOK_RECORD_HEADER_SIZE + 8 <= bytes.size())
        {
            std::memset(bytes.data() + at + BOOK_RECORD_HEADER_SIZE, 0, 8);
            break;
        }
        if (type == REC_BOOK_START)
            length = 8; // its length field holds the file length
        at += BOOK_RECORD_HEADER_SIZE + static_cast<std::size_t>(length);
    }
    return bytes;
}

// A save in format 5 must equal a direct Save_Book of the same sheet except for the time, and the
// file must then read back as a book. The sheet still counts as a single-sheet file, so its type
// stays FILE_SHEET.
TEST_F(Sheet_Writer_Test, Format_5_Writes_The_Book_That_Save_Book_Writes_For_The_Sheet)
{
    Use_Format(5);
    Sheet* sheet = Fixture_Sheet();
    const std::string path = Save(sheet, "as book.qsh");
    EXPECT_EQ(sheet->file_type, FILE_SHEET);
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(sheet->save_format, 5);
    EXPECT_EQ(std::string(sheet->folder) + "/" + sheet->file_name, path);
    EXPECT_EQ(sheet->book->compressed, 0);

    // The list of pages to save ends with a null pointer.
    Sheet* pages[2] = {sheet, nullptr};
    std::string direct = folder.Path("direct.qsh");
    ASSERT_EQ(Save_Book(sheet->book, direct, 0, pages, 0, 0), 1);
    const std::string bytes = Read_File(path);
    EXPECT_EQ(bytes.substr(0, 8), std::string("QWB\x01"
                                              "DBB\0",
                                              8));
    EXPECT_EQ(Without_Book_Time(bytes), Without_Book_Time(Read_File(direct)));
    EXPECT_TRUE(shell.questions.empty());

    // The ".qsh" file opens as the book it is.
    Set_Target_Book(nullptr);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 0), 1);
    const Sheet* read = Get_Current_Sheet();
    ASSERT_NE(read, nullptr);
    // Without this check the comparison below could be made between the original sheet and itself,
    // if the read had left the current sheet unchanged.
    ASSERT_NE(read, sheet);
    EXPECT_EQ(read->row_count, sheet->row_count);
    ASSERT_EQ(read->column_count, sheet->column_count);
    const Column* written = sheet->first_column;
    // Steps through both column lists together and would stop at the shorter one. The check of
    // column_count above keeps a lost column from passing unseen.
    for (const Column* column = read->first_column; column && written;
         column = column->next, written = written->next)
    {
        EXPECT_STREQ(column->name, written->name);
        EXPECT_EQ(column->column_type, written->column_type) << column->name;
        // Compares just the first value of each column. Text columns are passed over because their
        // values are not held as numbers, and a column without values has nothing to compare.
        if (column->value_first && written->value_first && !Is_Text_Column_Type(column->column_type))
        {
            EXPECT_EQ(column->value_first->value.number, written->value_first->value.number) << column->name;
        }
    }
}

// Returns a command's output as raw bytes. It leaves standard error to the caller: gzip -t adds it
// for the test, while zcat does not, since a message mixed in would spoil the comparison. The
// status is left as it was when the command cannot be started, so callers set it first.
std::string Run_Command(const std::string& command, int* status)
{
    std::string text;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        text.append(block, got);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

struct Compressed_Case
{
    int format;
    int plain_format; // the format whose plain bytes zcat must give
};

class Compressed_Formats : public Sheet_Writer_Test, public ::testing::WithParamInterface<Compressed_Case>
{
};

// Saves one sheet plain and then compressed. The gzip programs themselves must accept the second
// file and give back the first one's bytes.
TEST_P(Compressed_Formats, Pass_Gzip_And_Unpack_To_The_Plain_Bytes)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/gzip", "gzip"));
    ASSERT_TRUE(HaveProgram("/usr/bin/zcat", "gzip"));
    Sheet* sheet = Fixture_Sheet();
    Use_Format(GetParam().plain_format);
    const std::string plain = Save(sheet, "plain.qsh");
    Use_Format(GetParam().format);
    const std::string packed = Save(sheet, "packed.qsh");
    int status = -1;
    Run_Command("/usr/bin/gzip -t '" + packed + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string unpacked = Run_Command("/usr/bin/zcat '" + packed + "'", &status);
    EXPECT_EQ(status, 0);
    // Each book save stores its own time, so two books differ there even when all else is equal.
    // The plain versions hold no time of saving and are compared as they are.
    if (GetParam().plain_format == 5)
        EXPECT_EQ(Without_Book_Time(unpacked), Without_Book_Time(Read_File(plain)));
    else
        EXPECT_EQ(unpacked, Read_File(plain));
    // Exactly the two saved files may remain; a scratch file left behind by the compression would
    // make the list longer.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"packed.qsh", "plain.qsh"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Compressed_Formats,
                         ::testing::Values(Compressed_Case{4, 3}, Compressed_Case{7, 3},
                                           Compressed_Case{6, 5}));

// With this option the sheet's own format goes before the general setting. A sheet that has none
// yet gets 3, and one that was version 2 is written with the version 2 opening bytes.
TEST_F(Sheet_Writer_Test, Save_Same_Version_Takes_The_Sheet_s_Own_Format_Or_3)
{
    Get_Spreadsheet_Options()->save_same_qsh_version = 1;
    Sheet* sheet = Fixture_Sheet();
    EXPECT_EQ(Sheet_Save_Format(sheet), 3);
    sheet->save_format = 2;
    EXPECT_EQ(Read_File(Save(sheet, "same.qsh")).substr(0, 4), std::string("\x14\xAE\x2D\x03", 4));
    // While this object lives, saves count as internal and use format 5, even though the sheet's
    // own format is still 2.
    Internal_Save_Scope internal;
    EXPECT_EQ(Sheet_Save_Format(sheet), 5);
}

// In the first sheet column B and the second row are wholly missing, so 2 columns by 3 rows shrink
// to 1 by 2, with the values 1 and 3. In the second sheet that rule would leave nothing, so it is
// written whole.
TEST_F(Sheet_Writer_Test, Empty_Rows_And_Columns_Go_Unless_Everything_Is_Empty)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Use_Format(3);
    Get_Spreadsheet_Options()->auto_ignore_empty = 1;
    Sheet* sheet = New_Sheet();
    const double m = sheet->missing_value;
    Add_Column(sheet, COLUMN_VARIATE, "A", 3, {1, m, 3});
    Add_Column(sheet, COLUMN_VARIATE, "B", 3, {m, m, m});
    Give_Rows(sheet, 3);
    Decoded_Book decoded = Decode_Sheet(Save(sheet, "thin.qsh"));
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("columns=1 rows=2"), std::string::npos) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "  numbers 1 3")) << decoded.output;

    Sheet* empty = New_Sheet();
    Add_Column(empty, COLUMN_VARIATE, "C", 2, {m, m});
    Add_Column(empty, COLUMN_VARIATE, "D", 2, {m, m});
    Give_Rows(empty, 2);
    decoded = Decode_Sheet(Save(empty, "whole.qsh"));
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("columns=2 rows=2"), std::string::npos) << decoded.output;
}

// The message and the refusal come even though set-up has turned off the option it mentions. No
// file is created.
TEST_F(Sheet_Writer_Test, A_Sheet_Without_Columns_Is_Not_Written)
{
    Use_Format(3);
    Sheet* sheet = New_Sheet();
    std::string path = folder.Path("none.qsh");
    EXPECT_EQ(Save_Sheet(sheet, path, 0), 0);
    EXPECT_TRUE(
        shell.Saw_Message("This spreadsheet contains no data and was not saved as you have selected the "
                          "'remove empty rows and columns on save' option."));
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(Sheet_Writer_Test, The_Drop_Empty_Save_Keeps_The_Sheet_Unsaved_And_Writes_Two_Sections_At_Most)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Use_Format(3);
    Sheet* sheet = New_Sheet();
    const double m = sheet->missing_value;
    Add_Column(sheet, COLUMN_VARIATE, "A", 3, {1, m, 3});
    Add_Column(sheet, COLUMN_VARIATE, "B", 3, {m, m, m});
    Give_Rows(sheet, 3);
    std::string path = folder.Path("engine.qsh");
    // The last argument of 1 drops the empty row and column although the option is off here. Such
    // a save must leave the sheet marked as unsaved, and with the flags at 0 this file has no
    // optional section.
    ASSERT_EQ(Save_Sheet(sheet, path, 1), 1);
    EXPECT_EQ(sheet->saved, 0);
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "version 3 type=1 columns=1 rows=2 missing=* show_restricted=0 protected=0 "
                                  "flags=00000000"))
        << decoded.output;
}

// A sheet without a description gets a note naming the file it was saved to. That is why the
// golden fixture sets a description: the note would put the test folder's path into the bytes.
TEST_F(Sheet_Writer_Test, A_New_Sheet_Notes_Where_It_Was_Saved_And_The_Restriction_Follows_The_Columns)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Use_Format(3);
    Sheet* sheet = New_Sheet();
    Add_Column(sheet, COLUMN_VARIATE, "A", 3, {1, 2, 3});
    Give_Rows(sheet, 3);
    sheet->restriction_active = 1;
    // The second row is the restricted one, so the decoded flags are 0 1 0.
    sheet->first_row->next->restricted = 1;
    const std::string path = Save(sheet, "noted.qsh");
    const Decoded_Book decoded = Decode_Sheet(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("Data imported from QuarNel Spreadsheet: " + path), std::string::npos)
        << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "  restriction 0 1 0")) << decoded.output;
}

using case_names::operator<<;

struct Extension_Case
{
    const char* name;
    int answer;        // 0: no question
    const char* saved; // null: nothing written
};

class Sheet_Extensions : public Sheet_Writer_Test, public ::testing::WithParamInterface<Extension_Case>
{
};

// Save_Sheet changes the path it is given, so the test checks both the returned path and the one
// file in the folder. With no reply queued, the save must not ask at all.
TEST_P(Sheet_Extensions, Are_Asked_About_And_Changed_As_Answered)
{
    const Extension_Case& c = GetParam();
    Use_Format(3);
    Sheet* sheet = Fixture_Sheet();
    if (c.answer)
        shell.answers.push_back(c.answer);
    std::string path = folder.Path(c.name);
    EXPECT_EQ(Save_Sheet(sheet, path, 0), c.saved ? 1 : 0);
    EXPECT_EQ(shell.questions.size(), c.answer ? 1u : 0u);
    if (!c.saved)
    {
        EXPECT_TRUE(folder.Names().empty());
        return;
    }
    EXPECT_EQ(path, folder.Path(c.saved));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{c.saved}));
}

// The expected extension passes without a question. On yes, "txt" is replaced, but "trial.data"
// keeps its ending and gets ".QSH" added. On no, the name stays as given and the file is still
// written.
INSTANTIATE_TEST_SUITE_P(Cases, Sheet_Extensions,
                         ::testing::Values(Extension_Case{"trial.qsh", 0, "trial.qsh"},
                                           Extension_Case{"trial.txt", ANSWER_YES, "trial.QSH"},
                                           Extension_Case{"trial", ANSWER_YES, "trial.QSH"},
                                           Extension_Case{"trial.data", ANSWER_YES, "trial.data.QSH"},
                                           Extension_Case{"trial.txt", ANSWER_NO, "trial.txt"},
                                           Extension_Case{"trial.txt", ANSWER_CANCEL, nullptr}));

// A sink that refuses every byte from `limit` on.
class Failing_Sink : public Book_Sink
{
public:
    explicit Failing_Sink(std::size_t limit) : m_limit(limit) {}
    // Refuses a write as a whole and keeps none of it. With a limit of 10 and 8 bytes held, a
    // write of 4 fails, but a later one of 2 would be taken, so the writer has to notice the
    // refusal itself.
    bool Write(const void* data, std::size_t size) override
    {
        if (m_bytes.size() + size > m_limit)
            return false;
        m_bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    std::uint64_t Position() const override { return m_bytes.size(); }
    // Refuses all rewriting. The last check of the test below still expects success with this
    // sink, so the single-sheet writer has to manage without going back.
    bool Rewrite(std::uint64_t, const void*, std::size_t) override { return false; }

private:
    std::size_t m_limit;
    std::string m_bytes;
};

// First writes the whole file to memory to learn its size, then repeats the write with a limit at
// each byte. A single unchecked write in the writer would make some limit return 0. The extra
// sections are there to put more of the writer's code in reach.
TEST_F(Sheet_Writer_Test, The_Writer_Stops_At_A_Refused_Write_Anywhere_In_The_File)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Fixture_Sheet(sheet);
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Numbers", POINTER_VARIATES), 1);
    const unsigned char flags[4] = {1, 0, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "Odd rows", 4, flags), 1);
    sheet->frozen = 1;
    sheet->iprint = 1;
    const Sheet_File_Plan plan = Plan_Sheet_File(sheet, false, false);
    Memory_Book_Sink whole;
    ASSERT_EQ(Write_Sheet_File(whole, sheet, 3, plan), 0);
    const std::size_t size = whole.Bytes().size();
    // Guards the loop: if the sheet came out nearly empty, the loop would run few times and prove
    // little.
    ASSERT_GT(size, 400u);
    for (std::size_t limit = 0; limit < size; ++limit)
    {
        Failing_Sink sink(limit);
        ASSERT_EQ(Write_Sheet_File(sink, sheet, 3, plan), 1)
            << "a write refused at byte " << limit << " went unseen";
    }
    // A limit equal to the size refuses nothing, which shows that the failures above came from the
    // limit and not from the sink.
    Failing_Sink enough(size);
    EXPECT_EQ(Write_Sheet_File(enough, sheet, 3, plan), 0);
}

// Makes writes to files fail past a given size for as long as the object lives. The limit holds
// for the whole process, so it should enclose only the save under test.
class File_Size_Limit
{
public:
    explicit File_Size_Limit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of this signal ends the process. Once it is ignored, a write past the
        // limit fails with an error that the code under test can handle. It is set before the
        // limit is lowered, and on the way out the limit is restored first.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        // Lowers only the soft limit. The hard one stays as it was, so the destructor may raise
        // the soft limit again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~File_Size_Limit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the old limit and handler a second time, perhaps while another limit is
    // in force.
    File_Size_Limit(const File_Size_Limit&) = delete;
    File_Size_Limit& operator=(const File_Size_Limit&) = delete;

private:
    struct rlimit m_old;
    void (*m_handler)(int);
};

struct Failure_Case
{
    int format;
    double fraction; // of the plain file's size at which writes fail
};

class Failed_Saves : public Sheet_Writer_Test, public ::testing::WithParamInterface<Failure_Case>
{
};

// Saves over an existing file while writes are limited. The old bytes must survive, so the new
// contents cannot go straight into the target but must be complete before they replace it.
TEST_P(Failed_Saves, Leave_The_Old_File_And_No_Scratch_File)
{
    const Failure_Case& c = GetParam();
    Use_Format(3);
    Sheet* sheet = Fixture_Sheet();
    const std::string probe = Save(sheet, "probe.qsh");
    const std::size_t size = Read_File(probe).size();
    // The probe only gives the size. It is removed so that the folder list at the end can hold the
    // target alone.
    ASSERT_EQ(std::remove(probe.c_str()), 0);
    const std::string target = folder.Path("target.qsh");
    const std::string old_bytes = "the sheet as it was";
    Write_File(target, old_bytes);
    Use_Format(c.format);
    std::string path = target;
    int16_t result = 1;
    {
        // The fraction is taken of the version 3 file whatever format is then saved, and is cut to
        // whole bytes: 0.5 of 1001 bytes gives a limit of 500. The block ends the limit before the
        // checks, so test output is not affected.
        File_Size_Limit limit(static_cast<rlim_t>(static_cast<double>(size) * c.fraction));
        result = Save_Sheet(sheet, path, 0);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Read_File(target), old_bytes);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"target.qsh"}));
    // The message says why: the file size limit stands in for a full disk.
    EXPECT_TRUE(
        shell.Saw_Message("QuarNel spreadsheet data file " + target + " not saved.\nFile too large."));
}

// A fraction of 0 refuses the first byte, and 0.999 lets through all but the very end, where a
// failure may show only when buffered data is flushed or the file is closed.
INSTANTIATE_TEST_SUITE_P(Cases, Failed_Saves,
                         ::testing::Values(Failure_Case{3, 0.0}, Failure_Case{3, 0.1}, Failure_Case{3, 0.5},
                                           Failure_Case{3, 0.9}, Failure_Case{3, 0.999}, Failure_Case{1, 0.3},
                                           Failure_Case{2, 0.6}, Failure_Case{4, 0.5}));

TEST_F(Sheet_Writer_Test, A_Compression_That_Fails_Leaves_The_Old_File_And_No_Scratch_File)
{
    // A folder in the scratch file's place cannot be read, so its compression fails.
    const std::string scratch = folder.Path(".target.qsh.unreadable.tmp");
    ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
    const std::string target = folder.Path("target.qsh");
    Write_File(target, "old");
    // The first 1 says the scratch file was written in full and the second asks for compression.
    // The failure must return 0, keep the target and remove even this folder that stands in for
    // the scratch file.
    EXPECT_EQ(Finish_Saved_File(scratch, target, 1, 1), 0);
    EXPECT_EQ(Read_File(target), "old");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"target.qsh"}));
    EXPECT_TRUE(shell.Saw_Message("Document not saved.\n" + target + ": Is a directory."))
        << (shell.messages.empty() ? "" : shell.messages.back().text);
}

// The folder in the path does not exist, so no scratch file can be created beside the target. The
// save must fail with the system's reason and leave the sheet marked as unsaved.
TEST_F(Sheet_Writer_Test, A_Save_Without_A_Scratch_File_Fails_With_Its_Message)
{
    Use_Format(3);
    Sheet* sheet = Fixture_Sheet();
    std::string path = folder.Path("no folder/x.qsh");
    EXPECT_EQ(Save_Sheet(sheet, path, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("QuarNel spreadsheet data file " + path +
                                  " not saved.\nNo such file or directory."))
        << shell.messages.size();
    EXPECT_EQ(sheet->saved, 0);
}

TEST_F(Sheet_Writer_Test, Finish_Saved_File_Without_Saved_Removes_The_Scratch_File_And_Says_So)
{
    const std::string scratch = folder.Path(".x.tmp");
    Write_File(scratch, "partial");
    // A 0 for the third argument says that the writing failed earlier. The scratch file is removed
    // and the message ends after the name, without a system reason.
    EXPECT_EQ(Finish_Saved_File(scratch, folder.Path("x.qsh"), 0, 1), 0);
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_TRUE(shell.Saw_Message("Document not saved.\n" + folder.Path("x.qsh") + "."));
    // An empty scratch name fails as well, even when the third argument claims a complete save.
    EXPECT_EQ(Finish_Saved_File("", folder.Path("x.qsh"), 1, 1), 0);
}

// The last argument tells a save from a copy. With 0 the sheet takes on the new file name; with 1
// the file is written in the same version 3 format, but the sheet keeps the name "dispatched.qsh".
TEST_F(Sheet_Writer_Test, The_Save_As_Dispatcher_Writes_Single_Sheet_Files_And_Copies)
{
    Use_Format(3);
    Sheet* sheet = Fixture_Sheet();
    const std::string path = folder.Path("dispatched.qsh");
    ASSERT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_SHEET, 0), 1);
    EXPECT_EQ(Read_File(path).substr(0, 4), std::string("\x51\x50\x3E\x03", 4));
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(std::string(sheet->file_name), "dispatched.qsh");
    const std::string copy = folder.Path("copy.qsh");
    ASSERT_EQ(Save_Spreadsheet_As(sheet, copy.c_str(), FILE_SHEET, 1), 1);
    EXPECT_EQ(std::string(sheet->file_name), "dispatched.qsh");
    EXPECT_EQ(Read_File(copy).substr(0, 4), std::string("\x51\x50\x3E\x03", 4));
}

} // namespace
