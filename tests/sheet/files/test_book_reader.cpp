// Read_Book: the golden file and its other-byte-order twin read back to the Book that was
// saved; everything a page keeps survives a save and a read; the fault table (unknown records,
// cut files, bad headers, counts beyond the bytes, factor codes of no width, long text cells);
// view-only Books read from their file and loaded on demand.

#include "book_test_support.h"
#include "platform/server_temp_names.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

// The fixture directory macro must expand to a string literal, since it is joined to the file name
// by literal concatenation.
const std::string GOLDEN = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";

// Everything a Book holds that its file keeps, one line a fact; cells by their display text.
std::string Describe_Book(Book* book)
{
    // The text is made to be compared as a whole: two Books count as equal when their descriptions
    // are. The Book's path and the type of file read are left out, because they differ between a
    // Book in memory and the copies read back.
    std::ostringstream out;
    // 17 significant digits are enough to tell two different doubles apart, so a creation time or
    // bound that changed in its last bit still shows as a difference.
    out.precision(17);
    out << "book created=" << book->created << " pages=" << book->page_count
        << " current=" << book->current_page << " flags=" << book->keep_duplicate_names << book->pages_linked
        << book->tab_title_plain << "\n";
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        Sheet* sheet = book->pages[p];
        out << "page " << sheet->page_name << " type=" << sheet->sheet_type << " rows=" << sheet->row_count
            << " columns=" << sheet->column_count << " created=" << sheet->created
            << " flags=" << sheet->show_restricted << sheet->is_protected << sheet->heading_lines
            << sheet->subset_on_update << sheet->colours_off << sheet->colour_text << sheet->iprint
            << " focus=" << sheet->focus_column << "," << sheet->focus_row << " frozen=" << sheet->frozen
            << "," << sheet->frozen_count << " hidden=" << sheet->hidden_columns
            << " structure=" << sheet->structure_name << " title=" << sheet->title_name << "\n";
        for (int32_t i = 0; i < sheet->pointer_count; ++i)
        {
            const Sheet_Pointer& pointer = sheet->pointers[i];
            out << " pointer " << pointer.name << " kind=" << pointer.kind;
            // The names of a member pointer lie in one buffer of fixed-size slots, so name j
            // starts at j times POINTER_MEMBER_SIZE. Pointers of another kind list no members, and
            // the condition ends the loop before its first pass.
            for (int32_t j = 0; pointer.kind == POINTER_MEMBERS && j < pointer.member_count; ++j)
                out << " " << pointer.members + j * POINTER_MEMBER_SIZE;
            out << "\n";
        }
        for (int32_t i = 0; i < sheet->saved_restriction_count; ++i)
        {
            const Saved_Restriction& saved = sheet->saved_restrictions[i];
            out << " saved restriction " << saved.name << " ";
            for (int32_t r = 0; r < saved.row_count; ++r)
                out << (saved.flags[r] ? '1' : '0');
            out << "\n";
        }
        out << " restricted=" << sheet->restriction_active << ":" << sheet->restricted_count << " rows ";
        for (const Row_Record* row = sheet->first_row; row; row = row->next)
            out << (row->restricted ? '1' : '0');
        out << "\n";
        // The description is taken by its stored length, so line ends inside it are kept and the
        // result does not depend on a terminator.
        if (sheet->description_lines)
            out << " description " << sheet->description_line_count << " "
                << std::string(sheet->description_lines, static_cast<std::size_t>(sheet->description_length))
                << "\n";
        // Skips the first column, which holds the row labels and not data.
        for (Column* column = sheet->first_column->next; column; column = column->next)
        {
            out << " column " << column->position << " " << column->name << " type=" << column->column_type
                << " values=" << column->value_count << " format=" << column->format
                << " width=" << column->width << " just=" << column->justification
                << " date=" << column->date_format << "," << column->date_base
                << " protected=" << column->is_protected << " decimals=" << column->decimals
                << " created=" << column->created << " hidden=" << column->hidden
                << " description=" << column->description << " characters=" << column->characters
                << " iprint=" << column->iprint << " colours=" << column->column_text_colour << ","
                << column->column_background << " scale=" << column->scale_palette
                << " bounds=" << column->minimum << "," << column->maximum
                << " source=" << (column->colour_source ? column->colour_source->name : "-") << "\n";
            if (column->column_type == COLUMN_FACTOR)
            {
                out << "  levels=" << column->nlevels << " display=" << column->level_display
                    << " reference=" << column->reference_level << " checked=" << column->levels_checked;
                for (const std::string& label : Read_Labels(column))
                    out << " [" << label << "]";
                for (const double value : Read_Level_Values(column))
                    out << " <" << value << ">";
                // The null check sits in the loop condition, so a factor without level colours
                // prints nothing. Slots beyond nlevels are not printed either.
                for (int32_t i = 0; column->level_colours && i < column->nlevels; ++i)
                    out << " #" << column->level_colours[i];
                out << "\n";
            }
            if (column->calculation)
                out << "  calculation " << column->calculation_mode << " " << column->calculation << "\n";
            const auto* colours = static_cast<const Cell_Colour*>(column->cell_colours);
            for (int32_t i = 0; colours && i < column->colour_count; ++i)
                out << "  cell colour " << colours[i].row << ":" << colours[i].text_colour << ":"
                    << colours[i].background << "\n";
            out << "  cells";
            // Runs to the column's own value_count rather than the row count of the sheet, because
            // columns of a symmetric matrix are shorter than the page. The bar before each cell
            // keeps empty cells visible: a, empty, b gives " |a | |b".
            for (int32_t row = 0; row < column->value_count; ++row)
            {
                std::string text;
                Get_Cell_Text(sheet, column->position, row, &text);
                out << " |" << text;
            }
            out << "\n";
        }
    }
    return out.str();
}

// What a read settles in a Book saved from memory: a focus on the row-label column moves into
// the first data column, a factor showing labels without a justification of its own is
// left-justified, and a factor with level colours is its own colour source.
void Settle_As_Read(Book* book)
{
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        Sheet* sheet = book->pages[p];
        // Moves a focus of 0 to 1 and leaves other positions as they are.
        sheet->focus_column = std::max(sheet->focus_column, 1);
        for (Column* column = sheet->first_column->next; column; column = column->next)
        {
            if (column->column_type != COLUMN_FACTOR)
                continue;
            // Acts when two things hold: the factor shows labels, and its justification is still
            // 0. A justification that was set stays, as does that of a factor showing levels.
            if (column->level_display == LEVELS_LABELS && column->justification == 0)
                column->justification = 1;
            if (column->level_colours)
                column->colour_source = column;
        }
    }
}

// The fault, view-only, update and link fixtures below derive from this class, so the option and
// the cell reader put in place by SetUp hold for them as well.
class Book_Reader_Test : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
        Install_Book_Cell_Reader();
    }
};

TEST_F(Book_Reader_Test, GoldenFileAndItsTwinReadBackToTheSavedBook)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    const std::string saved = Save(book, "fixture.qwb");
    // Ties the two halves together: the description below is taken from the Book in memory, so it
    // can stand for the golden file just when saving that Book gives the same bytes.
    ASSERT_EQ(Read_File(saved), Read_File(GOLDEN)) << "the golden file is not what the fixture saves";
    // Must come after the save. The file has to hold the state before settling, so that the read
    // has to make these changes itself.
    Settle_As_Read(book);
    const std::string expected = Describe_Book(book);
    Close_All();

    const std::string twin = folder.Path("twin.qwb");
    ASSERT_EQ(Make_Book_Variant("twin", GOLDEN, twin), 0);
    // If the variant had come out identical, the loop would read the same bytes twice and prove
    // nothing about the other byte order.
    ASSERT_NE(Read_File(twin), Read_File(GOLDEN));
    for (const std::string& path : {GOLDEN, twin})
    {
        shell.messages.clear();
        Book* read = Read(path);
        ASSERT_NE(read, nullptr) << path;
        EXPECT_EQ(Describe_Book(read), expected) << path;
        // The streamed text is evaluated when the check fails, so front() is reached just when
        // there is a message to show.
        EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
        EXPECT_EQ(read->pages[0]->read_file_type, FILE_BOOK);
        EXPECT_STREQ(read->title, path.c_str());
        Close_All();
    }
}

// A page with everything a page keeps beside its values: restrictions (current and saved),
// pointers, a description and title, focus, frozen and hidden columns, colours of cells,
// columns and levels, a colour source, a calculation, bounds, a colour scale and rules.
Sheet* Make_Rich_Page(Sheet* sheet)
{
    const int32_t rows = 5;
    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", rows);
    Column* block = Add_Factor(sheet, "Block", rows, 3, {1, 2, 3, 1, 2}, {"North", "South", "East"});
    Column* note = Create_Column_With_Values(sheet, COLUMN_TEXT, "Note", rows);
    Set_Texts(note, {"a", "bb", "", "dddd", "e"});
    Give_Rows(sheet, rows);
    int32_t row = 0;
    // Gives 0, 1.25, a missing value, 3.75 and 5, so one column carries whole numbers, fractions
    // and a gap in the middle.
    for (Cell_Node* node = yield->value_first; node; node = node->next, ++row)
        node->value.number = row == 2 ? sheet->missing_value : 1.25 * row;
    yield->decimals = 3;
    yield->minimum = 0;
    yield->maximum = 9;
    yield->scale_palette = 2;
    yield->scale_low = 1;
    yield->scale_high = 5;
    yield->scale_intensity = 3;
    yield->column_text_colour = 0x112233;
    yield->characters = 0;
    yield->iprint = 0;
    yield->is_protected = 1;
    // Static because the column keeps a pointer to the text after this function returns. The level
    // colours below are static for the same reason. Neither belongs to the Book, so a caller must
    // take both pointers out before closing it.
    static char calculation[] = "Block*2";
    yield->calculation = calculation;
    yield->calculation_mode = 1;
    yield->colour_source = block;
    static int32_t level_colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0};
    block->level_colours = level_colours;
    block->reference_level = 2;
    block->levels_checked = 1;
    block->characters = 12;
    block->iprint = 1;
    note->hidden = 1;
    // The number of hidden columns is stored apart from the flags, so it has to follow the one
    // column hidden above.
    sheet->hidden_columns = 1;
    EXPECT_EQ(Set_Cell_Colour(note, 3, 7, 8), 1);
    row = 0;
    // Restricts the second and fifth rows. The row flags, the active mark and the count of 2
    // describe one restriction in three places and must agree.
    for (Row_Record* record = sheet->first_row; record; record = record->next, ++row)
        record->restricted = row == 1 || row == 4;
    sheet->restriction_active = 1;
    sheet->restricted_count = 2;
    // One byte a row, with as many bytes as the sheet has rows. It marks the first and last rows,
    // which differs from the current restriction, so a reader that mixed up the two would be
    // noticed.
    const unsigned char saved[] = {1, 0, 0, 0, 1};
    EXPECT_EQ(Add_Saved_Restriction(sheet, "Ends", rows, saved), 1);
    // Yield is selected while the members pointer is made and released before the next one, so the
    // second pointer is made with nothing selected by this function.
    yield->selected = 1;
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "Picked", POINTER_MEMBERS), 1);
    yield->selected = 0;
    EXPECT_EQ(Set_Sheet_Pointer(sheet, "Numbers", POINTER_VARIATES), 1);
    char line[] = "From the trial\nSecond line\n";
    Append_Sheet_Description(sheet, line);
    sheet->focus_column = 2;
    sheet->focus_row = 3;
    sheet->frozen = 1;
    sheet->frozen_count = 2;
    sheet->iprint = 1;
    sheet->is_protected = 1;
    sheet->show_restricted = 1;
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", "Rich");
    return sheet;
}

TEST_F(Book_Reader_Test, EverythingAPageKeepsSurvivesASaveAndARead)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Sheet* sheet = Make_Rich_Page(New_Sheet());
    Book* book = sheet->book;
    book->keep_duplicate_names = 1;
    book->pages_linked = 1;
    const std::string path = Save(book, "rich.qwb");
    // Settled after the save, so the file still holds the state as built and the read must bring
    // about the same changes.
    Settle_As_Read(book);
    // The pointers, calculation and level colours in memory are the test's own: drop them
    // from the Book before it goes, keeping what was described.
    const std::string expected = Describe_Book(book);
    sheet->first_column->next->calculation = nullptr;
    sheet->first_column->next->next->level_colours = nullptr;
    Close_All();

    const std::string twin = folder.Path("rich-twin.qwb");
    ASSERT_EQ(Make_Book_Variant("twin", path, twin), 0);
    for (const std::string& file : {path, twin})
    {
        Book* read = Read(file);
        ASSERT_NE(read, nullptr) << file;
        EXPECT_EQ(Describe_Book(read), expected) << file;
        // These two marks are not part of the description, so they are checked here: the read must
        // set them for a page with a calculation and level colours.
        EXPECT_EQ(read->pages[0]->calc_tracking, 1);
        EXPECT_EQ(read->pages[0]->has_level_colours, 1);
        Close_All();
    }
}

TEST_F(Book_Reader_Test, ASymmetricMatrixPageKeepsEachColumnsLowerTriangle)
{
    Sheet* first = New_Sheet();
    Column* plain = Create_Column_With_Values(first, COLUMN_VARIATE, "X", 2);
    plain->value_first->value.number = 1;
    Give_Rows(first, 2);
    Set_Target_Book(first->book);
    first->book->loading = 1;
    Sheet* matrix = Create_Spreadsheet_Window();
    first->book->loading = 0;
    ASSERT_NE(matrix, nullptr);
    matrix->sheet_type = SHEET_SYMMETRIC_MATRIX;
    const int32_t rows = 3;
    const int32_t labels = matrix->label_column_count;
    for (int32_t p = 1; p <= rows; ++p)
    {
        // Column p holds its part from the diagonal down, so each column is one value shorter than
        // the one before. With 3 rows the counts are labels + 2, labels + 1 and labels; one label
        // column would give 3, 2 and 1.
        const int32_t count = labels + rows - p;
        Column* column =
            Create_Column_With_Values(matrix, COLUMN_SYMMETRIC, std::to_string(p).c_str(), count);
        ASSERT_NE(column, nullptr);
        int32_t i = 0;
        // Values start at ten times the column number and rise by one, so a cell read into the
        // wrong column is recognised by its tens digit. Column 2 begins at 20, which is checked at
        // the end.
        for (Cell_Node* node = column->value_first; node; node = node->next)
            node->value.number = 10.0 * p + i++;
    }
    Give_Rows(matrix, rows);
    std::snprintf(matrix->structure_name, sizeof matrix->structure_name, "%s", "Distances");
    const std::string path = Save(first->book, "matrix.qwb");
    // Collected before Close_All, after which the matrix pages are gone.
    std::vector<int32_t> counts;
    for (Column* column = matrix->first_column->next; column; column = column->next)
        counts.push_back(column->value_count);
    Close_All();

    Book* read = Read(path);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->page_count, 2);
    Sheet* page = read->pages[1];
    EXPECT_EQ(page->sheet_type, SHEET_SYMMETRIC_MATRIX);
    EXPECT_STREQ(page->structure_name, "Distances");
    std::vector<int32_t> read_counts;
    for (Column* column = page->first_column->next; column; column = column->next)
        read_counts.push_back(column->value_count);
    EXPECT_EQ(read_counts, counts);
    EXPECT_EQ(read_counts, (std::vector<int32_t>{labels + 2, labels + 1, labels}));
    EXPECT_EQ(page->first_column->next->next->value_first->value.number, 20.0);
}

using case_names::operator<<;

// The fault table: each damaged copy of the golden file and what the read must show.
struct Fault_Case
{
    // Serves three purposes: it selects the damage that Make_Book_Variant applies, names the
    // damaged file, and gives the test case its name.
    const char* damage;
    const char* message_start; // the message shown, from its start; %s stands for the path
    bool reads;                // the rest of the book is read
};

class Book_Reader_Fault_Test : public Book_Reader_Test, public testing::WithParamInterface<Fault_Case>
{
};

// A fault must show exactly one message. If the rest can be read, a Book with two pages is left;
// otherwise no Book, no current sheet and no memory may remain.
TEST_P(Book_Reader_Fault_Test, ShowsItsMessageOnceAndLeavesNoBookBehindAFault)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const Fault_Case& fault = GetParam();
    const std::string path = folder.Path(std::string(fault.damage) + ".qwb");
    ASSERT_EQ(Make_Book_Variant(fault.damage, GOLDEN, path), 0);
    // Taken after the damaged copy is made and just before the read, so the comparison at the end
    // covers what the read allocated.
    const std::size_t baseline = platform::MemBytesInUse();
    const int16_t result = Read_Book(path.c_str(), nullptr, 0);
    EXPECT_EQ(result, fault.reads ? 1 : 0);
    ASSERT_EQ(shell.messages.size(), 1u) << shell.messages.back().text;
    std::string start = fault.message_start;
    // Puts the path in place of the first %s. The comparison after it is a starts-with test,
    // because some messages end in an offset that the table leaves out.
    if (const std::size_t at = start.find("%s"); at != std::string::npos)
        start.replace(at, 2, path);
    EXPECT_EQ(shell.messages[0].text.rfind(start, 0), 0u) << shell.messages[0].text;
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    if (fault.reads)
    {
        ASSERT_EQ(Open_Book_Count(), 1);
        EXPECT_EQ(Get_Open_Book(1)->page_count, 2);
        EXPECT_EQ(Get_Open_Book(1)->pages[0]->column_count, 11);
    }
    else
    {
        EXPECT_EQ(Open_Book_Count(), 0);
        EXPECT_EQ(Get_Current_Sheet(), nullptr);
        EXPECT_EQ(platform::MemBytesInUse(), baseline) << "the failed read left memory behind";
    }
}

// The unknown record is the one case that reads on, since a record's stored length lets the reader
// step over a type it does not know. In the other cases the header, a record or the end of the
// file cannot be relied on, and the whole Book is given up.
INSTANTIATE_TEST_SUITE_P(
    Damages, Book_Reader_Fault_Test,
    testing::Values(
        Fault_Case{
            "unknown-record",
            "Unknown Record type 200 ignored in QuarNel Book:\n %s.\n(record number 5, length 3, at offset "
            "64)\nThis is probably due to reading a QWB file\nproduced by a newer version of QuarNel",
            true},
        Fault_Case{
            "cut-in-page",
            "End of File found too soon in %s\nQuarNel Book file is incomplete\nLast read record at Offset ",
            false},
        Fault_Case{"cut-after-second-page",
                   "End of File found too soon in %s\nQuarNel Book file is incomplete\n", false},
        Fault_Case{"bad-magic", "%s is not a valid QuarNel Book.", false},
        Fault_Case{"bad-mark", "%s is not a valid QuarNel Book.", false},
        Fault_Case{
            "rows-2g",
            "Corrupt record found in QuarNel Book:\n%s at Offset 40\nat Record Number 5, Type 16, Length 27",
            false},
        Fault_Case{
            "rows-max",
            "Corrupt record found in QuarNel Book:\n%s at Offset 40\nat Record Number 5, Type 16, Length 27",
            false},
        Fault_Case{"factor-length", "Corrupt record found in QuarNel Book:\n%s at Offset ", false}),
    [](const testing::TestParamInfo<Fault_Case>& each)
    {
        // Test names may hold letters, digits and underscores alone, so "cut-in-page" becomes
        // "cut_in_page".
        std::string name = each.param.damage;
        for (char& c : name)
            c = c == '-' ? '_' : c;
        return name;
    });

TEST_F(Book_Reader_Test, ALongTextCellReadsAsItsFirst90CharactersWithTheTextLimitWarning)
{
    Sheet* sheet = New_Sheet();
    Column* note = Create_Column_With_Values(sheet, COLUMN_TEXT, "Note", 2);
    const std::string long_text(120, 'k');
    Set_Texts(note, {long_text, "short"});
    Give_Rows(sheet, 2);
    const std::string path = Save(sheet->book, "long.qwb");
    Close_All();
    // Cleared after the save, so that the single warning counted below must come from the read.
    shell.messages.clear();

    Book* read = Read(path);
    ASSERT_NE(read, nullptr);
    std::string text;
    Get_Cell_Text(read->pages[0], 1, 0, &text);
    EXPECT_EQ(text, long_text.substr(0, 90));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "Text limits were exceeded in " + path + ":\nFault: Text column truncated");
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_WARNING);
}

TEST_F(Book_Reader_Test, ASavedRestrictionOfAnotherLengthIsDroppedAndTheRestRead)
{
    // Older writers wrote a saved restriction by its own row count.
    Sheet* sheet = New_Sheet();
    // Four rows here against three in the restriction added below: that difference is what makes
    // the reader drop it.
    Create_Column_With_Values(sheet, COLUMN_VARIATE, "A", 4);
    Give_Rows(sheet, 4);
    const std::string path = Save(sheet->book, "short-restriction.qwb");
    Close_All();
    std::string bytes = Read_File(path);
    // A saved restriction of 3 rows before the page end (the last record before Record 2).
    const std::size_t page_end = bytes.size() - 2 * BOOK_RECORD_HEADER_SIZE;
    std::string record;
    const int16_t type = REC_RESTRICTION;
    // The body is one byte for the name length, three for "Old", four for the row count and one
    // for the flags, which makes 9. The constant 5 covers the length byte and the row count
    // together.
    const int32_t length = 5 + 3 + 1;
    // Type and length go out in this machine's byte order, which is also the order of the file
    // just saved.
    record.append(reinterpret_cast<const char*>(&type), 2).append(reinterpret_cast<const char*>(&length), 4);
    record += '\x03';
    record += "Old";
    const int32_t rows = 3;
    record.append(reinterpret_cast<const char*>(&rows), 4);
    record += '\x05';
    bytes.insert(page_end, record);
    Write_File(path, bytes);

    Book* read = Read(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pages[0]->saved_restriction_count, 0);
    EXPECT_EQ(read->pages[0]->column_count, 1);
    EXPECT_TRUE(shell.Saw_Message("Restriction does not match sheet length"));
}

// A view-only Book of two pages: a text column of ten rows on the first.
class Book_View_Only_Test : public Book_Reader_Test
{
protected:
    // Writes a Book whose stored values put the cell reader to work, then closes it so that later
    // reads start from the file alone. Other tests depend on the values: row 5 of the first column
    // is "name5+++++" and row 3 of the third is 1.5.
    std::string Make_File()
    {
        Sheet* first = New_Sheet();
        Column* texts = Create_Column_With_Values(first, COLUMN_TEXT, "Name", 10);
        std::vector<std::string> names;
        // Name i is followed by i plus signs, so the texts differ in length and the place of a row
        // in the file does not follow from its number alone.
        for (int i = 0; i < 10; ++i)
            names.push_back("name" + std::to_string(i) + std::string(static_cast<std::size_t>(i), '+'));
        Set_Texts(texts, names);
        // The last code is 0, which belongs to no level and must show as an empty cell. The other
        // codes run through 1 to 3.
        Add_Factor(first, "Block", 10, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3, 0}, {"I", "II", "III"});
        Column* numbers = Create_Column_With_Values(first, COLUMN_VARIATE, "Yield", 10);
        int i = 0;
        for (Cell_Node* node = numbers->value_first; node; node = node->next)
            node->value.number = 0.5 * i++;
        numbers->decimals = 1;
        Give_Rows(first, 10);
        Set_Target_Book(first->book);
        first->book->loading = 1;
        Sheet* second = Create_Spreadsheet_Window();
        first->book->loading = 0;
        Column* story = Create_Column_With_Values(second, COLUMN_LONG_TEXT, "Story", 2);
        Set_Texts(story, {std::string(100, 's'), "end"});
        Give_Rows(second, 2);
        const std::string path = Save(first->book, "view.qwb");
        Close_All();
        return path;
    }

    // Positions count the data columns from 1, since position 0 is the row-label column; rows
    // count from 0.
    std::string Cell(Sheet* sheet, int32_t position, int32_t row)
    {
        std::string text;
        Get_Cell_Text(sheet, position, row, &text);
        return text;
    }
};

// The order of the reads matters. Rows 5, 6 and 7 move the text cursor forward, and row 2 then
// lies behind it, so the reader has to go back instead of continuing from where it stopped.
TEST_F(Book_View_Only_Test, CellsAreReadFromTheFileForwardAndBackAgain)
{
    const std::string path = Make_File();
    Book* read = Read(path, READ_MODE_VIEW_ONLY);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->view_only, 1);
    ASSERT_NE(read->view_file, nullptr);
    Sheet* page = read->pages[0];
    EXPECT_EQ(page->view_only, 1);
    Column* texts = page->first_column->next;
    // The values stay in the file: the column has no cells in memory, just the offset at which its
    // data begins.
    EXPECT_EQ(texts->value_first, nullptr);
    EXPECT_GT(texts->data_offset, 0);

    EXPECT_EQ(Cell(page, 1, 5), "name5+++++");
    EXPECT_EQ(Cell(page, 1, 6), "name6++++++");
    EXPECT_EQ(Cell(page, 1, 7), "name7+++++++");
    EXPECT_EQ(texts->text_cursor_row, 7);
    EXPECT_EQ(Cell(page, 1, 2), "name2++");
    EXPECT_EQ(Cell(page, 2, 1), "II");
    EXPECT_EQ(Cell(page, 2, 9), "");
    EXPECT_EQ(Cell(page, 3, 3), "1.5");
    // A long text is shown shortened: of its 100 characters 89 appear, followed by the mark for a
    // longer text.
    EXPECT_EQ(Cell(read->pages[1], 1, 0), std::string(89, 's') + LONG_TEXT_MARK);
    // A page in memory is not touched: loading it is a success that changes nothing.
    Sheet* other = New_Sheet();
    EXPECT_EQ(Load_Column_Data(other, 0, 0), 1);
}

// A single-sheet save of a view-only page loads its values first and writes them.
TEST_F(Book_View_Only_Test, SavingAViewOnlyPageAsASheetFileLoadsItFirst)
{
    const std::string path = Make_File();
    Book* read = Read(path, READ_MODE_VIEW_ONLY);
    ASSERT_NE(read, nullptr);
    Sheet* page = read->pages[0];
    std::string target = folder.Path("page.qsh");
    // Saving has a lasting effect on the page: it stops being view-only and keeps its values in
    // memory.
    ASSERT_EQ(Save_Sheet(page, target, 0), 1);
    EXPECT_EQ(page->view_only, 0);
    EXPECT_NE(page->first_column->next->value_first, nullptr);
    Close_All();

    Book* again = Read(target);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Cell(again->pages[0], 1, 5), "name5+++++");
    EXPECT_EQ(Cell(again->pages[0], 3, 3), "1.5");
}

TEST_F(Book_View_Only_Test, LoadingTheLastPageClosesTheFileAndDeletesTheCopy)
{
    const std::string path = Make_File();
    Book* plain = Read(path);
    ASSERT_NE(plain, nullptr);
    // Taken from an ordinary read, so the last check can show that loading on demand ends with the
    // same Book.
    const std::string expected = Describe_Book(plain);
    Close_All();

    // The Book reads a temporary uncompressed copy, which goes when its last page is loaded.
    const std::string copy = folder.Path("copy.qwb");
    Write_File(copy, Read_File(path));
    Book* read = Read(copy, READ_MODE_VIEW_ONLY);
    ASSERT_NE(read, nullptr);
    // Naming the copy here makes it the Book's to delete once its file is closed. The test works
    // on a copy because the file does go.
    std::snprintf(read->view_file_name, sizeof read->view_file_name, "%s", copy.c_str());

    // The second argument of 1 loads the values but leaves the page view-only. The file therefore
    // stays open, and the values can be dropped again by the unload that follows.
    EXPECT_EQ(Load_Column_Data(read->pages[0], 1, 0), 1);
    EXPECT_NE(read->pages[0]->first_column->next->value_first, nullptr);
    EXPECT_EQ(read->pages[0]->view_only, 1) << "kept view-only";
    EXPECT_NE(read->view_file, nullptr);
    EXPECT_EQ(Unload_Column_Data(read->pages[0]), 1);
    EXPECT_EQ(read->pages[0]->first_column->next->value_first, nullptr);

    EXPECT_EQ(Load_Book_Data(read, 1), 1);
    EXPECT_NE(read->view_file, nullptr) << "keep_view_only keeps the file";
    EXPECT_EQ(Read_File(copy).empty(), false) << "and the copy";

    // With 0 the page stops being view-only. The second page still needs the file, so it may not
    // be closed yet.
    EXPECT_EQ(Load_Column_Data(read->pages[0], 0, 0), 1);
    EXPECT_EQ(read->pages[0]->view_only, 0);
    EXPECT_NE(read->view_file, nullptr) << "a page of the Book is still view-only";
    // Brings in the remaining view-only page for good. With none left, the file is closed, its
    // name emptied and the copy deleted.
    EXPECT_EQ(Load_Book_Data(read, 0), 1);
    EXPECT_EQ(read->view_only, 0);
    EXPECT_EQ(read->view_file, nullptr);
    EXPECT_EQ(read->view_file_name[0], '\0');
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Loaded, the Book is the one a plain read gives.
    std::string loaded = Describe_Book(read);
    EXPECT_EQ(loaded, expected);
}

// Unloading the Book drops the values its view-only pages loaded: their cells come from the file
// again, and a later load gives the Book a plain read gives. A page that stopped being view-only
// keeps its values: they are the only copy of what the user may have changed.
TEST_F(Book_View_Only_Test, UnloadingTheBookDropsWhatItsViewOnlyPagesLoaded)
{
    const std::string path = Make_File();
    Book* plain = Read(path);
    ASSERT_NE(plain, nullptr);
    const std::string expected = Describe_Book(plain);
    Close_All();

    Book* read = Read(path, READ_MODE_VIEW_ONLY);
    ASSERT_NE(read, nullptr);
    // Loads both pages but keeps them view-only, which is the state in which unloading may drop
    // the values.
    ASSERT_EQ(Load_Book_Data(read, 1), 1);
    Sheet* first = read->pages[0];
    Sheet* second = read->pages[1];
    Column* names = first->first_column->next;
    Column* story = second->first_column->next;
    ASSERT_NE(names->value_first, nullptr);
    ASSERT_NE(story->value_first, nullptr);

    EXPECT_EQ(Unload_Book_Data(read), 1);
    EXPECT_EQ(names->value_first, nullptr);
    EXPECT_EQ(story->value_first, nullptr);
    // Dropping the cells must not touch the count, because the reader still needs it to know how
    // many rows the file holds.
    EXPECT_EQ(names->value_count, 10) << "the file still holds the page's ten rows";
    EXPECT_EQ(first->view_only, 1);
    EXPECT_NE(read->view_file, nullptr);
    EXPECT_EQ(Cell(first, 1, 7), "name7+++++++");
    EXPECT_EQ(Cell(first, 2, 1), "II");
    EXPECT_EQ(Cell(first, 3, 3), "1.5");
    EXPECT_EQ(Cell(second, 1, 1), "end");

    // The first page loaded for good, the second still view-only.
    ASSERT_EQ(Load_Column_Data(first, 0, 0), 1);
    ASSERT_EQ(first->view_only, 0);
    ASSERT_EQ(Load_Column_Data(second, 1, 0), 1);
    EXPECT_EQ(Unload_Book_Data(read), 1);
    EXPECT_NE(names->value_first, nullptr) << "a page in memory keeps its values";
    EXPECT_EQ(Cell(first, 1, 7), "name7+++++++");
    EXPECT_EQ(story->value_first, nullptr);
    EXPECT_EQ(Cell(second, 1, 0), std::string(89, 's') + LONG_TEXT_MARK);

    EXPECT_EQ(Load_Book_Data(read, 0), 1);
    EXPECT_EQ(read->view_file, nullptr);
    EXPECT_EQ(Describe_Book(read), expected);
    // A null Book is answered with 0 instead of a crash.
    EXPECT_EQ(Unload_Book_Data(nullptr), 0);
}

TEST_F(Book_Reader_Test, TheNotesOfAPageComeBackToItsWindow)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "A", 3);
    ASSERT_NE(column, nullptr);
    Give_Rows(sheet, 3);
    // Fills one note of the shared note list for the sheet's window. A failed ASSERT in here
    // leaves the lambda alone, not the test.
    const auto add_note = [&](int32_t row, const char* text)
    {
        Cell_Note* note = Append_Cell_Note();
        ASSERT_NE(note, nullptr);
        note->book_window = sheet->book->window;
        note->kind = NOTE_CELL;
        note->row = row;
        note->column = 1;
        note->window_rect = Window_Rect{1, 2, 3, 4};
        const auto length = static_cast<int32_t>(std::strlen(text));
        note->text = Allocate_Cell_Note_Text(length);
        // Copies the terminator too. For "first", text_length is 5 and text_kind is 6, the size
        // with the terminator.
        std::memcpy(note->text, text, static_cast<std::size_t>(length) + 1);
        note->text_kind = length + 1;
        note->text_length = length;
    };
    add_note(0, "first");
    add_note(2, "third row");
    const std::string path = Save(sheet->book, "notes.qwb");
    // The notes are kept in a shared list and not in the Book, so it is emptied after the save.
    // The two counted later can then have come from the file alone.
    Free_Cell_Note_List();
    // The pages read get windows of their own, as the spreadsheet shows them.
    shell.make_windows = true;
    Set_Windowless_Build(0);
    Book* read = Read(path);
    // Both settings go back right after the read and before the first ASSERT, so a failing check
    // cannot leave them changed for the tests that follow.
    Set_Windowless_Build(1);
    shell.make_windows = false;
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->window, nullptr);
    ASSERT_EQ(Get_Cell_Note_Count(), 2);
    const Cell_Note* notes = Get_Cell_Notes();
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(notes[i].book_window, read->window);
        EXPECT_EQ(notes[i].page, 0);
        EXPECT_EQ(notes[i].column, 1);
    }
    EXPECT_EQ(notes[0].row, 0);
    EXPECT_STREQ(notes[0].text, "first");
    EXPECT_EQ(notes[1].row, 2);
    EXPECT_STREQ(notes[1].text, "third row");
    EXPECT_EQ(read->pages[0]->has_cell_notes, 1);
    Free_Cell_Note_List();
}

TEST_F(Book_Reader_Test, AReceivingBookTakesThePagesAndLosesOnlyThoseOfAFailedRead)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    Sheet* own = New_Sheet();
    Create_Column_With_Values(own, COLUMN_VARIATE, "Own", 1);
    Give_Rows(own, 1);
    Book* book = own->book;
    Set_Target_Book(book);
    // In this mode the pages join the target Book instead of a new one: its own page stays first
    // and the two of the golden file follow, which makes 3.
    ASSERT_EQ(Read_Book(GOLDEN.c_str(), READ_MODE_COLLECTING, 0), 1);
    ASSERT_EQ(book->page_count, 3);
    EXPECT_STREQ(book->pages[1]->page_name, "Trial");
    EXPECT_EQ(Get_Current_Sheet()->book, book);

    const std::string cut = folder.Path("cut.qwb");
    ASSERT_EQ(Make_Book_Variant("cut-in-page", GOLDEN, cut), 0);
    // Measured after the good read, so it includes the pages that have to stay.
    const std::size_t baseline = platform::MemBytesInUse();
    Set_Target_Book(book);
    EXPECT_EQ(Read_Book(cut.c_str(), READ_MODE_COLLECTING, 0), 0);
    EXPECT_EQ(Open_Book_Count(), 1);
    ASSERT_EQ(book->page_count, 3);
    // The pages that were there before must still be numbered without a gap, and the slot after
    // the last one must be empty again, although the failed read had begun to add to this Book.
    for (int32_t p = 0; p < 3; ++p)
    {
        ASSERT_NE(book->pages[p], nullptr);
        EXPECT_EQ(book->pages[p]->page_index, p);
    }
    EXPECT_EQ(book->pages[3], nullptr);
    EXPECT_EQ(platform::MemBytesInUse(), baseline) << "the pages of the failed read stayed";
}

TEST_F(Book_View_Only_Test, AFactorOfThreeLevelsInATableWithMarginsIsUnpackedAtFourBits)
{
    // The margin row is the fourth code: 2 bits would not hold it.
    Sheet* sheet = New_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->has_margins = 1;
    sheet->table_ways = 1;
    // With three levels the code 4 marks the margin. Two bits hold 0 to 3, so the codes need the
    // next wider packing, which is 4 bits.
    Add_Factor(sheet, "Site", 5, 3, {1, 2, 3, 4, 2}, {"A", "B", "C"});
    Column* body = Create_Column_With_Values(sheet, COLUMN_TABLE_BODY, "Mean", 5);
    ASSERT_NE(body, nullptr);
    Give_Rows(sheet, 5);
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", "Means");
    const std::string path = Save(sheet->book, "table.qwb");
    // Looks at the stored file through a separate decoder before reading it back, so a writer and
    // a reader that made the same mistake about the width could not hide it.
    const Decoded_Book decoded = Decode_Book(path);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("codes width=4 levels=3 kind=2: 1 2 3 4 2"), std::string::npos)
        << decoded.output;
    Close_All();

    // Runs once as an ordinary read and once as view-only, since the codes are unpacked in both.
    // The cast gives the braced list a single element type.
    for (const char* mode : {static_cast<const char*>(nullptr), READ_MODE_VIEW_ONLY})
    {
        Book* read = Read(path, mode);
        ASSERT_NE(read, nullptr);
        Sheet* page = read->pages[0];
        EXPECT_EQ(page->has_margins, 1);
        std::vector<double> codes;
        if (mode)
        {
            // Read from the file before the page is loaded, so the single-cell path is tested
            // apart from the one that loads the whole column.
            EXPECT_EQ(Cell(page, 1, 1), "B");
            ASSERT_EQ(Load_Column_Data(page, 0, 0), 1);
        }
        for (Cell_Node* node = page->first_column->next->value_first; node; node = node->next)
            codes.push_back(node->value.number);
        EXPECT_EQ(codes, (std::vector<double>{1, 2, 3, 4, 2})) << (mode ? mode : "plain");
        Close_All();
    }
}

} // namespace

namespace
{

// Stops at value_count even when the chain of nodes is longer. Missing values come back as the
// number that stands for them, so callers test those entries with Is_Missing_Value.
std::vector<double> Numbers_Of(Column* column)
{
    std::vector<double> values;
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        values.push_back(node->value.number);
    return values;
}

// The records of a book file: where each starts (its type word) and ends.
struct Record_Place
{
    int16_t type;
    std::size_t start;
    std::size_t end;
};

// Steps through the file by the stored lengths. A header is 6 bytes, the type in 2 and the length
// of the body in 4, so a record at 12 with a body of 3 ends at 21, where the next one starts. The
// fields are read in this machine's byte order, so it suits files saved by the test itself.
std::vector<Record_Place> Records_Of(const std::string& bytes)
{
    std::vector<Record_Place> places;
    std::size_t at = 12; // magic, byte-order mark, book count
    while (at + 6 <= bytes.size())
    {
        int16_t type = 0;
        int32_t length = 0;
        std::memcpy(&type, bytes.data() + at, 2);
        std::memcpy(&length, bytes.data() + at + 2, 4);
        places.push_back({type, at, at + 6 + static_cast<std::size_t>(length)});
        at += 6 + static_cast<std::size_t>(length);
    }
    return places;
}

// The counterpart of Records_Of: puts the 6-byte header before a body. An empty body gives a valid
// record of length 0, which one test uses for Record 48.
std::string Record(int16_t type, const std::string& body)
{
    std::string bytes(6, '\0');
    const auto length = static_cast<int32_t>(body.size());
    std::memcpy(bytes.data(), &type, 2);
    std::memcpy(bytes.data() + 2, &length, 4);
    return bytes + body;
}

class Book_Update_Test : public Book_Reader_Test
{
protected:
    // A book file of one vector page of `rows` rows with the variates given.
    std::string Page_File(int32_t rows,
                          const std::vector<std::pair<std::string, std::vector<double>>>& columns)
    {
        // Builds the page in a Book of its own and closes just that Book after the save. The file
        // name is fixed, so a second call in the same test would overwrite the first file.
        Sheet* page = New_Sheet();
        for (const auto& [name, values] : columns)
            Add_Column(page, COLUMN_VARIATE, name.c_str(), rows, values);
        Give_Rows(page, rows);
        const std::string path = Save(page->book, "engine.qwb");
        Close_Book(page->book, 0);
        return path;
    }

    // The open sheet "trial": plot 1..3 and yield 4..6, yield 17 wide.
    Sheet* Trial()
    {
        Sheet* sheet = New_Window_Sheet();
        Add_Column(sheet, COLUMN_VARIATE, "plot", 3, {1, 2, 3});
        Column* yield = Add_Column(sheet, COLUMN_VARIATE, "yield", 3, {4, 5, 6});
        Give_Rows(sheet, 3);
        // An unusual width that no page file here carries. When it is still 17 after an update,
        // the column was refreshed in place and kept its layout.
        yield->width = 17;
        yield->empty_mark = 0;
        std::snprintf(sheet->file_name, sizeof sheet->file_name, "%s", "trial.qwb");
        return sheet;
    }
};

// The page has the same three rows as the target. Its yield matches a column by name and replaces
// the values at position 2, height is new and goes to position 3, and plot is left alone, so two
// columns become three.
TEST_F(Book_Update_Test, A_Page_Of_The_Targets_Shape_Replaces_Its_Columns_In_Place)
{
    const std::string path = Page_File(3, {{"yield", {40, 50, 60}}, {"height", {7, 8, 9}}});
    Sheet* sheet = Trial();
    const int books = Open_Book_Count();
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(Open_Book_Count(), books);
    EXPECT_EQ(sheet->book->page_count, 1);
    ASSERT_EQ(sheet->column_count, 3);
    Column* yield = Get_Column_Pointer(sheet, 2);
    EXPECT_STREQ(yield->name, "yield");
    EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{40, 50, 60}));
    EXPECT_EQ(yield->width, 17);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 3)->name, "height");
    EXPECT_EQ(Get_Update_Sheet(), nullptr); // the target is for one read
    // Again: the columns can be replaced once more.
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(sheet->column_count, 3);

    // Without the update flag the page's columns are added after the target's.
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    // With the flag at 0 names are not matched: three columns and two more give 5.
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 0), 1);
    EXPECT_EQ(sheet->column_count, 5);
    EXPECT_EQ(sheet->book->page_count, 1);
}

TEST_F(Book_Update_Test, A_Page_Of_Another_Length_Becomes_A_New_Page_And_A_Restriction_Update_Fails)
{
    const std::string path = Page_File(2, {{"yield", {40, 50}}});
    Sheet* sheet = Trial();
    // The answer No keeps the target's yield, so after the read the old values are still there
    // beside the new page.
    shell.answers = {ANSWER_NO};
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(shell.questions.back(),
              "Spreadsheet columns requested for update are an incompatible length.\nDo you "
              "want to delete any columns of the same names from the existing spreadsheet?");
    EXPECT_EQ(sheet->book->page_count, 2);
    EXPECT_EQ(Numbers_Of(Get_Column_Pointer(sheet, 2)), (std::vector<double>{4, 5, 6}));

    // The engine's restriction update (Record 48) of another length fails with its reason alone.
    std::string bytes = Read_File(path);
    const std::vector<Record_Place> places = Records_Of(bytes);
    // Type 16 starts a page. The restriction record goes in front of it, so the reader knows about
    // the restriction update before it meets the page whose length does not fit.
    const auto page =
        std::find_if(places.begin(), places.end(), [](const Record_Place& r) { return r.type == 16; });
    ASSERT_NE(page, places.end());
    bytes.insert(page->start, Record(48, ""));
    const std::string restricting = folder.Path("restricting.qwb");
    Write_File(restricting, bytes);
    shell.messages.clear();
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    EXPECT_EQ(Read_Book(restricting.c_str(), nullptr, 1), 0);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "Spreadsheet restriction update failed due to incompatible column length");
    // The failed read must leave no third page; the second is the one from the earlier update.
    EXPECT_EQ(sheet->book->page_count, 2);
}

// An update in place that changes the sheet's restriction marks it and can be undone.
TEST_F(Book_Update_Test, A_Restriction_Read_In_Place_Is_Marked_And_Undone)
{
    Sheet* page = New_Sheet();
    Add_Column(page, COLUMN_VARIATE, "yield", 3, {40, 50, 60});
    Give_Rows(page, 3);
    page->first_row->next->restricted = 1;
    page->restricted_count = 1;
    page->restriction_active = 1;
    const std::string path = Save(page->book, "restricted.qwb");
    Close_Book(page->book, 0);

    Sheet* sheet = Trial();
    // Building the sheet may have set these marks, so they are cleared to let the checks below
    // show what the read did.
    sheet->modified = 0;
    sheet->restriction_changed = 0;
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(sheet->restricted_count, 1);
    EXPECT_EQ(sheet->first_row->next->restricted, 1);
    EXPECT_EQ(sheet->restriction_changed, 1);
    EXPECT_EQ(sheet->modified, 1);
    // The old restriction is in the undo ring.
    int restrictions = 0;
    // Walks the ring from the entry after undo_oldest up to and including undo_newest, wrapping at
    // undo_size. With a size of 5, oldest 3 and newest 1, it visits 4, 0 and 1. Equal ends mean an
    // empty ring and no pass.
    for (int32_t i = sheet->undo_oldest; i != sheet->undo_newest;)
    {
        i = (i + 1) % sheet->undo_size;
        restrictions += sheet->undo_ring[i].action == UNDO_RESTRICTION;
    }
    EXPECT_EQ(restrictions, 1);

    // The same restriction again changes nothing and records nothing.
    sheet->modified = 0;
    // Remembers the end of the ring, so the second walk sees just the entries that the repeated
    // read adds.
    const int32_t newest = sheet->undo_newest;
    ASSERT_EQ(Set_Update_Sheet(sheet), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    int more = 0;
    for (int32_t i = newest; i != sheet->undo_newest;)
    {
        i = (i + 1) % sheet->undo_size;
        more += sheet->undo_ring[i].action == UNDO_RESTRICTION;
    }
    EXPECT_EQ(more, 0);
}

// A matrix cannot take the columns of a vector page, so the user is asked. After Yes the new page
// takes the old one's place, file name and page name.
TEST_F(Book_Update_Test, A_Matrix_Target_Is_Replaced_By_The_Page_That_Takes_Its_Identity)
{
    const std::string path = Page_File(2, {{"x", {1, 2}}});
    Sheet* matrix = New_Window_Sheet();
    matrix->sheet_type = SHEET_MATRIX;
    Add_Column(matrix, COLUMN_MATRIX, "1", 2, {1, 0});
    Give_Rows(matrix, 2);
    std::snprintf(matrix->file_name, sizeof matrix->file_name, "%s", "distances.qwb");
    std::snprintf(matrix->page_name, 32, "%s", "Distances");
    Book* book = matrix->book;
    shell.answers = {ANSWER_YES};
    ASSERT_EQ(Set_Update_Sheet(matrix), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(shell.questions.back(), "A QuarNel Spreadsheet requested for update has changed to an "
                                      "incompatible type.\nDo you want to delete "
                                      "the old spreadsheet?");
    ASSERT_EQ(book->page_count, 1);
    // The sheet is fetched from the Book again because the old one was deleted by the read, and
    // `matrix` must not be used from here on.
    Sheet* fresh = book->pages[0];
    EXPECT_EQ(fresh->sheet_type, SHEET_VECTOR);
    EXPECT_STREQ(fresh->file_name, "distances.qwb");
    EXPECT_STREQ(fresh->page_name, "Distances");
    EXPECT_EQ(Get_Current_Sheet(), fresh);
}

TEST_F(Book_Update_Test, A_One_Way_Table_Updates_In_Place_Only_From_A_Page_Of_Its_Factor)
{
    Sheet* table = New_Window_Sheet();
    table->sheet_type = SHEET_TABLE;
    table->table_ways = 1;
    Add_Factor(table, "block", 3, 3, {1, 2, 3});
    Add_Column(table, COLUMN_TABLE_BODY, "yield", 3, {4, 5, 6});
    Give_Rows(table, 3);
    const std::string path = Save(table->book, "table.qwb");
    // Changes the first value after the save, so the later check for 4, 5, 6 can pass just when
    // the update really wrote the values.
    Get_Column_Pointer(table, 2)->value_first->value.number = 0;
    EXPECT_EQ(Match_Book_Table(table, nullptr, path.c_str()), 1);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Any position other than the start would do. It lets the next checks show that matching an
    // open file puts its position back for the caller.
    std::fseek(file, 5, SEEK_SET);
    EXPECT_EQ(Match_Book_Table(table, file, nullptr), 1);
    EXPECT_EQ(std::ftell(file), 5); // put back where it was
    std::fclose(file);

    const int32_t columns = table->column_count;
    ASSERT_EQ(Set_Update_Sheet(table), 1);
    ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(table->column_count, columns);
    EXPECT_EQ(table->book->page_count, 1);
    EXPECT_EQ(Get_Column_Pointer(table, 1)->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Numbers_Of(Get_Column_Pointer(table, 2)), (std::vector<double>{4, 5, 6}));

    // A factor of another name, or a sheet of another kind, does not match.
    std::snprintf(Get_Column_Pointer(table, 1)->name, sizeof Get_Column_Pointer(table, 1)->name, "%s", "rep");
    EXPECT_EQ(Match_Book_Table(table, nullptr, path.c_str()), 0);
    table->table_ways = 2;
    EXPECT_EQ(Match_Book_Table(table, nullptr, path.c_str()), 0);
}

TEST_F(Book_Update_Test, A_Columns_Note_Text_Is_Kept_And_The_Row_Labels_Are_Numbered)
{
    const std::string path = Page_File(3, {{"yield", {4, 5, 6}}});
    std::string bytes = Read_File(path);
    const std::vector<Record_Place> places = Records_Of(bytes);
    const auto column =
        std::find_if(places.begin(), places.end(), [](const Record_Place& r) { return r.type == 64; });
    ASSERT_NE(column, places.end());
    // Inserted right behind the column's record, so the note belongs to that column. The leading
    // byte is the length of the text: "dry weight" has 10 characters.
    bytes.insert(column->end, Record(124, std::string("\x0a", 1) + "dry weight"));
    const std::string noted = folder.Path("noted.qwb");
    Write_File(noted, bytes);
    Book* book = Read(noted);
    ASSERT_NE(book, nullptr) << (shell.messages.empty() ? "" : shell.messages.back().text);
    // Reports each unexpected message as a failure of its own, so the log shows them together
    // instead of just a count.
    for (const Recorded_Message& message : shell.messages)
        ADD_FAILURE() << "message: " << message.text;
    Sheet* sheet = book->pages[0];
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->note_text, "dry weight");
    // The page file carries no numbers for the label column in this test; the read must supply 1
    // to 3 itself.
    EXPECT_EQ(Numbers_Of(sheet->first_column), (std::vector<double>{1, 2, 3}));
}

// A subset-on-update sheet with its second row restricted takes a page of its two unrestricted
// rows in place: the values go to rows 1 and 3 in order, row 2 holds none. Only a page the engine
// sent makes the sheet go back to the engine.
TEST_F(Book_Update_Test, A_Page_Of_The_Unrestricted_Rows_Updates_A_Subset_On_Update_Sheet_In_Place)
{
    for (const bool from_engine : {true, false})
    {
        Sheet* page = New_Sheet();
        Add_Column(page, COLUMN_VARIATE, "yield", 2, {40, 60});
        Add_Factor(page, "variety", 2, 2, {2, 1}, {"Alpha", "Beta"});
        Give_Rows(page, 2);
        std::string path = Save(page->book, "subset.qwb");
        Close_Book(page->book, 0);
        if (from_engine)
        {
            // What the engine writes: a temporary file of its own name.
            const std::string engine_path = folder.Path(platform::MakeTempPrefix('Q', "S") + "1f.TMP");
            // Renaming is the sole difference between the two passes, so the file name is what
            // tells the reader that a page came from the engine.
            std::filesystem::rename(path, engine_path);
            path = engine_path;
        }

        Sheet* sheet = Trial();
        sheet->subset_on_update = 1;
        sheet->restriction_active = 1;
        sheet->restricted_count = 1;
        sheet->first_row->next->restricted = 1;
        // Starts at 0, so a later value other than 0 shows that the sheet was sent again.
        sheet->last_sent = 0;
        shell.engine_text.clear();
        shell.questions.clear();
        ASSERT_EQ(Set_Update_Sheet(sheet), 1);
        ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1)
            << (shell.messages.empty() ? "" : shell.messages.back().text);
        EXPECT_TRUE(shell.questions.empty()) << shell.questions.front();
        EXPECT_EQ(sheet->book->page_count, 1) << "no new page";
        ASSERT_EQ(sheet->column_count, 3);
        Column* yield = Get_Column_Pointer(sheet, 2);
        ASSERT_EQ(yield->value_count, 3);
        // The two values of the page are spread over the unrestricted rows: 40 goes to the first,
        // 60 to the third, and the restricted one in between gets a missing value. The column is
        // again as long as the sheet.
        const std::vector<double> values = Numbers_Of(yield);
        EXPECT_EQ(values[0], 40);
        EXPECT_TRUE(Is_Missing_Value(values[1], sheet->missing_value)) << values[1];
        EXPECT_EQ(values[2], 60);
        // This column is new to the sheet, but it follows the same rule: the codes 2 and 1 land in
        // the first and third rows, and the gap is filled.
        Column* variety = Get_Column_Pointer(sheet, 3);
        ASSERT_EQ(variety->value_count, 3);
        const std::vector<double> codes = Numbers_Of(variety);
        EXPECT_EQ(codes[0], 2);
        EXPECT_TRUE(Is_Missing_Value(codes[1], sheet->missing_value)) << codes[1];
        EXPECT_EQ(codes[2], 1);
        EXPECT_EQ(sheet->restriction_active, 1) << "the restriction stays";
        EXPECT_EQ(sheet->last_sent != 0, from_engine) << (from_engine ? "from the engine" : "from a file");
        Close_All();
    }
}

// An engine page's own restriction against the target's: applied (a pending one is then used
// up), read past while the target keeps its own, and without one in the file a pending
// restriction of the target is taken from its rows at the end.
TEST_F(Book_Update_Test, An_Engine_Pages_Restriction_Meets_A_Kept_Or_Pending_One)
{
    struct Case
    {
        const char* name;
        bool file_restricts;
        bool keep;
        bool pending;
        int first_row_restricted; // the file restricts row 1, the target its row 3
        int third_row_restricted;
    };
    // The file's restriction wins unless the target keeps its own. In the last case the file has
    // none, so the target's flag on row 3, set but not yet active, becomes the restriction.
    const Case cases[] = {
        {"the file's restriction", true, false, false, 1, 0},
        {"the target keeps its own", true, true, false, 0, 1},
        {"the file's replaces a pending one", true, false, true, 1, 0},
        {"a pending one without the file's", false, false, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sheet* page = New_Sheet();
        Add_Column(page, COLUMN_VARIATE, "yield", 3, {40, 50, 60});
        Give_Rows(page, 3);
        if (c.file_restricts)
        {
            page->first_row->restricted = 1;
            page->restricted_count = 1;
            page->restriction_active = 1;
        }
        const std::string saved = Save(page->book, "restricted.qwb");
        Close_Book(page->book, 0);
        const std::string path = folder.Path(platform::MakeTempPrefix('Q', "S") + "2f.TMP");
        std::filesystem::rename(saved, path);

        Sheet* sheet = Trial();
        sheet->first_row->next->next->restricted = 1;
        sheet->restricted_count = 1;
        // A pending restriction is one whose row flags are set but which is not active yet. The
        // read has to activate it, which the check on restriction_active below shows.
        sheet->restriction_active = c.pending ? 0 : 1;
        sheet->subset_on_update = 0;
        sheet->keep_restriction = c.keep;
        sheet->restriction_pending = c.pending;
        ASSERT_EQ(Set_Update_Sheet(sheet), 1);
        ASSERT_EQ(Read_Book(path.c_str(), nullptr, 1), 1)
            << (shell.messages.empty() ? "" : shell.messages.back().text);
        EXPECT_EQ(Numbers_Of(Get_Column_Pointer(sheet, 2)), (std::vector<double>{40, 50, 60}));
        EXPECT_EQ(sheet->first_row->restricted, c.first_row_restricted);
        EXPECT_EQ(sheet->first_row->next->next->restricted, c.third_row_restricted);
        EXPECT_EQ(sheet->restricted_count, 1);
        EXPECT_EQ(sheet->restriction_active, 1);
        // Both requests hold for one read: whichever restriction won, the marks must be gone
        // afterwards, or they would affect the next update.
        EXPECT_EQ(sheet->keep_restriction, 0);
        EXPECT_EQ(sheet->restriction_pending, 0);
        Close_All();
    }
}

namespace
{

// Record 28: the four link texts and the five bytes (hot link, automatic update, active, send
// back, live when saved).
std::string Link_Record(const std::vector<std::string>& texts, const std::string& bytes)
{
    // Each text is its length in 4 bytes followed by its characters, without a terminator. The
    // trailing bytes are added as given, so a test can pass too few or too many on purpose.
    std::string body;
    for (const std::string& text : texts)
    {
        const auto n = static_cast<int32_t>(text.size());
        body.append(reinterpret_cast<const char*>(&n), 4);
        body += text;
    }
    return Record(28, body + bytes);
}

// The book file at `path` with `record` after each page start.
std::string With_Page_Records(const std::string& path, const std::vector<std::string>& records,
                              const std::string& out)
{
    std::string bytes = Read_File(path);
    const std::vector<Record_Place> places = Records_Of(bytes);
    std::size_t page = 0;
    // The places were measured before anything was inserted, so each later position is shifted by
    // the bytes already added. If the first record has 70 bytes, the second goes in 70 bytes
    // further on than its measured place.
    std::size_t added = 0;
    for (const Record_Place& place : places)
        if (place.type == 16 && page < records.size())
        {
            bytes.insert(place.end + added, records[page]);
            added += records[page].size();
            ++page;
        }
    Write_File(out, bytes);
    return out;
}

// Global because the hook is a plain function that carries no data of its own. It keeps the order
// of the calls, and both SetUp and the loop over the cases empty it.
std::vector<Sheet*> g_reconnected;

int16_t Record_Reconnect(Sheet* sheet)
{
    g_reconnected.push_back(sheet);
    return 1;
}

class Book_Link_Test : public Book_Reader_Test
{
protected:
    void SetUp() override
    {
        Book_Reader_Test::SetUp();
        g_reconnected.clear();
        // The set of readers is fetched, changed in one entry and put back as a whole, so the
        // other entries stay as they were.
        Sheet_Readers readers = Get_Sheet_Readers();
        readers.reconnect_dde_link = Record_Reconnect;
        Set_Sheet_Readers(readers);
        Book* book = Make_Fixture_Book();
        ASSERT_NE(book, nullptr);
        saved = Save(book, "linked.qwb");
        Close_All();
    }
    void TearDown() override
    {
        Sheet_Readers readers = Get_Sheet_Readers();
        // Takes the hook out again, so that later tests do not reach a function that records into
        // this fixture's list.
        readers.reconnect_dde_link = nullptr;
        Set_Sheet_Readers(readers);
        Book_Reader_Test::TearDown();
    }
    std::string saved;
};

const char* const RECONNECT_QUESTION =
    "This Book contained active DDE Links\nDo you want to reconnect links to the DDE server?";

} // namespace

// The link texts and marks go to the page; the active byte does not make the page linked (a file
// holds no conversation). Links live when saved ask once per file, and the answer decides for
// every such page whether its link is made again after the read.
TEST_F(Book_Link_Test, A_Pages_Link_Fills_Its_Link_Texts_And_The_Reconnect_Question_Is_Asked_Once)
{
    struct Case
    {
        const char* name;
        std::string live_first, live_second; // the fifth byte of each page's record
        std::vector<int> answers;
        size_t questions;
        size_t reconnected;
    };
    // One question covers the whole file however many pages were live. When just the second page
    // was, Yes reconnects that page alone. The zero bytes are built with a count, since a literal
    // "\0" would become an empty string.
    const Case cases[] = {
        {"both live, Yes", "\x01", "\x01", {ANSWER_YES}, 1, 2},
        {"both live, No", "\x01", "\x01", {ANSWER_NO}, 1, 0},
        {"second live only", std::string(1, '\0'), "\x01", {ANSWER_YES}, 1, 1},
        {"none live", std::string(1, '\0'), std::string(1, '\0'), {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The length of 4 is given because the bytes contain zeros. They are hot link, automatic
        // update, active and send back; the fifth, live when saved, comes from the case. The
        // active byte is 1 on both pages, yet dde_active must read back as 0.
        const std::string first = Link_Record({"EXCEL", "[trial.xls]Sheet1", "R2C3:R10C5", "/data/trial.xls"},
                                              std::string("\x01\x01\x01\x00", 4) + c.live_first);
        // Texts longer than the page's fields are cut to them; bytes after the fifth are passed.
        const std::string second = Link_Record({"QPW", std::string(400, 't'), "A:A1..A:B2", ""},
                                               std::string("\x00\x00\x01\x01", 4) + c.live_second + "extra");
        const std::string path = With_Page_Records(saved, {first, second}, folder.Path("linked-pages.qwb"));
        g_reconnected.clear();
        shell.questions.clear();
        shell.messages.clear();
        shell.answers.assign(c.answers.begin(), c.answers.end());
        Book* book = Read(path);
        ASSERT_NE(book, nullptr) << c.name << ": "
                                 << (shell.messages.empty() ? "" : shell.messages.back().text);
        EXPECT_TRUE(shell.messages.empty()) << c.name << ": " << shell.messages.front().text;
        ASSERT_EQ(shell.questions.size(), c.questions) << c.name;
        if (c.questions)
        {
            EXPECT_EQ(shell.questions[0], RECONNECT_QUESTION);
        }
        EXPECT_EQ(g_reconnected.size(), c.reconnected) << c.name;
        ASSERT_EQ(book->page_count, 2);
        Sheet* excel = book->pages[0];
        Sheet* quattro = book->pages[1];
        EXPECT_STREQ(excel->link_application, "EXCEL");
        EXPECT_STREQ(excel->link_topic, "[trial.xls]Sheet1");
        EXPECT_STREQ(excel->link_item, "R2C3:R10C5");
        EXPECT_STREQ(excel->link_path, "/data/trial.xls");
        EXPECT_EQ(excel->dde_hot_link, 1);
        EXPECT_EQ(excel->auto_update, 1);
        EXPECT_EQ(excel->dde_send_back, 0);
        EXPECT_STREQ(quattro->link_application, "QPW");
        // The topic of 400 characters fills the field up to its terminator, so the cut text still
        // ends properly.
        EXPECT_EQ(std::strlen(quattro->link_topic), sizeof quattro->link_topic - 1);
        EXPECT_STREQ(quattro->link_path, "");
        EXPECT_EQ(quattro->dde_hot_link, 0);
        EXPECT_EQ(quattro->dde_send_back, 1);
        for (Sheet* page : {excel, quattro})
        {
            EXPECT_EQ(page->dde_active, 0) << c.name;
            EXPECT_EQ(page->dde_linked, 0) << c.name;
        }
        if (c.reconnected == 2)
        {
            // Links are made again in page order.
            EXPECT_EQ(g_reconnected, (std::vector<Sheet*>{excel, quattro}));
        }
        else if (c.reconnected == 1)
        {
            EXPECT_EQ(g_reconnected, (std::vector<Sheet*>{quattro}));
        }
        Close_All();
    }
}

// A link text that runs past its record, or a record too short for its bytes, is corrupt: the
// read leaves no Book and asks nothing.
TEST_F(Book_Link_Test, A_Link_Record_Whose_Texts_Do_Not_Fit_It_Is_Corrupt)
{
    std::string long_text =
        Link_Record({"EXCEL", "topic", "item", "file"}, std::string("\x01\x00\x00\x00\x01", 5));
    // The last text claims 200 bytes more than the record holds.
    const int32_t claimed = 204;
    // Finds the length of the last text: a header of 6, then 4 + 5 for "EXCEL", 4 + 5 for "topic"
    // and 4 + 4 for "item", which is offset 32. The record's own length is left alone, so just the
    // inner text is wrong.
    long_text.replace(6 + 4 + 5 + 4 + 5 + 4 + 4, 4, reinterpret_cast<const char*>(&claimed), 4);
    // Here the texts fit, but two of the five bytes that must follow them are all there is.
    const std::string short_bytes =
        Link_Record({"EXCEL", "topic", "item", "file"}, std::string("\x01\x00", 2));
    for (const std::string& record : {long_text, short_bytes})
    {
        const std::string path = With_Page_Records(saved, {record}, folder.Path("corrupt-link.qwb"));
        shell.messages.clear();
        shell.questions.clear();
        EXPECT_EQ(Read(path), nullptr);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text.rfind("Corrupt record found in QuarNel Book:\n" + path, 0), 0u)
            << shell.messages[0].text;
        // The record that runs over also has its live byte set. A corrupt file must fail before
        // the reconnect question, since there is no Book left whose links could be made again.
        EXPECT_TRUE(shell.questions.empty());
        EXPECT_TRUE(g_reconnected.empty());
        EXPECT_EQ(Open_Book_Count(), 0);
    }
}

} // namespace
