/*
 * Writes pages as a sequence of headed records and puts the finished file in the target's place.
 * Save_Book settles the page list, brings view-only values into memory and fixes the path, then
 * has Write_Book_File run against a scratch file; each page writes its own layout, columns and, in
 * normal form, its display records. Offsets that are not known in advance are written as zeros and
 * filled in later, so the sink must allow rewriting. The record writers return 0 for success,
 * whereas Save_Book returns 1. Saving also changes the sheets in memory, among them names, date
 * bases and view-only state.
 */
#include "sheet/files/book/book_writer.h"

#include "sheet/files/book/book_column_writer.h"
#include "sheet/files/book/book_extension.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_page_layout.h"
#include "sheet/files/book/book_records.h"
#include "sheet/files/book/book_sections.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/missing_values.h"
#include "sheet/files/saved_files.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/empty_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

// The message names the file the user chose and, when the system gave one, the reason.
void Show_Not_Saved(const std::string& path, int error)
{
    char text[400];
    int length = std::snprintf(text, sizeof text, "QuarNel Book file %.100s not saved.", path.c_str());
    // snprintf returns the length the whole text would have had, so the reason is added only when
    // the first part fitted and there is room left behind it.
    if (error != 0 && length > 0 && static_cast<std::size_t>(length) < sizeof text)
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "\n%s.",
                      std::strerror(error));
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The data columns the page writes, in order: not the row-label column, not a column of type 0,
// not one the layout leaves out.
std::vector<Column*> Written_Columns(const Sheet* sheet, const Book_Page_Layout& layout)
{
    std::vector<Column*> columns;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1 && column->column_type != COLUMN_ROW_LABEL &&
            layout.Keeps_Column(column->position))
            columns.push_back(column);
    return columns;
}

// Normal form: the empty rows and columns go when the drop option is on, except in symmetric
// matrices and tables, on pages with notes, and when nothing or everything is empty.
Book_Page_Layout Normal_Layout(Sheet* sheet, bool drop)
{
    Book_Page_Layout layout = Whole_Page_Layout(sheet);
    if (!drop || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->sheet_type == SHEET_TABLE ||
        Sheet_Has_Cell_Notes(sheet))
        return layout;
    // Besides counting, these calls set the empty marks that the loops below read.
    const int32_t empty_columns = Mark_Empty_Columns(sheet, 0);
    const int32_t empty_rows = Mark_Empty_Rows(sheet, 0);
    if ((empty_columns == 0 && empty_rows == 0) || empty_columns >= sheet->column_count)
        return layout;
    if (empty_columns > 0)
    {
        // Column flags are indexed by position, which starts at 1, hence the extra element in
        // front. Row flags start at 0.
        layout.keep_columns.assign(static_cast<std::size_t>(sheet->column_count) + 1, 1);
        for (const Column* column = sheet->first_column; column; column = column->next)
            if (column->position >= 1 && column->position <= sheet->column_count && column->empty_mark)
                layout.keep_columns[static_cast<std::size_t>(column->position)] = 0;
    }
    if (empty_rows > 0)
    {
        layout.keep_rows.assign(static_cast<std::size_t>(std::max(sheet->row_count, 0)), 1);
        int32_t row = 0;
        for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count;
             record = record->next, ++row)
            if (record->empty_mark)
                layout.keep_rows[static_cast<std::size_t>(row)] = 0;
    }
    layout.Index();
    return layout;
}

// Engine form: the rows and columns of the sheet's selection, by its keep-masks.
Book_Page_Layout Engine_Layout(Sheet* sheet)
{
    Book_Page_Layout layout = Whole_Page_Layout(sheet);
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    // Without masks the layout stays the whole page.
    if (Get_Row_Column_Masks(sheet, &column_mask, &row_mask, 0))
    {
        if (column_mask)
        {
            layout.keep_columns.assign(static_cast<std::size_t>(sheet->column_count) + 1, 0);
            // The mask counts from 0 and the layout from 1, so mask entry 0 decides about the
            // column at position 1.
            for (int32_t k = 0; k < sheet->column_count; ++k)
                layout.keep_columns[static_cast<std::size_t>(k) + 1] = column_mask[k] ? 1 : 0;
        }
        // Symmetric matrices keep their rows: their columns hold parts of the triangle.
        if (row_mask && sheet->sheet_type != SHEET_SYMMETRIC_MATRIX)
        {
            layout.keep_rows.assign(static_cast<std::size_t>(std::max(sheet->row_count, 0)), 0);
            for (int32_t r = 0; r < sheet->row_count; ++r)
                layout.keep_rows[static_cast<std::size_t>(r)] = row_mask[r] ? 1 : 0;
        }
    }
    // Called whether or not masks were obtained; neither pointer may be used after this.
    Free_Row_Column_Masks(&column_mask, &row_mask);
    layout.Index();
    return layout;
}

int Write_Page_Start(Book_Sink& sink, const Sheet* sheet, int32_t columns, int32_t rows)
{
    // The payload is 1 + 4 + 4 + 8 + 4 × 1 = 21 fixed bytes plus the name with its length byte,
    // hence 22 + n; a six-letter name gives 28. A field added here must change that sum too, since
    // the header goes out before the payload.
    const int32_t n = Short_Text_Length(sheet->page_name);
    if (Write_Record_Header(sink, REC_PAGE_START, 22 + int64_t{n}) || !Put_Byte(sink, sheet->sheet_type) ||
        !Put_Int32(sink, columns) || !Put_Int32(sink, rows) || !Put_Double(sink, FILE_MISSING_VALUE) ||
        !Put_Byte(sink, sheet->show_restricted) || !Put_Byte(sink, sheet->is_protected) ||
        !Put_Byte(sink, sheet->heading_lines) || !Put_Byte(sink, sheet->subset_on_update) ||
        Write_Short_Text(sink, sheet->page_name) < 0)
        return 1;
    return 0;
}

// The row factor's number and decimals as the file codes them (restored unchanged on reading).
int Coded_Row_Factor_Number(int32_t number)
{
    // Negative numbers are moved above 64 so that the sign survives in one byte: -3 is stored as
    // 67, while 3 stays 3.
    return number < 0 ? 64 - number : number;
}

// 0 stands for a negative setting, so the real values move up by one: 0 becomes 1 and 17 becomes
// 18. Everything from 18 on is stored as 19.
int Coded_Row_Factor_Decimals(int32_t decimals)
{
    if (decimals < 0)
        return 0;
    return decimals < 18 ? decimals + 1 : 19;
}

int Write_Structure_Records(Book_Sink& sink, const Sheet* sheet)
{
    if (sheet->sheet_type == SHEET_TABLE)
    {
        if (Write_Record_Header(sink, REC_TABLE, 3) || !Put_Byte(sink, sheet->table_ways) ||
            !Put_Byte(sink, sheet->has_margins ? 1 : 0) || !Put_Byte(sink, sheet->table_option))
            return 1;
        if (sheet->row_factor_name[0])
        {
            // The size n + 4 is made up of the kind, the number, the name with its length byte (n
            // + 1) and the decimals.
            const int32_t n = Short_Text_Length(sheet->row_factor_name);
            if (Write_Record_Header(sink, REC_ROW_FACTOR, n + 4) || !Put_Byte(sink, sheet->row_factor_kind) ||
                !Put_Byte(sink, Coded_Row_Factor_Number(sheet->row_factor_number)) ||
                Write_Short_Text(sink, sheet->row_factor_name) < 0 ||
                !Put_Byte(sink, Coded_Row_Factor_Decimals(sheet->row_factor_decimals)))
                return 1;
        }
        if (sheet->has_margins && sheet->margin_name[0])
        {
            const int32_t n = Short_Text_Length(sheet->margin_name);
            if (Write_Record_Header(sink, REC_MARGIN_NAME, n + 1) ||
                Write_Short_Text(sink, sheet->margin_name) < 0)
                return 1;
        }
    }
    // Written for matrices as well as tables, whereas the records above belong to tables alone.
    if (sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX ||
        sheet->sheet_type == SHEET_TABLE)
    {
        const int32_t n = Short_Text_Length(sheet->structure_name);
        if (Write_Record_Header(sink, REC_STRUCTURE, n + 2) ||
            Write_Short_Text(sink, sheet->structure_name) < 0 || !Put_Byte(sink, sheet->table_kind))
            return 1;
    }
    return 0;
}

int Write_Hidden_Columns(Book_Sink& sink, const Sheet* sheet, const std::vector<Column*>& columns)
{
    if (sheet->hidden_columns <= 0)
        return 0;
    // One byte for each written column, in the order of the blocks. Taking the list of written
    // columns keeps the flags in step with the file when columns are left out.
    if (Write_Record_Header(sink, REC_HIDDEN_COLUMNS, static_cast<int64_t>(columns.size())))
        return 1;
    for (const Column* column : columns)
        if (!Put_Byte(sink, column->hidden ? 1 : 0))
            return 1;
    return 0;
}

int Write_Focus(Book_Sink& sink, const Sheet* sheet, const Book_Page_Layout& layout)
{
    // The focus is converted from sheet positions to positions in the file, since rows or columns
    // left out shift those after them. The row is stored one higher than the layout gives it.
    if (Write_Record_Header(sink, REC_FOCUS, 8) ||
        !Put_Int32(sink, layout.File_Column(sheet->focus_column)) ||
        !Put_Int32(sink, layout.File_Row(sheet->focus_row) + 1))
        return 1;
    return 0;
}

int Write_Frozen(Book_Sink& sink, const Sheet* sheet, int32_t columns)
{
    if (!sheet->frozen)
        return 0;
    // At least the label columns and one more are frozen, but no more than were written. With a
    // count of 1 and two label columns the result is 3, or 2 if the page has only two written
    // columns.
    const int32_t frozen = std::min(std::max(sheet->frozen_count, sheet->label_column_count + 1), columns);
    return Write_Record_Header(sink, REC_FROZEN, 4) || !Put_Int32(sink, frozen) ? 1 : 0;
}

// One page block. `page` is the page's index in the file.
int Write_Page(Book_Sink& sink, Sheet* sheet, int32_t page, bool engine_form,
               std::vector<int32_t>& page_offsets)
{
    const bool quiet = Is_Internal_Save() != 0;
    Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    bool drop = false;
    // Unused levels are checked, and empty rows and columns may be dropped, only in a normal save
    // started by the user. An internal save keeps the page whole.
    if (!engine_form && !quiet)
    {
        Check_Unused_Levels(sheet, 1, 0, nullptr);
        drop = Get_Spreadsheet_Options()->auto_ignore_empty != 0;
    }
    // This changes the names in the sheet itself, and it comes before any column block is written
    // so that the file gets the changed names.
    Make_Column_Names_Unique(sheet);
    Book_Page_Layout layout = engine_form ? Engine_Layout(sheet) : Normal_Layout(sheet, drop);
    const std::vector<Column*> columns = Written_Columns(sheet, layout);
    // Taken from the actual list because Written_Columns also leaves out columns the layout would
    // keep, such as the row labels. The page header, the directory and the blocks must agree on
    // this number.
    layout.columns_written = static_cast<int32_t>(columns.size());

    // The offset recorded is that of the page start record, so it must be taken before anything of
    // the page is written.
    page_offsets.push_back(static_cast<int32_t>(sink.Position()));
    // A page without a name gets one from its place in the file, which it keeps in memory: index 0
    // becomes "Sheet1".
    if (!sheet->page_name[0])
        std::snprintf(sheet->page_name, sizeof sheet->page_name, "Sheet%li", static_cast<long>(page + 1));

    if (Write_Page_Start(sink, sheet, layout.columns_written, layout.rows_written) ||
        Write_Record_Header(sink, REC_COLUMN_DIRECTORY, 4 * int64_t{layout.columns_written}))
        return 1;
    // Room for the directory is filled with zeros, 4 bytes a column, because the offsets are known
    // only after the blocks are written. Three columns reserve 12 bytes, which are overwritten
    // below.
    const std::uint64_t directory = sink.Position();
    for (int32_t i = 0; i < layout.columns_written; ++i)
        if (!Put_Int32(sink, 0))
            return 1;
    // The order of the conditions is the order of the records in the file, and the first failure
    // stops the rest.
    if (Write_Sheet_Created(sink, sheet) ||
        (sheet->tables_in_columns && Write_Empty_Record(sink, REC_TABLES_IN_COLUMNS)) ||
        Write_Structure_Records(sink, sheet) || Write_Hidden_Columns(sink, sheet, columns))
        return 1;

    std::vector<int32_t> column_offsets;
    column_offsets.reserve(columns.size());
    int32_t number = 0;
    for (Column* column : columns)
    {
        column_offsets.push_back(static_cast<int32_t>(sink.Position()));
        // A date column of the workbook base that holds times of day only is told apart from
        // dates by the engine base, so it is saved in that base.
        if (column->format == FORMAT_DATE && column->date_base == 0 && Is_Time_Column(column))
        {
            column->date_base = 1;
            Set_Column_Changed(column, 0);
        }
        // Columns are numbered as they are written, not by sheet position: if the second column is
        // left out, the third is written as number 2.
        if (Write_Column_Block(sink, column, ++number, layout))
            return 1;
    }
    if (!Rewrite_Int32s(sink, directory, column_offsets.data(), column_offsets.size()))
        return 1;

    // The engine form carries structure and data only; titles, focus, notes and similar records
    // belong to the normal form.
    if (!engine_form)
    {
        if (Write_Title_Block(sink, sheet) || Write_Description(sink, sheet) ||
            Write_Colour_Flags(sink, sheet) || Write_Focus(sink, sheet, layout) ||
            Write_Sheet_Pointers(sink, sheet) || Write_Frozen(sink, sheet, layout.columns_written) ||
            Write_Restrictions(sink, sheet, layout) || Write_Book_Cell_Notes(sink, sheet, page))
            return 1;
        if (sheet->iprint > 0 &&
            (Write_Record_Header(sink, REC_PAGE_IPRINT, 1) || !Put_Byte(sink, sheet->iprint)))
            return 1;
    }
    return Write_Empty_Record(sink, REC_PAGE_END);
}

int Write_Book_Records(Book_Sink& sink, Book* book_records_of, Book* standing)
{
    Book* book = book_records_of;
    if (!book)
    {
        // A collection is a new book: made today, shown where its first page's book is.
        const int base = Get_Date_Base();
        const double today = Date_Now(1);
        Set_Date_Base(base);
        // There is no earlier current page to carry over, so the first page is made current. The
        // window rectangle is written only if some book stands for the collection.
        if (Write_Record_Header(sink, REC_BOOK_CREATED, 8) || !Put_Double(sink, today) ||
            (standing && Write_Book_Window_Rect(sink, standing)) ||
            Write_Record_Header(sink, REC_BOOK_CURRENT_PAGE, 4) || !Put_Int32(sink, 0))
            return 1;
        return 0;
    }
    // The window may have been moved or sized since the rectangle was stored: the file keeps
    // where it is now (a maximised or minimised window keeps the rectangle it had before).
    Set_Book_Window_Rect(book, nullptr);
    if (Write_Record_Header(sink, REC_BOOK_CREATED, 8) || !Put_Double(sink, book->created) ||
        Write_Book_Window_Rect(sink, book) || Write_Record_Header(sink, REC_BOOK_CURRENT_PAGE, 4) ||
        !Put_Int32(sink, book->current_page))
        return 1;
    // These settings have no payload: the record is written when the setting is on and omitted
    // when it is off.
    if ((book->keep_duplicate_names && Write_Empty_Record(sink, REC_KEEP_DUPLICATE_NAMES)) ||
        Write_Tab_Factor(sink, book) || (book->pages_linked && Write_Empty_Record(sink, REC_PAGES_LINKED)) ||
        (book->tab_title_plain && Write_Empty_Record(sink, REC_TAB_TITLE_PLAIN)))
        return 1;
    return 0;
}

// The pages a save writes, or an empty list after its message.
std::vector<Sheet*> Pages_To_Save(Book* book, int16_t all_books, Sheet** sheets, int16_t engine_form,
                                  bool quiet, Book** standing)
{
    std::vector<Sheet*> pages;
    const int32_t limit = Get_Spreadsheet_Limits().max_pages;
    *standing = nullptr;
    if (sheets)
    {
        // The list ends at its first null entry or at the page limit, whichever comes first.
        for (int32_t i = 0; i < limit && sheets[i]; ++i)
            pages.push_back(sheets[i]);
        if (pages.empty())
        {
            if (!quiet)
                Show_Sheet_Message("No books where selected for the collection", MESSAGE_ERROR);
            return pages;
        }
        *standing = Is_Live_Sheet(pages[0]) ? pages[0]->book : nullptr;
    }
    else if (all_books)
    {
        // Open books are numbered from 1 and the first null ends the loop. The first book found
        // lends its window rectangle to the new file.
        for (int n = 1; Book* open = Get_Open_Book(n); ++n)
        {
            if (!*standing)
                *standing = open;
            for (int32_t p = 0; p < open->page_count; ++p)
                pages.push_back(open->pages[p]);
        }
    }
    else if (engine_form)
    {
        // The engine form writes the current page alone; an index outside the book gives an empty
        // list, and Save_Book then returns 0.
        if (book->current_page >= 0 && book->current_page < book->page_count)
            pages.push_back(book->pages[book->current_page]);
        *standing = book;
    }
    else
    {
        for (int32_t p = 0; p < book->page_count; ++p)
            pages.push_back(book->pages[p]);
        *standing = book;
    }
    return pages;
}

// Writes the file into a new scratch file beside the target and puts it in the target's place
// (gzip-compressed through a second scratch file when asked). 1 when the target now holds it.
int Write_And_Commit(const std::vector<Sheet*>& pages, Book* book_records_of, Book* standing,
                     bool engine_form, bool compress, const std::string& path)
{
    // Write_Book_File reports success as 0, while the scratch-file routine expects true for it,
    // hence the comparison.
    return Save_Through_Scratch_File(
        path, compress,
        [&](Book_Sink& sink)
        { return Write_Book_File(sink, pages, book_records_of, standing, engine_form) == 0; });
}

} // namespace

// Writes front to back, with zeros for the file length and the page directory, and fills both in
// at the end. Each page adds its own start offset to the list, so the list ends up in page order
// and has one entry for each directory slot. A nonzero result means the content of the sink is
// incomplete and must not be used as a file.
int Write_Book_File(Book_Sink& sink, const std::vector<Sheet*>& pages, Book* book_records_of, Book* standing,
                    bool engine_form)
{
    const auto count = static_cast<int32_t>(pages.size());
    // The start record's 8 bytes are the page count written here and the length field that follows
    // it, which is why the position is taken in between.
    if (!sink.Write(BOOK_MAGIC, sizeof BOOK_MAGIC) || !Put_Int16(sink, BOOK_BYTE_ORDER_MARK) ||
        !Put_Int16(sink, 1) || Write_Record_Header(sink, REC_BOOK_START, 8) || !Put_Int32(sink, count))
        return 1;
    const std::uint64_t length_field = sink.Position();
    if (!Put_Int32(sink, 0) || Write_Record_Header(sink, REC_PAGE_DIRECTORY, 4 * int64_t{count}))
        return 1;
    const std::uint64_t directory = sink.Position();
    for (int32_t i = 0; i < count; ++i)
        if (!Put_Int32(sink, 0))
            return 1;
    if (Write_Book_Records(sink, book_records_of, standing))
        return 1;
    std::vector<int32_t> page_offsets;
    page_offsets.reserve(pages.size());
    for (int32_t i = 0; i < count; ++i)
        if (Write_Page(sink, pages[static_cast<std::size_t>(i)], i, engine_form, page_offsets))
            return 1;
    if (Write_Empty_Record(sink, REC_BOOK_END))
        return 1;
    // Offsets and the length are int32 fields: a file past 2 GiB cannot describe itself.
    const std::uint64_t length = sink.Position();
    // Tested before the page directory and the length are filled in, since larger values would not
    // survive the conversion to int32. Setting errno lets Save_Book name the reason in its
    // message.
    if (length > 0x7fffffffu)
    {
        errno = EFBIG;
        return 1;
    }
    if (!Rewrite_Int32s(sink, directory, page_offsets.data(), page_offsets.size()) ||
        !Rewrite_Int32(sink, length_field, static_cast<int32_t>(length)))
        return 1;
    return 0;
}

// Everything that can refuse the save comes before the writing: live pages, loaded values, an
// agreed path, a writable target and at least one column. Sheets and book are marked as saved only
// after the target holds the new file, so a failed save leaves those marks alone. The path is
// passed by reference and may come back changed.
int16_t Save_Book(Book* book, std::string& path, int16_t all_books, Sheet** sheets, int16_t engine_form,
                  int16_t compress)
{
    // A book may be absent when a list of sheets is given or when all open books are saved, but a
    // path is needed in each case.
    if ((!Is_Live_Book(book) && !sheets && !all_books) || path.empty())
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null BOOK in Save book.");
        return 0;
    }
    const bool quiet = Is_Internal_Save() != 0;
    const bool single_book = !sheets && !all_books;
    // The engine form needs a live book even when a list of sheets is given.
    if (engine_form && !Is_Live_Book(book))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null BOOK in Save book.");
        return 0;
    }
    Book* standing = nullptr;
    const std::vector<Sheet*> pages = Pages_To_Save(book, all_books, sheets, engine_form, quiet, &standing);
    if (pages.empty())
        return 0;
    int64_t columns = 0;
    // Pages are checked and loaded in one pass, so a failure at a later page leaves the earlier
    // ones loaded and no longer view-only.
    for (Sheet* sheet : pages)
    {
        if (!Is_Live_Sheet(sheet))
        {
            Show_Internal_Error("Internal Spreadsheet Error: Null BOOK in Save book.");
            return 0;
        }
        // The values of a view-only page are still in its file: they are loaded, which ends the
        // page's view-only state, and a page that cannot be loaded is not saved.
        if (sheet->view_only && !Load_Column_Data(sheet, 0, 1))
        {
            if (!quiet)
                Show_Not_Saved(path, errno);
            return 0;
        }
        columns += sheet->column_count;
    }
    // The user's answer can change the path, so this comes before the check that the target can be
    // written.
    if (!quiet && !Ask_Book_Extension(path))
        return 0;
    if (!platform::CheckFileWritable(path, quiet ? platform::SaveErrorBox() : Sheet_Error_Box()))
        return 0;
    // Columns are summed over all pages, so a single page without columns does not stop the save.
    if (columns == 0)
    {
        if (!quiet)
            Show_Sheet_Message("Book contains no valid data!", MESSAGE_ERROR);
        return 0;
    }
    // A single book stays compressed if it was so before, even when the caller does not ask for
    // it. The test of single_book comes first because the book may be null otherwise.
    const bool compressed = compress || (single_book && book->compressed);
    // Null for collections and for the engine form, which makes Write_Book_Records write the
    // records of a new book.
    Book* book_records_of = single_book && !engine_form ? book : nullptr;
    const int committed =
        Write_And_Commit(pages, book_records_of, standing, engine_form != 0, compressed, path);
    // The error is copied at once, because later calls can overwrite errno before the message is
    // built.
    const int error = errno;
    errno = 0;
    if (!committed)
    {
        if (!quiet)
            Show_Not_Saved(path, error);
        return 0;
    }
    // Only a normal save by the user ties the sheets to the new file. Internal saves and the
    // engine form leave path, file type and saved state as they were.
    if (!engine_form && !quiet)
    {
        for (Sheet* sheet : pages)
        {
            Set_Sheet_File_Path(sheet, path.c_str());
            sheet->file_type = FILE_BOOK;
            sheet->read_file_type = FILE_BOOK;
            Set_Sheet_Saved(sheet, 1, 0);
        }
        // With a collection or all open books, the pages take the new path but no book changes its
        // title or its saved mark.
        if (single_book)
        {
            std::snprintf(book->title, sizeof book->title, "%s", path.c_str());
            // The file now holds every page as it is (the pages' own marks make a Book of two or
            // more pages saved only here).
            book->saved = 1;
        }
    }
    return 1;
}
