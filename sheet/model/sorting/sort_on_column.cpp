#include "sheet/model/sorting/sort_on_column.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_change_support.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/sorting/sort_keys.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_SORT = 20;
// The bound on one key array, (rows + 1) doubles.
constexpr double SORT_KEY_BYTES = 64000000.0;
// Keys of the rows that a selected-rows sort does not order.
constexpr double UNORDERED_HIGH = 1.5e308;
constexpr double UNORDERED_LOW = -1.5e308;
const char UNORDERED_HIGH_TEXT[] = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
// An empty text of an ordered row, so that it sorts after the empty texts of the others.
const char ORDERED_EMPTY_TEXT[] = "\x01";

// The Sort_Keys of one sort: the pass records (Sort_Text_Key wide, so that one block serves
// either kind of pass and afterwards as the buffer that moves the values), the ranks, the new
// row order and the trimmed or cut copies of texts, all under one scratch block.
struct Sort_Keys
{
    void* scratch = nullptr;
    unsigned char* records = nullptr;
    int32_t* ranks = nullptr;
    int32_t* order = nullptr; // order[j]: the old row of new row j, for every row of the sheet
    char* copies = nullptr;
    std::size_t copies_size = 0;

    Sort_Keys() = default;
    Sort_Keys(const Sort_Keys&) = delete;
    Sort_Keys& operator=(const Sort_Keys&) = delete;
    ~Sort_Keys()
    {
        if (scratch)
            platform::MemFree(scratch);
    }

    bool Allocate(int32_t rows)
    {
        scratch = Sheet_Alloc(1, nullptr);
        if (!scratch)
            return false;
        records = static_cast<unsigned char*>(
            Sheet_Alloc(sizeof(Sort_Text_Key) * static_cast<std::size_t>(std::max(rows, 1)), scratch));
        ranks = static_cast<int32_t*>(
            Sheet_Alloc(sizeof(int32_t) * static_cast<std::size_t>(std::max(rows, 1)), scratch));
        order = static_cast<int32_t*>(
            Sheet_Alloc(sizeof(int32_t) * static_cast<std::size_t>(std::max(rows, 1)), scratch));
        return records && ranks && order;
    }
};

bool Is_Text_Key_Type(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

bool Has_Labels(const Column* column)
{
    return column->labels && column->nlabels > 0;
}

// The label texts of a factor by level number - 1.
std::vector<const char*> Label_Texts(const Column* column)
{
    std::vector<const char*> labels;
    for (const Cell_Node* node = column->labels;
         node && static_cast<int32_t>(labels.size()) < column->nlabels; node = node->next)
        labels.push_back(node->value.text ? node->value.text : "");
    return labels;
}

// Bytes of a text's prefix of at most `limit` bytes, not ending inside a UTF-8 character.
std::size_t Cut_Length(const char* text, std::size_t limit)
{
    std::size_t length = strnlen(text, limit + 1);
    if (length <= limit)
        return length;
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

struct Key_Pass
{
    const Sort_Request* request;
    Sheet* sheet;
    Column* column;
    int32_t rows; // rows ordered
    bool selecting;
    bool high; // unordered rows sort last
};

// Texts that need a copy (trimmed, or cut to the cell length) and the room their copies take.
std::size_t Copy_Room(const Key_Pass& pass, std::size_t limit, bool labels_only)
{
    const Column* column = pass.column;
    const bool trim = pass.request->trim != 0;
    std::size_t room = 0;
    if (labels_only)
    {
        if (trim)
            for (const char* label : Label_Texts(column))
                room += Cut_Length(label, limit) + 1;
        return room;
    }
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < pass.rows; node = node->next, ++row)
    {
        const char* text = node->value.text;
        if (!text)
            continue;
        if (trim)
            room +=
                (column->column_type == COLUMN_LONG_TEXT ? std::strlen(text) : Cut_Length(text, limit)) + 1;
        else if (column->column_type != COLUMN_LONG_TEXT && strnlen(text, limit + 1) > limit)
            room += limit + 1;
    }
    return room;
}

// Fills the records of a text pass in row order. false when memory fails.
bool Fill_Text_Keys(const Key_Pass& pass, Sort_Keys& keys)
{
    Column* column = pass.column;
    const bool labels = column->column_type == COLUMN_FACTOR;
    const std::size_t limit = labels ? LABEL_LENGTH : TEXT_CELL_LENGTH;
    const bool trim = pass.request->trim != 0;
    const bool ignore_case = pass.request->ignore_case != 0;

    // Copies go into one block, sized by a first walk.
    if (keys.copies)
    {
        platform::MemFree(keys.copies);
        keys.copies = nullptr;
    }
    const std::size_t room = Copy_Room(pass, limit, labels);
    if (room > 0)
    {
        keys.copies = static_cast<char*>(Sheet_Alloc(room, keys.scratch));
        if (!keys.copies)
            return false;
    }
    char* copy = keys.copies;
    auto copied = [&](const char* text, std::size_t length_limit) -> const char*
    {
        char* out = copy;
        if (trim)
            copy += Trim_Copy(out, text, static_cast<int>(Cut_Length(text, length_limit)), 0) + 1;
        else
        {
            const std::size_t length = Cut_Length(text, length_limit);
            std::memcpy(out, text, length);
            out[length] = '\0';
            copy += length + 1;
        }
        return out;
    };

    std::vector<const char*> label_texts;
    if (labels)
    {
        label_texts = Label_Texts(column);
        if (trim)
            for (const char*& label : label_texts)
                label = copied(label, limit);
    }

    auto* records = reinterpret_cast<Sort_Text_Key*>(keys.records);
    const Row_Record* record = pass.sheet->first_row;
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; row < pass.rows; ++row)
    {
        const char* text = "";
        if (node)
        {
            if (labels)
            {
                const double v = node->value.number;
                if (v >= 1 && v <= static_cast<double>(label_texts.size()))
                    text = label_texts[static_cast<std::size_t>(v) - 1];
            }
            else if (node->value.text)
            {
                const char* cell = node->value.text;
                if (column->column_type == COLUMN_LONG_TEXT)
                    text = trim ? copied(cell, std::strlen(cell)) : cell;
                else
                    text = trim || strnlen(cell, limit + 1) > limit ? copied(cell, limit) : cell;
            }
            node = node->next;
        }
        if (pass.selecting && record)
        {
            if (record->selected != pass.request->selected_value)
                text = pass.high ? UNORDERED_HIGH_TEXT : "";
            else if (!text[0])
                text = ORDERED_EMPTY_TEXT;
        }
        if (record)
            record = record->next;
        records[row] = {0, text, keys.ranks[row], row};
    }
    if (!ignore_case && pass.rows > 0)
    {
        // Bytes that every text shares decide nothing: the prefixes start after them, so that
        // texts such as "Line 0001", "Line 0002" are ordered by their prefixes alone.
        const char* first = records[0].text;
        std::size_t shared = std::strlen(first);
        for (int32_t row = 1; row < pass.rows && shared > 0; ++row)
        {
            const char* text = records[row].text;
            std::size_t i = 0;
            while (i < shared && text[i] == first[i])
                ++i;
            shared = i;
        }
        for (int32_t row = 0; row < pass.rows; ++row)
        {
            records[row].text += shared;
            records[row].prefix = Text_Prefix(records[row].text);
        }
    }
    return true;
}

void Fill_Number_Keys(const Key_Pass& pass, Sort_Keys& keys)
{
    const Column* column = pass.column;
    std::vector<double> values;
    if (column->column_type == COLUMN_FACTOR && pass.request->factor_mode == SORT_FACTOR_LEVEL_VALUES &&
        column->levels && column->nlevel_values > 0)
        values = Read_Level_Values(column);
    auto* records = reinterpret_cast<Sort_Number_Key*>(keys.records);
    const Row_Record* record = pass.sheet->first_row;
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; row < pass.rows; ++row)
    {
        double key = pass.sheet->missing_value;
        if (node)
        {
            key = node->value.number;
            if (!values.empty() && key >= 1 && key <= static_cast<double>(values.size()))
                key = values[static_cast<std::size_t>(key) - 1];
            node = node->next;
        }
        if (pass.selecting && record)
        {
            if (record->selected != pass.request->selected_value)
                key = pass.high ? UNORDERED_HIGH : UNORDERED_LOW;
        }
        if (record)
            record = record->next;
        records[row] = {key, keys.ranks[row], row};
    }
}

// Every column of the page after the row-label column holds at least `rows` values (exactly
// `rows` when exact).
bool Columns_Hold(const Sheet* page, int32_t rows, bool exact)
{
    for (const Column* column = page->first_column; column; column = column->next)
        if (column->position > 0 && (exact ? column->value_count != rows : column->value_count < rows))
            return false;
    return true;
}

// Moves the first `sorted` rows of the page into `order` (new row j is old row order[j]; order
// covers every row): the row flags and colours, the values of every column after the row-label
// column, the cell notes, the cell colours and the saved restrictions. `buffer` holds 8 bytes
// per row and `work` 4 bytes per row.
void Apply_Row_Order(Sheet* page, const int32_t* order, int32_t sorted, uint64_t* buffer, int32_t* work)
{
    Row_Record* record = page->first_row;
    for (int32_t row = 0; row < sorted && record; ++row, record = record->next)
        buffer[row] =
            (static_cast<uint64_t>(record->colour) << 32) | static_cast<uint16_t>(record->restricted);
    record = page->first_row;
    for (int32_t row = 0; row < sorted && record; ++row, record = record->next)
    {
        const uint64_t kept = buffer[order[row]];
        record->restricted = static_cast<int16_t>(static_cast<uint16_t>(kept & 0xFFFF));
        record->colour = static_cast<uint32_t>(kept >> 32);
    }
    for (record = page->first_row; record; record = record->next)
        record->selected = 0;
    if (page->focus_row >= 0 && page->focus_row < sorted)
        for (int32_t row = 0; row < sorted; ++row)
            if (order[row] == page->focus_row)
            {
                page->focus_row = row;
                break;
            }
    page->row_cursor = nullptr;
    page->row_cursor_index = -1;

    for (Column* column = page->first_column; column; column = column->next)
    {
        if (column->position == 0)
            continue;
        // The value union is moved whole: numbers and text pointers alike.
        static_assert(sizeof(Cell_Node::value) == sizeof(uint64_t));
        Cell_Node* node = column->value_first;
        for (int32_t row = 0; row < sorted && node; ++row, node = node->next)
            std::memcpy(&buffer[row], &node->value, sizeof(uint64_t));
        node = column->value_first;
        for (int32_t row = 0; row < sorted && node; ++row, node = node->next)
            std::memcpy(&node->value, &buffer[order[row]], sizeof(uint64_t));
        column->value_cursor = nullptr;
        column->value_cursor_row = -1;
        Set_Column_Changed(column, 1);
    }

    Reorder_Cell_Note_Rows(page, order, work);
    Reorder_Cell_Colour_Rows(page, order, work);
    if (page->saved_restriction_count > 0 && !Reorder_Saved_Restrictions(page, order))
        Clear_Saved_Restrictions(page);
}

// The first data column of a page is a factor.
bool First_Data_Column_Is_Factor(Sheet* page)
{
    const Column* column = Get_Column_Pointer(page, 1);
    return column && column->column_type == COLUMN_FACTOR;
}

// The scratch variate that an entry -9 keeps: for each row of the sheet the row it came from,
// outside the column list. Null when it cannot be made.
Column* Make_Order_Column(Sheet* sheet, const int32_t* order)
{
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Undo", sheet->row_count);
    Set_Windowless_Build(windowless);
    if (!column)
        return nullptr;
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node; node = node->next, ++row)
        node->value.number = order[row];
    Unlink_Column(column);
    return column;
}

// The end of a sort that moved rows: the selection ends, the displayed rows are recounted and
// the focus cell is shown.
void Finish_Sort(Sheet* sheet)
{
    if (sheet->selection_mode == SELECT_CELL_RANGE || sheet->selection_mode == SELECT_ROWS)
    {
        Clear_Selection(sheet);
        sheet->selection_mode = SELECT_NONE;
    }
    Set_Displayed_Row_Range(sheet);
    if (!sheet->grid_not_ready)
        Show_Focus_Cell(sheet);
}

bool Is_Identity(const int32_t* order, int32_t rows)
{
    for (int32_t row = 0; row < rows; ++row)
        if (order[row] != row)
            return false;
    return true;
}

// Applies a new row order to the sheet and the pages that share its rows, with the entry -9
// first when undo is recorded. false when the undo column cannot be made or the user would
// rather not sort without undo (nothing changed).
bool Reorder_Rows(Sheet* sheet, Sort_Keys& keys, int32_t sorted, bool record_undo, bool table_with_undo)
{
    // The old order is a column of the sheet's rows: asked about first when it does not fit.
    const uint64_t order_bytes = sizeof(Column) + sizeof(Cell_Node) * static_cast<uint64_t>(sheet->row_count);
    const int room = record_undo && !Is_Undo_Running()
                         ? Ask_Undo_Room(sheet, order_bytes, "the sort", "sort the rows")
                         : 1;
    if (room == 0)
        return false;
    record_undo = record_undo && room == 1;
    if (record_undo)
    {
        Column* kept = Make_Order_Column(sheet, keys.order);
        if (!kept)
            return false;
        Record_Undo(sheet, UNDO_SORT, kept);
    }
    auto* buffer = reinterpret_cast<uint64_t*>(keys.records);
    int32_t* work = keys.ranks; // done with: it becomes the work array of notes and colours
    Apply_Row_Order(sheet, keys.order, sorted, buffer, work);
    Book* book = sheet->book;
    if (Is_Live_Book(book) && book->pages_linked && book->page_count >= 2)
        for (int32_t p = 0; p < book->page_count; ++p)
        {
            Sheet* page = book->pages[p];
            if (page == sheet || !Is_Live_Sheet(page) || page->row_count != sheet->row_count ||
                !Columns_Hold(page, sorted, false))
                continue;
            if (table_with_undo && !First_Data_Column_Is_Factor(page))
                continue;
            Apply_Row_Order(page, keys.order, sorted, buffer, work);
        }
    return true;
}

} // namespace

int Sort_on_Column(const Sort_Request* request, int16_t no_undo)
{
    Sheet* sheet = request ? request->sheet : nullptr;
    if (!Is_Live_Sheet(sheet))
    {
        Show_Sheet_Message("Error in Sort on Column: null sheet pointer.", MESSAGE_ERROR);
        return 0;
    }
    const int32_t key_count = std::min(request->key_count, static_cast<int32_t>(SORT_KEY_LIMIT));
    if (key_count < 1)
        return 1;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
    {
        Show_Sheet_Message("Sorting of symmetric matrices not supported.", MESSAGE_ERROR);
        return 0;
    }
    if (sheet->sheet_type == SHEET_SCALARS)
        return 1;

    const bool wants_undo = !no_undo || (sheet->view_options && sheet->view_options->enable_redo);
    const bool small_table = sheet->sheet_type == SHEET_TABLE && sheet->table_ways < 3;
    const bool grouped = small_table && wants_undo;
    if (grouped)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    auto finish = [&](int result)
    {
        if (grouped)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_SORT));
        return result;
    };

    const bool margins = small_table && sheet->has_margins;
    const int32_t rows = margins ? sheet->row_count - 1 : sheet->row_count;
    if (!Columns_Hold(sheet, margins ? rows : sheet->row_count, !margins))
    {
        Show_Sheet_Message("Cannot sort the data on this sheet as columns are not all the same length.",
                           MESSAGE_ERROR);
        return finish(0);
    }
    if ((static_cast<double>(rows) + 1) * 8 > SORT_KEY_BYTES)
    {
        Show_Sheet_Message("Cannot sort as there are too many elements to successfully sort.", MESSAGE_ERROR);
        return finish(0);
    }
    if (rows < 2)
        return finish(1);

    Sort_Keys keys;
    if (!keys.Allocate(sheet->row_count))
        return finish(0);
    for (int32_t row = 0; row < rows; ++row)
        keys.ranks[row] = row;

    Key_Pass pass{request, sheet, nullptr, rows, false, false};
    pass.selecting = sheet->selection_mode == SELECT_ROWS && request->selected_only;
    pass.high = (request->ascending && !request->unselected_first) ||
                (!request->ascending && request->unselected_first);
    const bool ascending = request->ascending != 0;
    for (int32_t k = key_count - 1; k >= 0; --k)
    {
        pass.column = Get_Column_Pointer(sheet, request->key_columns[k]);
        if (!pass.column)
        {
            Show_Sheet_Message("Internal Spreadsheet Error: null column pointer in Sort on Column.",
                               MESSAGE_ERROR);
            return finish(0);
        }
        const int32_t type = pass.column->column_type;
        const bool text =
            Is_Text_Key_Type(type) ||
            (type == COLUMN_FACTOR && request->factor_mode == SORT_FACTOR_LABELS && Has_Labels(pass.column));
        if (text)
        {
            if (!Fill_Text_Keys(pass, keys))
                return finish(0);
            auto* records = reinterpret_cast<Sort_Text_Key*>(keys.records);
            Sort_Text_Keys(records, static_cast<std::size_t>(rows), ascending, request->ignore_case != 0);
            for (int32_t j = 0; j < rows; ++j)
                keys.ranks[records[j].row] = j;
        }
        else
        {
            Fill_Number_Keys(pass, keys);
            auto* records = reinterpret_cast<Sort_Number_Key*>(keys.records);
            Sort_Number_Keys(records, static_cast<std::size_t>(rows), ascending);
            for (int32_t j = 0; j < rows; ++j)
                keys.ranks[records[j].row] = j;
        }
    }
    // The ranks now give each old row its new place.
    for (int32_t row = 0; row < rows; ++row)
        keys.order[keys.ranks[row]] = row;
    for (int32_t row = rows; row < sheet->row_count; ++row)
        keys.order[row] = row;
    if (Is_Identity(keys.order, sheet->row_count))
        return finish(1);

    const bool record_undo = wants_undo && sheet->undo_size >= 1;
    if (!Reorder_Rows(sheet, keys, rows, record_undo, small_table && record_undo))
        return finish(0);
    finish(1);
    Finish_Sort(sheet);
    return 1;
}

int Undo_Sort(Sheet* sheet, const Column* order)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Column(order) || order->value_count != sheet->row_count ||
        sheet->row_count < 1 || !Columns_Hold(sheet, sheet->row_count, true))
        return 0;
    Sort_Keys keys;
    if (!keys.Allocate(sheet->row_count))
        return 0;
    // The kept column gives the old row of each row; the rows go back there.
    std::fill(keys.order, keys.order + sheet->row_count, -1);
    int32_t row = 0;
    for (const Cell_Node* node = order->value_first; node && row < sheet->row_count; node = node->next, ++row)
    {
        const double v = node->value.number;
        if (!(v >= 0 && v < sheet->row_count) || v != static_cast<int32_t>(v) ||
            keys.order[static_cast<int32_t>(v)] >= 0)
            return 0;
        keys.order[static_cast<int32_t>(v)] = row;
    }
    if (row != sheet->row_count)
        return 0;
    if (Is_Identity(keys.order, sheet->row_count))
        return 1;
    const bool small_table = sheet->sheet_type == SHEET_TABLE && sheet->table_ways < 3;
    if (!Reorder_Rows(sheet, keys, sheet->row_count, sheet->undo_size >= 1, small_table))
        return 0;
    Finish_Sort(sheet);
    return 1;
}
