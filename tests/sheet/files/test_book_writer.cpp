// Save_Book as a whole: the golden file of the fixture Book, read back by an independent
// decoder; the extension question; the dropping of empty rows and columns; what a save changes
// in memory; failed writes at every record boundary; compressed saves; collections and the
// engine form.

#include "book_test_support.h"
#include "sheet/files/book/book_extension.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

// Both the comparison with a saved Book and the one with the memory sink use this file; the sheet
// list tests read it too.
const std::string GOLDEN = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";

std::vector<std::string> Lines_Of(const Decoded_Book& decoded)
{
    return Split_Lines(decoded.output);
}

bool Has_Line(const Decoded_Book& decoded, const std::string& line)
{
    // Whole lines are compared, so the leading blanks of the detail lines count and a line that
    // merely begins with the expected text does not pass.
    for (const std::string& each : Lines_Of(decoded))
        if (each == line)
            return true;
    return false;
}

// The offsets at which the records of a book file begin (and its end), walking by the record
// lengths: right for files whose factors all have values.
std::vector<std::size_t> Record_Boundaries(const std::string& bytes)
{
    // Offset 0 and the end of the file header are boundaries as well, so a failure can also be
    // placed before the first byte and before the first record.
    std::vector<std::size_t> boundaries{0, BOOK_HEADER_SIZE};
    std::size_t at = BOOK_HEADER_SIZE;
    while (at + BOOK_RECORD_HEADER_SIZE <= bytes.size())
    {
        int32_t length = 0;
        // The length follows the two-byte record type. It is copied because its offset need not be
        // aligned for an int32, and it is used as it stands, which fits a host that stores the
        // lowest byte first like the file.
        std::memcpy(&length, bytes.data() + at + 2, 4);
        // The length does not include the header. A packed factor without values states one byte
        // more than it has, and from there on the walk would be one byte late.
        at += BOOK_RECORD_HEADER_SIZE + static_cast<std::size_t>(length);
        boundaries.push_back(at);
    }
    return boundaries;
}

std::string Gunzip(const std::string& path)
{
    std::string bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty string, which then fails the comparison with the
    // plain file.
    if (!in)
        return bytes;
    char block[4096];
    int got = 0;
    // gzread returns 0 at the end and a negative number on an error; both end the loop with what
    // has been read so far.
    while ((got = gzread(in, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(got));
    gzclose(in);
    return bytes;
}

// A vector sheet of four rows: A and C with values, B all missing, row 1 empty throughout.
void Give_Empty_Row_And_Column(Sheet* sheet)
{
    const double m = sheet->missing_value;
    Create_Column_With_Values(sheet, COLUMN_VARIATE, "A", 4);
    Create_Column_With_Values(sheet, COLUMN_VARIATE, "B", 4);
    Create_Column_With_Values(sheet, COLUMN_VARIATE, "C", 4);
    const double a[] = {1, m, 3, 4};
    const double c[] = {10, m, 30, 40};
    // The chain starts with a record before the first data column, so A is its successor and C the
    // second one after A. B is not touched and keeps its missing values.
    Column* column_a = sheet->first_column->next;
    Column* column_c = column_a->next->next;
    int32_t i = 0;
    // Cells are linked lists, so both columns are walked side by side; i numbers the rows. Row 1
    // gets the missing value in A and C and has it in B already, which makes the whole row empty.
    for (Cell_Node *x = column_a->value_first, *z = column_c->value_first; x && z;
         x = x->next, z = z->next, ++i)
    {
        x->value.number = a[i];
        z->value.number = c[i];
    }
    Give_Rows(sheet, 4);
}

class Book_Writer_Test : public Book_File_Test
{
protected:
    Sheet* Drop_Sheet()
    {
        Sheet* sheet = New_Sheet();
        Give_Empty_Row_And_Column(sheet);
        return sheet;
    }

    Decoded_Book Save_And_Decode(Book* book, const std::string& name)
    {
        // Save_Book takes the path by reference and may change its extension, so the path is a
        // variable of its own and the file is decoded under the name that came back.
        std::string path = folder.Path(name);
        // The arguments after the path are used by these tests as follows: the list of sheets of a
        // collection comes third from the end, then the flag for the engine form and then the one
        // for compression. A successful save returns 1.
        EXPECT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1) << name;
        return Decode_Book(path);
    }
};

TEST_F(Book_Writer_Test, The_Fixture_Book_Matches_Its_Golden_File_And_Decodes_Cleanly)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Get_Spreadsheet_Options()->auto_ignore_empty = 0; // keeps the factor without values
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    std::string path = folder.Path("fixture.qwb");
    ASSERT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
    const std::string bytes = Read_File(path);
    // With this variable set, the golden file is rewritten first and the comparison below cannot
    // fail; the decoded lines are then the remaining check on the new bytes.
    if (std::getenv("MIRELTA_UPDATE_GOLDEN"))
        Write_File(GOLDEN, bytes);
    EXPECT_EQ(bytes, Read_File(GOLDEN)) << "the book file differs from " << GOLDEN;

    // Equal bytes show that nothing changed; the decoder, which shares no code with the writer,
    // shows that the bytes mean what they should.
    const Decoded_Book decoded = Decode_Book(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // The factors have 3, 15, 200, 300 and 70000 levels, so each of the code widths 2, 4, 8, 16
    // and 32 occurs. The header's length must be that of the whole file, although it is not known
    // when the header is written.
    const std::vector<std::string> expected = {
        "books 1",
        "book pages=2 length=" + std::to_string(bytes.size()),
        "book created 155000.25",
        "book current page 0",
        "page \"Trial\" type=1 columns=11 rows=4 missing=* flags=0000",
        "column \"Plot_id\" type=-3 values=4 format=4 width=8 just=0 date=1 base=0 prot=0 lock=0",
        "  texts p1|p2|p3|p4",
        "column \"Yield\" type=4 values=4 format=1 width=9 just=0 date=1 base=0 prot=0 lock=0",
        "  description grain t/ha",
        "  decimals 2",
        "  numbers 1.5 * 3.25 -2",
        "column \"Sown\" type=4 values=4 format=5 width=10 just=0 date=1 base=1 prot=0 lock=0",
        "  numbers 153000 153001 * 153003.5",
        "  codes width=2 levels=3 kind=2: 1 2 3 0",
        "  labels longest=3 I|II|<3>",
        "  codes width=4 levels=15 kind=1: 15 1 7 0",
        "  level values format=0 10 20 30 40 50 60 70 80 90 100 110 120",
        "  codes width=8 levels=200 kind=0: 200 16 0 1",
        "  codes width=16 levels=300 kind=0: 300 256 1 0",
        "  codes width=32 levels=70000 kind=0: 70000 65536 1 2",
        "  codes width=2 levels=2 kind=0: 0 0 0 0",
        "  texts good||lodged|x",
        "  long texts longest=300 wwwwwwwwwwwwwwwwwwww|short||end",
        "  created 155000.75",
        "page \"Sheet2\" type=1 columns=1 rows=2 missing=* flags=0000",
        "  numbers 2.5 4",
        "ok",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(Has_Line(decoded, line)) << "missing line: " << line << "\n" << decoded.output;

    // What the save put back into memory: the second page's name, the filled label.
    EXPECT_STREQ(book->pages[1]->page_name, "Sheet2");
    // The third label of Block was empty; the save wrote it as <3> and must have put the same text
    // into the column in memory.
    Column* block = nullptr;
    for (Column* column = book->pages[0]->first_column; column; column = column->next)
        if (std::strcmp(column->name, "Block") == 0)
            block = column;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Read_Labels(block), (std::vector<std::string>{"I", "II", "<3>"}));
}

TEST_F(Book_Writer_Test, A_Saved_Book_Records_Its_File_On_Every_Page)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    std::string path = folder.Path("kept.QWB");
    ASSERT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
    // A save belongs to the whole Book, so each page has to know the file and count as saved, not
    // just the current one.
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        const Sheet* sheet = book->pages[p];
        EXPECT_EQ(sheet->file_type, FILE_BOOK);
        EXPECT_EQ(sheet->read_file_type, FILE_BOOK);
        EXPECT_EQ(sheet->saved, 1);
        EXPECT_EQ(std::string(sheet->folder) + "/" + sheet->file_name, path);
    }
    EXPECT_EQ(std::string(book->title), path);
    // The saved Book is the one file in the folder: the scratch file used for writing it is gone.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"kept.QWB"}));
}

TEST_F(Book_Writer_Test, An_Internal_Save_Asks_Nothing_And_Leaves_The_Pages_Alone)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    // With this extension an ordinary save would ask whether to change it to .QWB.
    std::string path = folder.Path("scratch.txt");
    int16_t result = 0;
    {
        // The mode lasts as long as this object, up to the closing brace, so the checks that
        // follow run outside it.
        Internal_Save_Scope internal;
        result = Save_Book(book, path, 0, nullptr, 0, 0);
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(path, folder.Path("scratch.txt"));
    // The file is a scratch copy, so neither the pages nor the Book's title may point to it; a
    // later save would otherwise go to the wrong place.
    EXPECT_NE(book->pages[0]->file_type, FILE_BOOK);
    EXPECT_STRNE(book->title, path.c_str());
    EXPECT_EQ(Decode_Book(path).status, 0);
}

using case_names::operator<<;

struct Extension_Case
{
    const char* name;  // the file name asked for (a "x.ab/" folder is made first)
    int answer;        // 0: no question expected
    const char* saved; // the file that holds the book afterwards; null: none is written
};

class Book_Extensions : public Book_Writer_Test, public ::testing::WithParamInterface<Extension_Case>
{
};

TEST_P(Book_Extensions, Are_Asked_About_And_Changed_As_Answered)
{
    const Extension_Case& c = GetParam();
    // The folder is made for every case so that the folder listing is the same throughout. Its
    // name has a dot, which must not be taken for the start of a file extension.
    ASSERT_EQ(::mkdir(folder.Path("x.ab").c_str(), 0700), 0);
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    // For a case without a question nothing is queued, and the count below shows that none was
    // asked.
    if (c.answer)
        shell.answers.push_back(c.answer);
    std::string path = folder.Path(c.name);
    const int16_t result = Save_Book(book, path, 0, nullptr, 0, 0);
    EXPECT_EQ(shell.questions.size(), c.answer ? 1u : 0u);
    if (c.answer)
    {
        EXPECT_EQ(shell.questions[0], "The filename extension is not that of a QuarNel Book (.QWB)\nDo you "
                                      "want to Change the extension "
                                      "to .QWB?");
    }
    if (!c.saved)
    {
        // Cancel ends the save with 0 before a file is made, so nothing but the folder is there.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.ab"}));
        return;
    }
    EXPECT_EQ(result, 1);
    // The caller's path is changed in place, so that it names the file that really holds the Book.
    EXPECT_EQ(path, folder.Path(c.saved));
    // The contents are a Book whatever the name: a No keeps trial.txt but does not change the
    // format.
    EXPECT_EQ(Read_File(path).substr(0, 8), std::string(reinterpret_cast<const char*>(BOOK_MAGIC), 8));
}

// An extension of one or three letters, or a lone dot, is replaced, while the longer .backup is
// kept and .QWB added behind it. Both .qwb and .qsh are accepted without a question, in capitals,
// small letters or a mixture.
INSTANTIATE_TEST_SUITE_P(Cases, Book_Extensions,
                         ::testing::Values(Extension_Case{"trial.txt", ANSWER_YES, "trial.QWB"},
                                           Extension_Case{"trial", ANSWER_YES, "trial.QWB"},
                                           Extension_Case{"trial.c", ANSWER_YES, "trial.QWB"},
                                           Extension_Case{"trial.", ANSWER_YES, "trial.QWB"},
                                           Extension_Case{"trial.backup", ANSWER_YES, "trial.backup.QWB"},
                                           Extension_Case{"x.ab/trial", ANSWER_YES, "x.ab/trial.QWB"},
                                           Extension_Case{"trial.txt", ANSWER_NO, "trial.txt"},
                                           Extension_Case{"trial.txt", ANSWER_CANCEL, nullptr},
                                           Extension_Case{"trial.qsh", 0, "trial.qsh"},
                                           Extension_Case{"trial.QWB", 0, "trial.QWB"},
                                           Extension_Case{"trial.qWb", 0, "trial.qWb"},
                                           Extension_Case{"trial.QSH", 0, "trial.QSH"}));

TEST_F(Book_Writer_Test, Empty_Rows_And_Columns_Are_Left_Out_With_Every_Count_Agreeing)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Sheet* sheet = Drop_Sheet();
    // Past the leading record and A and B, so this is C, the third data column. With B dropped it
    // becomes the second one in the file.
    Column* c = sheet->first_column->next->next->next;
    c->hidden = 1;
    sheet->hidden_columns = 1;
    // Restricted rows 0 and 3, the focus on row 2, a saved restriction of rows 2 and 3 that
    // covers only those three rows, a cell colour on row 3.
    int32_t row = 0;
    // The rows are numbered by hand during the walk; row counts from 0.
    for (Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        record->restricted = row == 0 || row == 3;
    sheet->restriction_active = 1;
    sheet->focus_column = 3;
    sheet->focus_row = 2;
    // One byte for each of the rows 0 to 2, with row 2 inside. Row 3 lies beyond the restriction
    // and must come out as 0.
    const unsigned char saved[] = {0, 0, 1};
    ASSERT_EQ(Add_Saved_Restriction(sheet, "Late", 3, saved), 1);
    ASSERT_EQ(Set_Cell_Colour(c, 3, 5, 6), 1);

    // Row 1 and column B go, so the old rows 0, 2 and 3 become 0, 1 and 2. Hence the colour on row
    // 3 is found at 2, Late reads 010, and the active restriction of rows 0 and 3 reads 101. The
    // hidden flags shrink to those of A and C, 01.
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "dropped.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    for (const std::string& line :
         {std::string("page \"Sheet1\" type=1 columns=2 rows=3 missing=* flags=0000"),
          std::string("hidden 01"), std::string("  numbers 1 3 4"), std::string("  numbers 10 30 40"),
          std::string("  cell colours 2:5:6"), std::string("focus 2 2"),
          std::string("restriction \"Late\" rows=3 010"), std::string("restriction \"\" rows=3 101")})
        EXPECT_TRUE(Has_Line(decoded, line)) << "missing line: " << line << "\n" << decoded.output;
    // The counts could agree while B was still written, so its absence is checked by itself.
    EXPECT_EQ(decoded.output.find("column \"B\""), std::string::npos) << decoded.output;
}

TEST_F(Book_Writer_Test, Without_The_Option_Nothing_Is_Dropped_And_A_Nameless_Page_Becomes_Sheet1)
{
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    Sheet* sheet = Drop_Sheet();
    sheet->page_name[0] = '\0';
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "whole.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "page \"Sheet1\" type=1 columns=3 rows=4 missing=* flags=0000"))
        << decoded.output;
    // The name given for the file is also put into the sheet, so memory and file agree after the
    // save.
    EXPECT_STREQ(sheet->page_name, "Sheet1");
}

// A sink that takes `limit` bytes and refuses the rest.
class Short_Sink : public Memory_Book_Sink
{
public:
    explicit Short_Sink(std::size_t limit) : m_limit(limit) {}
    bool Write(const void* data, std::size_t size) override
    {
        // A write that does not fit is refused as a whole, without taking its first part, so the
        // bytes held never exceed the limit. A write that ends exactly at the limit is accepted.
        if (Position() + size > m_limit)
            return false;
        return Memory_Book_Sink::Write(data, size);
    }

private:
    std::size_t m_limit;
};

TEST_F(Book_Writer_Test, The_Walk_Stops_At_The_First_Refused_Write)
{
    // The golden file was made with this option off; with it on, empty columns would be left out
    // and the bytes would differ.
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    const std::vector<Sheet*> pages(book->pages, book->pages + book->page_count);
    Memory_Book_Sink whole;
    // Here 0 means success and 1 a refused write, the reverse of Save_Book, which returns 1 for
    // success.
    ASSERT_EQ(Write_Book_File(whole, pages, book, book, false), 0);
    EXPECT_EQ(whole.Bytes(), Read_File(GOLDEN));
    const std::size_t size = whole.Bytes().size();
    // A limit of 0 refuses the very first write, and size - 1 lets everything through except the
    // last one. The others stop the walk on the way.
    for (std::size_t limit : {std::size_t{0}, std::size_t{11}, std::size_t{100}, size / 2, size - 1})
    {
        Short_Sink sink(limit);
        EXPECT_EQ(Write_Book_File(sink, pages, book, book, false), 1) << "a sink of " << limit << " bytes";
        EXPECT_LE(sink.Bytes().size(), limit);
    }
}

struct Whole_Case
{
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything; all they need comes
    // with the sheet.
    void (*prepare)(Sheet*);
    int32_t sheet_type;
};

class Written_Whole : public Book_Writer_Test, public ::testing::WithParamInterface<Whole_Case>
{
};

TEST_P(Written_Whole, Despite_Empty_Rows_And_Columns)
{
    const Whole_Case& c = GetParam();
    // The sheet has an empty row and an empty column, which an ordinary vector sheet would lose,
    // leaving 2 columns and 3 rows. Each case gives one reason to keep them.
    Sheet* sheet = Drop_Sheet();
    c.prepare(sheet);
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "whole.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // The text stops after the row count, so the check does not depend on the rest of the page
    // line.
    const std::string page = "page \"Sheet1\" type=" + std::to_string(c.sheet_type) + " columns=3 rows=4";
    EXPECT_NE(decoded.output.find(page), std::string::npos) << c.what << "\n" << decoded.output;
}

// In the last case A and C are emptied as well. Dropping the empty columns would leave a page
// without any, so the page is written as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, Written_Whole,
    ::testing::Values(Whole_Case{"a symmetric matrix",
                                 [](Sheet* s) { s->sheet_type = SHEET_SYMMETRIC_MATRIX; }, 3},
                      Whole_Case{"a table", [](Sheet* s) { s->sheet_type = SHEET_TABLE; }, 5},
                      Whole_Case{"a sheet with notes", [](Sheet* s) { s->has_cell_notes = 1; }, 1},
                      Whole_Case{"a sheet whose every column is empty",
                                 [](Sheet* s)
                                 {
                                     for (Column* column = s->first_column->next; column;
                                          column = column->next)
                                         for (Cell_Node* node = column->value_first; node; node = node->next)
                                             node->value.number = s->missing_value;
                                 },
                                 1}));

TEST_F(Book_Writer_Test, The_Notes_Of_A_Page_Are_Written_And_Those_Outside_It_Deleted)
{
    // A note refers to its Book by the window, so this test needs a sheet that has one.
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Empty_Row_And_Column(sheet);
    // The lambda returns nothing because ASSERT_NE leaves the enclosing function by a plain
    // return. That ends just this lambda and not the test, which goes on with the next note.
    const auto add_note = [&](int32_t row, int32_t column, const char* text)
    {
        Cell_Note* note = Append_Cell_Note();
        ASSERT_NE(note, nullptr);
        note->book_window = sheet->book->window;
        note->kind = NOTE_CELL;
        note->page = 0;
        note->row = row;
        note->column = column;
        note->window_rect = Window_Rect{1, 2, 3, 4};
        // A note without text is legal: it keeps its null text and is still written, as the line
        // for row 3 and column 3 shows.
        if (!text)
            return;
        const auto length = static_cast<int32_t>(std::strlen(text));
        note->text = Allocate_Cell_Note_Text(length);
        // The copy takes the ending zero along, so the block must have room for length + 1 bytes.
        // For "check plot" text_length is 10 and text_kind 11.
        std::memcpy(note->text, text, static_cast<std::size_t>(length) + 1);
        note->text_kind = length + 1;
        note->text_length = length;
    };
    // The page has rows 0 to 3 and three columns. Row 9 and column 4 are outside, while the note
    // at row 3 and column 3 sits on the last cell and must stay.
    add_note(1, 2, "check plot");
    add_note(9, 1, "beyond the rows");
    add_note(3, 3, nullptr);
    add_note(0, 4, "beyond the columns");
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "notes.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // Notes keep every row and column: nothing is dropped from a page with notes.
    EXPECT_TRUE(Has_Line(decoded, "page \"Sheet1\" type=1 columns=3 rows=4 missing=* flags=0000"))
        << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "note page=0 row=1 column=2 check plot")) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "note page=0 row=3 column=3 ")) << decoded.output;
    EXPECT_EQ(decoded.output.find("beyond"), std::string::npos) << decoded.output;
    // Two of the four notes are gone from memory too: the save removes those outside the page and
    // does not merely skip them.
    EXPECT_EQ(Get_Cell_Note_Count(), 2);
    // The notes are kept in one list for the whole program, so they would still be there in the
    // next test.
    Free_Cell_Note_List();
}

TEST_F(Book_Writer_Test, The_Page_Settings_Decode_With_Their_Lengths)
{
    Sheet* sheet = Drop_Sheet();
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    sheet->first_column->next->selected = 1; // A
    // A pointer of members lists the selected columns, here A. The pointer of variates is written
    // with its kind and no names, so its decoded line ends in a blank.
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Picked", POINTER_MEMBERS), 1);
    ASSERT_EQ(Set_Sheet_Pointer(sheet, "Numbers", POINTER_VARIATES), 1);
    // Each line ends with its own newline, so the decoded count is 2 and not 3.
    char line[] = "From the trial\nSecond line\n";
    Append_Sheet_Description(sheet, line);
    sheet->frozen = 1;
    // The file must not freeze more columns than it has, so 7 is written as 3.
    sheet->frozen_count = 7; // more than the columns written
    sheet->iprint = 2;
    sheet->colours_off = 1;
    sheet->colour_text = 1;
    // Two texts one behind the other, each with its own ending zero. strlen would see just North,
    // which is why title_text_count gives the number.
    char texts[] = "North\0South";
    sheet->title_texts = texts;
    sheet->title_text_count = 2;
    std::snprintf(sheet->title_name, sizeof sheet->title_name, "%s", "Yield table");
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "settings.qwb");
    // The sheet borrowed an array of this function, so the pointer is taken back before the array
    // ends and before anything can try to free it.
    sheet->title_texts = nullptr;
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    for (const std::string& expected :
         {std::string("pointer \"Picked\" kind=0 A"), std::string("pointer \"Numbers\" kind=1 "),
          std::string("description 2 [b'From the trial', b'Second line']"), std::string("frozen 3"),
          std::string("page iprint 2"), std::string("title \"-Yield table\" 2 0")})
        EXPECT_TRUE(Has_Line(decoded, expected)) << "missing line: " << expected << "\n" << decoded.output;
    // The title in memory is a legal structure name afterwards.
    EXPECT_STREQ(sheet->title_name, "Yield_table");
}

TEST_F(Book_Writer_Test, A_Table_Keeps_Its_Structure_Records)
{
    Sheet* sheet = Drop_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->table_ways = 2;
    sheet->has_margins = 1;
    sheet->table_option = 5;
    sheet->table_kind = 1;
    sheet->row_factor_kind = 3;
    // The number is stored as 64 minus its value, so that a negative one fits into an unsigned
    // byte: 64 + 2 = 66 = 0x42.
    sheet->row_factor_number = -2;   // stored as 66
    sheet->row_factor_decimals = 25; // stored as 19
    std::snprintf(sheet->row_factor_name, sizeof sheet->row_factor_name, "%s", "Site");
    std::snprintf(sheet->margin_name, sizeof sheet->margin_name, "%s", "Total");
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", "Means");
    std::string path = folder.Path("table.qwb");
    ASSERT_EQ(Save_Book(sheet->book, path, 0, nullptr, 0, 0), 1);
    const Decoded_Book decoded = Decode_Book(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "table ways=2 margins=1 option=5")) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "structure \"Means\" kind=1")) << decoded.output;
    const std::string bytes = Read_File(path);
    // Record 21: kind 3, number 64 - (-2), "Site", decimals 19; record 22: "Total".
    EXPECT_NE(bytes.find(std::string("\x15\x00\x08\x00\x00\x00\x03\x42\x04Site\x13", 14)), std::string::npos);
    // 6 header bytes, then the length 5 and Total, so the record states a length of 6.
    EXPECT_NE(bytes.find(std::string("\x16\x00\x06\x00\x00\x00\x05Total", 12)), std::string::npos);
}

TEST_F(Book_Writer_Test, A_Date_Column_Of_Times_Only_Is_Saved_In_The_Engine_Base)
{
    Sheet* sheet = New_Sheet();
    // The values are parts of a day, 6:00, 12:00 and 18:00, with no whole days. A date base makes
    // no difference to such times, so the column can take base 1 with its numbers unchanged.
    Column* times = Add_Column(sheet, COLUMN_VARIATE, "Clock", 3, {0.25, 0.5, 0.75});
    times->format = FORMAT_DATE;
    times->date_format = 36;
    times->date_base = 0;
    // These are real days in base 0; changing the base alone would move each of them to another
    // date, so this column has to stay as it is.
    Column* dates = Add_Column(sheet, COLUMN_VARIATE, "Day", 3, {45000, 45001, 45002});
    dates->format = FORMAT_DATE;
    dates->date_format = 36;
    dates->date_base = 0;
    Give_Rows(sheet, 3);
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "times.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_EQ(times->date_base, 1);
    // The save has altered the column in memory, and the flag records that.
    EXPECT_EQ(times->changed, 1);
    EXPECT_EQ(dates->date_base, 0);
    EXPECT_NE(decoded.output.find("column \"Clock\" type=4 values=3 format=5 width=6 just=0 date=36 base=1"),
              std::string::npos)
        << decoded.output;
}

TEST_F(Book_Writer_Test, Factor_Decimals_Above_18_Are_Saved_And_Kept_As_18)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Add_Factor(sheet, "Dose", 3, 3, {1, 2, 3}, {}, {0.5, 1.5, 2.5});
    // Above the limit for a column, which is 18. The row factor of a table has its own record and
    // is cut at 19 instead.
    factor->decimals = 25;
    Give_Rows(sheet, 3);
    const Decoded_Book decoded = Save_And_Decode(sheet->book, "decimals.qwb");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "  decimals 18")) << decoded.output;
    // The limit is applied to the column itself, so a second save writes the same file.
    EXPECT_EQ(factor->decimals, 18);
}

TEST_F(Book_Writer_Test, Packed_Factor_Codes_Of_No_Values_State_One_Byte_More_Than_Follows)
{
    Sheet* sheet = New_Sheet();
    Add_Factor(sheet, "Empty", 0, 3, {});
    std::string path = folder.Path("no rows.qwb");
    ASSERT_EQ(Save_Book(sheet->book, path, 0, nullptr, 0, 0), 1);
    const std::string bytes = Read_File(path);
    // Record type 0x60 = 96, the stated length 10, then four zero bytes for the count of values.
    // The sizes are given because of the zeros inside.
    const std::string header = std::string("\x60\x00\x0a\x00\x00\x00", 6) + std::string(4, '\0');
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos) << "no record 96 of length 10 with no values and 3 levels";
    // The level count follows the value count, at 6 + 4 = 10 bytes from the start of the record.
    EXPECT_EQ(bytes.substr(at + 6 + 4, 4), std::string("\x03\x00\x00\x00", 4));
    // The record after it starts right after the 9 bytes that are there.
    EXPECT_EQ(bytes.substr(at + 15, 2), std::string("\x75\x00", 2)); // the column's creation date
    const Decoded_Book decoded = Decode_Book(path);
    // The decoder has to know this exception, too: a reader that trusts the stated length would
    // start the next record one byte late.
    EXPECT_EQ(decoded.status, 0) << decoded.output;
}

TEST_F(Book_Writer_Test, A_Tab_Factor_Record_Holds_Exactly_Its_Length)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    Sheet* holder = New_Sheet();
    // The second label is empty and is written as <2>, in the way the column's labels are. The
    // factor is built on a sheet of its own and lent to the Book.
    Column* tab = Add_Factor(holder, "Tab_Factor", 2, 2, {1, 2}, {"Trial", ""}, {1, 2});
    book->single_structure = 1;
    book->tab_factor = tab;
    char table_name[] = "Yields";
    book->table_name = table_name;
    const Decoded_Book decoded = Save_And_Decode(book, "tabbed.qwb");
    // Both were lent: table_name is an array of this function and the factor belongs to the other
    // sheet. The Book must not keep them beyond this test.
    book->table_name = nullptr;
    book->tab_factor = nullptr;
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // 20 + table name 6 + name 10, the values (1 + 16), the labels (1 + 1 + 5 + 1 + 3).
    EXPECT_TRUE(
        Has_Line(decoded, "tab factor \"Tab_Factor\" table=\"Yields\" levels=2 labels=Trial,<2> bytes=64"))
        << decoded.output;
}

TEST_F(Book_Writer_Test, A_Write_Failure_At_Any_Record_Boundary_Leaves_The_Old_File)
{
    // With the option off the file holds the fixture's factor without values as well, and so more
    // records at which to fail.
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    std::string probe = folder.Path("probe.qwb");
    ASSERT_EQ(Save_Book(book, probe, 0, nullptr, 0, 0), 1);
    const std::string good = Read_File(probe);
    const std::vector<std::size_t> boundaries = Record_Boundaries(good);
    // A walk that went wrong at an early length would leave few boundaries and the loop would
    // prove little.
    ASSERT_GT(boundaries.size(), 60u);
    // The probe goes so that the folder holds the target alone, which the listing in the loop
    // relies on.
    ASSERT_EQ(std::remove(probe.c_str()), 0);

    const std::string target = folder.Path("target.qwb");
    const std::string old_bytes = "the book as it was";
    Write_File(target, old_bytes);
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // A write beyond the file size limit raises this signal, which by default ends the process.
    // Once it is ignored, the write fails with an error instead, and the writer can be seen to
    // handle it.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    for (std::size_t boundary : boundaries)
    {
        if (boundary >= good.size())
            continue; // the whole file fits: no failure to inject
        struct rlimit limit = old_limit;
        // Just the soft limit is lowered; the hard one stays, so the old value can be set again
        // without special rights.
        limit.rlim_cur = boundary;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        // A fresh copy for each round, since Save_Book may change the path it is given.
        std::string path = target;
        const int16_t result = Save_Book(book, path, 0, nullptr, 0, 0);
        // The limit holds for the whole process, so it is lifted at once, before the checks write
        // any output of their own.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
        EXPECT_EQ(result, 0) << "a save failing at byte " << boundary;
        // The old contents survive because the new Book is written beside the target and takes its
        // place only when it is complete. The listing below shows that the unfinished file is
        // removed.
        EXPECT_EQ(Read_File(target), old_bytes) << "after a failure at byte " << boundary;
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"target.qwb"}))
            << "after a failure at byte " << boundary;
    }
    // Restored for the tests that run later in the same process.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(shell.messages.empty());
    // The message says why: the file size limit stands in for a full disk.
    EXPECT_EQ(shell.messages.back().text, "QuarNel Book file " + target + " not saved.\nFile too large.");
}

TEST_F(Book_Writer_Test, Without_A_Scratch_File_Beside_The_Target_Nothing_Is_Written)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    // The scratch file is made in the target's folder. That folder does not exist, so the save
    // fails at its first step, and it must not create the folder either.
    std::string path = folder.Path("no such folder/book.qwb");
    EXPECT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("QuarNel Book file " + path + " not saved.\nNo such file or directory."));
    EXPECT_TRUE(folder.Names().empty());
}

// A save through a symbolic link replaces the file the link leads to, and keeps its group and
// mode; a read-only file is refused and stays the same file.
TEST_F(Book_Writer_Test, A_Link_Leads_To_Its_File_And_A_Read_Only_File_Is_Refused)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    std::string real = folder.Path("real.qwb");
    ASSERT_EQ(Save_Book(book, real, 0, nullptr, 0, 0), 1);
    const std::string saved = Read_File(real);
    // The file gets other contents, so that the sizes compared below can come only from the save
    // through the link.
    Write_File(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link is relative and resolves from its own folder, not from the directory in which the
    // test runs.
    ASSERT_EQ(::symlink("real.qwb", folder.Path("link.qwb").c_str()), 0);
    // Plain and compressed saves are both tried, as each has to find the file behind the link and
    // keep its mode.
    for (int16_t compress : {0, 1})
    {
        std::string link = folder.Path("link.qwb");
        ASSERT_EQ(Save_Book(book, link, 0, nullptr, 0, compress), 1);
        struct stat info;
        // lstat looks at the link itself and stat at the file it leads to; a save that renamed its
        // scratch file over the link would show a regular file here.
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // The plain save gives back the size of the first one and the compressed save another,
        // which shows that the file behind the link was written in both rounds.
        EXPECT_EQ(Read_File(real).size() != saved.size(), compress != 0);
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.qwb", "real.qwb"}));

    ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
    struct stat before;
    // The inode number is kept because equal contents alone would not show that the file had been
    // replaced by a copy.
    ASSERT_EQ(::stat(real.c_str(), &before), 0);
    const std::string kept = Read_File(real);
    std::string path = real;
    EXPECT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Document not saved.\nFile is read-only.\n" + real +
                                  ": the file has no write permission."));
    struct stat after;
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read_File(real), kept);
}

TEST_F(Book_Writer_Test, A_Compressed_Save_Holds_The_Plain_File_Gzipped)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    std::string plain = folder.Path("plain.qwb");
    ASSERT_EQ(Save_Book(book, plain, 0, nullptr, 0, 0), 1);
    std::string packed = folder.Path("packed.qwb");
    ASSERT_EQ(Save_Book(book, packed, 0, nullptr, 0, 1), 1);
    const std::string bytes = Read_File(packed);
    ASSERT_GE(bytes.size(), 2u);
    // 0x1f 0x8b begins every gzip file. This has to be checked by itself, because gzread passes a
    // plain file through unchanged and Gunzip would then still return the right bytes.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);
    EXPECT_EQ(Gunzip(packed), Read_File(plain));
    // The Book's own flag asks for it too.
    book->compressed = 1;
    std::string flagged = folder.Path("flagged.qwb");
    ASSERT_EQ(Save_Book(book, flagged, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(Gunzip(flagged), Read_File(plain));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"flagged.qwb", "packed.qwb", "plain.qwb"}));
}

TEST_F(Book_Writer_Test, A_Collection_Writes_Sheets_Of_Several_Books_As_One_Book)
{
    Sheet* first = Drop_Sheet();
    Sheet* second = Drop_Sheet();
    ASSERT_NE(first->book, second->book);
    std::snprintf(second->page_name, sizeof second->page_name, "%s", "Other");
    // The list ends with a null pointer. The two sheets belong to different Books, and a
    // collection is saved with a null Book.
    Sheet* list[] = {first, second, nullptr};
    std::string path = folder.Path("collection.qwb");
    ASSERT_EQ(Save_Book(nullptr, path, 0, list, 0, 0), 1);
    const Decoded_Book decoded = Decode_Book(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // The page count and the length in the header come from the collection, not from either of the
    // Books.
    EXPECT_TRUE(Has_Line(decoded, "book pages=2 length=" + std::to_string(Read_File(path).size())));
    EXPECT_TRUE(Has_Line(decoded, "book current page 0"));
    EXPECT_NE(decoded.output.find("page \"Other\""), std::string::npos) << decoded.output;

    // A list with nothing before its null is refused with a message of its own, unlike a null
    // list, which is treated as a missing Book.
    Sheet* none[] = {nullptr};
    std::string empty = folder.Path("none.qwb");
    EXPECT_EQ(Save_Book(nullptr, empty, 0, none, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("No books where selected for the collection"));
}

TEST_F(Book_Writer_Test, Refusals_Say_Why)
{
    std::string path = folder.Path("refused.qwb");
    // Neither a Book nor a list of sheets: there is nothing to write, and the message calls it an
    // internal error.
    EXPECT_EQ(Save_Book(nullptr, path, 0, nullptr, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null BOOK in Save book."));
    // A new sheet without any columns, so its Book has no data to save.
    Sheet* bare = New_Sheet();
    EXPECT_EQ(Save_Book(bare->book, path, 0, nullptr, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Book contains no valid data!"));
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(Book_Writer_Test, The_Engine_Form_Writes_The_Selected_Columns_Of_The_Current_Page_Only)
{
    Sheet* sheet = Drop_Sheet();
    // Both the mode and the flag on the column are set, since the selection consists of the two
    // together. The fifth of the six arguments, 1 below, asks for the engine form.
    sheet->selection_mode = SELECT_COLUMNS;
    sheet->first_column->next->next->next->selected = 1; // C
    sheet->focus_row = 1;
    std::string path = folder.Path("engine.qwb");
    ASSERT_EQ(Save_Book(sheet->book, path, 0, nullptr, 1, 0), 1);
    const Decoded_Book decoded = Decode_Book(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // Column C goes out alone, with its four rows: row 1 is missing in it but is not dropped, so
    // the engine gets 10 * 30 40 with the rows in their places.
    EXPECT_TRUE(Has_Line(decoded, "page \"Sheet1\" type=1 columns=1 rows=4 missing=* flags=0000"))
        << decoded.output;
    EXPECT_TRUE(Has_Line(decoded, "  numbers 10 * 30 40")) << decoded.output;
    // The focus is a matter of the screen and is left out, although the sheet has one.
    EXPECT_EQ(decoded.output.find("focus"), std::string::npos) << decoded.output;
    // As after an internal save, the sheet does not take this file for its own.
    EXPECT_NE(sheet->file_type, FILE_BOOK);
}

} // namespace
