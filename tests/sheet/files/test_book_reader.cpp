// Read_Book: the golden file and its other-byte-order twin read back to the Book that was
// saved; everything a page keeps survives a save and a read; the fault table (unknown records,
// cut files, bad headers, counts beyond the bytes, factor codes of no width, long text cells);
// view-only Books read from their file and loaded on demand.

#include "book_test_support.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

const std::string GOLDEN = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";

// Everything a Book holds that its file keeps, one line a fact; cells by their display text.
std::string Describe_Book(Book* book)
{
    std::ostringstream out;
    out.precision(17);
    out << "book created=" << book->created << " pages=" << book->page_count << " current=" << book->current_page
        << " flags=" << book->keep_duplicate_names << book->pages_linked << book->tab_title_plain << "\n";
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        Sheet* sheet = book->pages[p];
        out << "page " << sheet->page_name << " type=" << sheet->sheet_type << " rows=" << sheet->row_count
            << " columns=" << sheet->column_count << " created=" << sheet->created
            << " flags=" << sheet->show_restricted << sheet->is_protected << sheet->heading_lines
            << sheet->subset_on_update << sheet->colours_off << sheet->colour_text << sheet->iprint
            << " focus=" << sheet->focus_column << "," << sheet->focus_row << " frozen=" << sheet->frozen << ","
            << sheet->frozen_count << " hidden=" << sheet->hidden_columns << " structure=" << sheet->structure_name
            << " title=" << sheet->title_name << "\n";
        for (int32_t i = 0; i < sheet->pointer_count; ++i)
        {
            const Sheet_Pointer& pointer = sheet->pointers[i];
            out << " pointer " << pointer.name << " kind=" << pointer.kind;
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
        if (sheet->description_lines)
            out << " description " << sheet->description_line_count << " "
                << std::string(sheet->description_lines, static_cast<std::size_t>(sheet->description_length))
                << "\n";
        for (Column* column = sheet->first_column->next; column; column = column->next)
        {
            out << " column " << column->position << " " << column->name << " type=" << column->column_type
                << " values=" << column->value_count << " format=" << column->format << " width=" << column->width
                << " just=" << column->justification << " date=" << column->date_format << "," << column->date_base
                << " protected=" << column->is_protected << " decimals=" << column->decimals
                << " created=" << column->created << " hidden=" << column->hidden
                << " description=" << column->description << " characters=" << column->characters
                << " iprint=" << column->iprint << " colours=" << column->column_text_colour << ","
                << column->column_background << " scale=" << column->scale_palette
                << " bounds=" << column->minimum << "," << column->maximum << "\n";
            if (column->column_type == COLUMN_FACTOR)
            {
                out << "  levels=" << column->nlevels << " display=" << column->level_display
                    << " reference=" << column->reference_level << " checked=" << column->levels_checked
                    << " source=" << (column->colour_source ? column->colour_source->name : "-");
                for (const std::string& label : Read_Labels(column))
                    out << " [" << label << "]";
                for (const double value : Read_Level_Values(column))
                    out << " <" << value << ">";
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

class Book_Reader_Test : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        Get_Spreadsheet_Options()->auto_ignore_empty = 0;
        Install_Book_Cell_Reader();
    }

    // Saves the Book to `name` in the folder; the Book as the save left it.
    std::string Save(Book* book, const std::string& name)
    {
        std::string path = folder.Path(name);
        EXPECT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
        return path;
    }

    void Close_All()
    {
        while (Book* book = Get_Open_Book(1))
            Close_Book(book, 0);
        Set_Target_Book(nullptr);
        Set_Current_Sheet(nullptr);
    }

    // Reads the file into a new Book; null when the read failed.
    Book* Read(const std::string& path, const char* mode = nullptr)
    {
        Set_Target_Book(nullptr);
        if (!Read_Book(path.c_str(), mode, 0))
            return nullptr;
        Sheet* current = Get_Current_Sheet();
        return current ? current->book : nullptr;
    }

    int Open_Book_Count()
    {
        int n = 0;
        while (Get_Open_Book(n + 1))
            ++n;
        return n;
    }
};

TEST_F(Book_Reader_Test, GoldenFileAndItsTwinReadBackToTheSavedBook)
{
    Book* book = Make_Fixture_Book();
    ASSERT_NE(book, nullptr);
    const std::string saved = Save(book, "fixture.qwb");
    ASSERT_EQ(Read_File(saved), Read_File(GOLDEN)) << "the golden file is not what the fixture saves";
    // What a read settles: a focus on the row-label column moves into the first data column,
    // and a factor showing labels without a justification of its own is left-justified.
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        Sheet* sheet = book->pages[p];
        sheet->focus_column = std::max(sheet->focus_column, 1);
        for (Column* column = sheet->first_column->next; column; column = column->next)
            if (column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_LABELS &&
                column->justification == 0)
                column->justification = 1;
    }
    const std::string expected = Describe_Book(book);
    Close_All();

    const std::string twin = folder.Path("twin.qwb");
    ASSERT_EQ(Make_Book_Variant("twin", GOLDEN, twin), 0);
    ASSERT_NE(Read_File(twin), Read_File(GOLDEN));
    for (const std::string& path : {GOLDEN, twin})
    {
        shell.messages.clear();
        Book* read = Read(path);
        ASSERT_NE(read, nullptr) << path;
        EXPECT_EQ(Describe_Book(read), expected) << path;
        EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
        EXPECT_EQ(read->pages[0]->read_file_type, FILE_BOOK);
        EXPECT_STREQ(read->title, path.c_str());
        Close_All();
    }
}

} // namespace
