#pragma once

// The block storage behind value chains. Nodes come in blocks of at most 1,333,331 Cell_Nodes
// (799,998 Row_Records) with one spare, so that no block reaches 32,000,000 bytes; the last node
// of a block is linked to the first of the next. A chain's first block holds at most 1,024
// nodes and each next one twice the last, up to that limit: a short column takes a few KB, a
// column of a million values ten blocks. Text cells of 90 characters (labels of 60) point into
// slot blocks carved the same way, a node block's slots in blocks of their own; longer texts
// hang under small pool blocks, so that one free releases them all.

#include "sheet/model/records/column_record.h"

#include <cstdint>
#include <cstring>

constexpr int32_t NODES_PER_BLOCK = 1333331;
constexpr int32_t ROW_RECORDS_PER_BLOCK = 799998;
constexpr int32_t TEXT_SLOT_SIZE = TEXT_CELL_LENGTH + 1;
constexpr int32_t LABEL_SLOT_SIZE = LABEL_LENGTH + 1;
constexpr int32_t BLOCK_BYTE_LIMIT = 32000000;
constexpr int32_t TEXTS_PER_POOL = 800;
constexpr int32_t MAX_ROWS_PER_INSERT = 0x2000000;

// Slots of one slot block: 351,646 of 91 bytes, 524,588 of 61 bytes.
constexpr int32_t Slots_Per_Block(int32_t slot_size)
{
    return BLOCK_BYTE_LIMIT / slot_size - 2;
}

// Builds a linked chain of `count` nodes under `parent`: Cell_Nodes for the numeric kinds (0 to
// 2, 4 to 8, 22, 33, 90, -4), Cell_Nodes with text slots for 3, -3 (90 characters) and 91 (60
// characters), Row_Records for 92. *first, *last and *table receive the chain's ends and its
// block table (null-ended, a child of parent). Returns the number of table entries; 0 for
// another kind, a count below 1, or failed memory (blocks already made stay under parent).
int32_t Allocate_Column_Values(void* parent, int32_t kind, int32_t count, int text_flag, void** first,
                               void** last, void*** table);

// Frees one storage of a column: selector 90 the level values, 91 the labels, any other the
// values (with the text pools of a text column).
void Free_Column_Values(Column* column, int32_t selector);

// Frees the texts of a text column (3, -3, 33) and keeps its nodes, so that the caller can
// write numbers into them in place: only when every value block holds nodes of the column (its
// texts then lie in carved chunks or pools, never in slots). 1 done (the nodes' values are then
// the caller's to write before the column is used); 0, having done nothing, for another column
// or one whose value blocks may hold text slots.
int Free_Texts_Keeping_Nodes(Column* column);

// Storage for a cell text of `length` characters. With an old text of a short length the old
// text itself (a carved text only when the new text is no longer than it); longer, the old text grown (a text
// in a slot is moved into a pool block, since a slot cannot grow). Without one, a new zeroed text under the
// column's current pool (800 texts a pool), of 91 bytes or length + 1, the length held to the "Maximum Text
// Length" option. Null for a null column, a negative length or failed memory.
char* Allocate_Cell_Text(Column* column, char* old_text, int32_t length);

// Bytes of a full chunk of carved texts, and of a column's first one (the chunks between grow
// twofold); a text longer than the chunk due has a chunk of its own length. The chunks of a long
// column come to 2 and 4 MB, large enough for the allocator's huge pages: a million-row column
// of short texts then takes a handful of page faults instead of thousands.
constexpr int32_t TEXT_CHUNK_SIZE = 4 << 20;
constexpr int32_t FIRST_TEXT_CHUNK_SIZE = 4096;

// Gives a text column (3 or -3) without values `rows` empty cells whose texts are carved to
// their length from chunks of the column rather than held in 91-byte slots, so that a column
// read from a file costs its texts' bytes. A carved text is written through Allocate_Cell_Text
// like any other: a longer text then gets storage of its own. 1 done; 0 for another column, a
// column that has values, a count below 1 or failed memory (the column is then left without
// values).
int Allocate_Carved_Text_Values(Column* column, int32_t rows);

// Writes the cells of a column without values in row order, as a reader takes them from a file,
// in one pass over their memory: the node blocks are neither cleared nor linked ahead (in a
// fresh process most of a read is the system clearing new pages, and every further pass over
// 24 bytes a cell costs as much again), each node is linked to the one before as Next hands it
// out, and Finish gives the rows not handed out the missing value (or an empty text) so that
// the chain is whole whatever the reader met. Until Finish the column is not to be walked.
class Column_Fill
{
public:
    Column_Fill() = default;
    Column_Fill(const Column_Fill&) = delete;
    Column_Fill& operator=(const Column_Fill&) = delete;
    ~Column_Fill() { Finish(); }

    // Gives `column` `rows` cells to fill: a column of numbers (0, 2, 4 to 8, 22, -4) holds
    // numbers, a text column (3 or -3) texts carved from its chunks (Carve_Cell_Text). 1 done; 0
    // for another column (a scalar, a long text), a column that has values, a count below 1 or
    // failed memory (the column is then left without values). A fill in progress is finished
    // first.
    int Begin(Column* column, int32_t rows);

    // The next row's node, linked to the one before; its value is the caller's to write before
    // the next call. Null past the last row or without Begin.
    Cell_Node* Next()
    {
        if (m_at == m_end && !Next_Block())
            return nullptr;
        Cell_Node* node = m_at++;
        node->previous = m_previous;
        node->next = nullptr;
        if (m_previous)
            m_previous->next = node;
        m_previous = node;
        return node;
    }

    // Ends the fill (the destructor calls it): the rows not handed out get the sheet's missing
    // value or an empty text. 1 done; 0 when a text could not be carved (the column is then
    // left without values), also for a fill that never began.
    int Finish();

private:
    bool Next_Block();

    Column* m_column = nullptr;
    Cell_Node* m_at = nullptr;
    Cell_Node* m_end = nullptr;
    Cell_Node* m_previous = nullptr;
    int32_t m_block = 0; // the table entry of the next block
};

// Carve_Cell_Text when the column's last chunk has no room left for the text: a new chunk. Only
// for Carve_Cell_Text, which has checked its arguments.
char* Carve_Cell_Text_From_New_Chunk(Column* column, const char* text, int32_t length);

// Copies a cell text of `length` bytes in moves of 8, 4 or single bytes, the last move
// overlapping the one before. Where it knows a length to be small the compiler copies with a
// string instruction, whose start costs more than a short text's copy: reads of the trial's
// CSV file were 1-5 % slower with it.
inline void Copy_Cell_Text(char* to, const char* from, std::size_t length)
{
    const auto move = [&](std::size_t at, auto word)
    {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (length >= 8)
    {
        for (std::size_t at = 0; at + 8 < length; at += 8)
            move(at, uint64_t{});
        move(length - 8, uint64_t{});
    }
    else if (length >= 4)
    {
        move(0, uint32_t{});
        move(length - 4, uint32_t{});
    }
    else if (length > 0)
    {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

// A copy of the first `length` bytes of text, carved from the column's chunks and ended by a
// zero; null for a bad column, a negative length or failed memory. Inline, as a reader carves
// every text cell of a file. A chunk is carved from its end down: the room left is then all the
// carving needs to know of it.
inline char* Carve_Cell_Text(Column* column, const char* text, int32_t length)
{
    if (!Is_Live_Column(column) || length < 0 || (!text && length > 0))
        return nullptr;
    if (column->text_chunk_left <= length)
        return Carve_Cell_Text_From_New_Chunk(column, text, length);
    column->text_chunk_left -= length + 1;
    char* cell =
        static_cast<char*>(column->text_chunks[column->text_chunk_count - 1]) + column->text_chunk_left;
    Copy_Cell_Text(cell, text, static_cast<std::size_t>(length));
    cell[length] = '\0';
    return cell;
}

// Inserts `count` empty values before row `position` (appending at or past value_count; a
// negative position is 0): missing values, empty slots or empty long texts. 0 for a null
// column, a count below 1, more than 33,554,432 rows (with a message), a scalar column or
// failed memory. The nodes come from the column's spare chain; when it runs short, blocks for
// the missing nodes and a reserve of a quarter of the column (at least 16) are carved, so that
// rows added one at a time cost amortised constant time and at most 1.25 nodes per value.
int Insert_Column_Rows(Column* column, int32_t position, int32_t count);

// Takes row `row` out of the chain (a long text is freed); the value cursor then points at the
// node that took the row. A column left empty frees its value blocks. 0 for a column without
// values, a row without node or a scalar column.
int Delete_Column_Row(Column* column, int32_t row);
