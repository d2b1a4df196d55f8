/*
 * Reads a book file record by record into a new or receiving Book. Read_Book and Read_Book_Bytes
 * both go through Read_From, which checks the header, runs Read_Records and then either finishes
 * the Book or undoes the read with Clean_Up. Read_Record passes each record on by its type and by
 * the level reached so far, and all readers share one Book_Read. A reader that fails notes its
 * fault there and returns false, which ends the loop. A sheet to be updated has to be named with
 * Set_Update_Sheet before the read.
 */
#include "sheet/files/book/book_reader.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_read_state.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/data_source_note.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/sheet_readers.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The sheet the next plain read is to update, or null. Read_From clears it on its way out, so one
// setting serves one read.
Sheet* g_update_sheet = nullptr;

std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* pattern, ...)
{
    char buffer[1200];
    va_list arguments;
    va_start(arguments, pattern);
    // Text beyond 1199 characters is cut here, so a very long path shortens the message and cannot
    // overrun the buffer.
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

bool Is_Book_Record(int type)
{
    // The range test relies on the book record codes lying side by side. The start and end codes
    // are handled in Read_Record before this is asked.
    return (type >= REC_PAGE_DIRECTORY && type <= REC_BOOK_SKIPPED) || type == REC_RESTRICTION_UPDATE ||
           type == REC_SCRATCH_READ || type == REC_BOOK_IGNORED_TOO;
}

void Show_Fault(const Book_Read& read)
{
    const char* path = read.path.c_str();
    // The offset is that of the record's type field, not of its data, and it is shown in
    // hexadecimal.
    const unsigned long offset = static_cast<unsigned long>(read.record_offset);
    const long number = read.record_number;
    const long length = read.length;
    std::string text;
    switch (read.fault)
    {
    case READ_FAULT_CORRUPT:
        text =
            read.fault_text.empty()
                ? Format(
                      "Corrupt record found in QuarNel Book:\n%s at Offset %lX\nat Record Number %li, Type "
                      "%i, Length %li",
                      path, offset, number, read.type, length)
                : Format(
                      "Corrupt record found in QuarNel Book:\n%s at Offset %lX\nat Record Number %li, Type "
                      "%i, Length %li\nFault: %s",
                      path, offset, number, read.type, length, read.fault_text.c_str());
        break;
    case READ_FAULT_NOT_LOADED:
        text = Format("QuarNel Book %s couldn't be completely loaded:\n%s", path, read.fault_text.c_str());
        break;
    case READ_FAULT_REFUSED:
        return; // the update said why

    // Takes READ_FAULT_INCOMPLETE and also a read that failed without noting a fault.
    default:
        text =
            Format("End of File found too soon in %s\nQuarNel Book file is incomplete\nLast read record at "
                   "Offset %lX, Record Number %li, Type %i, Length %li",
                   path, offset, number, read.type, length);
        break;
    }
    Show_Sheet_Message(text.c_str(), MESSAGE_ERROR);
}

// Reads the factor into locals first and checks it there. The Book's own fields are set only at
// the end, so a refused record leaves it without a half-built tab factor.
bool Read_Tab_Factor(Book_Read& read)
{
    Book* book = read.book;
    Book_Source& source = read.source;
    const std::uint64_t start = source.Position();
    // The fixed fields take 17 bytes, five single bytes and three 32-bit numbers, which leaves at
    // least one byte for each of the three texts.
    if (read.length < 20)
        return Corrupt(read);
    char table[BOOK_NAME_LIMIT + 1];
    char name[BOOK_NAME_LIMIT + 1];
    char description[BOOK_DESCRIPTION_LIMIT + 1];
    int margins = 0;
    int type = 0;
    int date_byte = 0;
    int characters = 0;
    int kind = 0;
    int32_t levels = 0;
    int32_t held_values = 0;
    int32_t held_labels = 0;
    if (Read_Short_Text(table, source, BOOK_NAME_LIMIT) < 0 || !source.Byte(&margins) ||
        !source.Byte(&type) || Read_Short_Text(name, source, BOOK_NAME_LIMIT) < 0 ||
        Read_Short_Text(description, source, BOOK_DESCRIPTION_LIMIT) < 0 || !source.Byte(&date_byte) ||
        !source.Byte(&characters) || !source.Int32(&levels) || !source.Int32(&held_values) ||
        !source.Int32(&held_labels) || !source.Byte(&kind))
        return Incomplete(read);
    // Values and labels are each held for all levels or for none: 5 levels with 3 labels are
    // refused. Comparing the level count with the bytes left stops a damaged count before it
    // drives the loops and allocations below. The test for levels <= 0 has to come before the cast
    // to unsigned.
    if (type != COLUMN_FACTOR || levels <= 0 || (held_values != 0 && held_values != levels) ||
        (held_labels != 0 && held_labels != levels) || kind > 2 ||
        static_cast<std::uint64_t>(levels) > source.Remaining())
        return Corrupt(read);
    std::vector<double> values;
    std::vector<std::string> labels;
    int decimals = 0;
    if (held_values)
    {
        if (!source.Byte(&decimals))
            return Incomplete(read);
        // The byte is one more than the number of decimals: 3 stands for two decimals, and 0
        // becomes -1 below, which selects FORMAT_GENERAL.
        if (decimals > 20)
            return Corrupt(read);
        // Tested before the resize, so that memory is taken only for values the source can supply.
        if (!source.Holds(levels, 8))
            return Incomplete(read);
        values.resize(static_cast<std::size_t>(levels));
        if (!source.Doubles(values.data(), values.size()))
            return Incomplete(read);
    }
    if (held_labels)
    {
        int longest = 0;
        if (!source.Byte(&longest))
            return Incomplete(read);
        char label[BOOK_NAME_LIMIT + 1];
        for (int32_t i = 0; i < levels; ++i)
        {
            if (Read_Short_Text(label, source, BOOK_NAME_LIMIT) < 0)
                return Incomplete(read);
            // A level without a label gets its one-based number, so an empty third label becomes
            // <3>.
            if (!label[0])
                std::snprintf(label, sizeof label, "<%li>", static_cast<long>(i + 1));
            labels.emplace_back(label);
        }
    }
    // Read by its fields: writers give the true length, older ones three bytes fewer.
    const auto consumed = static_cast<int64_t>(source.Position() - start);
    // If the fields took 60 bytes, a length of 60 or 57 is accepted and anything else is corrupt.
    if (read.length != consumed && read.length != consumed - 3)
        return Corrupt(read);
    // Makes Read_Records leave out its comparison with record_end, which a length three bytes
    // short would fail although the source stands at the next record.
    read.positioned = true;

    auto* factor = static_cast<Column*>(Sheet_Alloc(sizeof(Column), book));
    auto* table_name = static_cast<char*>(Sheet_Alloc(BOOK_NAME_LIMIT + 1, book));
    if (!factor || !table_name)
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    factor->marker = COLUMN_MARKER;
    factor->column_type = COLUMN_FACTOR;
    factor->value_cursor_row = -1;
    Copy_Field_Text(factor->name, sizeof factor->name, name);
    Copy_Field_Text(factor->description, sizeof factor->description, description);
    // The low six bits hold the format and the top two the base: 0x85 gives format 5 and base 2. A
    // format above 40 falls back to 1.
    factor->date_format = (date_byte & 0x3f) > 40 ? 1 : date_byte & 0x3f;
    factor->date_base = static_cast<int16_t>((date_byte >> 6) & 3);
    factor->characters = static_cast<int16_t>(characters);
    factor->nlevels = levels;
    factor->decimals = held_values ? decimals - 1 : -1;
    // Level values 1, 2, ..., n say nothing a factor without values does not.
    bool counting = !values.empty();
    // Stops at the first value out of step: 1, 2, 3 is dropped as counting, while 1, 2, 4 is kept.
    for (std::size_t i = 0; i < values.size() && counting; ++i)
        counting = values[i] == static_cast<double>(i + 1);
    if (counting)
    {
        values.clear();
        if (kind == 1)
            kind = 0;
    }
    // The display kind must not name something the factor lacks. The order matters: kind 1 without
    // values turns to 2 first, and the next test turns that to 0 if there are no labels either.
    if (kind == 1 && values.empty())
        kind = 2;
    if (kind == 2 && labels.empty())
        kind = 0;
    if ((!values.empty() && !Install_Level_Values(factor, values)) ||
        (!labels.empty() && !Install_Labels(factor, labels)))
        return Not_Loaded(read, "Could not create column in Reading QuarNel Book");
    factor->level_display = kind;
    factor->format = factor->decimals < 0 ? FORMAT_GENERAL : FORMAT_FIXED;
    // Comes after the choice by decimals because labels override it, even when the factor also has
    // values.
    if (kind == LEVELS_LABELS)
        factor->format = FORMAT_TEXT;
    std::snprintf(table_name, BOOK_NAME_LIMIT + 1, "%s", table);
    // Nothing can fail from here on, so the Book gets the factor and its table name together.
    book->single_structure = 1;
    book->margins_tab = static_cast<int16_t>(margins ? 1 : 0);
    book->table_name = table_name;
    book->tab_factor = factor;
    return true;
}

bool Read_Book_Record(Book_Read& read)
{
    Book* book = read.book;
    Book_Source& source = read.source;
    int byte = 0;
    switch (read.type)
    {
    case REC_PAGE_DIRECTORY:
        // One 4-byte entry for each page, so 3 announced pages need a length of 12. The product is
        // formed in 64 bits because a damaged page count could overflow 32. The entries themselves
        // are passed over.
        if (read.length != 4 * int64_t{read.pages_announced})
            return Corrupt(read);
        return source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    case REC_BOOK_CREATED:
        if (read.length != 8)
            return Corrupt(read);
        return source.Double(&book->created) ? true : Incomplete(read);
    case REC_BOOK_WINDOW_RECT:
    {
        if (read.length != 8)
            return Corrupt(read);
        int16_t sides[4] = {};
        for (int16_t& side : sides)
            if (!source.Int16(&side))
                return Incomplete(read);
        // The sides are read in any case, to leave the source at the record's end, but a
        // collecting or splitting read keeps the Book's present rectangle.
        if (!read.collecting && !read.splitting)
            book->window_rect = Window_Rect{sides[0], sides[1], sides[2], sides[3]};
        return true;
    }
    case REC_BOOK_CURRENT_PAGE:
        if (read.length != 4)
            return Corrupt(read);
        // Kept in the read and not in the Book, since the number counts from the file's own first
        // page. End_Book turns it into a page of the Book.
        return source.Int32(&read.current_page) ? true : Incomplete(read);
    case REC_KEEP_DUPLICATE_NAMES:
        // The record has no data; its presence alone sets the flag. REC_PAGES_LINKED and
        // REC_TAB_TITLE_PLAIN work the same way.
        book->keep_duplicate_names = 1;
        return read.length == 0 ? true : Corrupt(read);
    case REC_TAB_FACTOR:
        return Read_Tab_Factor(read);
    case REC_PAGES_LINKED:
        book->pages_linked = 1;
        return read.length == 0 ? true : Corrupt(read);
    case REC_TAB_TITLE_PLAIN:
        book->tab_title_plain = 1;
        return read.length == 0 ? true : Corrupt(read);
    case REC_IMPORT_KIND:
        if (read.length != 1)
            return Corrupt(read);
        if (!source.Byte(&byte))
            return Incomplete(read);
        book->import_kind = static_cast<int16_t>(byte);
        return true;
    case REC_RESTRICTION_UPDATE:
        read.restriction_update = true;
        return source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    case REC_SCRATCH_READ:
        // The engine reads the pages for itself: no open sheet is updated.
        read.scratch = true;
        // Start_Book has already run when this record comes, so the Book it chose stays in
        // read.book; only the sheet to update is dropped.
        read.target = nullptr;
        read.update = false;
        return source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    default:
        // Records 11, 13 and 50.
        return source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
    }
}

bool Start_Book(Book_Read& read)
{
    if (read.length != 8)
        return Corrupt(read);
    int32_t file_length = 0;
    if (!read.source.Int32(&read.pages_announced) || !read.source.Int32(&file_length))
        return Incomplete(read);
    if (read.pages_announced < 0)
        return Corrupt(read);
    // An update reads into the Book of the sheet it updates.
    Book* receiving = read.target && Is_Valid_Book(read.target->book) ? read.target->book : Get_Target_Book();
    // Runs for the first book of the file only. Once read.book is set neither branch is taken, and
    // further books of the same file add their pages to the same Book.
    if (Is_Valid_Book(receiving) && !read.book)
    {
        // A view-only Book has its data loaded before it receives pages, and the read then goes on
        // as an ordinary one.
        if (receiving->view_only && !Load_Book_Data(receiving, 0))
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        read.view_only = false;
        read.book = receiving;
        read.book_is_new = false;
    }
    else if (!read.book)
    {
        Book* book = Allocate_Book();
        if (!book)
            return Not_Loaded(read, "Could not create sheet in reading QuarNel book");
        book->view_only = read.view_only ? 1 : 0;
        book->byte_swapped = read.source.swapped ? 1 : 0;
        if (!read.has_mode && !read.from_server)
            std::snprintf(book->title, sizeof book->title, "%.256s", read.path.c_str());
        read.book = book;
        read.book_is_new = true;
    }
    // Redrawing stays off until End_Book, or Clean_Up for a receiving Book, turns it on again.
    read.book->no_redraw = 1;
    Set_Target_Book(read.book);
    read.current_page = 0;
    // Counted before any page is added. A receiving Book with 4 pages gives 4, so the file's page
    // 2 becomes page 6.
    read.first_read_page = read.book_is_new ? 0 : read.book->page_count;
    read.level = LEVEL_BOOK;
    return true;
}

void End_Book(Book_Read& read)
{
    Book* book = read.book;
    book->no_redraw = 0;
    if (book->page_count > 0)
    {
        // With 3 older pages and 2 read ones, a file page of 1 gives 4, and a wild 9 is also held
        // to 4, the last page. Read_From indexes the page array with the result.
        int32_t page = std::clamp(read.first_read_page + read.current_page, 0, book->page_count - 1);
        // A Book without a window and with more than two pages opens on its last page, whatever
        // the file says.
        if (!book->window && book->page_count > 2)
            page = book->page_count - 1;
        book->current_page = page;
    }
    // Also gives a title to a new view-only Book, which Start_Book left without one because the
    // read has a mode.
    if (!read.from_server && (!read.has_mode || read.view_only) && read.book_is_new)
        std::snprintf(book->title, sizeof book->title, "%.256s", read.path.c_str());
    ++read.books_read;
    read.level = LEVEL_OUTSIDE;
}

// The pages of the file go again after a fault: a new Book is closed, a receiving Book loses
// the pages this read added to it.
void Clean_Up(Book_Read& read)
{
    // The fault came while a page was going into the target. That sheet belongs to the user and is
    // not deleted: its undo group is closed and the marks of the broken-off update are taken off
    // its columns.
    if (read.into_target && Is_Live_Sheet(read.target) && read.sheet == read.target)
    {
        Record_Undo(read.target, UNDO_GROUP_CLOSE, Undo_Code(25));
        for (Column* column = read.target->first_column; column; column = column->next)
            column->loaded_in_update = 0;
        read.sheet = nullptr;
    }
    Book* book = read.book;
    // There is no Book yet if the header was refused or Start_Book failed before choosing one.
    if (!book)
        return;
    if (read.book_is_new)
    {
        // A Book that was given a window goes with its window; closed directly, the window
        // would keep it (and show it) for ever.
        if (book->window)
            Get_Spreadsheet_Shell().Close_Book_Window(book);
        else
            Close_Book(book, 0);
    }
    else
    {
        // Only the pages noted by this read are deleted; those the Book held before stay.
        for (Sheet* sheet : read.pages_read)
            Delete_Sheet(sheet, 0);
        book->no_redraw = 0;
    }
    // The target Book may just have been closed, so later reads must not find it.
    Set_Target_Book(nullptr);
    read.book = nullptr;
}

// Holds the file to its nesting of book, page and column: a record is accepted only at its own
// level, so a column start directly inside a book is corrupt. The start and end records are
// matched first, then the remaining types by group.
bool Read_Record(Book_Read& read)
{
    switch (read.type)
    {
    case REC_BOOK_START:
        return read.level == LEVEL_OUTSIDE ? Start_Book(read) : Corrupt(read);
    case REC_BOOK_END:
        if (read.level != LEVEL_BOOK || read.length != 0)
            return Corrupt(read);
        End_Book(read);
        return true;
    case REC_PAGE_START:
        return read.level == LEVEL_BOOK ? Read_Page_Start(read) : Corrupt(read);
    case REC_PAGE_END:
        return read.level == LEVEL_PAGE ? Read_Page_End(read) : Corrupt(read);
    case REC_COLUMN_START:
        // Columns are also refused while the page's notes are being read.
        if (read.level != LEVEL_PAGE || read.in_notes)
            return Corrupt(read);
        return Read_Column_Start(read);
    case REC_COLUMN_END:
        return read.level == LEVEL_COLUMN ? Read_Column_End(read) : Corrupt(read);
    default:
        break;
    }
    if (Is_Book_Record(read.type))
        return read.level == LEVEL_BOOK ? Read_Book_Record(read) : Corrupt(read);
    if (Is_Page_Record(read.type))
        return read.level == LEVEL_PAGE ? Read_Page_Record(read) : Corrupt(read);
    if (Is_Column_Record(read.type))
        return read.level == LEVEL_COLUMN ? Read_Column_Record(read) : Corrupt(read);
    // A record of a newer writer.
    if (!read.unknown_shown)
    {
        read.unknown_shown = true;
        const std::string text = Format(
            "Unknown Record type %i ignored in QuarNel Book:\n %s.\n(record number %li, length %li, at "
            "offset %li)\nThis is probably due to reading a QWB file\nproduced by a newer version of QuarNel",
            read.type, read.path.c_str(), static_cast<long>(read.record_number),
            static_cast<long>(read.length), static_cast<long>(read.record_offset));
        Show_Sheet_Message(text.c_str(), MESSAGE_ERROR);
    }
    // The length field alone is enough to step over a record of unknown layout, and it leaves the
    // source at the record_end that Read_Records expects.
    return read.source.Skip(static_cast<std::uint64_t>(read.length)) ? true : Incomplete(read);
}

// The record loop. 1 when the last book's end was read.
int Read_Records(Book_Read& read)
{
    for (;;)
    {
        read.record_offset = read.source.Position();
        // Has to be reset for each record, or one tab factor would switch off the position check
        // for all that follow.
        read.positioned = false;
        int16_t type = 0;
        int32_t length = 0;
        // The source ran out before the last book's end record, so the file is incomplete even if
        // each record so far was whole.
        if (!read.source.Int16(&type) || !read.source.Int32(&length))
        {
            Incomplete(read);
            return 0;
        }
        ++read.record_number;
        read.type = type;
        read.length = length;
        // A negative length has to be refused before the cast below, which would turn it into a
        // huge unsigned number.
        if (type <= 0 || length < 0)
        {
            Corrupt(read);
            return 0;
        }
        const std::uint64_t start = read.source.Position();
        // For a record at offset 100 with length 20, the 6 bytes of type and length put the data
        // at 106 and the end at 126.
        read.record_end = start + static_cast<std::uint64_t>(length);
        if (!Read_Record(read))
            return 0;
        // Catches a reader that took fewer or more bytes than the record declares, before the next
        // header is read from the wrong place.
        if (!read.positioned && read.source.Position() != read.record_end)
        {
            Corrupt(read);
            return 0;
        }
        // End_Book has counted this book already. With 2 books announced, the first end record
        // lets the loop run on and the second ends it; bytes after that are not read.
        if (type == REC_BOOK_END && read.books_read >= read.books_announced)
            return 1;
    }
}

// The links the user asked to make again, once their pages are complete.
void Reconnect_Links(Book_Read& read)
{
    // The reader may not be installed, and a noted page may be gone by now, so both are tested
    // before each call.
    const auto reconnect = Get_Sheet_Readers().reconnect_dde_link;
    for (Sheet* sheet : read.reconnect_pages)
        if (reconnect && Is_Live_Sheet(sheet))
            reconnect(sheet);
    read.reconnect_pages.clear();
}

// Does the work common to files and byte sources. A file is passed only for a view-only read; if
// file_kept comes back true, the Book holds that file and the caller must not close it.
int16_t Read_From(Book_Source& source, const char* path, const char* mode, std::FILE* file, bool* file_kept,
                  int16_t update, bool table_match)
{
    Book_Read read(source);
    // Only a plain read updates a sheet: a split, a collection or a view-only read never does.
    if (!mode && g_update_sheet && Is_Valid_Sheet(g_update_sheet))
    {
        read.target = g_update_sheet;
        read.update = update != 0;
        read.table_match = table_match;
    }
    read.path = path;
    read.has_mode = mode != nullptr;
    read.view_only = mode && std::strcmp(mode, READ_MODE_VIEW_ONLY) == 0 && file;
    read.collecting = mode && std::strcmp(mode, READ_MODE_COLLECTING) == 0;
    read.splitting = mode && std::strcmp(mode, READ_MODE_SPLITTING) == 0;
    read.from_server = Is_Server_Sheet_File(path) != 0;

    // Remembered because reading can change the current sheet; a failed read puts it back.
    Sheet* current_before = Get_Current_Sheet();
    int16_t books = 0;
    int result = 0;
    if (!Read_Book_Header(source, &books) || books < 1)
    {
        Show_Sheet_Message(Format("%s is not a valid QuarNel Book.", path).c_str(), MESSAGE_ERROR);
    }
    else
    {
        read.books_announced = books;
        result = Read_Records(read);
        if (!result)
            Show_Fault(read);
    }
    if (result && read.book)
    {
        Book* book = read.book;
        // Asks the Book and not the mode: a view-only read into a receiving Book ends up with an
        // ordinary Book, which does not need the file.
        if (book->view_only && file)
        {
            book->view_file = file;
            *file_kept = true;
            Install_Book_Cell_Reader();
        }
        if (book->page_count == 1 && book->pages[0] && book->pages[0]->file_type == FILE_SHEET)
            book->pages[0]->read_file_type = FILE_SHEET;
        if (book->page_count > 0)
            Set_Current_Sheet(book->pages[book->current_page]);
        if (read.warned)
        {
            const std::string text =
                read.warning.empty()
                    ? Format("Text limits were exceeded in %s:\nSource of Fault is unknown!", path)
                    : Format("Text limits were exceeded in %s:\nFault: %s", path, read.warning.c_str());
            Show_Sheet_Message(text.c_str(), MESSAGE_WARNING);
        }
        // After a server file the target Book stays set, and Start_Book asks for it at the next
        // read.
        if (!read.from_server)
            Set_Target_Book(nullptr);
        Reconnect_Links(read);
    }
    else
    {
        // Cleaning up comes first because it closes sheets. The remembered sheet is then checked
        // before it is made current again.
        Clean_Up(read);
        if (Is_Live_Sheet(current_before) && Is_Open_Sheet(current_before))
            Set_Current_Sheet(current_before);
        else
            Set_Current_Sheet(nullptr);
        result = 0;
    }
    g_update_sheet = nullptr;
    return static_cast<int16_t>(result);
}

} // namespace

// Keeps the first fault, which lies nearest the cause, when callers further out report another.
// Without a text, Show_Fault leaves out its Fault line.
bool Corrupt(Book_Read& read, const char* text)
{
    if (read.fault == READ_FAULT_NONE)
    {
        read.fault = READ_FAULT_CORRUPT;
        read.fault_text = text ? text : "";
    }
    return false;
}

bool Not_Loaded(Book_Read& read, const std::string& text)
{
    if (read.fault == READ_FAULT_NONE)
    {
        read.fault = READ_FAULT_NOT_LOADED;
        read.fault_text = text;
    }
    return false;
}

// Needs no text, as Show_Fault builds the message from the number, type, length and offset of the
// last record.
bool Incomplete(Book_Read& read)
{
    if (read.fault == READ_FAULT_NONE)
        read.fault = READ_FAULT_INCOMPLETE;
    return false;
}

// A later warning replaces an earlier one. An empty text still counts as a warning, reported with
// an unknown source.
void Warn(Book_Read& read, const std::string& text)
{
    read.warned = true;
    read.warning = text;
}

// Returns 1 when the whole file was read and 0 otherwise. The file opened here is closed here
// unless a view-only Book has taken it over.
int16_t Read_Book(const char* path, const char* mode, int16_t update)
{
    if (!path || !path[0])
        return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        Show_Sheet_Message(Format("Quarnel Book file %s not found.", path).c_str(), MESSAGE_ERROR);
        errno = 0;
        g_update_sheet = nullptr;
        return 0;
    }
    File_Byte_Source bytes(file);
    Book_Source source(bytes, 0, false);
    const bool view_only = mode && std::strcmp(mode, READ_MODE_VIEW_ONLY) == 0;
    // A view-only Book keeps its file open until its last page is loaded.
    bool kept = false;
    // Matching needs the file itself, so it is settled before Read_From; callers of
    // Read_Book_Bytes pass the answer in.
    const bool table_match =
        Is_Valid_Sheet(g_update_sheet) && Match_Book_Table(g_update_sheet, file, nullptr);
    const int16_t result =
        Read_From(source, path, mode, view_only ? file : nullptr, &kept, update, table_match);
    if (!kept)
        std::fclose(file);
    errno = 0;
    return result;
}

int16_t Read_Book_Bytes(Byte_Source& bytes, const char* path, const char* mode, int16_t update,
                        int16_t table_matches)
{
    // A view-only read is refused because there is no file here that the Book could keep open for
    // its pages. The waiting update sheet is dropped as well, so it cannot reach a later read.
    if (!path || (mode && std::strcmp(mode, READ_MODE_VIEW_ONLY) == 0))
    {
        g_update_sheet = nullptr;
        return 0;
    }
    Book_Source source(bytes, 0, false);
    bool kept = false;
    return Read_From(source, path, mode, nullptr, &kept, update, table_matches != 0);
}

// An invalid sheet clears an earlier setting, so the next read then updates nothing. The return
// value tells whether the sheet was accepted.
int16_t Set_Update_Sheet(Sheet* sheet)
{
    const int valid = Is_Valid_Sheet(sheet);
    g_update_sheet = valid ? sheet : nullptr;
    return static_cast<int16_t>(valid);
}

Sheet* Get_Update_Sheet()
{
    return g_update_sheet;
}
