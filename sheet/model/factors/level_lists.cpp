/*
 * Reads a factor's linked lists of level values and labels into arrays and swaps in whole new
 * lists made from arrays. Install_Lists builds each requested list aside in a Built_List, and only
 * when all have succeeded frees the old storage and moves the new pointers, block tables and
 * counts into the column. The remaining functions test what kind of column or sheet they are
 * given, find the matching columns on other tabbed pages, and drop a column's calculation.
 */
#include "sheet/model/factors/level_lists.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>

std::vector<double> Read_Level_Values(const Column* column)
{
    std::vector<double> values;
    const Cell_Node* node = column->levels;
    // The walk ends at the count or at the end of the chain, whichever comes first, so the result
    // can be shorter than nlevel_values.
    for (int32_t i = 0; node && i < column->nlevel_values; ++i, node = node->next)
        values.push_back(node->value.number);
    return values;
}

std::vector<std::string> Read_Labels(const Column* column)
{
    std::vector<std::string> labels;
    const Cell_Node* node = column->labels;
    for (int32_t i = 0; node && i < column->nlabels; ++i, node = node->next)
        labels.emplace_back(node->value.text ? node->value.text : "");
    return labels;
}

std::size_t Cut_At_Character(const char* text, std::size_t length, std::size_t limit)
{
    // Past this test text[limit] is a byte of the text, so the loop may read it. With limit 60 and
    // a two-byte character at bytes 59 and 60, the cut steps back to 59; a character that starts
    // at byte 60 leaves it at 60.
    if (length <= limit)
        return length;
    std::size_t cut = limit;
    // Step back over continuation bytes so that the character that crosses the limit goes whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

namespace
{

// A list built and not yet installed.
struct Built_List
{
    Cell_Node* first = nullptr;
    // The table of storage blocks ends with a null entry, which Discard relies on to find its end.
    void** table = nullptr;
    int32_t blocks = 0;
    int32_t count = 0;
    int32_t longest = 0;
};

void Discard(Built_List& list)
{
    if (list.table)
    {
        for (void** block = list.table; *block; ++block)
            platform::MemFree(*block);
        platform::MemFree(list.table);
    }
    // Resetting the list drops the freed pointers, so discarding it again does nothing. A list
    // that was never built passes through here unharmed too.
    list = Built_List{};
}

bool Build_Values(Column* column, const std::vector<double>& values, Built_List* list)
{
    // An empty array succeeds with an empty list, which makes Install_Lists free the old one and
    // leave a null pointer and a count of 0.
    if (values.empty())
        return true;
    void* first = nullptr;
    void* last = nullptr;
    list->count = static_cast<int32_t>(values.size());
    list->blocks =
        Allocate_Column_Values(column, STORAGE_LEVEL_VALUES, list->count, 0, &first, &last, &list->table);
    if (list->blocks == 0)
        return false;
    list->first = static_cast<Cell_Node*>(first);
    auto* node = list->first;
    for (int32_t i = 0; node && i < list->count; ++i, node = node->next)
        node->value.number = values[static_cast<std::size_t>(i)];
    return true;
}

bool Build_Labels(Column* column, const std::vector<std::string>& labels, Built_List* list)
{
    if (labels.empty())
        return true;
    void* first = nullptr;
    void* last = nullptr;
    list->count = static_cast<int32_t>(labels.size());
    list->blocks =
        Allocate_Column_Values(column, STORAGE_LABELS, list->count, 1, &first, &last, &list->table);
    if (list->blocks == 0)
        return false;
    list->first = static_cast<Cell_Node*>(first);
    auto* node = list->first;
    for (int32_t i = 0; node && i < list->count; ++i, node = node->next)
    {
        const std::string& label = labels[static_cast<std::size_t>(i)];
        const std::size_t length = Cut_At_Character(label.c_str(), label.size(), LABEL_LENGTH);
        // The node's text must have room for LABEL_LENGTH bytes and the closing zero.
        std::memcpy(node->value.text, label.data(), length);
        node->value.text[length] = '\0';
        // Measured on the stored text, so a label with a zero byte inside counts only up to that
        // byte.
        list->longest = std::max(list->longest, static_cast<int32_t>(std::strlen(node->value.text)));
    }
    return true;
}

} // namespace

int Install_Lists(Column* column, const std::vector<double>* values, const std::vector<std::string>* labels)
{
    Built_List new_values;
    Built_List new_labels;
    // If the values fail, the labels are not attempted; if the labels fail, the finished values
    // are discarded as well. The column's fields have not been touched at this point.
    if ((values && !Build_Values(column, *values, &new_values)) ||
        (labels && !Build_Labels(column, *labels, &new_labels)))
    {
        Discard(new_values);
        Discard(new_labels);
        return 0;
    }
    if (values)
    {
        // The old list goes before the new pointers are stored, because the call names only the
        // column and the kind of list. Nothing here sets nlevels; a caller that changes the number
        // of levels must do so itself.
        Free_Column_Values(column, STORAGE_LEVEL_VALUES);
        column->levels = new_values.first;
        column->level_blocks = new_values.blocks;
        column->level_block_table = new_values.table;
        column->nlevel_values = new_values.count;
    }
    if (labels)
    {
        Free_Column_Values(column, STORAGE_LABELS);
        column->labels = new_labels.first;
        column->label_blocks = new_labels.blocks;
        column->label_block_table = new_labels.table;
        column->nlabels = new_labels.count;
        column->max_label_length = new_labels.longest;
    }
    return 1;
}

int Install_Level_Values(Column* column, const std::vector<double>& values)
{
    return Install_Lists(column, &values, nullptr);
}

int Install_Labels(Column* column, const std::vector<std::string>& labels)
{
    return Install_Lists(column, nullptr, &labels);
}

int32_t Longest_Label(const Column* column)
{
    // Measures the installed labels afresh and does not read max_label_length.
    int32_t longest = 0;
    const Cell_Node* node = column->labels;
    for (int32_t i = 0; node && i < column->nlabels; ++i, node = node->next)
        if (node->value.text)
            longest = std::max(longest, static_cast<int32_t>(std::strlen(node->value.text)));
    return longest;
}

int Is_Tabbed(const Column* column)
{
    const Sheet* sheet = column ? column->sheet : nullptr;
    return Is_Live_Sheet(sheet) && Is_Live_Book(sheet->book) && sheet->book->single_structure &&
                   sheet->book->page_count > 1
               ? 1
               : 0;
}

std::vector<Column*> Tabbed_Page_Columns(const Column* column)
{
    // Stays empty for a column that is not tabbed, so a caller can loop over the result without
    // asking first.
    std::vector<Column*> columns;
    if (!Is_Tabbed(column))
        return columns;
    const Book* book = column->sheet->book;
    for (int32_t page = 0; page < book->page_count; ++page)
    {
        Sheet* other = book->pages[page];
        if (!Is_Live_Sheet(other) || other == column->sheet)
            continue;
        // Position alone pairs the columns, so the column found must still prove to be a live
        // factor.
        Column* same = Get_Column_Pointer(other, column->position);
        if (Is_Live_Column(same) && same->column_type == COLUMN_FACTOR)
            columns.push_back(same);
    }
    return columns;
}

int Has_Margin_Level(const Column* column)
{
    // The column is read without a check and must not be null.
    const Sheet* sheet = column->sheet;
    return Is_Live_Sheet(sheet) && sheet->sheet_type == SHEET_TABLE && sheet->has_margins ? 1 : 0;
}

int Is_Factor_Column(const Column* column)
{
    // The column is tested first because its type and sheet are read from it afterwards.
    return Is_Live_Column(column) && column->column_type == COLUMN_FACTOR && Is_Live_Sheet(column->sheet) ? 1
                                                                                                          : 0;
}

void Drop_Calculation(Column* column)
{
    if (!Is_Live_Column(column) || !column->calculation)
        return;
    // Undo is recorded while the calculation is still attached to the column; after the free the
    // pointer is cleared so that a second call returns at the top.
    Record_Undo(column->sheet, UNDO_CALCULATION, column);
    platform::MemFree(column->calculation);
    column->calculation = nullptr;
    Clear_Calculation_Mark(column->sheet, column->position);
}
