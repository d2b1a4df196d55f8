/*
 * Decodes the value area of a column from a byte source into a chain of cell nodes that already
 * exists, with one routine for each stored form. Numbers arrive in fixed chunks, texts one after
 * another, and factor codes as one packed block that is unpacked row by row. For numbers and texts
 * the count decides how much of the source is consumed, even when the chain is shorter. The two
 * code helpers are plain arithmetic, so a single code can also be found without reading the whole
 * block.
 */
#include "sheet/files/book/book_value_reader.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/missing_values.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

bool Read_Number_Values(Book_Source& source, Column* column, int64_t count, double file_missing)
{
    double chunk[1024];
    Cell_Node* node = column->value_first;
    // Works through a fixed buffer: 2500 values are read as 1024, 1024 and 452.
    for (int64_t done = 0; done < count;)
    {
        const auto step = static_cast<std::size_t>(std::min<int64_t>(count - done, 1024));
        if (!source.Doubles(chunk, step))
            return false;
        // When the chain ends early the remaining doubles are still read, so the source stops just
        // past the last value.
        for (std::size_t i = 0; i < step && node; ++i, node = node->next)
            node->value.number = Is_Missing_Value(chunk[i], file_missing) ? FILE_MISSING_VALUE : chunk[i];
        done += static_cast<int64_t>(step);
    }
    return true;
}

bool Read_Text_Values(Book_Source& source, Column* column, int64_t count, int32_t declared_longest,
                      std::string* warning)
{
    char text[BOOK_TEXT_CELL_LIMIT + 1];
    int32_t longest = 0;
    Cell_Node* node = column->value_first;
    for (int64_t row = 0; row < count; ++row)
    {
        const int32_t n = Read_Short_Text(text, source, BOOK_TEXT_CELL_LIMIT);
        if (n < 0)
            return false;
        if (n > BOOK_TEXT_CELL_LIMIT && warning)
            *warning = "Text column truncated";
        else if (declared_longest >= 0 && n > declared_longest && warning)
            *warning = "Text column length exceeds specified maximum";
        // The length in the file can exceed what the buffer holds, so the number of characters
        // kept is measured from the buffer itself.
        const auto kept = static_cast<int32_t>(std::strlen(text));
        longest = std::max(longest, kept);
        if (!node)
            continue;
        // An empty text gets no storage of its own, but it does overwrite storage the cell already
        // has, so that no earlier text stays visible.
        if (kept > 0 || node->value.text)
        {
            char* storage = node->value.text ? node->value.text : Allocate_Cell_Text(column, nullptr, kept);
            if (!storage)
                return false;
            std::memcpy(storage, text, static_cast<std::size_t>(kept) + 1);
            node->value.text = storage;
        }
        node = node->next;
    }
    column->nlevels = longest;
    return true;
}

int Read_Long_Text_Values(Book_Source& source, Column* column, int64_t count, int32_t* declared_longest,
                          std::string* warning)
{
    const int32_t limit = Get_Spreadsheet_Limits().max_text_length;
    std::vector<char> text;
    Cell_Node* node = column->value_first;
    for (int64_t row = 0; row < count; ++row)
    {
        int32_t n = 0;
        if (!source.Int32(&n))
            return 1;
        if (n < 0)
            return 2;
        // A length larger than the bytes left fails here, before any buffer is sized or filled for
        // it.
        if (static_cast<std::uint64_t>(n) > source.Remaining())
            return 1;
        const int32_t kept = std::min(n, limit);
        if (n > limit && warning)
        {
            char buffer[80];
            std::snprintf(buffer, sizeof buffer, "Text column truncated at %li characters",
                          static_cast<long>(limit));
            *warning = buffer;
        }
        // The comparison uses the length in the file, not the shortened one, so the longest length
        // reported can lie above the limit. This warning replaces a truncation warning from the
        // same row.
        if (n > *declared_longest)
        {
            if (warning)
                *warning = "Text column length exceeds specified maximum for column";
            *declared_longest = n;
        }
        text.resize(static_cast<std::size_t>(kept) + 1);
        // The cut-off tail must be skipped, or the next length would be read from the middle of
        // this text.
        if (!source.Bytes(text.data(), static_cast<std::size_t>(kept)) ||
            !source.Skip(static_cast<std::uint64_t>(n - kept)))
            return 1;
        text[static_cast<std::size_t>(kept)] = '\0';
        if (!node)
            continue;
        char* storage = Allocate_Cell_Text(column, node->value.text, kept);
        if (!storage)
            return 1;
        std::memcpy(storage, text.data(), static_cast<std::size_t>(kept) + 1);
        node->value.text = storage;
        node = node->next;
    }
    column->nlevels = *declared_longest;
    return 0;
}

// Widths below 8 bits share bytes, so the division rounds up: 5 codes take (5 + 3) / 4 = 2 bytes
// at width 2 and (5 + 1) / 2 = 3 bytes at width 4.
int64_t Factor_Code_Bytes(int width, int64_t count)
{
    switch (width)
    {
    case 2:
        return (count + 3) / 4;
    case 4:
        return (count + 1) / 2;
    case 8:
        return count;
    case 16:
        return 2 * count;
    default:
        return 4 * count;
    }
}

// The row matters only for the shared-byte widths, where the lowest bits hold the earliest row. At
// width 2, row 6 is slot 6 % 4 = 2, so the byte is shifted right by 4 and masked with 3. From 16
// bits up, the byte order decides how the code is put together.
uint32_t Unpack_Factor_Code(const unsigned char* bytes, int width, int64_t row, bool swapped)
{
    switch (width)
    {
    case 2:
        return (bytes[0] >> (2 * (row % 4))) & 3u;
    case 4:
        return row % 2 == 0 ? bytes[0] & 15u : bytes[0] >> 4;
    case 8:
        return bytes[0];
    case 16:
        return swapped ? (uint32_t{bytes[0]} << 8 | bytes[1]) : (uint32_t{bytes[1]} << 8 | bytes[0]);
    default:
        return swapped ? (uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
                          bytes[3])
                       : (uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 |
                          bytes[0]);
    }
}

bool Read_Factor_Code_Values(Book_Source& source, Column* column, int width, int64_t count, int64_t codes)
{
    const int64_t size = Factor_Code_Bytes(width, count);
    if (size < 0 || static_cast<std::uint64_t>(size) > source.Remaining())
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (!source.Bytes(bytes.data(), bytes.size()))
        return false;
    const double missing = column->sheet ? column->sheet->missing_value : FILE_MISSING_VALUE;
    const int64_t step = width >= 8 ? width / 8 : 1;
    Cell_Node* node = column->value_first;
    for (int64_t row = 0; row < count && node; ++row, node = node->next)
    {
        // Finds the byte where the row's code starts: row 6 is in byte 1 at width 2, byte 3 at
        // width 4 and byte 12 at width 16.
        const int64_t at = width == 2 ? row / 4 : width == 4 ? row / 2 : row * step;
        const uint32_t code = Unpack_Factor_Code(bytes.data() + at, width, row, source.swapped);
        node->value.number = code == 0 || code > codes ? missing : static_cast<double>(code);
    }
    return true;
}
