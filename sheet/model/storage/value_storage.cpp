#include "sheet/model/storage/value_storage.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

enum class Chain_Kind
{
    numbers,
    texts,
    rows,
    invalid,
};

Chain_Kind Chain_Kind_Of(int32_t kind)
{
    switch (kind)
    {
    case COLUMN_ROW_LABEL:
    case COLUMN_SCALAR:
    case COLUMN_FACTOR:
    case COLUMN_VARIATE:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
    case COLUMN_MARGIN:
    case COLUMN_UNIT_NUMBER:
    case COLUMN_LONG_TEXT: // its texts come later from Allocate_Cell_Text
    case STORAGE_LEVEL_VALUES:
        return Chain_Kind::numbers;
    case COLUMN_TEXT:
    case COLUMN_UNIT_TEXT:
    case STORAGE_LABELS:
        return Chain_Kind::texts;
    case STORAGE_ROW_RECORDS:
        return Chain_Kind::rows;
    default:
        return Chain_Kind::invalid;
    }
}

// A growing block table: always room for the entries and the null end.
struct Block_Table
{
    void* parent;
    void** entries = nullptr;
    int32_t count = 0;

    bool Add(void* block)
    {
        const std::size_t size = sizeof(void*) * (count + 2);
        auto* grown =
            static_cast<void**>(entries ? platform::MemRealloc(entries, size) : Sheet_Alloc(size, parent));
        if (!grown)
            return false;
        entries = grown;
        entries[count++] = block;
        entries[count] = nullptr;
        return true;
    }
};

// Links `count` consecutive records of a block to each other and to the chain built so far.
// The records inside the block are linked by their places, with no test a record: every chain
// of a sheet read is linked here, record by record.
template <typename Node> void Link_Block(Node* nodes, int32_t count, Node*& first, Node*& last)
{
    if (count < 1)
        return;
    nodes[0].previous = last;
    if (last)
        last->next = nodes;
    else
        first = nodes;
    for (int32_t i = 1; i < count; ++i)
    {
        nodes[i - 1].next = nodes + i;
        nodes[i].previous = nodes + i - 1;
    }
    nodes[count - 1].next = nullptr;
    last = nodes + count - 1;
}

// A chain's first block holds at most this many nodes and each next one twice the last, up to
// the block limit: a sheet of a few hundred rows takes blocks of a few KB (memory the C library,
// or a sanitizer's allocator, hands out again at once) instead of one block of all its rows,
// and a chain of millions still takes a few dozen blocks.
constexpr int32_t FIRST_BLOCK_NODES = 1024;

// The nodes of the next block of a chain: what remains, held to the size due, which doubles
// from block to block up to `per_block`.
int32_t Next_Block_Nodes(int32_t remaining, int32_t& due, int32_t per_block)
{
    const int32_t nodes = std::min({remaining, due, per_block});
    due = due > per_block / 2 ? per_block : 2 * due;
    return nodes;
}

template <typename Node>
bool Allocate_Plain_Chain(void* parent, int32_t count, int32_t first_block, int32_t per_block,
                          Block_Table& table, Node*& first, Node*& last)
{
    int32_t due = first_block;
    for (int32_t remaining = count; remaining > 0;)
    {
        const int32_t nodes = Next_Block_Nodes(remaining, due, per_block);
        auto* block = static_cast<Node*>(Sheet_Alloc(sizeof(Node) * (nodes + 1), parent));
        if (!block || !table.Add(block))
            return false;
        // Linking writes every node at once: fault the block in as one piece.
        platform::MemPrefault(block);
        Link_Block(block, nodes, first, last);
        remaining -= nodes;
    }
    return true;
}

bool Allocate_Text_Chain(void* parent, int32_t count, int32_t first_block, int32_t slot_size,
                         Block_Table& table, Cell_Node*& first, Cell_Node*& last)
{
    const int32_t slots_per_block = Slots_Per_Block(slot_size);
    int32_t due = first_block;
    for (int32_t remaining = count; remaining > 0;)
    {
        const int32_t nodes = Next_Block_Nodes(remaining, due, NODES_PER_BLOCK);
        auto* block = static_cast<Cell_Node*>(Sheet_Alloc(sizeof(Cell_Node) * (nodes + 1), parent));
        if (!block || !table.Add(block))
            return false;
        platform::MemPrefault(block);
        Link_Block(block, nodes, first, last);
        char* slot = nullptr;
        int32_t slots_left = 0;
        for (int32_t i = 0; i < nodes; ++i)
        {
            if (slots_left == 0)
            {
                slots_left = std::min(nodes - i, slots_per_block);
                slot = static_cast<char*>(
                    Sheet_Alloc(static_cast<std::size_t>(slot_size) * (slots_left + 1), parent));
                if (!slot || !table.Add(slot))
                    return false;
            }
            block[i].value.text = slot;
            slot += slot_size;
            --slots_left;
        }
        remaining -= nodes;
    }
    return true;
}

void Free_Block_Table(void** table)
{
    if (!table)
        return;
    for (void** entry = table; *entry; ++entry)
        platform::MemFree(*entry);
    platform::MemFree(table);
}

// A text inside one of the column's slot blocks is no block of its own: it can neither grow
// nor be freed on its own.
bool Is_Slot_Text(const Column* column, const char* text)
{
    if (!column->value_blocks)
        return false;
    for (void** entry = column->value_blocks; *entry; ++entry)
    {
        const char* begin = static_cast<const char*>(*entry);
        if (text >= begin && text < begin + platform::MemSize(*entry))
            return true;
    }
    return false;
}

// A text carved from the column's chunks has room for its own length only.
bool Is_Carved_Text(const Column* column, const char* text)
{
    if (!column->text_chunks)
        return false;
    for (void** entry = column->text_chunks; *entry; ++entry)
    {
        const char* begin = static_cast<const char*>(*entry);
        if (text >= begin && text < begin + platform::MemSize(*entry))
            return true;
    }
    return false;
}

void Free_Text_Chunks(Column* column)
{
    Free_Block_Table(column->text_chunks);
    column->text_chunks = nullptr;
    column->text_chunk_count = 0;
    column->text_chunk_left = 0;
}

bool Grow_Pool_Table(Column* column)
{
    const int32_t count = column->text_pool_count + 10;
    const std::size_t size = sizeof(void*) * (count + 2);
    void* owner = column->value_blocks && column->value_blocks[0] ? column->value_blocks[0] : column;
    auto* pools = static_cast<void**>(column->text_pools ? platform::MemRealloc(column->text_pools, size)
                                                         : Sheet_Alloc(size, owner));
    if (!pools)
        return false;
    column->text_pools = pools;
    for (int32_t i = column->text_pool_count; i < count; ++i)
    {
        pools[i] = Sheet_Alloc(8, pools);
        if (!pools[i])
            return false;
        column->text_pool_count = i + 1;
    }
    pools[count] = nullptr;
    return true;
}

// The pool the next new text goes under: TEXTS_PER_POOL texts a pool.
void* Next_Text_Pool(Column* column)
{
    if (!column->text_pools)
    {
        column->text_pool_count = 0;
        column->text_pool_current = 0;
        column->text_pool_fill = 0;
        if (!Grow_Pool_Table(column))
            return nullptr;
    }
    if (column->text_pool_fill >= TEXTS_PER_POOL)
    {
        ++column->text_pool_current;
        column->text_pool_fill = 0;
        if (column->text_pool_current >= column->text_pool_count && !Grow_Pool_Table(column))
        {
            --column->text_pool_current;
            column->text_pool_fill = TEXTS_PER_POOL;
            return nullptr;
        }
    }
    ++column->text_pool_fill;
    return column->text_pools[column->text_pool_current];
}

// Allocate_Column_Values with the size of the chain's first block given: blocks after it grow
// from there.
int32_t Allocate_Chain(void* parent, int32_t kind, int32_t count, int text_flag, int32_t first_block,
                       void** first, void** last, void*** table)
{
    if (first)
        *first = nullptr;
    if (last)
        *last = nullptr;
    if (table)
        *table = nullptr;
    const Chain_Kind chain = Chain_Kind_Of(kind);
    if (chain == Chain_Kind::invalid || count < 1 || !first || !last || !table)
        return 0;

    Block_Table blocks{parent};
    bool done = false;
    if (chain == Chain_Kind::rows)
    {
        Row_Record* head = nullptr;
        Row_Record* tail = nullptr;
        done = Allocate_Plain_Chain(parent, count, first_block, ROW_RECORDS_PER_BLOCK, blocks, head, tail);
        *first = head;
        *last = tail;
    }
    else
    {
        Cell_Node* head = nullptr;
        Cell_Node* tail = nullptr;
        if (chain == Chain_Kind::numbers)
        {
            done = Allocate_Plain_Chain(parent, count, first_block, NODES_PER_BLOCK, blocks, head, tail);
        }
        else
        {
            if (!text_flag)
                Show_Internal_Error("Internal Spreadsheet Error: Null text length allocation requested.");
            const int32_t slot_size = kind == STORAGE_LABELS ? LABEL_SLOT_SIZE : TEXT_SLOT_SIZE;
            done = Allocate_Text_Chain(parent, count, first_block, slot_size, blocks, head, tail);
        }
        *first = head;
        *last = tail;
    }
    if (!done)
    {
        *first = nullptr;
        *last = nullptr;
        return 0;
    }
    *table = blocks.entries;
    return blocks.count;
}

// The columns a Column_Fill fills: numbers, or texts carved to their length.
bool Is_Fill_Type(int32_t type)
{
    if (type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT)
        return true;
    return Chain_Kind_Of(type) == Chain_Kind::numbers && type != COLUMN_LONG_TEXT &&
           type != STORAGE_LEVEL_VALUES && type != COLUMN_SCALAR;
}

double Column_Missing_Value(const Column* column)
{
    return column->sheet ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
}

// Fills the new nodes and appends the new blocks to the column's table.
bool Adopt_Blocks(Column* column, void** table, int32_t entries)
{
    const int32_t total = column->value_block_count + entries;
    const std::size_t size = sizeof(void*) * (total + 1);
    auto* grown = static_cast<void**>(column->value_blocks ? platform::MemRealloc(column->value_blocks, size)
                                                           : Sheet_Alloc(size, column));
    if (!grown)
        return false;
    std::memcpy(grown + column->value_block_count, table, sizeof(void*) * entries);
    grown[total] = nullptr;
    column->value_blocks = grown;
    column->value_block_count = total;
    platform::MemFree(table);
    return true;
}

bool Fill_New_Values(Column* column, Cell_Node* first, int32_t count)
{
    Cell_Node* node = first;
    const double missing = Column_Missing_Value(column);
    for (int32_t i = 0; i < count; ++i, node = node->next)
    {
        if (column->column_type == COLUMN_LONG_TEXT)
        {
            node->value.text = Allocate_Cell_Text(column, nullptr, TEXT_CELL_LENGTH);
            if (!node->value.text)
                return false;
        }
        else if (!Is_Text_Column_Type(column->column_type))
        {
            node->value.number = missing;
        }
    }
    return true;
}

// The smallest reserve of spare nodes a column takes when it runs out of them.
constexpr int32_t SMALLEST_RESERVE = 16;

// Spare nodes carved beyond the ones asked for: a quarter of the column, so that rows added one
// at a time cost amortised constant time and memory stays within 1.25 times the nodes in use.
int32_t Reserve_For(const Column* column)
{
    return std::clamp(column->value_count / 4, SMALLEST_RESERVE, NODES_PER_BLOCK);
}

// Takes `count` nodes (with their text slots) from the column's spare chain, carving more blocks
// when it holds too few. The nodes come back unlinked at both ends.
bool Take_Spare_Nodes(Column* column, int32_t count, Cell_Node** first, Cell_Node** last)
{
    if (column->value_spare_count < count)
    {
        const int32_t wanted = count - column->value_spare_count + Reserve_For(column);
        void* head = nullptr;
        void* tail = nullptr;
        void** table = nullptr;
        // The reserve already grows with the column: its nodes come in as few blocks as the
        // limit allows, not in blocks that start small again.
        const int32_t entries =
            Allocate_Chain(column, column->column_type, wanted, 1, wanted, &head, &tail, &table);
        if (entries == 0 || !Adopt_Blocks(column, table, entries))
            return false;
        // The new nodes go in front of the old spare ones; their order does not matter.
        auto* new_tail = static_cast<Cell_Node*>(tail);
        new_tail->next = column->value_spare;
        if (column->value_spare)
            column->value_spare->previous = new_tail;
        column->value_spare = static_cast<Cell_Node*>(head);
        column->value_spare_count += wanted;
    }
    Cell_Node* taken_last = column->value_spare;
    for (int32_t i = 1; i < count; ++i)
        taken_last = taken_last->next;
    *first = column->value_spare;
    *last = taken_last;
    column->value_spare = taken_last->next;
    if (column->value_spare)
        column->value_spare->previous = nullptr;
    column->value_spare_count -= count;
    taken_last->next = nullptr;
    (*first)->previous = nullptr;
    return true;
}

void Splice_Chain(Column* column, int32_t position, Cell_Node* first, Cell_Node* last)
{
    if (!column->value_first)
    {
        column->value_first = first;
        column->value_last = last;
        return;
    }
    if (position >= column->value_count)
    {
        column->value_last->next = first;
        first->previous = column->value_last;
        column->value_last = last;
        return;
    }
    Cell_Node* at = Get_Row_Pointer(column, position);
    last->next = at;
    first->previous = at->previous;
    if (at->previous)
        at->previous->next = first;
    else
        column->value_first = first;
    at->previous = last;
}

} // namespace

int32_t Allocate_Column_Values(void* parent, int32_t kind, int32_t count, int text_flag, void** first,
                               void** last, void*** table)
{
    return Allocate_Chain(parent, kind, count, text_flag, FIRST_BLOCK_NODES, first, last, table);
}

void Free_Column_Values(Column* column, int32_t selector)
{
    if (!column)
        return;
    if (selector == STORAGE_LEVEL_VALUES)
    {
        Free_Block_Table(column->level_block_table);
        column->level_block_table = nullptr;
        column->level_blocks = 0;
        column->levels = nullptr;
        column->nlevel_values = 0;
        return;
    }
    if (selector == STORAGE_LABELS)
    {
        Free_Block_Table(column->label_block_table);
        column->label_block_table = nullptr;
        column->label_blocks = 0;
        column->labels = nullptr;
        column->nlabels = 0;
        return;
    }
    platform::MemFree(column->text_pools);
    column->text_pools = nullptr;
    Free_Text_Chunks(column);
    Free_Block_Table(column->value_blocks);
    column->value_blocks = nullptr;
    column->value_block_count = 0;
    column->value_count = 0;
    column->value_cursor_row = -1;
    column->value_first = nullptr;
    column->value_last = nullptr;
    column->value_cursor = nullptr;
    column->value_spare = nullptr;
    column->value_spare_count = 0;
    if (Is_Text_Column_Type(column->column_type))
    {
        column->text_pool_count = 0;
        column->text_pool_current = 0;
        column->text_pool_fill = 0;
        column->nlevels = 0;
    }
}

int Free_Texts_Keeping_Nodes(Column* column)
{
    if (!column || !column->value_blocks ||
        !(column->column_type == COLUMN_TEXT || column->column_type == COLUMN_UNIT_TEXT ||
          column->column_type == COLUMN_LONG_TEXT))
        return 0;
    // A block that holds no node of the chain or the spare chain may be a slot block.
    struct Block_Range
    {
        const char* begin;
        const char* end;
        bool holds_nodes;
    };
    std::vector<Block_Range> blocks;
    for (void** entry = column->value_blocks; *entry; ++entry)
    {
        const char* begin = static_cast<const char*>(*entry);
        blocks.push_back({begin, begin + platform::MemSize(*entry), false});
    }
    std::size_t unmarked = blocks.size();
    const auto mark = [&](const Cell_Node* first)
    {
        std::size_t last = blocks.size();
        for (const Cell_Node* node = first; node && unmarked > 0; node = node->next)
        {
            const char* at = reinterpret_cast<const char*>(node);
            if (last < blocks.size() && at >= blocks[last].begin && at < blocks[last].end)
                continue; // nodes mostly lie one after the other
            for (std::size_t b = 0; b < blocks.size(); ++b)
                if (at >= blocks[b].begin && at < blocks[b].end)
                {
                    last = b;
                    if (!blocks[b].holds_nodes)
                    {
                        blocks[b].holds_nodes = true;
                        --unmarked;
                    }
                    break;
                }
        }
    };
    mark(column->value_first);
    mark(column->value_spare);
    if (unmarked > 0)
        return 0;
    platform::MemFree(column->text_pools);
    column->text_pools = nullptr;
    column->text_pool_count = 0;
    column->text_pool_current = 0;
    column->text_pool_fill = 0;
    Free_Text_Chunks(column);
    for (Cell_Node* node = column->value_spare; node; node = node->next)
        node->value.text = nullptr;
    column->nlevels = 0;
    return 1;
}

char* Allocate_Cell_Text(Column* column, char* old_text, int32_t length)
{
    if (!column || length < 0)
        return nullptr;
    const bool carved = old_text && Is_Carved_Text(column, old_text);
    if (carved && length <= static_cast<int32_t>(std::strlen(old_text)))
        return old_text;
    if (old_text && !carved && length <= TEXT_CELL_LENGTH)
        return old_text;
    if (carved)
    {
        // A carved text cannot grow: the cell moves to a text of its own, as a slot would.
        auto* text = static_cast<char*>(Allocate_Cell_Text(column, nullptr, std::max(length, 0)));
        if (text)
            std::memcpy(text, old_text, std::strlen(old_text));
        return text;
    }
    if (old_text && !Is_Slot_Text(column, old_text))
        return static_cast<char*>(platform::MemRealloc(old_text, static_cast<std::size_t>(length) + 1));

    length = std::min(length, Get_Spreadsheet_Options()->maximum_text_length);
    void* pool = Next_Text_Pool(column);
    if (!pool)
        return nullptr;
    const std::size_t size =
        length <= TEXT_CELL_LENGTH ? TEXT_SLOT_SIZE : static_cast<std::size_t>(length) + 1;
    auto* text = static_cast<char*>(Sheet_Alloc(size, pool));
    if (text && old_text)
        std::memcpy(text, old_text, strnlen(old_text, TEXT_CELL_LENGTH));
    return text;
}

int Insert_Column_Rows(Column* column, int32_t position, int32_t count)
{
    if (!column || count <= 0)
        return 0;
    if (count > MAX_ROWS_PER_INSERT)
    {
        Show_Internal_Error("Too many rows to insert.\nAt most 33 million rows can be added at one time.");
        return 0;
    }
    if (column->column_type == COLUMN_SCALAR)
        return 0;
    if (!Is_Numeric_Column_Type(column->column_type) && !Is_Text_Column_Type(column->column_type))
    {
        column->value_count += count;
        return 1;
    }

    Cell_Node* head = nullptr;
    Cell_Node* tail = nullptr;
    if (!Take_Spare_Nodes(column, count, &head, &tail) || !Fill_New_Values(column, head, count))
        return 0;
    Splice_Chain(column, std::max(position, 0), head, tail);
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    column->value_count += count;
    return 1;
}

int Delete_Column_Row(Column* column, int32_t row)
{
    if (!column || column->value_count < 1 || column->column_type == COLUMN_SCALAR)
        return 0;
    Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return 0;
    if (node->previous)
        node->previous->next = node->next;
    else
        column->value_first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        column->value_last = node->previous;

    if (node->next)
    {
        column->value_cursor = node->next;
        column->value_cursor_row = row;
    }
    else
    {
        column->value_cursor = node->previous;
        column->value_cursor_row = node->previous ? row - 1 : -1;
    }
    if (column->column_type == COLUMN_LONG_TEXT && node->value.text &&
        !Is_Slot_Text(column, node->value.text) && !Is_Carved_Text(column, node->value.text))
        platform::MemFree(node->value.text);
    node->next = nullptr;
    node->previous = nullptr;
    node->value.text = nullptr;

    if (--column->value_count == 0)
        Free_Column_Values(column, 0);
    return 1;
}

char* Carve_Cell_Text_From_New_Chunk(Column* column, const char* text, int32_t length)
{
    // A column's first chunk is small and each next one twice the last, up to a full chunk: a
    // column of a few short texts does not take (and zero) a megabyte.
    const int32_t grown =
        column->text_chunk_count == 0
            ? FIRST_TEXT_CHUNK_SIZE
            : static_cast<int32_t>(std::min<std::size_t>(
                  TEXT_CHUNK_SIZE, 2 * platform::MemSize(column->text_chunks[column->text_chunk_count - 1])));
    const int32_t size = std::max(grown, length + 1);
    const std::size_t table_size = sizeof(void*) * (column->text_chunk_count + 2);
    auto* table =
        static_cast<void**>(column->text_chunks ? platform::MemRealloc(column->text_chunks, table_size)
                                                : Sheet_Alloc(table_size, column));
    if (!table)
        return nullptr;
    column->text_chunks = table;
    // Not cleared: every text carved from it is written with its zero, and the part of the last
    // chunk that no text reaches is never touched, so it takes no memory.
    void* chunk = platform::MemAlloc(static_cast<std::size_t>(size), column);
    if (!chunk)
        return nullptr;
    table[column->text_chunk_count++] = chunk;
    table[column->text_chunk_count] = nullptr;
    column->text_chunk_left = size;
    return Carve_Cell_Text(column, text, length);
}

int Allocate_Carved_Text_Values(Column* column, int32_t rows)
{
    if (!Is_Live_Column(column) ||
        (column->column_type != COLUMN_TEXT && column->column_type != COLUMN_UNIT_TEXT))
        return 0;
    Column_Fill fill;
    return fill.Begin(column, rows) && fill.Finish() ? 1 : 0;
}

int Column_Fill::Begin(Column* column, int32_t rows)
{
    Finish();
    if (!Is_Live_Column(column) || rows < 1 || column->value_first || !Is_Fill_Type(column->column_type))
        return 0;
    const int32_t blocks = (rows - 1) / NODES_PER_BLOCK + 1;
    auto* table =
        static_cast<void**>(Sheet_Alloc(sizeof(void*) * (static_cast<std::size_t>(blocks) + 1), column));
    if (!table)
        return 0;
    for (int32_t b = 0; b < blocks; ++b)
    {
        const int32_t nodes = std::min(rows - b * NODES_PER_BLOCK, NODES_PER_BLOCK);
        // Not cleared: Next and Finish write every node whole.
        table[b] = platform::MemAlloc(sizeof(Cell_Node) * (static_cast<std::size_t>(nodes) + 1), column);
        if (!table[b])
        {
            Free_Block_Table(table);
            return 0;
        }
        // A block too small for huge pages would take a page fault every 4 KB as the fill
        // reaches it: a fresh read of 100,000 rows was slower without this, not faster.
        platform::MemPrefault(table[b]);
    }
    column->value_blocks = table;
    column->value_block_count = blocks;
    column->value_count = rows;
    column->value_first = static_cast<Cell_Node*>(table[0]);
    column->value_last = nullptr;
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    m_column = column;
    m_block = 0;
    m_at = nullptr;
    m_end = nullptr;
    m_previous = nullptr;
    return 1;
}

bool Column_Fill::Next_Block()
{
    if (!m_column || m_block >= m_column->value_block_count)
        return false;
    m_at = static_cast<Cell_Node*>(m_column->value_blocks[m_block]);
    m_end = m_at + std::min(m_column->value_count - m_block * NODES_PER_BLOCK, NODES_PER_BLOCK);
    ++m_block;
    return true;
}

int Column_Fill::Finish()
{
    Column* column = m_column;
    if (!column)
        return 0;
    const bool text = Is_Text_Column_Type(column->column_type);
    const double missing = Column_Missing_Value(column);
    bool whole = true;
    while (Cell_Node* node = Next())
    {
        if (!text)
        {
            node->value.number = missing;
            continue;
        }
        node->value.text = Carve_Cell_Text(column, "", 0);
        if (!node->value.text)
        {
            whole = false;
            break;
        }
    }
    column->value_last = m_previous;
    m_column = nullptr;
    m_at = nullptr;
    m_end = nullptr;
    m_previous = nullptr;
    if (!whole)
    {
        Free_Column_Values(column, 0);
        return 0;
    }
    return 1;
}
