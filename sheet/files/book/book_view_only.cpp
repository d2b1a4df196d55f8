/*
 * Serves the cells of pages whose values are still in the Book's open file. Bulk loading gives
 * each column a value chain and fills it through the value readers; the single-cell path computes
 * a file offset from the row, or walks forward when texts vary in length. Both use the Book's one
 * file handle and afterwards put its position back. A load that does not keep the view-only state
 * clears the page's flag, and the file is closed once no live page still carries it. Unloading
 * drops the chains but keeps counts and offsets, so a page can be loaded again.
 */
#include "sheet/files/book/book_view_only.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_source.h"
#include "sheet/files/book/book_value_reader.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/missing_values.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/unloaded_cells.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

bool Is_Text_Type(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

// A table with margins has one code more than its levels, so 3 levels give 4 codes. The result
// also selects the packed code width, so bulk loading and single-cell reading must both take it
// from here, or they would disagree about where a row's code lies.
int64_t Code_Count(const Column* column)
{
    const Sheet* sheet = column->sheet;
    const int64_t levels = std::max(column->nlevels, 0);
    return sheet->sheet_type == SHEET_TABLE && sheet->has_margins ? levels + 1 : levels;
}

// The file at the column's data offset, as a source in the Book's byte order.
struct Column_Source
{
    explicit Column_Source(std::FILE* file) : bytes(file) {}
    File_Byte_Source bytes;
};

bool Seek(std::FILE* file, int64_t offset)
{
    // An offset of 0 or less means the column has no values in the file and counts as a failure.
    return offset > 0 && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool Give_Value_Chain(Column* column)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    // Short text types ask for text storage along with the nodes; long texts get theirs cell by
    // cell while they are read.
    const int text = column->column_type == COLUMN_TEXT || column->column_type == COLUMN_UNIT_TEXT ? 1 : 0;
    const int32_t entries =
        Allocate_Column_Values(column, column->column_type, column->value_count, text, &first, &last, &table);
    if (entries == 0)
        return false;
    column->value_first = static_cast<Cell_Node*>(first);
    column->value_last = static_cast<Cell_Node*>(last);
    column->value_blocks = table;
    column->value_block_count = entries;
    // The cursor is reset because it could still refer to a node of an earlier chain.
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    return true;
}

// Factor codes of a single-sheet file: doubles, a value outside 1 .. L' being missing.
bool Read_Factor_Doubles(Book_Source& source, Column* column)
{
    if (!Read_Number_Values(source, column, column->value_count, FILE_MISSING_VALUE))
        return false;
    const double codes = static_cast<double>(Code_Count(column));
    // The condition is negated as a whole so that a NaN, which fails both comparisons, also
    // becomes missing.
    for (Cell_Node* node = column->value_first; node; node = node->next)
        if (!(node->value.number > 0 && node->value.number <= codes))
            node->value.number = column->sheet->missing_value;
    return true;
}

// The chain must exist before anything is read, because the value readers only fill nodes and do
// not create them. The column type and the kind of file together select the reader.
bool Load_Column(std::FILE* file, bool swapped, int32_t file_type, Column* column)
{
    if (!Give_Value_Chain(column))
        return false;
    if (!Seek(file, column->data_offset))
        return false;
    Column_Source place(file);
    // The source is told its starting offset in the file, so the positions it reports are file
    // offsets.
    Book_Source source(place.bytes, static_cast<std::uint64_t>(column->data_offset), swapped);
    const int32_t type = column->column_type;
    const int64_t count = column->value_count;
    if (type == COLUMN_FACTOR)
    {
        // A single-sheet file stores factor values as doubles; otherwise they are packed codes
        // whose width follows from the number of codes.
        if (file_type == FILE_SHEET)
            return Read_Factor_Doubles(source, column);
        const int64_t codes = Code_Count(column);
        return Read_Factor_Code_Values(source, column, Factor_Code_Width(codes), count, codes);
    }
    // No declared length is checked (-1) and no warning is collected, as there is nobody here to
    // pass one to.
    if ((type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT) && file_type == FILE_BOOK)
        return Read_Text_Values(source, column, count, -1, nullptr);
    if (Is_Text_Type(type))
    {
        // A copy of the stored maximum is passed in because the reader raises it when a longer
        // text turns up, and then stores the result in the column.
        int32_t longest = column->nlevels;
        if (Read_Long_Text_Values(source, column, count, &longest, nullptr) != 0)
            return false;
        // Short text columns in a single-sheet file are read by the long-text reader too, so their
        // maximum is brought back to the short-text cell length.
        if (type != COLUMN_LONG_TEXT)
            column->nlevels = std::min(longest, TEXT_CELL_LENGTH);
        return true;
    }
    return Read_Number_Values(source, column, count, FILE_MISSING_VALUE);
}

bool Has_View_Only_Page(const Book* book)
{
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && book->pages[i]->view_only)
            return true;
    return false;
}

void End_View_Only_Book(Book* book)
{
    // The file is closed before its temporary copy is removed, since some systems refuse to delete
    // an open file.
    if (book->view_file)
        std::fclose(book->view_file);
    book->view_file = nullptr;
    book->view_only = 0;
    if (book->view_file_name[0] && std::remove(book->view_file_name) != 0)
        Show_Sheet_Message("Cannot remove temporary uncompressed file", MESSAGE_ERROR);
    // Clearing the name keeps a later call from trying to remove the copy again. This happens even
    // when the removal failed, which is reported but does not stop the Book from leaving its
    // view-only state.
    book->view_file_name[0] = '\0';
}

int16_t Reader(Column* column, int32_t row, std::string* text)
{
    return Get_Unloaded_Cell_Text(column, row, text);
}

// Widens the int16_t result to the int returned by the installed callback.
int Reader_Entry(Column* column, int32_t row, std::string* text)
{
    return Reader(column, row, text);
}

// Reads the text of `row` walking from the column's first text or its text cursor.
bool Read_Cell_Text(std::FILE* file, bool swapped, Column* column, int32_t row, bool long_texts,
                    std::string* text)
{
    int64_t offset = column->data_offset;
    int32_t at = 0;
    // Texts have no fixed size, so a row can only be reached by passing over those before it. With
    // the cursor at row 100, row 103 passes over three texts, while row 99 starts again at the
    // first text and passes over 99.
    if (column->text_cursor_offset > 0 && row >= column->text_cursor_row)
    {
        offset = column->text_cursor_offset;
        at = column->text_cursor_row;
    }
    if (!Seek(file, offset))
        return false;
    Column_Source place(file);
    Book_Source source(place.bytes, static_cast<std::uint64_t>(offset), swapped);
    for (; at < row; ++at)
    {
        if (long_texts)
        {
            // Only the length is decoded for a passed-over text; its characters are skipped
            // unread.
            int32_t n = 0;
            if (!source.Int32(&n) || n < 0 || !source.Skip(static_cast<std::uint64_t>(n)))
                return false;
        }
        else if (Read_Short_Text(nullptr, source, 0) < 0)
        {
            return false;
        }
    }
    // Taken before the text is read, so the cursor marks the start of this row and asking for the
    // same row again needs no walking.
    const std::uint64_t here = source.Position();
    if (long_texts)
    {
        int32_t n = 0;
        if (!source.Int32(&n) || n < 0)
            return false;
        const int32_t kept = std::min(n, CELL_TEXT_CHARACTERS);
        std::vector<char> bytes(static_cast<std::size_t>(kept));
        if (!source.Bytes(bytes.data(), bytes.size()))
            return false;
        text->assign(bytes.data(), bytes.size());
        // The last kept character gives way to the mark that shows the text continues.
        if (n > CELL_TEXT_CHARACTERS)
        {
            text->resize(CELL_TEXT_CHARACTERS - 1);
            text->append(LONG_TEXT_MARK);
        }
    }
    else
    {
        char buffer[BOOK_TEXT_CELL_LIMIT + 1];
        if (Read_Short_Text(buffer, source, BOOK_TEXT_CELL_LIMIT) < 0)
            return false;
        *text = buffer;
    }
    // The cursor moves only after a successful read, so a failure leaves the earlier row and
    // offset, which still belong together.
    column->text_cursor_offset = static_cast<int64_t>(here);
    column->text_cursor_row = row;
    return true;
}

bool Read_Bytes_At(std::FILE* file, int64_t offset, void* buffer, std::size_t size)
{
    return Seek(file, offset) && std::fread(buffer, 1, size, file) == size;
}

} // namespace

int16_t Load_Column_Data(Sheet* sheet, int16_t keep_view_only, int16_t show_progress)
{
    (void)show_progress;
    if (!Is_Live_Sheet(sheet))
        return 0;
    // A page that is not view-only succeeds before the file is looked at, so this call also works
    // after the Book's file has been closed.
    if (!sheet->view_only)
        return 1;
    Book* book = sheet->book;
    if (!Is_Live_Book(book) || !book->view_file)
        return 0;
    std::FILE* file = book->view_file;
    const long position = std::ftell(file);
    bool loaded = true;
    for (Column* column = sheet->first_column; column && loaded; column = column->next)
    {
        // Passes over columns without a data position, columns that already have values, empty
        // ones and those with no offset. A repeated call therefore reads only what is not yet in
        // memory.
        if (column->position < 1 || column->value_first || column->value_count <= 0 ||
            column->data_offset <= 0)
            continue;
        loaded = Load_Column(file, book->byte_swapped != 0, sheet->view_file_type, column);
    }
    if (position >= 0)
        std::fseek(file, position, SEEK_SET);
    // Leaving here keeps the view-only flag, the file and the columns loaded so far.
    if (!loaded)
        return 0;
    if (!keep_view_only)
    {
        const Spreadsheet_Options* options = Get_Spreadsheet_Options();
        // Undo rings are made only for a page without them, in a build with windows and with a
        // positive limit, which is capped at 5000.
        if (!sheet->undo_ring && !Is_Windowless_Build() && options->undo_limit > 0)
            Allocate_Undo_Rings(sheet, std::min(options->undo_limit, 5000), options->enable_redo);
        // The flag must be cleared before the pages are searched, or this page would count itself
        // and the file would never be closed.
        sheet->view_only = 0;
        if (!Has_View_Only_Page(book))
            End_View_Only_Book(book);
    }
    // The title refreshed is that of the Book's current page, which need not be the page just
    // loaded.
    if (book->current_page >= 0 && book->current_page < book->page_count &&
        Is_Live_Sheet(book->pages[book->current_page]))
        Update_Sheet_Title(book->pages[book->current_page]);
    return 1;
}

int16_t Load_Book_Data(Book* book, int16_t keep_view_only)
{
    if (!Is_Live_Book(book))
        return 0;
    if (!book->view_only)
        return 1;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        // Loading the last page closes the Book's file; the pages loaded before it are done.
        Sheet* page = book->pages[i];
        // Pages that are not view-only return 1 at once, so the loop can run on after the file is
        // closed. Pages that are not live are passed over rather than counted as failures.
        if (Is_Live_Sheet(page) && !Load_Column_Data(page, keep_view_only, keep_view_only ? 0 : 1))
            return 0;
    }
    return 1;
}

int16_t Unload_Column_Data(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (!sheet->view_only)
        return 1;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || !column->value_first)
            continue;
        // The count stays: it says how many values the file holds for the next load.
        const int32_t count = column->value_count;
        Free_Column_Values(column, 0);
        column->value_count = count;
        // A null first node is what Load_Column_Data takes as the sign that a column still has to
        // be loaded.
        column->value_first = nullptr;
        column->value_last = nullptr;
        column->value_cursor = nullptr;
        column->value_cursor_row = -1;
    }
    return 1;
}

int16_t Unload_Book_Data(Book* book)
{
    if (!Is_Live_Book(book))
        return 0;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && book->pages[i]->view_only)
            Unload_Column_Data(book->pages[i]);
    return 1;
}

int16_t Get_Unloaded_Cell_Text(Column* column, int32_t row, std::string* text)
{
    if (!text || !Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    text->clear();
    Sheet* sheet = column->sheet;
    // The row-label column stores no values, so its rows have no upper bound here.
    if (row < 0 || (column->column_type != COLUMN_ROW_LABEL && row >= column->value_count))
        return 0;
    if (column->column_type == COLUMN_ROW_LABEL)
    {
        *text = std::to_string(static_cast<long>(row) + 1);
        return 1;
    }
    Book* book = sheet->book;
    if (!sheet->view_only || column->data_offset <= 0 || !Is_Live_Book(book) || !book->view_file)
        return 0;
    std::FILE* file = book->view_file;
    const bool swapped = book->byte_swapped != 0;
    const bool book_file = sheet->view_file_type != FILE_SHEET;
    // A Book still being read has its reader's position in the same file.
    const long position = std::ftell(file);
    bool read = false;
    const int32_t type = column->column_type;
    if (type == COLUMN_FACTOR)
    {
        int64_t code = 0;
        if (book_file)
        {
            const int width = Factor_Code_Width(Code_Count(column));
            // The same byte arithmetic as in bulk loading, for one row: row 9 is in byte 2 at
            // width 2, and starts at byte 18 at width 16.
            const int64_t at = width == 2 ? row / 4 : width == 4 ? row / 2 : int64_t{row} * (width / 8);
            unsigned char bytes[4] = {};
            read = Read_Bytes_At(file, column->data_offset + at, bytes,
                                 width >= 8 ? static_cast<std::size_t>(width / 8) : 1);
            code = read ? Unpack_Factor_Code(bytes, width, row, swapped) : 0;
            // A code above the number of codes is treated like code 0, the missing code.
            if (code > Code_Count(column))
                code = 0;
        }
        else
        {
            double value = 0;
            read = Read_Bytes_At(file, column->data_offset + 8 * int64_t{row}, &value, 8);
            if (read && swapped)
            {
                Memory_Byte_Source bytes(&value, 8);
                Book_Source source(bytes, 0, true);
                source.Double(&value);
            }
            // The range is tested before the conversion to an integer, so a NaN or an oversized
            // value becomes code 0 instead of being converted.
            code = read && value >= 1 && value <= static_cast<double>(Code_Count(column))
                       ? static_cast<int64_t>(value)
                       : 0;
        }
        if (read)
            Get_Level_Label(column, static_cast<int32_t>(code), text);
    }
    else if (Is_Text_Type(type))
    {
        // In a single-sheet file even the short text types are stored with a 32-bit length, so
        // they are walked like long texts.
        read = Read_Cell_Text(file, swapped, column, row, type == COLUMN_LONG_TEXT || !book_file, text);
    }
    else
    {
        unsigned char bytes[8];
        read = Read_Bytes_At(file, column->data_offset + 8 * int64_t{row}, bytes, sizeof bytes);
        if (read)
        {
            Memory_Byte_Source memory(bytes, sizeof bytes);
            Book_Source source(memory, 0, swapped);
            double value = 0;
            source.Double(&value);
            // The file's missing value is exchanged for the sheet's own, which is the one
            // Format_Number is given to compare with.
            if (Is_Missing_Value(value, FILE_MISSING_VALUE))
                value = sheet->missing_value;
            // The date format and base are settings shared beyond this column, so they are set
            // just before formatting and stay set afterwards.
            if (column->format == FORMAT_DATE)
            {
                Set_Date_Format(column->date_format);
                Set_Date_Base(column->date_base);
            }
            Format_Number(text, value, column->format, column->decimals, sheet->missing_value);
        }
    }
    if (position >= 0)
        std::fseek(file, position, SEEK_SET);
    // A failed read leaves an empty text, not part of one.
    if (!read)
        text->clear();
    return read ? 1 : 0;
}

void Install_Book_Cell_Reader()
{
    Set_Unloaded_Cell_Reader(Reader_Entry);
}
