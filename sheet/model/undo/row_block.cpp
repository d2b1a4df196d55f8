/*
 * Packs a run of rows into one flat byte block before they are deleted, and later inserts the rows
 * again and fills them from that block. Saving appends through the Put helpers, and restoring
 * walks the same bytes with a Reader, field by field in the same order. The block has no tags or
 * column names, so both sides depend on the sheet having the same data columns, in the same order
 * and of the same types; only their number is checked. A change to what one side writes or reads
 * needs the same change in the other.
 */
#include "sheet/model/undo/row_block.h"

#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cstring>

namespace
{

// Layout: int32 column count; count pairs of bytes (selected, restricted); then per column
// but the row-label column: int32 cells held, int32 colour entries; the cells (a double each,
// or an int32 length and the bytes of a text); the colours (int32 row offset, text, background);
// last the int32 number of saved restrictions and, for each, the rows' flag bytes.

void Put(std::vector<unsigned char>& out, const void* data, std::size_t size)
{
    // Grown and then copied into, rather than insert(): GCC 12 at -O3 takes the inserted range
    // for an overflow of the reserved block (a false -Wstringop-overflow).
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

void Put_Int32(std::vector<unsigned char>& out, int32_t value)
{
    Put(out, &value, sizeof value);
}

// A cursor over a block it does not own. A failed Get leaves the cursor where it was, and the
// restoring code also moves it directly once it has checked the room itself.
struct Reader
{
    const unsigned char* at;
    const unsigned char* end;

    bool Get(void* data, std::size_t size)
    {
        // Compares sizes rather than forming at + size, which could point beyond the block.
        if (static_cast<std::size_t>(end - at) < size)
            return false;
        std::memcpy(data, at, size);
        at += size;
        return true;
    }
    bool Get_Int32(int32_t* value) { return Get(value, sizeof *value); }
};

// Saving stores this number and restoring compares it with the live sheet's, so both must skip the
// row-label column alike.
int32_t Data_Columns(const Sheet* sheet)
{
    int32_t count = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        count += column->column_type != COLUMN_ROW_LABEL ? 1 : 0;
    return count;
}

} // namespace

std::vector<unsigned char> Save_Row_Block(Sheet* sheet, int32_t first, int32_t count)
{
    std::vector<unsigned char> out;
    // Room for the marks and a number a cell, so that numeric columns are written in place.
    const int32_t columns = Data_Columns(sheet);
    // An estimate only, as texts and colours may grow the block further. For 10 rows and 3 columns
    // it reserves 16 + 20 + 3 * 98 = 330 bytes, while numeric columns without colours or saved
    // restrictions take 292.
    out.reserve(16 + 2 * static_cast<std::size_t>(count) +
                static_cast<std::size_t>(columns) * (8 + 9 * static_cast<std::size_t>(count)));
    Put_Int32(out, columns);
    const Row_Record* record = Get_Row_Record(sheet, first);
    // A missing row record still gives its two zero bytes, so the columns start at a fixed place.
    for (int32_t i = 0; i < count; ++i, record = record ? record->next : nullptr)
    {
        out.push_back(record && record->selected ? 1 : 0);
        out.push_back(record && record->restricted ? 1 : 0);
    }
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->column_type == COLUMN_ROW_LABEL)
            continue;
        // A column may hold fewer values than the sheet has rows. With first 10 and count 5, a
        // value_count of 12 gives 2 cells, and one of 8 gives -2, raised to 0.
        const int32_t cells = std::max(0, std::min(first + count, column->value_count) - first);
        int32_t colours = 0;
        // The number precedes the entries in the block, so the colours are counted here and looked
        // up again when written.
        for (int32_t i = 0; column->colour_count > 0 && i < count; ++i)
            colours += Find_Cell_Colour(column, first + i) ? 1 : 0;
        Put_Int32(out, cells);
        Put_Int32(out, colours);
        const bool text = Is_Text_Column_Type(column->column_type);
        const Cell_Node* node = cells > 0 ? Get_Row_Pointer(column, first) : nullptr;
        if (!text)
        {
            const std::size_t at = out.size();
            // Sized once for all the cells, so place stays valid through the loop.
            out.resize(at + sizeof(double) * static_cast<std::size_t>(cells));
            unsigned char* place = out.data() + at;
            for (int32_t i = 0; i < cells && node; ++i, node = node->next, place += sizeof(double))
                std::memcpy(place, &node->value.number, sizeof(double));
        }
        for (int32_t i = 0; text && i < cells && node; ++i, node = node->next)
        {
            // A null text is written as length 0, the same as an empty one.
            const char* value = node->value.text ? node->value.text : "";
            const auto length = static_cast<int32_t>(std::strlen(value));
            Put_Int32(out, length);
            Put(out, value, static_cast<std::size_t>(length));
        }
        for (int32_t i = 0; colours > 0 && i < count; ++i)
            if (const Cell_Colour* colour = Find_Cell_Colour(column, first + i))
            {
                // The offset counts from the first saved row: row 12 of a block starting at 10 is
                // stored as 2.
                Put_Int32(out, i);
                Put_Int32(out, colour->text_colour);
                Put_Int32(out, colour->background);
            }
    }
    Put_Int32(out, sheet->saved_restrictions ? sheet->saved_restriction_count : 0);
    for (int32_t k = 0; sheet->saved_restrictions && k < sheet->saved_restriction_count; ++k)
    {
        const Saved_Restriction& saved = sheet->saved_restrictions[k];
        // Each restriction takes exactly count bytes, with 0 for rows beyond its own row_count, so
        // a reader can step over it whole.
        for (int32_t i = 0; i < count; ++i)
            out.push_back(saved.flags && first + i < saved.row_count ? saved.flags[first + i] : 0);
    }
    return out;
}

int Restore_Row_Block(Sheet* sheet, const Undo_Row_Block& rows, const unsigned char* block)
{
    if (!block || rows.count < 1)
        return 0;
    Reader in{block, block + rows.bytes};
    int32_t columns = 0;
    // Checked before anything is inserted, so a block that does not match leaves the sheet
    // untouched. It also covers all the mark bytes, which the loop below reads without further
    // checks. A failure after the insertion returns 0 with the rows in place and filled as far as
    // reading got.
    if (!in.Get_Int32(&columns) || columns != Data_Columns(sheet) ||
        static_cast<uint64_t>(in.end - in.at) < 2 * static_cast<uint64_t>(rows.count))
        return 0;
    // Must come before the record and cell lookups below, which expect the new rows at rows.first.
    if (!Insert_Rows(sheet, rows.first, rows.count, 0, 0, 0))
        return 0;
    Row_Record* record = Get_Row_Record(sheet, rows.first);
    for (int32_t i = 0; i < rows.count && record; ++i, record = record->next)
    {
        record->selected = in.at[0];
        record->restricted = in.at[1];
        in.at += 2;
        // Counted here: recounting the restriction would end the selection the rows carry.
        if (record->restricted)
        {
            ++sheet->restricted_count;
            sheet->restriction_active = 1;
        }
    }
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->column_type == COLUMN_ROW_LABEL)
            continue;
        int32_t cells = 0;
        int32_t colours = 0;
        if (!in.Get_Int32(&cells) || !in.Get_Int32(&colours))
            return 0;
        const bool text = Is_Text_Column_Type(column->column_type);
        Cell_Node* node = cells > 0 ? Get_Row_Pointer(column, rows.first) : nullptr;
        // The bytes of a cell are consumed even when there is no node for it, so that the
        // following cells and columns are still read from the right place.
        for (int32_t i = 0; i < cells; ++i, node = node ? node->next : nullptr)
        {
            if (!text)
            {
                double value = 0;
                if (!in.Get(&value, sizeof value))
                    return 0;
                if (node)
                    node->value.number = value;
                continue;
            }
            int32_t length = 0;
            if (!in.Get_Int32(&length) || length < 0 || in.end - in.at < length)
                return 0;
            if (node)
            {
                // The length leaves out the terminator, which is added after the copy because the
                // block does not hold one.
                char* storage = Allocate_Cell_Text(column, node->value.text, length);
                if (storage)
                {
                    std::memcpy(storage, in.at, static_cast<std::size_t>(length));
                    storage[length] = '\0';
                    node->value.text = storage;
                }
            }
            // Outside the storage test: when memory fails, only this text is lost and reading goes
            // on at the next cell.
            in.at += length;
        }
        for (int32_t i = 0; i < colours; ++i)
        {
            int32_t offset = 0;
            int32_t text_colour = 0;
            int32_t background = 0;
            if (!in.Get_Int32(&offset) || !in.Get_Int32(&text_colour) || !in.Get_Int32(&background))
                return 0;
            Set_Cell_Colour(column, rows.first + offset, text_colour, background, 0);
        }
        Set_Column_Changed(column, 1);
    }
    // The saved restrictions got unrestricted rows with the insertion; they take their flags
    // back when they are the ones the block was made with.
    int32_t saved_count = 0;
    if (!in.Get_Int32(&saved_count))
        return 0;
    // Equal counts also keep k within the live array in the loop below.
    const bool same_restrictions = sheet->saved_restrictions && saved_count == sheet->saved_restriction_count;
    for (int32_t k = 0; k < saved_count; ++k)
    {
        if (in.end - in.at < rows.count)
            return 0;
        if (same_restrictions)
        {
            Saved_Restriction& saved = sheet->saved_restrictions[k];
            for (int32_t i = 0; i < rows.count; ++i)
                if (saved.flags && rows.first + i < saved.row_count)
                    saved.flags[rows.first + i] = in.at[i];
        }
        // Moves on even when the flags are not put back, so the next restriction's bytes are the
        // ones checked and read.
        in.at += rows.count;
    }
    return 1;
}
