#include "sheet/model/undo/undo_restore.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/sorting/sort_on_column.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/row_block.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t SMALL_SUBJECT_LIMIT = 64;

bool Is_Column_Of(const Sheet* sheet, const void* subject)
{
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column == subject)
            return true;
    return false;
}

bool Is_Restorable_Action(int32_t action)
{
    switch (action)
    {
    case UNDO_WIDTH:
    case UNDO_ATTRIBUTES:
    case UNDO_SHOW_RESTRICTED:
    case UNDO_LEVEL_DISPLAY:
    case UNDO_TABLE:
    case UNDO_DATE_BASE:
    case UNDO_CONDITIONAL_FORMAT:
    case UNDO_COLUMN_COLOURS:
    case UNDO_FACTOR:
    case UNDO_COLUMN_COPY:
        return true;
    default:
        return action >= 0; // a cell
    }
}

// The live column that a whole copy (-10) was taken of: the column at the position it names.
Column* Copied_Column(Sheet* sheet, const Undo_Entry& entry)
{
    const Column* copy = entry.subject.column;
    if (!Is_Live_Column(copy) || copy->sheet != sheet)
        return nullptr;
    Column* target =
        Get_Column_Pointer(sheet, static_cast<int32_t>(std::strtol(entry.data.text, nullptr, 10)));
    return target && target != copy ? target : nullptr;
}

void Restore_Factor(Column* column, const Undo_Factor& data)
{
    const auto levels = static_cast<std::size_t>(data.nlevels);
    std::vector<double> values;
    if (data.level_values)
        values.assign(data.level_values, data.level_values + levels);
    std::vector<std::string> labels;
    if (data.labels)
        for (std::size_t i = 0; i < levels; ++i)
            labels.emplace_back(data.labels + i * LABEL_SLOT_SIZE);
    int32_t* colours = nullptr;
    if (data.level_colours)
    {
        const std::size_t size = sizeof(int32_t) * (levels + 1);
        colours = static_cast<int32_t*>(Sheet_Alloc(size, column));
        if (!colours)
            return;
        std::memcpy(colours, data.level_colours, size);
    }
    if (!Install_Level_Values(column, values) || !Install_Labels(column, labels))
    {
        platform::MemFree(colours);
        return;
    }
    platform::MemFree(column->level_colours);
    column->level_colours = colours;
    column->nlevels = data.nlevels;
    column->level_display = data.level_display;
    column->level_format = data.format;
    column->max_label_length = data.max_label_length;
    column->format = data.column_format;
    column->text_limit = data.text_limit;
    column->reference_level = data.reference_level;
}

void Restore_Cell(Column* column, int32_t row, const Undo_Entry& entry)
{
    Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return;
    if (!Is_Text_Column_Type(column->column_type))
    {
        double value = column->sheet->missing_value;
        if (std::strcmp(entry.data.text, "*") != 0)
        {
            bool out_of_range = false;
            if (Parse_Double(entry.data.text, &value, &out_of_range) == 0)
                value = column->sheet->missing_value;
        }
        node->value.number = value;
        return;
    }
    const bool in_block = entry.data.long_text.mark_1 == UNDO_LONG_TEXT_MARK_1 &&
                          entry.data.long_text.mark_2 == UNDO_LONG_TEXT_MARK_2;
    const char* text = in_block ? entry.data.long_text.block : entry.data.text;
    const auto length = static_cast<int32_t>(std::strlen(text));
    // The cell's own text when it has room (a slot, or a carved text at least as long).
    char* storage = Allocate_Cell_Text(column, node->value.text, length);
    if (!storage)
        return;
    std::memcpy(storage, text, static_cast<std::size_t>(length) + 1);
    node->value.text = storage;
}

// A fixed text field takes the text with the rest of the field zeroed, as a fresh record has it.
template <std::size_t Size> void Put_Text(char (&field)[Size], const char* text)
{
    std::memset(field, 0, Size);
    Copy_Bounded_String(field, Size, text);
}

void Restore_Attributes(Column* column, const Undo_Attributes& data)
{
    if (data.table_body != UNDO_BODY_LEVEL_VALUE && std::strcmp(column->name, data.name) != 0)
    {
        Put_Text(column->name, data.name);
        // A table's margin column names its margins.
        if (column->column_type == COLUMN_MARGIN && Is_Live_Sheet(column->sheet))
            Put_Text(column->sheet->margin_name, data.name);
        Get_Spreadsheet_Shell().Show_Column_Heading(column);
    }
    column->decimals = data.decimals;
    column->width = data.width;
    column->format = data.format;
    column->justification = data.justification;
    column->date_base = static_cast<int16_t>(data.date_code / 64);
    column->date_format = data.date_code % 64;
    if (column->column_type == COLUMN_FACTOR)
    {
        column->level_display = data.level_display;
        column->reference_level = data.reference_level;
    }
    column->iprint = data.iprint;
    column->characters = data.characters;
    column->text_limit = data.text_limit;
    if (data.table_body == UNDO_PLAIN_COLUMN)
    {
        column->minimum = data.minimum;
        column->maximum = data.maximum;
    }
    else if (data.table_body == UNDO_BODY_LEVEL_VALUE)
        column->level_value = data.level_value;
    Put_Text(column->description, data.description_in_block ? data.description.block : data.description.text);
}

void Restore_Table(Sheet* sheet, const Undo_Table& data)
{
    sheet->table_kind = data.table_kind;
    sheet->has_margins = data.has_margins;
    sheet->table_option = data.table_option;
    sheet->tables_in_columns = data.tables_in_columns;
    sheet->row_factor_kind = data.row_factor_kind;
    sheet->row_factor_number = data.row_factor_number;
    sheet->row_factor_decimals = data.row_factor_decimals;
    sheet->title_is_plain = data.title_is_plain;
    sheet->margin_level = data.margin_level;
    sheet->table_ways = data.table_ways;
    Put_Text(sheet->row_factor_name, data.row_factor_name);
    Put_Text(sheet->title_name, data.text_in_block ? data.table_text.block : data.table_text.text);
}

void Restore_Conditional_Format(Column* column, const Undo_Conditional_Format& data)
{
    column->has_conditional_format = data.has_conditional_format;
    for (int rule = 0; rule < CONDITION_RULES; ++rule)
    {
        column->condition_kinds[rule] = data.kinds[rule];
        column->condition_values[rule] = data.values[rule];
        column->condition_colours[rule] = data.colours[rule];
        column->background_values[rule] = data.background_values[rule];
    }
    column->background_kind = data.background_kind;
    column->background_colour = data.background_colour;
    column->scale_palette = data.scale_palette;
    column->scale_reversed = data.scale_reversed;
    column->scale_low = data.scale_low;
    column->scale_high = data.scale_high;
    column->scale_intensity = data.scale_intensity;
}

// The entry that undoes putting `entry` back: the same action on the same subject, except for a
// whole copy, whose counter-entry is a new copy of the column as it is now.
void Record_Counter_Entry(Sheet* sheet, const Undo_Entry& entry)
{
    if (entry.action != UNDO_COLUMN_COPY)
    {
        Record_Undo(sheet, entry.action, entry.subject.column);
        return;
    }
    if (Column* target = Copied_Column(sheet, entry))
        Record_Column_Copy(target, "This operation cannot be undone due memory restrictions", "change of",
                           "change the column");
}

int32_t Step_Back(int32_t index, int32_t size)
{
    return index == 0 ? size - 1 : index - 1;
}

bool Is_Group_Close(const Undo_Entry& entry)
{
    return entry.action == UNDO_GROUP_CLOSE && entry.subject.code >= GROUP_FIRST_CODE &&
           entry.subject.code < SMALL_SUBJECT_LIMIT;
}

bool Is_Group_Open(const Undo_Entry& entry)
{
    return entry.action == UNDO_GROUP_OPEN && entry.subject.code == 0;
}

bool Is_Row_Entry(const Undo_Entry& entry)
{
    return entry.action >= 0 &&
           (entry.subject.code == UNDO_ROW_DELETED || entry.subject.code == UNDO_ROW_INSERTED);
}

bool Is_Own_Column(const Sheet* sheet, const Undo_Entry& entry)
{
    return entry.subject.code >= SMALL_SUBJECT_LIMIT && entry.subject.code != UNDO_FORGOTTEN_COLUMN &&
           Is_Column_Of(sheet, entry.subject.column);
}

int32_t Type_Of_Word(const char* word)
{
    static const struct
    {
        const char* word;
        int32_t type;
    } types[] = {{"FACTOR", COLUMN_FACTOR},       {"TEXT", COLUMN_TEXT},
                 {"VARIATE", COLUMN_VARIATE},     {"LONGTEXT", COLUMN_LONG_TEXT},
                 {"UNITNUM", COLUMN_UNIT_NUMBER}, {"UNITTEXT", COLUMN_UNIT_TEXT}};
    for (const auto& each : types)
        if (std::strcmp(word, each.word) == 0)
            return each.type;
    return 0;
}

// Entries whose undo is an operation of the model (rows, cell colours, sorts) or a sheet-wide
// setting (the restriction), besides those Restore_Undo_Entry puts back.
bool Is_Replayable(const Sheet* sheet, const Undo_Entry& entry)
{
    // The rows an operation names are those of its own steps, which the earlier replays bring back.
    if (Is_Row_Entry(entry))
        return true;
    switch (entry.action)
    {
    case UNDO_CELL_COLOUR:
    case UNDO_HIDDEN:
    case UNDO_POSITION:
        return Is_Own_Column(sheet, entry);
    case UNDO_TYPE:
        return Is_Own_Column(sheet, entry) && Type_Of_Word(entry.data.type.word) != 0;
    case UNDO_CALCULATION:
    case UNDO_COLOUR_SOURCE:
    case UNDO_COLUMN_ADDED:
    case UNDO_COLUMN_PASTED:
        return Is_Own_Column(sheet, entry);
    case UNDO_COLUMN_DELETED:
        // The entry keeps the column, outside the column list.
        return entry.subject.code >= SMALL_SUBJECT_LIMIT && entry.subject.code != UNDO_FORGOTTEN_COLUMN &&
               Is_Live_Column(entry.subject.column) && entry.subject.column->sheet == sheet &&
               !Is_Column_Of(sheet, entry.subject.column);
    case UNDO_PROTECTION:
        return entry.subject.code == 0 || Is_Own_Column(sheet, entry);
    case UNDO_SORT:
        return entry.subject.code >= SMALL_SUBJECT_LIMIT && entry.subject.code != UNDO_FORGOTTEN_COLUMN &&
               Is_Live_Column(entry.subject.column) && entry.subject.column->sheet == sheet;
    case UNDO_RESTRICTION:
    case UNDO_ROWS_INSERTED:
    case UNDO_TEMP_MISSING:
        return true;
    case UNDO_FREEZE:
        return entry.data.flag == 0 ||
               entry.subject.code <= static_cast<uintptr_t>(std::max(sheet->column_count, 0));
    case UNDO_WINDOW_SIZE:
        return Is_Live_Book(sheet->book) || sheet->window;
    case UNDO_TABBED_TABLE:
        return Is_Live_Book(sheet->book);
    case UNDO_ROWS_DELETED:
        return entry.subject.block != nullptr;
    default:
        return Is_Restorable_Undo_Entry(sheet, entry) != 0;
    }
}

// A type entry is undone by the conversion back, whose own entries are the counter-entries. A
// date variate made of texts reads them as dates in its format again.
int Replay_Type(Column* column, const Undo_Type& data)
{
    const int32_t type = Type_Of_Word(data.word);
    const bool date = type == COLUMN_VARIATE && data.date == 5;
    if (column->column_type == type && !date)
        return 1;
    int done = 0;
    if (date && Is_Text_Column_Type(column->column_type))
        done = Text_to_Variate(column, 1, data.date_format);
    else
        done = Change_Column_Type(column, column->column_type, type, 0, 0, 0, -1.0);
    if (done && date)
    {
        column->format = FORMAT_DATE;
        column->date_format = data.date_format;
        column->date_base = data.date_base;
    }
    return done;
}

// A calculation back as it was: none (mode 8), or its text and update mode.
void Restore_Calculation(Column* column, const Undo_Calculation& data)
{
    if (data.mode == 8)
    {
        platform::MemFree(column->calculation);
        column->calculation = nullptr;
        column->calculation_mode = 0;
        return;
    }
    const char* text = data.in_block ? data.calculation.block : data.calculation.text;
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(Sheet_Alloc(length + 1, column));
    if (!copy)
        return;
    std::memcpy(copy, text, length + 1);
    platform::MemFree(column->calculation);
    column->calculation = copy;
    column->calculation_mode = data.mode;
}

bool Restriction_Bit(const Undo_Entry& entry, int32_t row)
{
    const int32_t byte = row / 8;
    const auto bit = static_cast<unsigned char>(1u << (row % 8));
    if (byte < UNDO_INLINE_RESTRICTION)
        return (entry.data.bytes[byte] & bit) != 0;
    const auto* overflow = static_cast<const unsigned char*>(entry.subject.block);
    return overflow && (overflow[byte - UNDO_INLINE_RESTRICTION] & bit) != 0;
}

bool Is_Symmetric_Pair_Column(const Sheet* sheet, const Column* column)
{
    return sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && column->column_type == COLUMN_SYMMETRIC &&
           column->position >= sheet->label_column_count;
}

// The sheet row of a cell entry: in a symmetric matrix the data column at position i holds the
// rows from i - label_column_count on.
int32_t Sheet_Row_Of_Cell(const Sheet* sheet, const Undo_Entry& entry)
{
    const Column* column = entry.subject.column;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && column->position >= sheet->label_column_count)
        return entry.action + column->position - sheet->label_column_count;
    return entry.action;
}

// A symmetric matrix's column deleted with its row: the row is inserted again (without a column
// of its own, and without undo: the counter-entry of the pair is the column added, whose undo
// deletes both again) and the kept column linked in on the diagonal.
int Replay_Symmetric_Pair(Sheet* sheet, Column* column, int32_t* inserted_row)
{
    const int32_t row = column->position - sheet->label_column_count;
    if (row > sheet->row_count || !Insert_Rows(sheet, row, 1, 0, 0, 0))
        return 0;
    if (!move_column(sheet, 0, column->position, column))
        return 0;
    Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
    Refresh_Row_Layout(sheet);
    Set_Sheet_Saved(sheet, 0, 0);
    *inserted_row = row;
    return 1;
}

// The frozen columns as they were: none, or frozen with the count the subject holds.
int Replay_Freeze(Sheet* sheet, const Undo_Entry& entry)
{
    Record_Undo(sheet, UNDO_FREEZE,
                Undo_Code(static_cast<uintptr_t>(sheet->frozen ? sheet->frozen_count : 0)));
    sheet->frozen = entry.data.flag ? 1 : 0;
    sheet->frozen_count = sheet->frozen ? static_cast<int32_t>(entry.subject.code) : 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Set_Fixed_Columns(sheet, sheet->frozen ? sheet->frozen_count : sheet->label_column_count);
    grid.Check_Freeze_Item(sheet, sheet->frozen != 0);
    return 1;
}

// The book window back in the rectangle the entry holds (screen coordinates), and the Book and
// its pages given the rectangle the window then has. Without a window the entry holds the
// stored rectangle, which is put back as it is.
int Replay_Window_Size(Sheet* sheet, const Undo_Entry& entry)
{
    const Window_Rect rect{entry.data.rect[0], entry.data.rect[1], entry.data.rect[2], entry.data.rect[3]};
    Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr);
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    const Toolkit_Window window = book && book->window ? book->window : sheet->window;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    if (window && entry.flag == 1 && shell.Set_Window_Maximised(window, true))
    {
        if (book)
            Set_Book_Window_Rect(book, nullptr);
        return 1;
    }
    if (window && shell.Set_Window_Screen_Rect(window, rect))
    {
        if (book)
            Set_Book_Window_Rect(book, nullptr);
        return 1;
    }
    if (book)
        Set_Book_Window_Rect(book, &rect);
    else
        sheet->window_rect = rect;
    return 1;
}

// The cell's temporary-missing note as the entry holds it: put back, or removed again (whose
// removal records the counter-entry itself).
int Replay_Temp_Missing(Sheet* sheet, const Undo_Entry& entry)
{
    const auto row = static_cast<int32_t>(entry.subject.code & 0xFFFFFFu);
    const auto column = static_cast<int32_t>((entry.subject.code >> 24) & 0xFFu);
    const Undo_Temp_Missing& data = entry.data.temp_missing;
    const int32_t index = Find_Temp_Missing_Note(sheet, row, column);
    if (!data.present)
        return index < 0 ? 1 : Delete_Cell_Note(index, 1);
    if (index >= 0)
        return 1;
    Record_Undo(sheet, UNDO_TEMP_MISSING, entry.subject.block);
    return Put_Back_Temp_Missing_Note(sheet, row, column, data.in_block ? data.text.block : data.text.text,
                                      data.length, data.text_kind, data.rect);
}

// Puts back one entry of an operation being undone or redone; its counter-entry goes to the
// other ring (the flags of Undo_Globals say which). A row that the replay gave back
// (`inserted_row`) gets its cells without counter-entries: the counter of the row-inserted
// entry deletes the row with its cells as they are then, which is what a redo must give back.
// A symmetric matrix's row comes back with its column (the column's entry is the newer of the
// two): the row entry then only puts back the row's marks.
int Replay_Entry(Sheet* sheet, const Undo_Entry& entry, int32_t* inserted_row)
{
    if (Is_Row_Entry(entry) && entry.subject.code == UNDO_ROW_INSERTED)
    {
        *inserted_row = -1;
        return Delete_Row(sheet, entry.action, 1, 0, 1, 1);
    }
    if (Is_Row_Entry(entry))
    {
        const bool given_back = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && entry.action == *inserted_row;
        if (!given_back && !Insert_Rows(sheet, entry.action, 1, 1, 0, 0))
            return 0;
        Row_Record* record = Get_Row_Record(sheet, entry.action);
        if (record)
        {
            record->selected = entry.data.row.selected;
            record->restricted = entry.data.row.restricted;
        }
        if (sheet->has_margins)
            sheet->margin_level = entry.data.row.margin_level;
        // Counted here: recounting the restriction would end the selection the rows carry.
        if (record && record->restricted)
        {
            ++sheet->restricted_count;
            sheet->restriction_active = 1;
        }
        // The saved restrictions got the row unrestricted with the insertion.
        for (int32_t k = 0; sheet->saved_restrictions && k < sheet->saved_restriction_count &&
                            k < 8 * UNDO_ROW_SAVED_FLAG_BYTES;
             ++k)
        {
            Saved_Restriction& saved = sheet->saved_restrictions[k];
            if (saved.flags && entry.action < saved.row_count)
                saved.flags[entry.action] = (entry.data.row.saved_flags[k / 8] >> (k % 8)) & 1u;
        }
        *inserted_row = entry.action;
        return 1;
    }
    Column* column = entry.subject.column;
    switch (entry.action)
    {
    case UNDO_CELL_COLOUR:
    {
        const Undo_Cell_Colour& colour = entry.data.cell_colour;
        if (colour.kind == 1)
            return Set_Cell_Colour(column, colour.row, colour.text_colour, colour.background);
        return Remove_Cell_Colour(column, colour.row);
    }
    case UNDO_SORT:
        return Undo_Sort(sheet, column);
    case UNDO_TYPE:
        return Replay_Type(column, entry.data.type);
    case UNDO_ROWS_DELETED:
    {
        // The counter first: the rows given back are a block inserted.
        Undo_Globals& globals = Get_Undo_Globals();
        globals.rows = {entry.data.rows.first, entry.data.rows.count, 0};
        Record_Undo(sheet, UNDO_ROWS_INSERTED, nullptr);
        if (!Restore_Row_Block(sheet, entry.data.rows,
                               static_cast<const unsigned char*>(entry.subject.block)))
            return 0;
        Refresh_Row_Layout(sheet);
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    }
    case UNDO_ROWS_INSERTED:
        return Delete_Rows(sheet, entry.data.rows.first, entry.data.rows.count, 1);
    case UNDO_COLUMN_DELETED:
        if (Is_Symmetric_Pair_Column(sheet, column))
            return Replay_Symmetric_Pair(sheet, column, inserted_row);
        // Linked in again where it stood; its counter says it was added.
        if (!move_column(sheet, 0, std::max(column->position, 1), column))
            return 0;
        Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    case UNDO_COLUMN_ADDED:
    case UNDO_COLUMN_PASTED:
        return Delete_Column(column, 1, 0, 0);
    case UNDO_CALCULATION:
        Record_Undo(sheet, UNDO_CALCULATION, column);
        Restore_Calculation(column, entry.data.calculation);
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    case UNDO_COLOUR_SOURCE:
        Record_Undo(sheet, UNDO_COLOUR_SOURCE, column);
        column->colour_source =
            entry.data.number > 0 ? Get_Column_Pointer(sheet, entry.data.number) : nullptr;
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    case UNDO_POSITION:
        return move_column(sheet, column->position,
                           static_cast<int32_t>(std::strtol(entry.data.text, nullptr, 10)), nullptr);
    case UNDO_RESTRICTION:
    {
        Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
        int32_t row = 0;
        for (Row_Record* record = sheet->first_row; record; record = record->next, ++row)
            record->restricted = Restriction_Bit(entry, row) ? 1 : 0;
        Check_Restricted_Rows(sheet, 0);
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    }
    case UNDO_TEMP_MISSING:
        return Replay_Temp_Missing(sheet, entry);
    case UNDO_FREEZE:
        return Replay_Freeze(sheet, entry);
    case UNDO_TABBED_TABLE:
        // The pages were checked before: the state is as it was, and the counter says so.
        Record_Undo(sheet, UNDO_TABBED_TABLE, nullptr);
        return 1;
    case UNDO_WINDOW_SIZE:
        return Replay_Window_Size(sheet, entry);
    case UNDO_HIDDEN:
        Record_Undo(sheet, UNDO_HIDDEN, column);
        column->hidden = entry.data.flag;
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    case UNDO_PROTECTION:
        Record_Undo(sheet, UNDO_PROTECTION, entry.subject.code == 0 ? nullptr : column);
        if (entry.subject.code == 0)
            sheet->is_protected = entry.data.flag;
        else
            column->is_protected = entry.data.flag;
        Set_Sheet_Saved(sheet, 0, 0);
        return 1;
    default:
        break;
    }
    if (entry.action >= 0 && Sheet_Row_Of_Cell(sheet, entry) == *inserted_row)
        return Restore_Undo_Entry(sheet, entry);
    Record_Counter_Entry(sheet, entry);
    return Restore_Undo_Entry(sheet, entry);
}

// The slots of the newest operation of a ring, newest first: a group back to its opening, or a
// single entry. Empty when the ring is empty, when the group's opening is no longer in the ring
// (the operation cannot be undone whole), or when one of its entries cannot be put back.
std::vector<int32_t> Newest_Operation(const Sheet* sheet, const Undo_Entry* ring, int32_t oldest,
                                      int32_t newest)
{
    std::vector<int32_t> slots;
    int32_t depth = 0;
    int32_t index = newest;
    do
    {
        const Undo_Entry& entry = ring[index];
        if (Is_Group_Close(entry))
            ++depth;
        else if (Is_Group_Open(entry))
            --depth;
        else if (!Is_Replayable(sheet, entry))
            return {};
        slots.push_back(index);
        index = Step_Back(index, sheet->undo_size);
    } while (depth > 0 && index != oldest);
    if (depth > 0)
        return {};
    return slots;
}

// The slots of the newest operation of the sheet's undo (or redo) ring; empty as
// Newest_Operation says.
std::vector<int32_t> Newest_Slots(const Sheet* sheet, bool redo)
{
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1)
        return {};
    const Undo_Entry* ring = redo ? sheet->redo_ring : sheet->undo_ring;
    const int32_t oldest = redo ? sheet->redo_oldest : sheet->undo_oldest;
    const int32_t newest = redo ? sheet->redo_newest : sheet->undo_newest;
    if (!ring || newest == oldest)
        return {};
    return Newest_Operation(sheet, ring, oldest, newest);
}

// The tabbed-table entry among the slots, or null: the operation was repeated on every page.
const Undo_Entry* Tabbed_Entry(const Sheet* sheet, bool redo, const std::vector<int32_t>& slots)
{
    const Undo_Entry* ring = redo ? sheet->redo_ring : sheet->undo_ring;
    for (int32_t index : slots)
        if (ring[index].action == UNDO_TABBED_TABLE)
            return &ring[index];
    return nullptr;
}

// Replays the entries of the slots (the newest operation of the sheet's ring).
int Replay_Slots(Sheet* sheet, bool redo, const std::vector<int32_t>& slots)
{
    const Undo_Entry* ring = redo ? sheet->redo_ring : sheet->undo_ring;
    // Copies: recording the counter-entries may grow, and so move, both rings. The blocks the
    // entries own are children of the ring and move with it.
    std::vector<Undo_Entry> entries;
    for (int32_t index : slots)
        entries.push_back(ring[index]);
    // The counter-entries are one group in the other ring, of the operation's code (a group of
    // one entry folds away).
    const void* code =
        Is_Group_Close(entries.front()) ? entries.front().subject.block : Undo_Code(GROUP_REPLAYED_ENTRY);
    Undo_Globals& globals = Get_Undo_Globals();
    (redo ? globals.redoing : globals.undoing) = 1;
    globals.group_depth = 1;
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // The operations replayed record groups of their own, which stay out of the other ring.
    globals.group_depth = 2;
    int replayed = 0;
    int32_t inserted_row = -1;
    for (const Undo_Entry& entry : entries)
        if (!Is_Group_Close(entry) && !Is_Group_Open(entry))
            replayed += Replay_Entry(sheet, entry, &inserted_row) ? 1 : 0;
    globals.group_depth = 1;
    Record_Undo(sheet, UNDO_GROUP_CLOSE, code);
    globals.group_depth = 0;
    (redo ? globals.redoing : globals.undoing) = 0;
    // Growing the rings may have failed and turned undo (or redo) off, which released them.
    if (sheet->undo_size < 1 || !(redo ? sheet->redo_ring : sheet->undo_ring))
        return replayed;
    for (int32_t index : slots)
        Free_Undo_Entry(sheet, index, redo ? 1 : 0);
    (redo ? sheet->redo_newest : sheet->undo_newest) = Step_Back(slots.back(), sheet->undo_size);
    return replayed;
}

// Undoes (redo false) or redoes the newest operation of its ring. An operation that a tabbed
// table repeated on every page (its entries hold the tabbed-table state) is undone on every
// page, so that the pages stay alike: only while the book has the pages it had then and the
// newest operation of each page is that repetition; otherwise on none.
int Replay_Newest_Operation(Sheet* sheet, bool redo)
{
    const std::vector<int32_t> slots = Newest_Slots(sheet, redo);
    if (slots.empty())
        return 0;
    std::vector<std::pair<Sheet*, std::vector<int32_t>>> pages{{sheet, slots}};
    if (const Undo_Entry* tabbed = Tabbed_Entry(sheet, redo, slots))
    {
        const Book* book = sheet->book;
        if (!Is_Live_Book(book) || book->page_count != tabbed->data.tabbed.page_count ||
            book->margins_tab != tabbed->data.tabbed.margins_tab)
            return 0;
        for (int32_t page = 0; page < book->page_count; ++page)
        {
            Sheet* other = book->pages[page];
            if (other == sheet)
                continue;
            std::vector<int32_t> other_slots = Newest_Slots(other, redo);
            if (other_slots.empty() || !Tabbed_Entry(other, redo, other_slots))
                return 0;
            pages.emplace_back(other, std::move(other_slots));
        }
    }
    int replayed = 0;
    for (const auto& [page, page_slots] : pages)
        replayed += Replay_Slots(page, redo, page_slots);
    return replayed;
}

} // namespace

int Is_Restorable_Undo_Entry(const Sheet* sheet, const Undo_Entry& entry)
{
    if (!Is_Live_Sheet(sheet) || !Is_Restorable_Action(entry.action))
        return 0;
    if (entry.action == UNDO_COLUMN_COPY)
        return entry.subject.code >= SMALL_SUBJECT_LIMIT && entry.subject.code != UNDO_FORGOTTEN_COLUMN &&
                       Copied_Column(const_cast<Sheet*>(sheet), entry)
                   ? 1
                   : 0;
    return entry.subject.code >= SMALL_SUBJECT_LIMIT && entry.subject.code != UNDO_FORGOTTEN_COLUMN &&
                   Is_Column_Of(sheet, entry.subject.column)
               ? 1
               : 0;
}

int Restore_Undo_Entry(Sheet* sheet, const Undo_Entry& entry)
{
    if (!Is_Restorable_Undo_Entry(sheet, entry))
        return 0;
    Column* column = entry.subject.column;
    if (entry.action >= 0)
    {
        Restore_Cell(column, entry.action, entry);
        Set_Column_Changed(column, 1);
        return 1;
    }
    switch (entry.action)
    {
    case UNDO_FACTOR:
        Restore_Factor(column, entry.data.factor);
        Set_Column_Changed(column, 1);
        break;
    case UNDO_COLUMN_COPY:
        column = Copied_Column(sheet, entry);
        if (!Restore_Column_Copy(column, entry.subject.column))
            return 0;
        Set_Column_Changed(column, 1);
        // A column given back its type is drawn aligned as that type is (its entry length and
        // the rest of its record are the copy's).
        {
            Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
            uint32_t word = 0;
            if (shell.Get_Grid_Column_Attributes(column, &word))
            {
                Apply_Justification(column, &word);
                shell.Set_Grid_Column_Attributes(column, word);
            }
        }
        break;
    case UNDO_WIDTH:
        column->width = entry.data.bytes[0];
        // The grid draws the column at its width again.
        if (column->grid_column && !column->hidden)
            Get_Sheet_Grid().Set_Column_Width(sheet, column->position, column->width * 8);
        break;
    case UNDO_ATTRIBUTES:
        Restore_Attributes(column, entry.data.attributes);
        break;
    case UNDO_SHOW_RESTRICTED:
        sheet->show_restricted = entry.data.flag;
        break;
    case UNDO_LEVEL_DISPLAY:
        column->level_display = entry.data.number;
        break;
    case UNDO_TABLE:
        Restore_Table(sheet, entry.data.table);
        break;
    case UNDO_DATE_BASE:
        column->date_base = entry.data.flag;
        break;
    case UNDO_CONDITIONAL_FORMAT:
        Restore_Conditional_Format(column, entry.data.conditional);
        break;
    case UNDO_COLUMN_COLOURS:
        column->column_text_colour = entry.data.colours.text_colour;
        column->column_background = entry.data.colours.background;
        break;
    default:
        return 0;
    }
    Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

int Undo_Newest_Entry(Sheet* sheet)
{
    return Replay_Newest_Operation(sheet, false);
}

int Redo_Newest_Entry(Sheet* sheet)
{
    return Replay_Newest_Operation(sheet, true);
}
