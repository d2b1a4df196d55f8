/*
 * Turns a book file or single-sheet file into one tree of memory blocks holding its page and
 * column headings. Read_Book_Sheet_List opens the path, unpacking a gzip file to a temporary copy
 * first, and passes the bytes to Read_Book_Sheet_List_Bytes, whose look at the first four bytes
 * picks Walk_Records or List_Sheet_File. Both fill a list built with the two allocation functions
 * and may fail halfway, leaving the partial list in the caller's pointer;
 * Read_Book_Sheet_List_Bytes then frees it and returns 0. Byte order has to be set on the source
 * before the counts are read, and a list needs its page array before a page can get columns.
 */
#include "sheet/files/book_sheet_list.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_source.h"
#include "sheet/files/compressed_files.h"
#include "sheet/files/file_kind_rules.h"
#include "sheet/files/sheet_file/sheet_column_reader.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

Book_Sheet_List* Allocate_Book_Sheet_List(int32_t page_count)
{
    if (page_count < 0)
        return nullptr;
    // The null parent puts the list directly under the spreadsheet root; the page array below is
    // then allocated with the list as its parent, so one MemFree takes both.
    auto* list = static_cast<Book_Sheet_List*>(Sheet_Alloc(sizeof(Book_Sheet_List), nullptr));
    if (!list)
        return nullptr;
    // A block of size 0 is valid, so an empty list still has its (empty) page array.
    list->pages = static_cast<Book_Sheet_Page*>(
        Sheet_Alloc(static_cast<std::size_t>(page_count) * sizeof(Book_Sheet_Page), list));
    if (!list->pages)
    {
        platform::MemFree(list);
        return nullptr;
    }
    list->page_count = page_count;
    return list;
}

int16_t Allocate_Page_Columns(Book_Sheet_List* list, int32_t page, int32_t column_count)
{
    if (!list || !list->pages || page < 0 || page >= list->page_count || column_count < 0)
        return 0;
    Book_Sheet_Page& entry = list->pages[page];
    // A page gets its columns once. A second array would replace the pointer while the first
    // stayed allocated below the list.
    if (entry.columns)
        return 0;
    // The parent is the list, not the page array, as for the level values and labels allocated
    // later, so freeing the list reaches them all.
    entry.columns = static_cast<Book_Sheet_Column*>(
        Sheet_Alloc(static_cast<std::size_t>(column_count) * sizeof(Book_Sheet_Column), list));
    if (!entry.columns)
        return 0;
    // Set after the allocation succeeded, so a failed call leaves the page with no columns and its
    // old count.
    entry.column_count = column_count;
    return 1;
}

namespace
{

// Where the walk stands in the nesting of records. Each record type that matters is accepted at
// one level, and the start and end records move the level in and out: outside, book, page, column,
// page, book.
enum List_Level
{
    LIST_OUTSIDE,
    LIST_BOOK,
    LIST_PAGE,
    LIST_COLUMN,
};

void Show_List_Message(const char* pattern, const char* path)
{
    // Room for the pattern's own words beside a path of PATH_SIZE; snprintf cuts anything longer.
    // The pattern must hold a single %s, as the path is the one argument.
    char text[PATH_SIZE + 80];
    std::snprintf(text, sizeof text, pattern, path);
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

// The walk of the first book's records. true when its book end was reached.
bool Walk_Records(Book_Source& source, Book_Sheet_List** list, bool details)
{
    // The level decides which of the indexes below are valid: `page` is -1 except between a page
    // start and its end, and `column` is -1 except between a column start and its end. The two
    // read counts advance at the end records, so they count finished pages and columns.
    List_Level level = LIST_OUTSIDE;
    int32_t page = -1; // the page being read
    int32_t pages_read = 0;
    int32_t column = -1; // the column being read
    int32_t columns_read = 0;
    char text[NAME_LENGTH + 1];
    for (;;)
    {
        int16_t type = 0;
        int32_t length = 0;
        // A type or length that cannot be read fails the walk, so a file cut off before its book
        // end is never taken as complete.
        if (!source.Int16(&type) || !source.Int32(&length) || type <= 0 || length < 0)
            return false;
        // Where the record's body ends, noted before any of it is read. The bottom of the loop
        // skips to here, so a case may read as little of its record as it needs.
        const std::uint64_t end = source.Position() + static_cast<std::uint64_t>(length);
        bool positioned = false;
        // Both pointers are null outside a page or column. The cases test the level first, which
        // is what makes their use of `entry` and `listed` valid.
        Book_Sheet_Page* entry = page >= 0 ? &(*list)->pages[page] : nullptr;
        Book_Sheet_Column* listed = entry && column >= 0 ? &entry->columns[column] : nullptr;
        switch (type)
        {
        case REC_BOOK_START:
        {
            int32_t pages = 0;
            int32_t file_length = 0;
            // A page takes at least 34 bytes: type and length (6) with a start record of 22 or
            // more, then an empty end record (6). Testing the page count against the bytes left
            // keeps a false count from asking for a huge array.
            if (level != LIST_OUTSIDE || *list || length != 8 || !source.Int32(&pages) ||
                !source.Int32(&file_length) || !source.Holds(pages, 34))
                return false;
            *list = Allocate_Book_Sheet_List(pages);
            if (!*list)
                return false;
            (*list)->kind = LISTED_BOOK_FILE;
            level = LIST_BOOK;
            break;
        }
        case REC_BOOK_END:
            // Ends the walk at the first book end. The level test comes first because the list
            // does not exist before a book start; the count test refuses a book that holds fewer
            // pages than it announced.
            return level == LIST_BOOK && length == 0 && pages_read == (*list)->page_count;
        case REC_PAGE_START:
        {
            int sheet_type = 0;
            int32_t columns = 0;
            int32_t rows = 0;
            // The shortest page start is 22 bytes: sheet type 1, two counts 8, 12 skipped, and at
            // least 1 for the name. The test on pages_read keeps the index below inside the page
            // array.
            if (level != LIST_BOOK || length < 22 || pages_read >= (*list)->page_count ||
                !source.Byte(&sheet_type) || !source.Int32(&columns) || !source.Int32(&rows) ||
                !source.Skip(8 + 4) || columns < 0 || rows < 0 || !source.Holds(columns, 19))
                return false;
            page = pages_read;
            entry = &(*list)->pages[page];
            char name[BOOK_PAGE_NAME_LIMIT + 1];
            if (Read_Short_Text(name, source, BOOK_PAGE_NAME_LIMIT) < 0 ||
                !Allocate_Page_Columns(*list, page, columns + 1))
                return false;
            Copy_Field_Text(entry->name, sizeof entry->name, name);
            entry->sheet_type = sheet_type;
            // Allocate_Page_Columns stored columns + 1, so the count is set back to the file's own
            // number. The spare entry stays zero-filled and gives a page without columns an array
            // that is not empty.
            entry->column_count = columns;
            entry->row_count = rows;
            columns_read = 0;
            level = LIST_PAGE;
            break;
        }
        case REC_PAGE_END:
            // The page must have closed as many columns as its start record announced.
            if (level != LIST_PAGE || length != 0 || columns_read != entry->column_count)
                return false;
            ++pages_read;
            page = -1;
            level = LIST_BOOK;
            break;
        case REC_STRUCTURE:
            if (level != LIST_PAGE || Read_Short_Text(text, source, NAME_LENGTH) < 0)
                return false;
            Copy_Field_Text(entry->structure_name, sizeof entry->structure_name, text);
            break;
        case REC_COLUMN_START:
        {
            int column_type = 0;
            int32_t count = 0;
            // Refuses a column beyond the announced count, which keeps the index inside the page's
            // array. For 3 columns, a fourth start record arrives with columns_read at 3 and
            // fails.
            if (level != LIST_PAGE || length <= 12 || columns_read >= entry->column_count ||
                !source.Signed_Byte(&column_type) || !source.Int32(&count) ||
                Read_Short_Text(text, source, NAME_LENGTH) < 0)
                return false;
            column = columns_read;
            listed = &entry->columns[column];
            listed->column_type = column_type;
            listed->value_count = count;
            Copy_Field_Text(listed->name, sizeof listed->name, text);
            level = LIST_COLUMN;
            break;
        }
        case REC_COLUMN_END:
            if (level != LIST_COLUMN || length != 0)
                return false;
            ++columns_read;
            column = -1;
            level = LIST_PAGE;
            break;
        case REC_FACTOR_CODES:
        {
            int32_t count = 0;
            int32_t levels = 0;
            int kind = 0;
            // The code count has to match the page's rows only when factor details are wanted; a
            // plain listing does not use the codes and accepts any count.
            if (level != LIST_COLUMN || length < 9 || !source.Int32(&count) || !source.Int32(&levels) ||
                !source.Byte(&kind) || (details && count != entry->row_count))
                return false;
            // The level values and labels records are checked against this number, so with details
            // the factor codes must come before them in the column.
            if (details)
                listed->level_count = levels;
            // A packed record of no values states one byte more than it holds: it ends here.
            positioned = count == 0;
            break;
        }
        case REC_LEVEL_VALUES:
        {
            // Without details the record is passed over by its length, unread and unchecked.
            if (!details)
                break;
            int32_t count = 0;
            int format = 0;
            // level_count is zero until the factor codes were read, so a record arriving before
            // them fails here, as count is at least 1.
            if (level != LIST_COLUMN || !source.Int32(&count) || !source.Byte(&format) || count < 1 ||
                count != listed->level_count || !source.Holds(count, 8))
                return false;
            auto* values =
                static_cast<double*>(Sheet_Alloc(static_cast<std::size_t>(count) * sizeof(double), *list));
            if (!values || !source.Doubles(values, static_cast<std::size_t>(count)))
                return false;
            listed->level_values = values;
            break;
        }
        case REC_LABELS:
        {
            if (!details)
                break;
            int32_t count = 0;
            int longest = 0;
            // The count is held against the bytes left before the slots are allocated, since each
            // label takes a whole slot of LABEL_LENGTH + 1 however short its text is.
            if (level != LIST_COLUMN || !source.Int32(&count) || !source.Byte(&longest) || count < 1 ||
                count != listed->level_count || static_cast<std::uint64_t>(count) > source.Remaining())
                return false;
            const auto n = static_cast<std::size_t>(count);
            auto* pointers = static_cast<char**>(Sheet_Alloc(n * sizeof(char*), *list));
            auto* slots = static_cast<char*>(Sheet_Alloc(n * (LABEL_LENGTH + 1), *list));
            // Either block may exist when the other failed. Both hang below the list, so the
            // caller frees them with it.
            if (!pointers || !slots)
                return false;
            for (std::size_t i = 0; i < n; ++i)
            {
                char* slot = slots + i * (LABEL_LENGTH + 1);
                if (Read_Short_Text(text, source, LABEL_LENGTH) < 0)
                    return false;
                // An empty label is replaced by its level's number counted from 1, so the third
                // level (i = 2) shows as "<3>".
                if (text[0])
                    Copy_Field_Text(slot, LABEL_LENGTH + 1, text);
                else
                    std::snprintf(slot, LABEL_LENGTH + 1, "<%li>", static_cast<long>(i + 1));
                pointers[i] = slot;
            }
            listed->labels = pointers;
            break;
        }
        default:
            break;
        }
        // The rest of each record is skipped by its length.
        if (!positioned)
        {
            // A case that read past the end of its record fails the walk. Otherwise the unread
            // part is skipped: a record of 40 bytes with 30 read skips 10, and a type the switch
            // does not know skips its whole body.
            const std::uint64_t here = source.Position();
            if (here > end || !source.Skip(end - here))
                return false;
        }
    }
}

// Reads a text stored as a 4-byte length and its characters, and returns the stored length, or -1
// on failure. At most size - 1 characters are kept and the others skipped, so the source ends up
// after the whole text: length 20 into a buffer of 9 keeps 8, skips 12 and returns 20. A null
// `out` skips the text; size must be at least 1.
int32_t Sheet_Text(Book_Source& source, char* out, std::size_t size)
{
    int32_t n = 0;
    if (!source.Int32(&n) || n < 0 || static_cast<std::uint64_t>(n) > source.Remaining())
        return -1;
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(n), size - 1);
    if (out)
    {
        if (kept > 0 && !source.Bytes(out, kept))
            return -1;
        out[kept] = '\0';
    }
    else if (!source.Skip(kept))
        return -1;
    return source.Skip(static_cast<std::uint64_t>(n) - kept) ? n : -1;
}

// A single-sheet file, from after its first word: one page "Sheet1" with the header's type and
// counts and a column entry per record but the restriction column.
bool List_Sheet_File(Book_Source& source, int32_t first, Book_Sheet_List** list, bool details)
{
    int version = 0;
    int32_t type = first;
    // A first word from 1 to 6 is itself the sheet type, in a file without a version (0 here). Any
    // other word gives the version and the byte order, and the type follows it.
    if (first < 1 || first > 6)
    {
        bool swapped = false;
        version = Sheet_File_Version_Of(first, &swapped);
        // Set before the type is read, because this and all later numbers are in the file's byte
        // order.
        source.swapped = swapped;
        if (version < 1 || !source.Int32(&type))
            return false;
    }
    int32_t columns = 0;
    int32_t rows = 0;
    double missing = 0;
    if (type < 1 || type > 6 || !source.Int32(&columns) || !source.Int32(&rows) || !source.Double(&missing) ||
        columns < 0 || rows < 0 || !source.Holds(columns, 8))
        return false;
    int32_t flags = 0;
    int32_t word = 0;
    if (version >= 2 && !source.Int32(&word))
        return false;
    // From version 3 the header has more words. The second holds the flags, and the last is the
    // length of a block that is skipped, so it must not be negative.
    if (version >= 3 && (!source.Int32(&word) || !source.Int32(&flags) || !source.Int32(&word) ||
                         !source.Int32(&word) || word < 0 || !source.Skip(static_cast<std::uint64_t>(word))))
        return false;
    // Before version 3 no flags are read, so they stay 0 and this is false.
    const bool in_columns = (flags & Sheet_Flag_Mask(SHEET_BIT_TABLES_IN_COLUMNS)) != 0;
    char structure[NAME_LENGTH + 1] = {};
    int32_t kind = 0;
    int32_t ways = 0;
    if (type == SHEET_MATRIX || type == SHEET_SYMMETRIC_MATRIX)
    {
        if (Sheet_Text(source, structure, sizeof structure) < 0 || !source.Int32(&kind))
            return false;
    }
    else if (type == SHEET_TABLE)
    {
        if (!source.Int32(&ways))
            return false;
        if (version >= 3 && !source.Skip(ways >= 2 ? 8 : 4))
            return false;
        // Tables of two or more ways that are not stored in columns carry a text, a number and a
        // second text. The first is kept as the structure name; the second is read past to reach
        // the column records.
        if (ways >= 2 && !in_columns &&
            (Sheet_Text(source, structure, sizeof structure) < 0 || !source.Int32(&kind) ||
             Sheet_Text(source, nullptr, 1) < 0))
            return false;
    }
    *list = Allocate_Book_Sheet_List(1);
    // One entry per column record. The number that will be listed is not known yet, as restriction
    // columns are found while reading; column_count is corrected at the end.
    if (!*list || !Allocate_Page_Columns(*list, 0, columns))
        return false;
    (*list)->kind = LISTED_SHEET_FILE;
    Book_Sheet_Page& page = (*list)->pages[0];
    page.sheet_type = type;
    page.row_count = rows;
    Copy_Field_Text(page.name, sizeof page.name, "Sheet1");
    Copy_Field_Text(page.structure_name, sizeof page.structure_name, structure);
    int32_t listed = 0;
    for (int32_t i = 0; i < columns; ++i)
    {
        Skipped_Column seen;
        seen.factor_details = details;
        // Must run for every record, listed or not, since it also moves the source to the next
        // one.
        if (!Skip_Column_Record(source, version, kind, ways, in_columns, &seen))
            return false;
        if (seen.type == COLUMN_RESTRICTION)
            continue;
        // `listed` advances only for columns that are kept, so the entries have no gaps. Of 4
        // records with a restriction column second, entries 0 to 2 are filled and column_count
        // becomes 3.
        Book_Sheet_Column& entry = page.columns[listed++];
        entry.column_type = seen.type;
        entry.value_count = seen.length;
        Copy_Field_Text(entry.name, sizeof entry.name, seen.name.c_str());
        // Each listed column overwrites the name, so the last one stays.
        if (type == SHEET_DIAGONAL_MATRIX)
            Copy_Field_Text(page.structure_name, sizeof page.structure_name, seen.name.c_str());
        if (!details || seen.type != COLUMN_FACTOR)
            continue;
        entry.level_count = seen.level_count;
        // A negative level count becomes 0 before the cast; cast directly it would be an enormous
        // size.
        const auto n = static_cast<std::size_t>(std::max(seen.level_count, 0));
        // Level values are taken only when there is exactly one per level; otherwise the pointer
        // stays null. The labels below follow the same rule.
        if (!seen.level_values.empty() && seen.level_values.size() == n)
        {
            auto* values = static_cast<double*>(Sheet_Alloc(n * sizeof(double), *list));
            if (!values)
                return false;
            std::copy(seen.level_values.begin(), seen.level_values.end(), values);
            entry.level_values = values;
        }
        if (!seen.labels.empty() && seen.labels.size() == n)
        {
            auto* pointers = static_cast<char**>(Sheet_Alloc(n * sizeof(char*), *list));
            auto* slots = static_cast<char*>(Sheet_Alloc(n * (LABEL_LENGTH + 1), *list));
            if (!pointers || !slots)
                return false;
            for (std::size_t k = 0; k < n; ++k)
            {
                pointers[k] = slots + k * (LABEL_LENGTH + 1);
                Copy_Field_Text(pointers[k], LABEL_LENGTH + 1, seen.labels[k].c_str());
            }
            entry.labels = pointers;
        }
    }
    page.column_count = listed;
    return true;
}

// A file that cannot be opened counts as not compressed, so the caller goes on to open it itself
// and shows its "not found" message.
bool Starts_With_Gzip_Sign(const char* path)
{
    unsigned char sign[2] = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const std::size_t count = std::fread(sign, 1, sizeof sign, file);
    std::fclose(file);
    return Is_Gzip_Sign(sign, count);
}

} // namespace

int32_t Read_Book_Sheet_List_Bytes(Byte_Source& bytes, const char* path, Book_Sheet_List** result,
                                   int16_t factor_details)
{
    if (!result)
        return 0;
    *result = nullptr;
    if (!path || !path[0])
        return 0;
    Book_Source source(bytes, 0, false);
    unsigned char magic[sizeof BOOK_MAGIC];
    // Four bytes are read first because that is the length of a single-sheet file's first word.
    // The rest of the book magic is read only after these four match, so a sheet file is still
    // positioned right after its first word.
    if (!source.Bytes(magic, 4))
        return 0;
    if (std::memcmp(magic, BOOK_MAGIC, 4) != 0)
    {
        int32_t first = 0;
        // The word is taken in the machine's own byte order; Sheet_File_Version_Of also reports
        // whether the file's order is the opposite one.
        std::memcpy(&first, magic, 4);
        bool swapped = false;
        if ((first < 1 || first > 6) && Sheet_File_Version_Of(first, &swapped) < 1)
        {
            Show_Sheet_Message("Spreadsheet Read Error: This file is not a QuarNel spreadsheet.",
                               MESSAGE_ERROR);
            return 0;
        }
        Book_Sheet_List* list = nullptr;
        if (!List_Sheet_File(source, first, &list, factor_details != 0))
        {
            if (list)
                platform::MemFree(list);
            return 0;
        }
        *result = list;
        return 1;
    }
    if (!source.Bytes(magic + 4, sizeof magic - 4) || std::memcmp(magic, BOOK_MAGIC, sizeof magic) != 0)
        return 0;
    int16_t mark = 0;
    int16_t books = 0;
    // The source does not swap yet, so a book of the other byte order shows the swapped mark here.
    if (!source.Int16(&mark) || (mark != BOOK_BYTE_ORDER_MARK && mark != BOOK_SWAPPED_BYTE_ORDER_MARK))
    {
        Show_List_Message("%s is not a valid QuarNel Book.", path);
        return 0;
    }
    // Has to come before the book count and the records, which are stored in the order the mark
    // revealed.
    source.swapped = mark == BOOK_SWAPPED_BYTE_ORDER_MARK;
    Book_Sheet_List* list = nullptr;
    if (!source.Int16(&books) || books < 1 || !Walk_Records(source, &list, factor_details != 0))
    {
        // Null when the walk failed before its book start record; otherwise this frees the partial
        // list with the columns, labels and values below it.
        if (list)
            platform::MemFree(list);
        return 0;
    }
    *result = list;
    return 1;
}

int32_t Read_Book_Sheet_List(const char* path, Book_Sheet_List** result, int16_t factor_details)
{
    if (!result)
        return 0;
    *result = nullptr;
    if (!path || !path[0])
        return 0;
    // A gzip-compressed book or sheet file is listed from an uncompressed copy in the private
    // temporary folder, deleted afterwards.
    char copy[UNCOMPRESSED_NAME_SIZE] = {};
    const char* read_path = path;
    if (Starts_With_Gzip_Sign(path))
    {
        // The kind is checked before unpacking, so a gzip file holding neither a book nor a sheet
        // is refused without writing a copy.
        const int32_t contents = Sniff_File_Type(path);
        if (contents != FILE_BOOK && contents != FILE_SHEET)
            return 0;
        if (!Make_Uncompressed_Name(copy, path) || !Decompress_File(path, copy))
            return 0;
        read_path = copy;
    }
    int32_t listed = 0;
    if (std::FILE* file = std::fopen(read_path, "rb"))
    {
        File_Byte_Source bytes(file);
        // The user's path is passed, not that of the copy, so messages name the file the user
        // chose.
        listed = Read_Book_Sheet_List_Bytes(bytes, path, result, factor_details);
        std::fclose(file);
    }
    else
        Show_List_Message("Quarnel Book file %s not found.", path);
    // The name is filled only for a compressed file. The copy is deleted whether or not the
    // listing succeeded, after the file was closed, and the mark is set only if there is a list.
    if (copy[0])
    {
        std::remove(copy);
        if (*result)
            (*result)->compressed = 1;
    }
    // Clears any error number the file calls above left behind, so a caller does not take it for a
    // failure of its own.
    errno = 0;
    return listed;
}

void BookSheetListFree::operator()(Book_Sheet_List* list) const
{
    if (list != nullptr)
        platform::MemFree(list);
}
