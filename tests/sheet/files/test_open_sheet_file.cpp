// The open dispatcher: new blank sheets, the program's own files plain and gzip-compressed, the
// kinds it refuses, and what a failed open leaves behind.

#include "book_test_support.h"
#include "compressed_test_support.h"
#include "sheet/files/compressed_files.h"
#include "sheet/files/open/blank_sheet.h"
#include "sheet/files/open/compressed_open.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Opens sheets through the dispatcher and through the calls beneath it, then checks the sheet
// made, the messages shown and what stays behind after a failure. Open_Test clears the installed
// readers around each test, so the kinds that depend on them are refused in a known way.
// Successful opens are followed through the current sheet to its book and columns; failed ones
// must leave the earlier current sheet in place. The blank sheet tests fill in a request, whose
// name blocks pass to Blank_Sheet. These two fixture files serve as the plain forms against which
// compressed copies are compared.
const std::string GOLDEN_BOOK = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";
const std::string GOLDEN_SHEET = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_v3.qsh";

class Open_Test : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        // An empty set of readers makes the result independent of whatever was installed before.
        // The "not available yet" messages expected below rely on it.
        Set_Sheet_Readers(Sheet_Readers{});
    }
    void TearDown() override
    {
        // Books are closed first, while the readers and the base fixture are still in place. The
        // stack count is checked after that, so an open that pushed the current sheet without
        // popping it fails in its own test and does not upset a later one.
        Close_All();
        Set_Sheet_Readers(Sheet_Readers{});
        EXPECT_EQ(Saved_Current_Sheet_Count(), 0) << "the current sheet stack does not balance";
        Book_File_Test::TearDown();
    }

    // A memory block of the spreadsheet holding the text, as a request's names are.
    static char* Names(const char* text)
    {
        // Ownership goes to the request: Blank_Sheet frees the block and sets the request's
        // pointer to null, so a test must neither free it nor use it again. The extra byte holds
        // the terminator.
        char* block = static_cast<char*>(Sheet_Alloc(std::strlen(text) + 1, Spreadsheet_Root()));
        std::strcpy(block, text);
        return block;
    }

    // What two opens of the same data must agree on. Names and types run in parallel, one entry
    // for each column after the first; cell values are not part of the comparison.
    struct Shape
    {
        int32_t sheet_type;
        int32_t rows;
        std::vector<std::string> names;
        std::vector<int32_t> types;
    };
    static Shape Shape_Of(Sheet* sheet)
    {
        Shape shape{sheet->sheet_type, sheet->row_count, {}, {}};
        // The first column holds the row labels and is left out. A sheet without columns gives
        // empty lists.
        for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr; c; c = c->next)
        {
            shape.names.emplace_back(c->name);
            shape.types.push_back(c->column_type);
        }
        return shape;
    }
};

TEST_F(Open_Test, A_New_Sheet_Has_The_Options_Size_Running_Names_And_Numbered_Rows)
{
    // The request is shared state that the open reads when no file is named, so it is reset here
    // before the row count is cleared.
    Get_New_Sheet_Request() = New_Sheet_Request{};
    Get_New_Sheet_Request().rows = 0; // taken from the options at the open
    // Kind 7 asks for a new sheet, which is why neither a target nor a path is given.
    ASSERT_NE(Open_Sheet_File(nullptr, nullptr, 7, 0), 0);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheet_type, SHEET_VECTOR);
    EXPECT_EQ(sheet->row_count, 100);
    EXPECT_EQ(sheet->column_count, 10);
    std::vector<std::string> names;
    for (Column* c = sheet->first_column->next; c; c = c->next)
    {
        EXPECT_EQ(c->column_type, COLUMN_VARIATE);
        names.emplace_back(c->name);
    }
    ASSERT_EQ(names.size(), 10u);
    // Running default names: each one new, all of the default form.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_NE(names[i], names[i - 1]);
    EXPECT_EQ(names[0].rfind("C", 0), 0u) << names[0];
    Column* labels = sheet->first_column;
    // Rows are counted from 0 but labelled from 1, so row 99 carries the label 100.
    EXPECT_EQ(Get_Cell_Number(labels, 0), 1);
    EXPECT_EQ(Get_Cell_Number(labels, 99), 100);
    EXPECT_EQ(labels->width, 4);
    EXPECT_STREQ(sheet->file_name, "New Data");
    // A fresh blank sheet counts as saved and unmodified, although no file has been written for
    // it.
    EXPECT_EQ(sheet->saved, 1);
    EXPECT_EQ(sheet->modified, 0);
    EXPECT_TRUE(shell.messages.empty());
}

struct Refused_Open_Kind
{
    // The code passed to the dispatcher; the file's contents are the same for every case.
    int32_t kind;
    const char* message; // null: refused without a message
};

class Refused_Open_Kinds : public Open_Test, public ::testing::WithParamInterface<Refused_Open_Kind>
{
};

TEST_P(Refused_Open_Kinds, Fail_With_Their_Message_And_Keep_The_Current_Sheet)
{
    Sheet* before = New_Sheet();
    Set_Current_Sheet(before);
    // A real file stands at the path, so a missing file cannot be the cause of the refusal.
    const std::string path = folder.Path("some.file");
    Write_File(path, "some bytes\n");
    EXPECT_EQ(Open_Sheet_File(nullptr, path.c_str(), GetParam().kind, 0), 0);
    if (GetParam().message)
    {
        // The count is asserted first because the next lines index the list; exactly one message
        // is allowed.
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, GetParam().message);
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    }
    else
        EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    // A refusal must not move the current sheet, nor leave a target book set for the next open.
    EXPECT_EQ(Get_Current_Sheet(), before);
    EXPECT_EQ(Get_Target_Book(), nullptr);
}

// Three groups: kinds reported as unknown, kinds refused silently, and kinds that are recognised
// but whose reader is not installed. The last group's message repeats the number, so each case
// needs its own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused_Open_Kinds,
    ::testing::Values(Refused_Open_Kind{41, "Unknown file type on OPEN_SHEET command."},
                      Refused_Open_Kind{92, "Unknown file type on OPEN_SHEET command."},
                      Refused_Open_Kind{5, "Unknown file type on OPEN_SHEET command."},
                      Refused_Open_Kind{8, "Unknown file type on OPEN_SHEET command."},
                      Refused_Open_Kind{70, "Unknown file type on OPEN_SHEET command."},
                      Refused_Open_Kind{74, nullptr}, Refused_Open_Kind{21, nullptr},
                      Refused_Open_Kind{17, nullptr}, Refused_Open_Kind{28, nullptr},
                      // The readers of later work are entries that stay empty until installed.
                      Refused_Open_Kind{12, "Opening Excel file (file type 12) is not available yet."},
                      Refused_Open_Kind{73, "Opening Excel file (file type 73) is not available yet."},
                      Refused_Open_Kind{38, "Opening CSV Text file (file type 38) is not available yet."},
                      Refused_Open_Kind{57, "Opening R data file (file type 57) is not available yet."}));

TEST_F(Open_Test, A_Failed_Sheet_File_Says_So_Only_Without_A_Target)
{
    const std::string path = folder.Path("broken.qsh");
    // The file is seven bytes long: the four of the number, in the machine's byte order, followed
    // by the three letters of "cut".
    std::string bytes(4, '\0');
    const uint32_t magic = 0x33E5051;
    std::memcpy(bytes.data(), &magic, 4);
    Write_File(path, bytes + "cut");
    Sheet* before = New_Sheet();
    Set_Current_Sheet(before);
    EXPECT_EQ(Open_Sheet_File(nullptr, path.c_str(), 9, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Error opening QSH spreadsheet."));
    EXPECT_EQ(Get_Current_Sheet(), before);
    shell.messages.clear();
    // The same file with a target sheet fails with the same result but without this message. The
    // list was cleared just before, so the check sees only the second open.
    EXPECT_EQ(Open_Sheet_File(before, path.c_str(), 9, 0), 0);
    EXPECT_FALSE(shell.Saw_Message("Error opening QSH spreadsheet."));
    EXPECT_EQ(Get_Current_Sheet(), before);
}

TEST_F(Open_Test, Compressed_Files_Open_To_The_Sheets_Of_Their_Plain_Forms)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/gzip", "gzip"));
    // One file in both forms: kind is the code for opening the plain one, and save_format is what
    // every page of the packed one must carry afterwards.
    struct Case
    {
        std::string plain;
        int32_t kind;
        std::string packed;
        int16_t save_format;
    };
    int status = -1;
    const std::string book_gz = folder.Path("fixture.qwb.gz");
    // The book is packed by the gzip program and the sheet by Compress_File, so both an outside
    // stream and the program's own are opened. The quotes keep a path with spaces in one piece for
    // the shell.
    Run_Program("/usr/bin/gzip -c '" + GOLDEN_BOOK + "' > '" + book_gz + "'", &status);
    ASSERT_EQ(status, 0);
    // The packed sheet keeps the ordinary extension; it opens as compressed because kind 71 is
    // passed, not because of its name.
    const std::string sheet_gz = folder.Path("fixture.qsh");
    ASSERT_EQ(Compress_File(GOLDEN_SHEET.c_str(), sheet_gz.c_str()), 1);
    for (const Case& c : {Case{GOLDEN_BOOK, 72, book_gz, 6}, Case{GOLDEN_SHEET, 9, sheet_gz, 4}})
    {
        ASSERT_NE(Open_Sheet_File(nullptr, c.plain.c_str(), c.kind, 0), 0) << c.plain;
        // The book is noted before the second open, which makes another sheet current. Both books
        // stay open until Close_All, so their pages can be compared side by side.
        Book* plain = Get_Current_Sheet()->book;
        ASSERT_NE(Open_Sheet_File(nullptr, c.packed.c_str(), 71, 0), 0) << c.packed;
        Sheet* current = Get_Current_Sheet();
        ASSERT_NE(current, nullptr);
        Book* packed = current->book;
        ASSERT_NE(packed, plain);
        // This has to stop the test on a difference, since the loop indexes both page arrays with
        // the plain book's count.
        ASSERT_EQ(packed->page_count, plain->page_count);
        for (int32_t p = 0; p < plain->page_count; ++p)
        {
            const Shape a = Shape_Of(plain->pages[p]);
            const Shape b = Shape_Of(packed->pages[p]);
            EXPECT_EQ(a.sheet_type, b.sheet_type);
            EXPECT_EQ(a.rows, b.rows);
            EXPECT_EQ(a.names, b.names);
            EXPECT_EQ(a.types, b.types);
            // The compressed file is the source, and a save writes it compressed again.
            char name[PATH_SIZE];
            Get_Sheet_File_Name(packed->pages[p], name, sizeof name - 1);
            EXPECT_EQ(std::string(name), c.packed);
            EXPECT_EQ(packed->pages[p]->save_format, c.save_format);
        }
        // The title, like the source name above, is the path of the compressed file and not that
        // of the decompressed copy.
        EXPECT_STREQ(packed->title, c.packed.c_str());
        EXPECT_EQ(packed->compressed, 1);
        Close_All();
    }
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    // Opening goes through a decompressed copy in the temporary folder, which must be gone once
    // the open is over.
    EXPECT_FALSE(Copy_Left_Behind(book_gz));
    EXPECT_FALSE(Copy_Left_Behind(sheet_gz));
}

TEST_F(Open_Test, Compressed_Contents_Are_Checked_Before_They_Open)
{
    Sheet* previous = New_Sheet();
    Set_Current_Sheet(previous);
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The cases share one path, overwritten each time, because the expected messages contain it.
    const std::string path = folder.Path("contents.gz");
    const std::string invalid = "Data in " + path + " does not define a valid spreadsheet";
    // Half of this stream begins properly and then ends too soon, so the failure comes during
    // decompression and not from a check of the contents.
    const std::string packed = Gzip_Bytes(std::string(5000, 'x'));
    // Only the text case gets past the check of contents: it is taken as kind 6 and stops there
    // because no reader is installed. The bookmark and zip cases are turned away by the check
    // itself. An empty message marks the cut stream, for which only the start of the text is
    // compared.
    for (const Case& c :
         {Case{"a bookmark file", Gzip_Bytes("[Bookmarks]\nfirst=1\n"), invalid},
          Case{"plain text, read as delimited text", Gzip_Bytes("a,b\n1,2\n"),
               "Opening this kind of file (file type 6) is not available yet."},
          Case{"a zip file", Gzip_Bytes(std::string("PK\x03\x04", 4) + std::string(60, 'z')), invalid},
          Case{"a cut stream", packed.substr(0, packed.size() / 2), ""}})
    {
        shell.messages.clear();
        Write_File(path, c.bytes);
        EXPECT_EQ(Open_Sheet_File(nullptr, path.c_str(), 71, 0), 0) << c.what;
        ASSERT_FALSE(shell.messages.empty()) << c.what;
        if (c.message.empty())
            EXPECT_EQ(shell.messages[0].text.rfind("Error decompressing " + path, 0), 0u)
                << shell.messages[0].text;
        else
            EXPECT_EQ(shell.messages[0].text, c.message) << c.what;
        // Failure at any of these stages keeps the earlier sheet current and removes the copy.
        EXPECT_EQ(Get_Current_Sheet(), previous) << c.what;
        EXPECT_FALSE(Copy_Left_Behind(path)) << c.what;
    }
}

TEST_F(Open_Test, Gzip_Inside_Gzip_Opens_Only_Unvalidated_And_Not_Deeply_Nested)
{
    // This is one layer around the sheet file; the file written below has two.
    const std::string once = Gzip_Bytes(Read_File(GOLDEN_SHEET));
    const std::string twice = folder.Path("twice.gz");
    Write_File(twice, Gzip_Bytes(once));
    // The dispatcher validates: a compressed file inside one is no spreadsheet data.
    EXPECT_EQ(Open_Sheet_File(nullptr, twice.c_str(), 71, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Data in " + twice + " does not define a valid spreadsheet"));
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    shell.messages.clear();
    // Called directly with these arguments, the same file is unpacked layer by layer and opens,
    // where the dispatcher refused it above.
    ASSERT_NE(Open_Compressed_Sheet_File(twice.c_str(), nullptr, 0), 0);
    ASSERT_NE(Get_Current_Sheet(), nullptr);
    EXPECT_EQ(Get_Current_Sheet()->book->compressed, 1);
    Close_All();
    // The loop adds 20 layers to the one already there, 21 in all. Two layers opened above, so the
    // refusal here comes from the depth and not from nesting as such.
    std::string deep = once;
    for (int i = 0; i < 20; ++i)
        deep = Gzip_Bytes(deep);
    const std::string path = folder.Path("deep.gz");
    Write_File(path, deep);
    EXPECT_EQ(Open_Compressed_Sheet_File(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    // Each level copies into the temporary folder, where the next gets one more 'C'.
    for (const char* level : {"deep.gz", "deepC.gz", "deepCC.gz", "deepCCC.gz", "deepCCCC.gz"})
        EXPECT_FALSE(Copy_Left_Behind(folder.Path(level))) << level;
}

TEST_F(Open_Test, The_Engines_Older_Sheet_Files_Are_Not_Opened)
{
    const std::string path = folder.Path("old.sp");
    Write_File(path, "old engine sheet");
    // Kinds 0 to 4 are passed straight to the step after decompression. Each must give one
    // warning, not an error, and the path in its text is the one handed in.
    for (int32_t kind = 0; kind <= 4; ++kind)
    {
        shell.messages.clear();
        EXPECT_EQ(Open_Decompressed_File(folder.Folder().c_str(), path.c_str(), kind), 0);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, "File " + path + " is not compatible with this release.");
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_WARNING);
    }
    EXPECT_EQ(Get_Open_Book(1), nullptr);
}

// A request's names and the table expected from them. A null name string leaves that part of the
// request out, and an empty expected list means that the test does not compare that list.
struct Table_Case
{
    const char* row_names;
    const char* column_names;
    std::vector<double> level_values; // empty: labelled
    std::vector<std::string> labels;
    int32_t table_kind;
    std::vector<std::string> column_names_after;
};

class Table_Requests : public Open_Test, public ::testing::WithParamInterface<Table_Case>
{
};

TEST_P(Table_Requests, Name_Their_Levels_And_Columns)
{
    const Table_Case& c = GetParam();
    New_Sheet_Request request;
    request.sheet_type = SHEET_TABLE;
    request.rows = 3;
    request.columns = 2;
    request.row_labels = 1;
    request.row_names = c.row_names ? Names(c.row_names) : nullptr;
    request.column_names = c.column_names ? Names(c.column_names) : nullptr;
    ASSERT_EQ(Blank_Sheet(&request, COLUMN_VARIATE), 1);
    // Blank_Sheet takes over both name blocks, and the null pointers show that the request no
    // longer refers to them.
    EXPECT_EQ(request.row_names, nullptr);
    EXPECT_EQ(request.column_names, nullptr);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheet_type, SHEET_TABLE);
    Column* factor = Get_Column_Pointer(sheet, 1);
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->column_type, COLUMN_FACTOR);
    EXPECT_EQ(factor->nlevels, 3);
    // The column factor is named apart from the row factor and the body columns.
    EXPECT_NE(sheet->row_factor_name[0], '\0');
    // The walk includes the first column, so the name must differ from that of every column in the
    // sheet.
    for (const Column* column = sheet->first_column; column; column = column->next)
        EXPECT_STRNE(sheet->row_factor_name, column->name);
    // Level numbers start at 1: row 0 holds 1 and row 2 holds 3, whatever values or labels the
    // levels were given.
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Get_Row_Pointer(factor, row)->value.number, row + 1) << "one level per row";
    if (!c.level_values.empty())
    {
        EXPECT_EQ(Read_Level_Values(factor), c.level_values);
    }
    if (!c.labels.empty())
    {
        EXPECT_EQ(Read_Labels(factor), c.labels);
    }
    EXPECT_EQ(sheet->table_kind, c.table_kind);
    std::vector<std::string> names;
    // Position 1 is the row factor, so the body starts at 2. The loop ends when the lookup gives
    // null past the last column.
    for (int32_t position = 2; Column* column = Get_Column_Pointer(sheet, position); ++position)
    {
        EXPECT_EQ(column->column_type, COLUMN_TABLE_BODY);
        names.emplace_back(column->name);
    }
    // Where no names are expected, only the number of body columns is checked, which must equal
    // the two requested.
    if (!c.column_names_after.empty())
        EXPECT_EQ(names, c.column_names_after);
    else
        EXPECT_EQ(names.size(), 2u);
}

// Numeric row names become level values and others become labels. In the second case the quotes
// keep "b c" together, and the third row, left without a name, is labelled with its number, 3.
// Column names that are numbers give table kind 1, text gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Table_Requests,
    // Without column names the body columns keep their names as the labels they stand for.
    ::testing::Values(Table_Case{"10 20 30", nullptr, {10, 20, 30}, {}, 2, {}},
                      Table_Case{"a 'b c'", nullptr, {}, {"a", "b c", "3"}, 2, {}},
                      Table_Case{nullptr, "1,2", {}, {}, 1, {}},
                      Table_Case{nullptr, "x y", {}, {}, 2, {"x", "y"}}));

TEST_F(Open_Test, The_Row_Label_Width_Follows_The_Row_Count)
{
    // The width grows just past a power of ten: 1000 rows still fit the width of 4 that 100 rows
    // get in the first test, 1001 rows take 5 and 10001 take 6.
    for (const auto& [rows, width] : {std::pair{1000, 4}, std::pair{1001, 5}, std::pair{10001, 6}})
    {
        New_Sheet_Request request;
        request.rows = rows;
        request.columns = 1;
        ASSERT_EQ(Blank_Sheet(&request, COLUMN_VARIATE), 1);
        Sheet* sheet = Get_Current_Sheet();
        EXPECT_EQ(sheet->first_column->width, width) << rows;
        EXPECT_EQ(Get_Cell_Number(sheet->first_column, rows - 1), rows);
        Close_All();
    }
}

using case_names::operator<<;

struct Blank_Case
{
    // Used as the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    int32_t sheet_type;
    int32_t rows;
    int32_t columns;
    // Replies handed to the shell for the questions the conversion asks; empty where no question
    // is expected.
    std::vector<int32_t> answers;
    int32_t type_made; // the sheet type of the new sheet
    int32_t rows_made;
    std::vector<int32_t> counts; // the values each data column holds
    std::vector<int32_t> types;  // the data columns' types
    const char* message;         // shown, or null for none
};

class Blank_Types : public Open_Test, public ::testing::WithParamInterface<Blank_Case>
{
};

TEST_P(Blank_Types, Are_Vectors_Converted_To_Their_Type)
{
    const Blank_Case& c = GetParam();
    shell.answers.assign(c.answers.begin(), c.answers.end());
    New_Sheet_Request request;
    request.sheet_type = c.sheet_type;
    request.rows = c.rows;
    request.columns = c.columns;
    std::strcpy(request.structure_name, "Dist");
    // The result is 1 even when the conversion is refused: the not square case still leaves a
    // usable vector sheet and only shows a message.
    ASSERT_EQ(Blank_Sheet(&request, COLUMN_VARIATE), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheet_type, c.type_made);
    EXPECT_EQ(sheet->row_count, c.rows_made);
    std::vector<int32_t> counts;
    std::vector<int32_t> types;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        counts.push_back(column->value_count);
        types.push_back(column->column_type);
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(types, c.types);
    if (c.message)
    {
        EXPECT_TRUE(shell.Saw_Message(c.message));
    }
    else
    {
        EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
    }
    // The structure name is checked only where the conversion took place, so nothing is required
    // of a sheet that stayed a vector.
    if (c.type_made != SHEET_VECTOR)
    {
        EXPECT_STREQ(sheet->structure_name, "Dist");
    }
    // The sheet is made as a vector and then converted, and that must not leave a series of undo
    // steps: the newest and the oldest coincide.
    EXPECT_EQ(sheet->undo_newest, sheet->undo_oldest);
}

// The sizes follow the type. A 3 by 3 symmetric request gives columns of 3, 2 and 1 values, a 3 by
// 4 diagonal one collapses to a single column of 3, and scalars of 4 rows, once the question is
// answered yes, keep one value in each of their 2 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blank_Types,
    ::testing::Values(
        Blank_Case{"matrix", SHEET_MATRIX, 2, 3, {}, SHEET_MATRIX, 2, {2, 2, 2}, {5, 5, 5}, nullptr},
        // A symmetric matrix holds its lower triangle.
        Blank_Case{"symmetric",
                   SHEET_SYMMETRIC_MATRIX,
                   3,
                   3,
                   {},
                   SHEET_SYMMETRIC_MATRIX,
                   3,
                   {3, 2, 1},
                   {7, 7, 7},
                   nullptr},
        Blank_Case{"symmetric_not_square",
                   SHEET_SYMMETRIC_MATRIX,
                   3,
                   2,
                   {},
                   SHEET_VECTOR,
                   3,
                   {3, 3},
                   {4, 4},
                   "Cannot convert this Vector sheet to a Symmetric matrix."},
        Blank_Case{"diagonal", SHEET_DIAGONAL_MATRIX, 3, 4, {}, SHEET_DIAGONAL_MATRIX, 3, {3}, {6}, nullptr},
        Blank_Case{"scalars", SHEET_SCALARS, 1, 2, {}, SHEET_SCALARS, 1, {1, 1}, {1, 1}, nullptr},
        // Scalars of several rows ask first, as any conversion to scalars does.
        Blank_Case{
            "scalars_of_rows", SHEET_SCALARS, 4, 2, {ANSWER_YES}, SHEET_SCALARS, 1, {1, 1}, {1, 1}, nullptr}),
    [](const ::testing::TestParamInfo<Blank_Case>& kind) { return kind.param.label; });

TEST_F(Open_Test, Blank_Sheet_Refuses_A_Missing_Or_Empty_Request)
{
    EXPECT_EQ(Blank_Sheet(nullptr, COLUMN_VARIATE), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL size pointer in Blank_Sheet."));
    New_Sheet_Request request;
    // Zero rows are enough for a refusal, although the column count is valid. Unlike the
    // dispatcher's new sheet, a direct call does not take the size from the options.
    request.rows = 0;
    request.columns = 3;
    request.row_names = Names("a b");
    EXPECT_EQ(Blank_Sheet(&request, COLUMN_VARIATE), 0);
    EXPECT_EQ(request.row_names, nullptr) << "the names are freed whatever happens";
    EXPECT_EQ(Get_Open_Book(1), nullptr);
}

// The stack is shared by the whole process, so the first check depends on earlier tests leaving it
// balanced. Ten pushes against eight places leave a count of 8, and of the ten pops the last two
// find the stack empty and must do no harm.
TEST(Current_Sheet_Stack, Keeps_Eight_Pairs_And_Never_Restores_A_Closed_Sheet)
{
    EXPECT_EQ(Saved_Current_Sheet_Count(), 0);
    for (int i = 0; i < 10; ++i)
        Push_Current_Sheet();
    EXPECT_EQ(Saved_Current_Sheet_Count(), 8);
    for (int i = 0; i < 10; ++i)
        Pop_Current_Sheet();
    EXPECT_EQ(Saved_Current_Sheet_Count(), 0);
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
}

} // namespace
