/*
 * Walks a single-sheet file from its start, comparing each header field with the open sheet and
 * giving up at the first mismatch or failed read. The reads are strictly sequential: each step
 * leaves the position where the next one begins, so a field may be skipped but never left out. The
 * first word settles the version and the byte order for all later integers. Factor records are
 * then checked by name, and the rest of a record is passed over only when another factor follows.
 */
#include "sheet/files/sheet_update/table_update_check.h"

#include "sheet/files/byte_order.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

class File_Walk
{
public:
    explicit File_Walk(std::FILE* file) : m_file(file) {}

    bool Int(int32_t* value)
    {
        if (std::fread(value, 4, 1, m_file) != 1)
            return false;
        if (swapped)
            Swap_Int32(value);
        return true;
    }
    bool Expect(int32_t wanted)
    {
        int32_t value = 0;
        return Int(&value) && value == wanted;
    }
    bool Skip(int64_t bytes)
    {
        return bytes >= 0 && std::fseek(m_file, static_cast<long>(bytes), SEEK_CUR) == 0;
    }
    // A text of at most `limit` bytes kept; the rest is skipped.
    bool Text(std::string* text, int64_t limit)
    {
        // The length comes from the file, so a negative one is refused, and the limit bounds what
        // is allocated. With a limit of 10 and a length of 25, 10 bytes are kept and 15 skipped,
        // leaving the position after the whole text.
        int32_t length = 0;
        if (!Int(&length) || length < 0)
            return false;
        const int64_t kept = std::min<int64_t>(length, limit);
        text->assign(static_cast<std::size_t>(kept), '\0');
        if (kept > 0 && std::fread(text->data(), 1, static_cast<std::size_t>(kept), m_file) !=
                            static_cast<std::size_t>(kept))
            return false;
        return Skip(length - kept);
    }
    bool Skip_Text()
    {
        int32_t length = 0;
        return Int(&length) && length >= 0 && Skip(length);
    }

    // Stays false for the first word, which is read as it stands; Matches then has it set from
    // that word.
    bool swapped = false;

private:
    std::FILE* m_file;
};

// The rest of a factor record after its name: the heading fields of version 3 and the type part.
bool Skip_Factor_Rest(File_Walk& walk, int32_t length)
{
    int32_t levels = 0;
    int32_t values = 0;
    int32_t labels = 0;
    if (!walk.Skip_Text() || !walk.Skip(20) || !walk.Skip_Text() || !walk.Int(&levels) ||
        !walk.Int(&values) || !walk.Int(&labels) || levels < 0 || values < 0 || labels < 0 || !walk.Skip(4))
        return false;
    // The products are taken in 64 bits so that a large count cannot overflow; 3 values skip 4 +
    // 24 = 28 bytes.
    if (values > 0 && !walk.Skip(4 + 8 * int64_t{values}))
        return false;
    if (labels > 0)
    {
        if (!walk.Skip(4))
            return false;
        for (int32_t i = 0; i < labels; ++i)
            if (!walk.Skip_Text())
                return false;
    }
    return walk.Skip(8 * int64_t{length});
}

// On success the walk stands just after the name, where Skip_Factor_Rest must begin.
bool Factor_Name_Matches(File_Walk& walk, Sheet* sheet, int32_t position)
{
    const Column* factor = Get_Column_Pointer(sheet, position);
    std::string name;
    int32_t length = 0;
    return factor && factor->column_type == COLUMN_FACTOR && walk.Expect(COLUMN_FACTOR) &&
           walk.Int(&length) && length == sheet->row_count && walk.Text(&name, SHEET_FILE_NAME_LIMIT) &&
           !name.empty() && name == factor->name;
}

bool Matches(File_Walk& walk, Sheet* sheet)
{
    int32_t word = 0;
    if (!walk.Int(&word) || Sheet_File_Version_Of(word, &walk.swapped) != 3)
        return false;
    int32_t columns = 0;
    int32_t flags = 0;
    int32_t pointer_length = 0;
    int32_t margins = 0;
    if (!walk.Expect(SHEET_TABLE) || !walk.Int(&columns) || columns <= 1 || !walk.Expect(sheet->row_count) ||
        !walk.Skip(16) || !walk.Int(&flags))
        return false;
    // Tested as unsigned bits, then compared as a truth value, since the sheet's own flag may be
    // any nonzero number.
    const bool in_columns = (static_cast<uint32_t>(flags) & 0x20000000u) != 0;
    if (in_columns != (sheet->tables_in_columns != 0))
        return false;
    if (!walk.Skip(4) || !walk.Int(&pointer_length) || pointer_length < 0 || !walk.Skip(pointer_length))
        return false;
    // The table block: its ways, its margins flag (and a second one for several ways).
    if (!walk.Expect(sheet->table_ways) || !walk.Int(&margins) || margins != (sheet->has_margins ? 1 : 0))
        return false;
    if (sheet->table_ways >= 2 && !walk.Skip(4))
        return false;
    if (!Factor_Name_Matches(walk, sheet, 1))
        return false;
    // Each turn first finishes the previous factor's record. With three ways in columns, factor 1
    // is checked above and factors 2 and 3 here; otherwise only the first is compared.
    for (int32_t way = 2; sheet->tables_in_columns && way <= sheet->table_ways; ++way)
        if (!Skip_Factor_Rest(walk, sheet->row_count) || !Factor_Name_Matches(walk, sheet, way))
            return false;
    return true;
}

} // namespace

int Table_File_Matches_Sheet(Sheet* sheet, std::FILE* file, const char* path)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE ||
        !(sheet->table_ways == 1 || sheet->tables_in_columns))
        return 0;
    std::FILE* read = file;
    long start = 0;
    if (file)
        start = std::ftell(file);
    else if (!path || !(read = std::fopen(path, "rb")))
        return 0;
    File_Walk walk(read);
    const bool matches = Matches(walk, sheet);
    // A caller's file is put back whether or not it matched and stays open; only a file opened
    // here is closed.
    if (file)
        std::fseek(file, start, SEEK_SET);
    else
        std::fclose(read);
    return matches ? 1 : 0;
}
