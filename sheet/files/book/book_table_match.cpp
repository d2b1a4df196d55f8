// Whether a book file's first page can update an open table sheet in place.

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_source.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/column_access.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The live check comes first, so no field of a dead Sheet is read. Both entry points ask this
// before they touch the file.
bool Qualifies(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) && sheet->sheet_type == SHEET_TABLE &&
           (sheet->table_ways == 1 || sheet->tables_in_columns);
}

// Walks the records of the first page. Only the fields compared are read; every other record
// is passed over by its length.
bool First_Page_Matches(Book_Source& source, Sheet* sheet)
{
    // The factor counter numbers the factor columns from 1 as they are met, pairing each with the
    // sheet's column of that number.
    bool in_page = false;
    int32_t factor = 0;
    for (;;)
    {
        int16_t type = 0;
        int32_t length = 0;
        // A cut-off file ends the walk here, as does a type below 1 or a negative length.
        if (!source.Int16(&type) || !source.Int32(&length) || type <= 0 || length < 0)
            return false;
        // The length counts from behind the 6 bytes of type and length. A record at offset 100
        // with length 20 has its fields at 106 and ends at 126; a page start reads 9 of those
        // bytes and the remaining 11 are skipped.
        const std::uint64_t end = source.Position() + static_cast<std::uint64_t>(length);
        switch (type)
        {
        case REC_BOOK_START:
            break;
        case REC_PAGE_START:
        {
            if (in_page)
                return false;
            in_page = true;
            int page_type = 0;
            int32_t columns = 0;
            int32_t rows = 0;
            // The column count is read only to reach the row count behind it and is not compared.
            if (!source.Byte(&page_type) || !source.Int32(&columns) || !source.Int32(&rows) ||
                page_type != SHEET_TABLE || rows != sheet->row_count)
                return false;
            break;
        }
        case REC_TABLE:
        {
            int ways = 0;
            int margins = 0;
            // Margins are compared as on or off, so any two nonzero values agree.
            if (!in_page || !source.Byte(&ways) || !source.Byte(&margins) || ways != sheet->table_ways ||
                (margins != 0) != (sheet->has_margins != 0))
                return false;
            break;
        }
        case REC_TABLES_IN_COLUMNS:
            if (!sheet->tables_in_columns)
                return false;
            break;
        case REC_COLUMN_START:
        {
            int column_type = 0;
            int32_t count = 0;
            char name[BOOK_NAME_LIMIT + 1];
            if (!in_page || !source.Signed_Byte(&column_type) || !source.Int32(&count) ||
                Read_Short_Text(name, source, BOOK_NAME_LIMIT) < 0)
                return false;
            // The first table body column settles the match, since each column before it has
            // already passed as a factor. Nothing behind it is read.
            if (column_type == COLUMN_TABLE_BODY)
                return true;
            // Factors must come in the sheet's order with exactly the same names, including case.
            // A file factor for which the sheet has no column ends the match.
            const Column* column = Get_Column_Pointer(sheet, ++factor);
            if (column_type != COLUMN_FACTOR || !column || std::strcmp(column->name, name) != 0)
                return false;
            break;
        }
        case REC_PAGE_END:
        case REC_BOOK_END:
            return false;
        default:
            break;
        }
        // Fields that ran past the record's declared length fail here. This test has to precede
        // the subtraction, which is unsigned and would wrap to a huge skip.
        if (source.Position() > end || !source.Skip(end - source.Position()))
            return false;
    }
}

// Returns 0 silently for a wrong magic or a short header. Only a file with the right magic and a
// byte-order mark that fits neither way shows a message.
int16_t Match(Sheet* sheet, Byte_Source& bytes, const char* path)
{
    Book_Source source(bytes, 0, false);
    unsigned char magic[sizeof BOOK_MAGIC];
    if (!source.Bytes(magic, sizeof magic) || std::memcmp(magic, BOOK_MAGIC, sizeof magic) != 0)
        return 0;
    int16_t mark = 0;
    if (!source.Int16(&mark))
        return 0;
    if (mark != BOOK_BYTE_ORDER_MARK)
    {
        const auto u = static_cast<uint16_t>(mark);
        // Swapping as unsigned keeps the sign bit from spreading in the right shift: 0x8001
        // becomes 0x0180.
        if (static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8))) != BOOK_BYTE_ORDER_MARK)
        {
            char text[400];
            // At most 300 characters of the path are used, which with the 29 of the sentence fit
            // the buffer.
            std::snprintf(text, sizeof text, "%.300s is not a valid QuarNel Book.", path ? path : "");
            Show_Sheet_Message(text, MESSAGE_ERROR);
            return 0;
        }
        source.swapped = true;
    }
    int16_t books = 0;
    // The book count is read only to bring the source to the first record.
    if (!source.Int16(&books))
        return 0;
    return First_Page_Matches(source, sheet) ? 1 : 0;
}

} // namespace

int16_t Match_Book_Table_Bytes(Sheet* sheet, Byte_Source& bytes, const char* path)
{
    return Qualifies(sheet) ? Match(sheet, bytes, path) : 0;
}

int16_t Match_Book_Table(Sheet* sheet, std::FILE* file, const char* path)
{
    if (!Qualifies(sheet))
        return 0;
    std::FILE* read = file;
    long start = 0;
    if (file)
    {
        // The caller's file is read from its start wherever it stands, so its offset is kept and
        // set back after the match. A file opened here from the path is closed instead.
        start = std::ftell(file);
        if (start < 0 || std::fseek(file, 0, SEEK_SET) != 0)
            return 0;
    }
    else if (!path || !(read = std::fopen(path, "rb")))
        return 0;
    File_Byte_Source bytes(read);
    const int16_t result = Match(sheet, bytes, path);
    if (file)
        std::fseek(file, start, SEEK_SET);
    else
        std::fclose(read);
    return result;
}
