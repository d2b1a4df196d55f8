/*
 * Saves the state of a sheet just before a change into its undo ring, or into the redo ring while
 * an undo is running. A change calls Record_Undo first, which checks the subject, takes the next
 * slot, releases what the slot held and has Fill_Entry copy the present state; closing a group
 * then folds it when it holds one action or none. Both rings share undo_size and undo_capacity in
 * the sheet. The slot at oldest is not live, so n slots hold n - 1 entries. Some actions take
 * their data from g_undo, which must be filled beforehand.
 */
#include "sheet/model/undo/undo_ring.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The first allocation holds at most this many entries, whatever the limit; Grow_Rings enlarges
// the rings once newest gets there.
constexpr int32_t FIRST_CAPACITY_LIMIT = 5000;
constexpr int32_t SMALLEST_GROWTH = 100;
// Subject values below this are codes, not addresses: null, the row-deleted and row-inserted marks
// and the group codes.
constexpr uintptr_t SMALL_SUBJECT_LIMIT = 64;

// One state for the whole program, not one for a sheet: the undoing and redoing flags, the group
// depth, and the cell colour or row data that a caller sets before Record_Undo.
Undo_Globals g_undo;

// One of the two rings of a sheet, seen through its fields.
struct Ring
{
    // These are references to the sheet's own fields, so a Ring passed by value still moves the
    // sheet's indices, and entries follows the pointer when Grow_Rings replaces it.
    Undo_Entry*& entries;
    // The live entries run from the slot after oldest up to newest; oldest equal to newest means
    // an empty ring.
    int32_t& oldest;
    int32_t& newest;
    bool redo;
};

Ring Undo_Ring_Of(Sheet* sheet)
{
    return {sheet->undo_ring, sheet->undo_oldest, sheet->undo_newest, false};
}

Ring Redo_Ring_Of(Sheet* sheet)
{
    return {sheet->redo_ring, sheet->redo_oldest, sheet->redo_newest, true};
}

// Indices wrap at undo_size, not at the allocated capacity: with a size of 5, stepping back from 0
// gives 4. Record_Undo grows the rings before it uses a slot at the capacity, so by the time
// newest wraps, the whole size is allocated.
int32_t Step_Back(int32_t index, int32_t size)
{
    return index == 0 ? size - 1 : index - 1;
}

bool Redo_Enabled(const Sheet* sheet)
{
    return sheet->view_options && sheet->view_options->enable_redo;
}

// Compares addresses only and never reads through subject, so it can be asked about a code or
// about a pointer whose column is gone.
bool Is_Column_Of(const Sheet* sheet, const void* subject)
{
    if (!subject)
        return false;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column == subject)
            return true;
    return false;
}

// Used to choose the message for a refused cell entry: a column of another open sheet is reported
// differently from a value that is no column at all.
bool Is_Column_Of_Open_Sheet(const void* subject)
{
    for (int n = 1; const Sheet* sheet = Get_Open_Sheet(n); ++n)
        if (Is_Column_Of(sheet, subject))
            return true;
    return false;
}

// Columns that an entry keeps are no longer linked into the sheet (a sort's scratch column, a
// whole copy): they still belong to it.
bool Is_Kept_Column_Of(const Sheet* sheet, const void* subject)
{
    if (Is_Column_Of(sheet, subject))
        return true;
    const auto* column = static_cast<const Column*>(subject);
    // The codes and the forgotten mark are ruled out before Is_Live_Column gets the pointer, and
    // column->sheet is read only after that test.
    return reinterpret_cast<uintptr_t>(subject) >= SMALL_SUBJECT_LIMIT &&
           reinterpret_cast<uintptr_t>(subject) != UNDO_FORGOTTEN_COLUMN && Is_Live_Column(column) &&
           column->sheet == sheet;
}

// Actions whose subject is a Column of the sheet.
bool Takes_Column(int32_t action)
{
    // The subjects of these actions can be 64 or more without being a column: a packed cell, a
    // column number for a freeze, or a block of restriction bits or row data. Without this list
    // they would be followed as Column pointers. A new action with such a subject must be added
    // here.
    switch (action)
    {
    case UNDO_RESTRICTION:
    case UNDO_TEMP_MISSING:
    case UNDO_FREEZE:
    case UNDO_WINDOW_SIZE:
    case UNDO_TABBED_TABLE:
    case UNDO_ROWS_DELETED:
    case UNDO_ROWS_INSERTED:
        return false;
    default:
        return action < 0;
    }
}

// Fill_Entry, Release_Entry and Forget_Undo_Columns ask this before they use subject.column. A
// zeroed entry has code 0 and gives false, so an unused slot is handled like any other.
bool Has_Column_Subject(const Undo_Entry& entry)
{
    if (entry.subject.code < SMALL_SUBJECT_LIMIT || entry.subject.code == UNDO_FORGOTTEN_COLUMN)
        return false;
    return entry.action >= 0 || Takes_Column(entry.action);
}

bool Is_Group_Open(const Undo_Entry& entry)
{
    // The action alone does not decide it, because Is_Valid_Entry also accepts this action with a
    // small nonzero code.
    return entry.action == UNDO_GROUP_OPEN && entry.subject.code == 0;
}

// A number as the general format with 18 decimals writes it, whatever the process locale.
void Write_Precise_Number(char* out, std::size_t size, double value)
{
    std::string text;
    Format_Number(&text, value, DISPLAY_GENERAL, 18, -HUGE_VAL);
    Copy_Bounded_String(out, size, text.c_str());
}

// Keeps the cell as text for text, factor and numeric columns alike; "*" stands for a missing
// value. Only a long text that does not fit goes into a block of its own.
void Fill_Cell(Undo_Entry& entry, Column* column, int32_t row, void* ring_block)
{
    // A row without a node is recorded as an empty text, or as missing in a column that holds
    // numbers.
    const Cell_Node* node = Get_Row_Pointer(column, row);
    if (Is_Text_Column_Type(column->column_type))
    {
        const char* text = node && node->value.text ? node->value.text : "";
        const std::size_t length = std::strlen(text);
        // Text of an ordinary text column stays in the entry even when it is longer, cut to
        // UNDO_INLINE_TEXT characters; only COLUMN_LONG_TEXT can go on to the block below.
        if (column->column_type != COLUMN_LONG_TEXT || length <= UNDO_INLINE_TEXT)
        {
            Copy_Bounded_String(entry.data.text,
                                std::min<std::size_t>(UNDO_INLINE_TEXT + 1, sizeof entry.data.text), text);
            return;
        }
        auto* block = static_cast<char*>(Sheet_Alloc(length + 1, ring_block));
        if (!block)
            return;
        std::memcpy(block, text, length + 1);
        // The two marks tell Release_Entry that the data is a pointer to be freed and not inline
        // text, as the action of a cell entry is just its row number.
        entry.data.long_text = {UNDO_LONG_TEXT_MARK_1, UNDO_LONG_TEXT_MARK_2, block};
        return;
    }
    const double value = node ? node->value.number : column->sheet->missing_value;
    if (column->column_type == COLUMN_FACTOR)
    {
        // Factor cells hold level numbers from 1 up, so anything lower is missing. Level 12 is
        // stored as "12".
        if (value < 1)
            Copy_Bounded_String(entry.data.text, sizeof entry.data.text, "*");
        else
            Copy_Bounded_String(entry.data.text, sizeof entry.data.text,
                                Format_Double(value, std::chars_format::general, 6).c_str());
        return;
    }
    // Everything at or below the sheet's missing value counts as missing, so the test is not for
    // equality.
    if (value <= column->sheet->missing_value)
        Copy_Bounded_String(entry.data.text, sizeof entry.data.text, "*");
    else
        Write_Precise_Number(entry.data.text, sizeof entry.data.text, value);
}

// A table body column of a multi-way table that is not in columns stands for a level of the
// last classifying factor: a text for table kinds 0 and 2, a value for 1 and 3.
int16_t Table_Body_Kind(const Column* column)
{
    const Sheet* sheet = column->sheet;
    if (column->column_type != COLUMN_TABLE_BODY || !sheet || sheet->table_ways <= 1 ||
        sheet->tables_in_columns)
        return UNDO_PLAIN_COLUMN;
    return sheet->table_kind == 1 || sheet->table_kind == 3 ? UNDO_BODY_LEVEL_VALUE : UNDO_BODY_LEVEL_TEXT;
}

// Takes the column's name, type and display settings in one entry. What is stored depends on
// table_body: a column that stands for a level value keeps level_value and neither name nor
// limits, while one that stands for a level text keeps the name without limits.
void Fill_Attributes(Undo_Attributes& data, const Column* column, void* ring_block)
{
    data.table_body = Table_Body_Kind(column);
    if (data.table_body != UNDO_BODY_LEVEL_VALUE)
        Copy_Bounded_String(data.name, sizeof data.name, column->name);
    data.column_type = static_cast<int16_t>(column->column_type);
    data.decimals = static_cast<int16_t>(column->decimals);
    data.width = static_cast<int16_t>(column->width);
    data.format = static_cast<int16_t>(column->format);
    data.justification = static_cast<int16_t>(column->justification);
    // Base and format share one number: base 1 with format 5 gives 69, and 69 / 64 = 1 with
    // remainder 5 gives them back. This holds while date_format stays within 0 to 63.
    data.date_code = static_cast<int16_t>(column->date_base * 64 + column->date_format);
    if (column->column_type == COLUMN_FACTOR)
    {
        data.level_display = static_cast<int16_t>(column->level_display);
        data.reference_level = static_cast<int16_t>(column->reference_level);
    }
    data.iprint = static_cast<int16_t>(column->iprint);
    data.characters = static_cast<int16_t>(column->characters);
    data.text_limit = static_cast<int16_t>(column->text_limit);
    if (data.table_body == UNDO_PLAIN_COLUMN)
    {
        data.minimum = column->minimum;
        data.maximum = column->maximum;
    }
    else if (data.table_body == UNDO_BODY_LEVEL_VALUE)
        data.level_value = column->level_value;
    // The length is bounded by the array, so a description that fills it without a terminator is
    // not read past its end.
    const std::size_t length = strnlen(column->description, sizeof column->description);
    if (length < sizeof data.description.text)
    {
        Copy_Bounded_String(data.description.text, sizeof data.description.text, column->description);
        return;
    }
    auto* block = static_cast<char*>(Sheet_Alloc(length + 1, ring_block));
    if (!block)
        return;
    std::memcpy(block, column->description, length);
    data.description.block = block;
    // This flag tells whether the description union holds the text or a pointer; Release_Entry
    // frees the block only when it is set.
    data.description_in_block = 1;
}

// The word records the column's type for a type change. Types without a word of their own, such as
// a table body, give an empty text.
const char* Type_Word(int32_t column_type)
{
    switch (column_type)
    {
    case COLUMN_FACTOR:
        return "FACTOR";
    case COLUMN_TEXT:
        return "TEXT";
    case COLUMN_VARIATE:
        return "VARIATE";
    case COLUMN_LONG_TEXT:
        return "LONGTEXT";
    case COLUMN_UNIT_NUMBER:
        return "UNITNUM";
    case COLUMN_UNIT_TEXT:
        return "UNITTEXT";
    default:
        return "";
    }
}

// Copies the factor's lists into up to three flat arrays, which Release_Entry frees one by one. An
// array that the column does not have is not allocated, so its pointer stays null from the cleared
// entry.
void Fill_Factor(Undo_Factor& data, const Column* column, void* ring_block)
{
    // A negative level count is taken as 0, which keeps the sizes below from turning into huge
    // unsigned numbers.
    const int32_t levels = std::max(column->nlevels, 0);
    data.nlevels = levels;
    data.level_display = column->level_display;
    data.format = column->level_format;
    data.max_label_length = column->max_label_length;
    data.column_format = column->format;
    data.text_limit = column->text_limit;
    data.reference_level = column->reference_level;
    // -1 means that no colour source was recorded. The source is kept as a position, not as a
    // pointer, so the entry does not depend on that column staying in memory.
    data.colour_source_position = -1;
    if (column->levels && levels > 0)
    {
        data.level_values = static_cast<double*>(Sheet_Alloc(sizeof(double) * levels, ring_block));
        const Cell_Node* node = column->levels;
        // The walk stops at the shorter of the list and the level count, so a list that disagrees
        // with nlevels overruns neither.
        for (int32_t i = 0; data.level_values && node && i < levels; ++i, node = node->next)
            data.level_values[i] = node->value.number;
    }
    if (column->labels && levels > 0)
    {
        // Labels lie in slots of equal size, so the label of level i starts at i *
        // LABEL_SLOT_SIZE, counting from 0.
        data.labels =
            static_cast<char*>(Sheet_Alloc(static_cast<std::size_t>(LABEL_SLOT_SIZE) * levels, ring_block));
        const Cell_Node* node = column->labels;
        for (int32_t i = 0; data.labels && node && i < levels; ++i, node = node->next)
            Copy_Bounded_String(data.labels + static_cast<std::size_t>(i) * LABEL_SLOT_SIZE, LABEL_SLOT_SIZE,
                                node->value.text);
    }
    if (column->level_colours && levels > 0)
    {
        // The colour array has one element more than there are levels: 3 levels take 4 integers,
        // 16 bytes.
        const std::size_t size = sizeof(int32_t) * (levels + 1);
        data.level_colours = static_cast<int32_t*>(Sheet_Alloc(size, ring_block));
        if (data.level_colours)
            std::memcpy(data.level_colours, column->level_colours, size);
        if (Is_Live_Column(column->colour_source))
            data.colour_source_position = column->colour_source->position;
    }
}

// The settings are the sheet's, not a column's, yet Is_Valid_Entry still asks for one of its
// columns as the subject of a table entry. That also makes Release_Entry reach the case that frees
// the title block.
void Fill_Table(Undo_Table& data, const Sheet* sheet, void* ring_block)
{
    data.table_kind = sheet->table_kind;
    data.has_margins = sheet->has_margins;
    data.table_option = sheet->table_option;
    data.tables_in_columns = sheet->tables_in_columns;
    data.row_factor_kind = sheet->row_factor_kind;
    data.row_factor_number = sheet->row_factor_number;
    data.row_factor_decimals = sheet->row_factor_decimals;
    data.title_is_plain = sheet->title_is_plain;
    data.margin_level = sheet->margin_level;
    data.table_ways = sheet->table_ways;
    Copy_Bounded_String(data.row_factor_name, sizeof data.row_factor_name, sheet->row_factor_name);
    const std::size_t length = strnlen(sheet->title_name, sizeof sheet->title_name);
    if (length <= UNDO_INLINE_TABLE_TEXT)
    {
        Copy_Bounded_String(data.table_text.text, sizeof data.table_text.text, sheet->title_name);
        return;
    }
    auto* block = static_cast<char*>(Sheet_Alloc(length + 1, ring_block));
    if (!block)
        return;
    std::memcpy(block, sheet->title_name, length);
    data.table_text.block = block;
    data.text_in_block = 1;
}

// Everything here is copied by value into the entry, so Release_Entry has no block to free for it.
void Fill_Conditional_Format(Undo_Conditional_Format& data, const Column* column)
{
    data.has_conditional_format = column->has_conditional_format;
    for (int rule = 0; rule < CONDITION_RULES; ++rule)
    {
        data.kinds[rule] = column->condition_kinds[rule];
        data.values[rule] = column->condition_values[rule];
        data.colours[rule] = column->condition_colours[rule];
        data.background_values[rule] = column->background_values[rule];
    }
    data.background_kind = column->background_kind;
    data.background_colour = column->background_colour;
    data.scale_palette = column->scale_palette;
    data.scale_reversed = column->scale_reversed;
    data.scale_low = column->scale_low;
    data.scale_high = column->scale_high;
    data.scale_intensity = column->scale_intensity;
}

void Fill_Calculation(Undo_Calculation& data, const Column* column, void* ring_block)
{
    if (!column->calculation)
    {
        // Mode 8 says that the column had no calculation, which sets it apart from a calculation
        // with an empty text.
        data.mode = 8;
        return;
    }
    data.mode = static_cast<int16_t>(column->calculation_mode);
    const std::size_t length = std::strlen(column->calculation);
    if (length < sizeof data.calculation.text)
    {
        Copy_Bounded_String(data.calculation.text, sizeof data.calculation.text, column->calculation);
        return;
    }
    auto* block = static_cast<char*>(Sheet_Alloc(length + 1, ring_block));
    if (!block)
        return;
    std::memcpy(block, column->calculation, length + 1);
    data.calculation.block = block;
    data.in_block = 1;
}

// One bit per row, least significant bit first; what passes the entry goes into a block that
// the subject holds.
void Fill_Restriction(Undo_Entry& entry, Sheet* sheet, void* ring_block)
{
    // Rounds up to whole bytes: 20 rows need (20 + 7) / 8 = 3.
    const int32_t bytes = (sheet->row_count + 7) / 8;
    unsigned char* overflow = nullptr;
    if (bytes > UNDO_INLINE_RESTRICTION)
    {
        overflow = static_cast<unsigned char*>(Sheet_Alloc(bytes - UNDO_INLINE_RESTRICTION, ring_block));
        // A restriction entry is recorded with a null subject, which leaves the field free to hold
        // the overflow block. Release_Entry frees it from there.
        entry.subject.block = overflow;
    }
    int32_t row = 0;
    for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        if (!record->restricted)
            continue;
        // Row 10 is bit 2 of byte 1, which has the value 4. Bytes from UNDO_INLINE_RESTRICTION on
        // are counted from 0 again in the overflow block.
        const int32_t byte = row / 8;
        const auto bit = static_cast<unsigned char>(1u << (row % 8));
        if (byte < UNDO_INLINE_RESTRICTION)
            entry.data.bytes[byte] |= bit;
        else if (overflow)
            overflow[byte - UNDO_INLINE_RESTRICTION] |= bit;
    }
}

// The temporary-missing note of the packed cell (column position in the top 8 bits, row in the
// low 24), as it is before the change.
void Fill_Temp_Missing(Undo_Temp_Missing& data, const Sheet* sheet, uintptr_t packed, void* ring_block)
{
    // Column 3 and row 10 are packed as 3 * 16777216 + 10 = 50331658. The packing has room for
    // columns up to 255 and rows up to 16777215.
    const auto row = static_cast<int32_t>(packed & 0xFFFFFFu);
    const auto column = static_cast<int32_t>((packed >> 24) & 0xFFu);
    const int32_t index = Find_Temp_Missing_Note(sheet, row, column);
    // With no note on the cell the entry stays zeroed, and present = 0 records that there was none
    // before the change.
    if (index < 0)
        return;
    const Cell_Note& note = Get_Cell_Notes()[index];
    const int32_t length = std::max(note.text_length, 0);
    if (length > UNDO_INLINE_NOTE_TEXT)
    {
        auto* block = static_cast<char*>(Sheet_Alloc(static_cast<std::size_t>(length) + 1, ring_block));
        if (!block)
            return;
        std::memcpy(block, note.text, static_cast<std::size_t>(length));
        data.text.block = block;
        data.in_block = 1;
    }
    else
        std::memcpy(data.text.text, note.text, static_cast<std::size_t>(length));
    // Set only after the text is stored, so an entry marked present has its text in place.
    data.present = 1;
    data.text_kind = note.text_kind;
    data.length = length;
    data.rect = note.window_rect;
}

void Fill_Window_Rect(Undo_Entry& entry, const Window_Rect& rect)
{
    entry.data.rect[0] = rect.top;
    entry.data.rect[1] = rect.left;
    entry.data.rect[2] = rect.bottom;
    entry.data.rect[3] = rect.right;
}

// Prefers the window of a live Book to the sheet's own, because pages of a Book share it. If there
// is no window or the shell cannot give its rectangle, the remembered rectangle of the same owner
// is returned.
Window_Rect Current_Window_Rect(const Sheet* sheet)
{
    Window_Rect rect{};
    const Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    Toolkit_Window window = book && book->window ? book->window : sheet->window;
    if (!window || !Get_Spreadsheet_Shell().Get_Window_Screen_Rect(window, &rect))
        rect = book ? book->window_rect : sheet->window_rect;
    return rect;
}

bool Same_Rect(const Window_Rect& a, const Window_Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Reads the state as it is now, so it must run before the change is made. Only the members that
// belong to the action are written; the others stay zero from Release_Entry.
void Fill_Entry(Undo_Entry& entry, Sheet* sheet, void* ring_block)
{
    const int32_t action = entry.action;
    // Null for group, row and sheet-wide entries. The column cases below use it unchecked, since
    // Is_Valid_Entry has already refused those actions without a column of the sheet.
    Column* column = Has_Column_Subject(entry) ? entry.subject.column : nullptr;
    if (action >= 0)
    {
        if (column)
            Fill_Cell(entry, column, action, ring_block);
        else if (entry.subject.code == UNDO_ROW_DELETED || entry.subject.code == UNDO_ROW_INSERTED)
        {
            if (entry.subject.code == UNDO_ROW_DELETED)
            {
                // A deleted row takes its marks with it, so they are kept here; the cells of the
                // row have their own entries.
                const Row_Record* record = Get_Row_Record(sheet, action);
                entry.data.row.selected = record ? record->selected : 0;
                entry.data.row.restricted = record ? record->restricted : 0;
                std::memset(entry.data.row.saved_flags, 0, sizeof entry.data.row.saved_flags);
                // One bit for each saved restriction that includes the row: number 10 is bit 2 of
                // byte 1. The loop ends at 8 * UNDO_ROW_SAVED_FLAG_BYTES, the number of bits the
                // entry has.
                for (int32_t k = 0; sheet->saved_restrictions && k < sheet->saved_restriction_count &&
                                    k < 8 * UNDO_ROW_SAVED_FLAG_BYTES;
                     ++k)
                {
                    const Saved_Restriction& saved = sheet->saved_restrictions[k];
                    // A saved restriction may cover fewer rows than the sheet has now, so its
                    // row_count is checked before its flags are read.
                    if (saved.flags && action < saved.row_count && saved.flags[action])
                        entry.data.row.saved_flags[k / 8] |= static_cast<unsigned char>(1u << (k % 8));
                }
            }
            if (sheet->has_margins)
                entry.data.row.margin_level = sheet->margin_level;
        }
        return;
    }
    switch (action)
    {
    case UNDO_WIDTH:
        // The width is kept in one byte: a width of 300 is recorded as 255 and a negative one as
        // 0.
        entry.data.bytes[0] = static_cast<unsigned char>(std::clamp(column->width, 0, 255));
        break;
    case UNDO_ATTRIBUTES:
        Fill_Attributes(entry.data.attributes, column, ring_block);
        break;
    case UNDO_TYPE:
        Copy_Bounded_String(entry.data.type.word, sizeof entry.data.type.word,
                            Type_Word(column->column_type));
        // A date column is a variate with the date format, so the word VARIATE does not tell it
        // from a plain number column. The date format and base are recorded along with it.
        if (column->column_type == COLUMN_VARIATE && column->format == FORMAT_DATE)
        {
            entry.data.type.date = 5;
            entry.data.type.date_format = column->date_format;
            entry.data.type.date_base = column->date_base;
        }
        break;
    case UNDO_POSITION:
    case UNDO_COLUMN_COPY:
        std::snprintf(entry.data.text, sizeof entry.data.text, "%ld", static_cast<long>(column->position));
        break;
    case UNDO_RESTRICTION:
        Fill_Restriction(entry, sheet, ring_block);
        break;
    case UNDO_PROTECTION:
        // A null subject means the protection of the sheet as a whole, which Is_Valid_Entry allows
        // for this action.
        entry.data.flag = column ? column->is_protected : sheet->is_protected;
        break;
    case UNDO_FACTOR:
        Fill_Factor(entry.data.factor, column, ring_block);
        break;
    case UNDO_SHOW_RESTRICTED:
        entry.data.flag = sheet->show_restricted;
        break;
    case UNDO_LEVEL_DISPLAY:
        entry.data.number = column->level_display;
        break;
    case UNDO_TABLE:
        Fill_Table(entry.data.table, sheet, ring_block);
        break;
    case UNDO_CONDITIONAL_FORMAT:
        Fill_Conditional_Format(entry.data.conditional, column);
        break;
    case UNDO_CALCULATION:
        Fill_Calculation(entry.data.calculation, column, ring_block);
        break;
    case UNDO_DATE_BASE:
        entry.data.flag = column->date_base;
        break;
    case UNDO_FREEZE:
        entry.data.flag = sheet->frozen;
        break;
    case UNDO_TEMP_MISSING:
        Fill_Temp_Missing(entry.data.temp_missing, sheet, entry.subject.code, ring_block);
        break;
    case UNDO_WINDOW_SIZE:
    {
        Fill_Window_Rect(entry, Current_Window_Rect(sheet));
        // A maximised window is given back maximised, not as a window of the maximised size.
        const Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
        const Toolkit_Window window = book && book->window ? book->window : sheet->window;
        entry.flag = window && Get_Spreadsheet_Shell().Is_Window_Maximised(window) ? 1 : 0;
        break;
    }
    case UNDO_CELL_COLOUR:
        // The colour comes from the caller: g_undo.cell_colour must be set before Record_Undo is
        // called for this action.
        entry.data.cell_colour = g_undo.cell_colour;
        break;
    case UNDO_HIDDEN:
        entry.data.flag = column->hidden;
        break;
    case UNDO_TABBED_TABLE:
        // Without a live Book both numbers stay 0. The page count lets an undo notice that the
        // pages have changed since.
        if (Is_Live_Book(sheet->book))
            entry.data.tabbed = {sheet->book->margins_tab, sheet->book->page_count};
        break;
    case UNDO_COLOUR_SOURCE:
        // Here 0 means no live colour source, unlike the factor entry, which uses -1.
        entry.data.number = Is_Live_Column(column->colour_source) ? column->colour_source->position : 0;
        break;
    case UNDO_COLUMN_COLOURS:
        entry.data.colours = {column->column_text_colour, column->column_background};
        break;
    case UNDO_ROWS_INSERTED:
        // An inserted block needs only its first row and count, because undoing it deletes those
        // rows; hence 0 bytes of data.
        entry.data.rows = {g_undo.rows.first, g_undo.rows.count, 0};
        break;
    case UNDO_ROWS_DELETED:
    {
        entry.data.rows = {g_undo.rows.first, g_undo.rows.count, g_undo.rows.bytes};
        // The row data is copied, so the caller keeps its own buffer. At least one byte is
        // requested, so the size passed is never 0.
        auto* block =
            static_cast<unsigned char*>(Sheet_Alloc(std::max<uint64_t>(g_undo.rows.bytes, 1), ring_block));
        if (block && g_undo.row_data)
            std::memcpy(block, g_undo.row_data, g_undo.rows.bytes);
        // The null subject of the request gives way to the data block, which Release_Entry frees
        // through this field.
        entry.subject.block = block;
        break;
    }
    default: // the column alone says it: deleted, added, pasted, sorted
        break;
    }
}

// The check of an entry before it takes a slot; false after the message (or silently for a
// window size that did not change).
bool Is_Valid_Entry(Sheet* sheet, int32_t action, const void* subject)
{
    const auto code = reinterpret_cast<uintptr_t>(subject);
    // The order of the tests matters: the null and row codes are looked at before the general
    // range below 64, and only a value past that range is compared with columns.
    if (action >= 0)
    {
        if (code == 0)
        {
            if (action == UNDO_GROUP_OPEN)
                return true;
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Undo Grouping data.");
            return false;
        }
        if (code == UNDO_ROW_DELETED)
        {
            if (action < sheet->row_count)
                return true;
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Delete row Undo data.");
            return false;
        }
        if (code == UNDO_ROW_INSERTED)
        {
            // Equality is allowed here, unlike for a deletion, because a row can be inserted after
            // the last one: a sheet of 10 rows accepts row 10 for an insertion but not for a
            // deletion.
            if (action <= sheet->row_count)
                return true;
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Insert row Undo data.");
            return false;
        }
        if (code < SMALL_SUBJECT_LIMIT)
        {
            if (action == UNDO_GROUP_OPEN || action == UNDO_GROUP_CLOSE)
                return true;
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Undo Grouping data.");
            return false;
        }
        if (Is_Column_Of(sheet, subject))
            return true;
        if (Is_Column_Of_Open_Sheet(subject))
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Column/Sheet Cell Undo data.");
        else
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Undo Record code.");
        return false;
    }
    if (action < UNDO_LOWEST_ACTION)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Undo Column code.");
        return false;
    }
    switch (action)
    {
    case UNDO_TABBED_TABLE:
        if (code == 0)
            return true;
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Tabbed Table data in Record Undo.");
        return false;
    case UNDO_WINDOW_SIZE:
        if (code != 0)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Invalid Resize window data in Record Undo.");
            return false;
        }
        // If no rectangle can be had from a window and there is no live Book, the sheet's
        // remembered rectangle is compared with itself, so nothing is recorded.
        return !Same_Rect(Current_Window_Rect(sheet), sheet->window_rect);
    case UNDO_FREEZE:
        // The subject is a column number from 0 to column_count, not a pointer.
        if (code <= static_cast<uintptr_t>(std::max(sheet->column_count, 0)))
            return true;
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Freeze Column data in Record Undo.");
        return false;
    case UNDO_TEMP_MISSING:
        if (code != 0)
            return true;
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Temp Missing Data in Record Undo.");
        return false;
    case UNDO_RESTRICTION:
        if (code == 0)
            return true;
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Restriction in Record Undo.");
        return false;
    case UNDO_ROWS_DELETED:
    case UNDO_ROWS_INSERTED:
        // Both kinds take their rows from g_undo. A deletion also needs the row data and a first
        // row inside the sheet, as it has cells to bring back.
        if (code == 0 && g_undo.rows.count > 0 && g_undo.rows.first >= 0 &&
            (action == UNDO_ROWS_INSERTED || (g_undo.row_data && g_undo.rows.first < sheet->row_count)))
            return true;
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Row Block in Record Undo.");
        return false;
    case UNDO_PROTECTION:
        if (code == 0)
            return true;
        break;
    default:
        break;
    }
    // A sort or a column copy may name a column that is not linked into the sheet. The other
    // column actions may not, so a column's deletion has to be recorded while the column is still
    // linked.
    const bool kept = action == UNDO_SORT || action == UNDO_COLUMN_COPY;
    if (kept ? Is_Kept_Column_Of(sheet, subject) : Is_Column_Of(sheet, subject))
        return true;
    if (code < SMALL_SUBJECT_LIMIT)
    {
        char message[96];
        std::snprintf(message, sizeof message,
                      "Internal Spreadsheet Error: Invalid Column ID (%lu) in Record Undo.",
                      static_cast<unsigned long>(code));
        Show_Internal_Error(message);
    }
    else
        Show_Internal_Error("Internal Spreadsheet Error: Invalid Column in Record Undo.");
    return false;
}

// Frees the redo ring and clears the option too, so Record_Undo stops recording counter-entries
// and stops clearing the redo ring at new changes.
void Turn_Redo_Off(Sheet* sheet)
{
    platform::MemFree(sheet->redo_ring);
    sheet->redo_ring = nullptr;
    sheet->redo_oldest = 0;
    sheet->redo_newest = 0;
    if (sheet->view_options)
        sheet->view_options->enable_redo = 0;
}

// Grows both rings when the newest index reached the capacity; false when the entry cannot be
// recorded.
bool Grow_Rings(Sheet* sheet, bool recording_redo)
{
    // Doubles the capacity by at least SMALLEST_GROWTH, but not past the limit: with undo_size
    // 8000 a capacity of 5000 becomes min(10000, 8000) = 8000. Both rings grow together because
    // they share undo_capacity.
    const int32_t capacity = std::min(std::max(2 * sheet->undo_capacity, SMALLEST_GROWTH), sheet->undo_size);
    const std::size_t old_bytes = sizeof(Undo_Entry) * (sheet->undo_capacity + 1);
    const std::size_t new_bytes = sizeof(Undo_Entry) * (capacity + 1);
    auto* undo = static_cast<Undo_Entry*>(platform::MemRealloc(sheet->undo_ring, new_bytes));
    if (!undo)
    {
        Show_Sheet_Message(
            "Not enough memory to store undo information.\nTurning undo off for this spreadsheet.",
            MESSAGE_WARNING);
        Turn_Redo_Off(sheet);
        // With a size of 0, Record_Undo returns at once for this sheet, so the message is shown
        // once and not at every change.
        sheet->undo_size = 0;
        sheet->undo_capacity = 0;
        sheet->undo_oldest = 0;
        sheet->undo_newest = 0;
        return false;
    }
    // The new slots must be zero, because Record_Undo releases a slot before filling it and
    // Release_Entry would take leftover bytes for pointers.
    std::memset(reinterpret_cast<char*>(undo) + old_bytes, 0, new_bytes - old_bytes);
    sheet->undo_ring = undo;
    if (sheet->redo_ring)
    {
        auto* redo = static_cast<Undo_Entry*>(platform::MemRealloc(sheet->redo_ring, new_bytes));
        if (!redo)
        {
            Show_Sheet_Message(
                "Not enough memory to store redo information.\nTurning redo off for this spreadsheet.",
                MESSAGE_WARNING);
            Turn_Redo_Off(sheet);
            // The undo ring has already grown, so the capacity must follow it even though redo is
            // lost.
            sheet->undo_capacity = capacity;
            // An undo entry can still be recorded at this point; a counter-entry cannot, as its
            // ring is gone.
            return !recording_redo;
        }
        std::memset(reinterpret_cast<char*>(redo) + old_bytes, 0, new_bytes - old_bytes);
        sheet->redo_ring = redo;
    }
    sheet->undo_capacity = capacity;
    return true;
}

// Frees what the entry owns and zeroes the slot, leaving the ring's indices to the caller. The
// action and the subject decide which member of the data is valid, so both must be as they were
// recorded.
void Release_Entry(Sheet* sheet, Undo_Entry& entry)
{
    if (Has_Column_Subject(entry))
    {
        Column* column = entry.subject.column;
        switch (entry.action)
        {
        case UNDO_CALCULATION:
            if (entry.data.calculation.in_block)
                platform::MemFree(entry.data.calculation.calculation.block);
            break;
        case UNDO_FACTOR:
            platform::MemFree(entry.data.factor.level_values);
            platform::MemFree(entry.data.factor.labels);
            platform::MemFree(entry.data.factor.level_colours);
            break;
        case UNDO_ATTRIBUTES:
            if (entry.data.attributes.description_in_block)
                platform::MemFree(entry.data.attributes.description.block);
            break;
        case UNDO_TABLE:
            if (entry.data.table.text_in_block)
                platform::MemFree(entry.data.table.table_text.block);
            break;
        case UNDO_COLUMN_DELETED:
        case UNDO_SORT:
        case UNDO_COLUMN_COPY:
            // The entry keeps the column alive; it goes with the entry unless it moved on. A column
            // the column buffer holds (a cut column) is handed back to the buffer instead.
            if (column->sheet == sheet && !Is_Column_Of(sheet, column))
            {
                if (Is_Column_Buffered(column))
                    Detach_Buffered_Column(column);
                else
                {
                    column->marker = 0;
                    column->sheet = nullptr;
                    platform::MemFree(column);
                }
            }
            break;
        default:
            // The default case also sees negative actions without blocks, so the marks are tested
            // only for cell entries.
            if (entry.action >= 0 && entry.data.long_text.mark_1 == UNDO_LONG_TEXT_MARK_1 &&
                entry.data.long_text.mark_2 == UNDO_LONG_TEXT_MARK_2)
                platform::MemFree(entry.data.long_text.block);
            break;
        }
    }
    else if (entry.action == UNDO_RESTRICTION || entry.action == UNDO_ROWS_DELETED)
    {
        platform::MemFree(entry.subject.block);
    }
    else if (entry.action == UNDO_TEMP_MISSING && entry.data.temp_missing.in_block)
    {
        platform::MemFree(entry.data.temp_missing.text.block);
    }
    // Clearing comes last, since the branches above read the entry. It also makes a second release
    // of the same slot harmless.
    std::memset(&entry, 0, sizeof entry);
}

// Empties one ring but keeps its memory, so recording can go on; the next entry goes into slot 1.
void Release_Live_Entries(Sheet* sheet, Ring ring)
{
    if (!ring.entries || sheet->undo_size < 1)
        return;
    // Indices outside the ring cannot be walked to a meeting point, so the ring is taken as full,
    // with slot 0 as the one that is not live.
    if (ring.oldest >= sheet->undo_size || ring.newest >= sheet->undo_size)
    {
        ring.oldest = 0;
        ring.newest = sheet->undo_size - 1;
    }
    for (int32_t index = ring.newest; index != ring.oldest; index = Step_Back(index, sheet->undo_size))
        Release_Entry(sheet, ring.entries[index]);
    ring.oldest = 0;
    ring.newest = 0;
}

// Whether the group that the newest entry closes still has its opening entry in the ring.
bool Group_Opening_In_Ring(const Sheet* sheet, const Ring& ring)
{
    // Counts inner groups whose closing was passed on the way back. For open A, open B, two
    // actions, close B, close A, the walk from close A meets close B (depth 1), open B (depth 0)
    // and then open A at depth 0, which is the match.
    int32_t depth = 0;
    for (int32_t index = Step_Back(ring.newest, sheet->undo_size); index != ring.oldest;
         index = Step_Back(index, sheet->undo_size))
    {
        const Undo_Entry& entry = ring.entries[index];
        // The depth goes down only when the entry is an opening, because the right side of the
        // test is not evaluated otherwise.
        if (Is_Group_Open(entry) && depth-- == 0)
            return true;
        if (entry.action == UNDO_GROUP_CLOSE && entry.subject.code >= GROUP_FIRST_CODE &&
            entry.subject.code < SMALL_SUBJECT_LIMIT)
            ++depth;
    }
    return false;
}

// Folds a group that just closed: an empty group disappears, a group of one action leaves just
// that action in the opening entry's slot. A group whose opening is no longer in the ring (the
// ring dropped it, or the history was cleared while the operation went on without undo) cannot
// be undone whole: it goes, and with it every live entry, all of which are its own.
void Fold_Closed_Group(Sheet* sheet, Ring ring)
{
    const int32_t size = sheet->undo_size;
    Undo_Entry* entries = ring.entries;
    const int32_t closing = ring.newest;
    // This comes before the folding, which relies on the opening still being a live entry.
    if (!Group_Opening_In_Ring(sheet, ring))
    {
        Release_Live_Entries(sheet, ring);
        return;
    }
    const int32_t previous = Step_Back(closing, size);
    if (previous == ring.oldest)
    {
        Release_Entry(sheet, entries[closing]);
        ring.newest = previous;
        return;
    }
    // An empty group: with the opening in slot 1 and the closing in slot 2, both are released and
    // newest goes back to 0.
    if (Is_Group_Open(entries[previous]))
    {
        Release_Entry(sheet, entries[closing]);
        Release_Entry(sheet, entries[previous]);
        ring.newest = Step_Back(previous, size);
        return;
    }
    const int32_t before = Step_Back(previous, size);
    if (before == ring.oldest)
    {
        Release_Entry(sheet, entries[closing]);
        ring.newest = previous;
        return;
    }
    // A group of one action: opening in slot 1, action in 2 and closing in 3 become the action
    // alone in slot 1. Groups of two or more actions match none of these cases and keep their
    // opening and closing entries.
    if (Is_Group_Open(entries[before]))
    {
        Release_Entry(sheet, entries[closing]);
        Release_Entry(sheet, entries[before]);
        entries[before] = entries[previous];
        // The copy moved the ownership of any block to the opening's slot. The old slot is wiped
        // and not released, as a release would free the block that the copy still uses.
        std::memset(&entries[previous], 0, sizeof(Undo_Entry));
        ring.newest = before;
    }
}

} // namespace

Undo_Globals& Get_Undo_Globals()
{
    return g_undo;
}

// Gives 1 when undo is ready or the limit is 0, which means undo is off, and 0 for a sheet that is
// not live or when the undo ring cannot be allocated.
int Allocate_Undo_Rings(Sheet* sheet, int32_t limit, int redo)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    sheet->undo_size = std::clamp(limit, 0, UNDO_LIMIT_MAX);
    if (sheet->undo_size == 0)
        return 1;
    // A limit of 8000 starts with a capacity of 5000 and 5001 slots; the rest is allocated only if
    // it is needed.
    const int32_t capacity = std::min(sheet->undo_size, FIRST_CAPACITY_LIMIT);
    const std::size_t bytes = sizeof(Undo_Entry) * (capacity + 1);
    sheet->undo_ring = static_cast<Undo_Entry*>(Sheet_Alloc(bytes, sheet));
    if (!sheet->undo_ring)
    {
        sheet->undo_size = 0;
        return 0;
    }
    sheet->undo_capacity = capacity;
    if (redo)
    {
        sheet->redo_ring = static_cast<Undo_Entry*>(Sheet_Alloc(bytes, sheet));
        // Failing to get the redo ring is not an error: undo works without it, and the option is
        // cleared to match.
        if (!sheet->redo_ring && sheet->view_options)
            sheet->view_options->enable_redo = 0;
    }
    return 1;
}

// Must be called before the change, because the entry copies the present state. The subject is a
// column, a small code, a packed cell or a number, depending on the action.
void Record_Undo(Sheet* sheet, int32_t action, const void* subject)
{
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1)
        return;
    // A null subject makes an opening, and a group code makes a closing. Opening and closing
    // entries change nothing in the sheet themselves, so they do not mark it as unsaved.
    const bool grouping = subject == nullptr ? action == UNDO_GROUP_OPEN
                                             : action == UNDO_GROUP_CLOSE &&
                                                   reinterpret_cast<uintptr_t>(subject) >= GROUP_FIRST_CODE &&
                                                   reinterpret_cast<uintptr_t>(subject) < SMALL_SUBJECT_LIMIT;
    // While an undo runs, the changes it makes are recorded as counter-entries for redo.
    const bool recording_redo = g_undo.undoing != 0;
    if (recording_redo)
    {
        if (!sheet->redo_ring || !Redo_Enabled(sheet))
            return;
        // Only the outermost group is kept in the redo ring; the actions of inner groups are still
        // recorded, so one redo takes back the whole undo.
        if (grouping && g_undo.group_depth > 1)
            return;
    }
    else
    {
        if (!sheet->undo_ring)
            return;
        // A window size is left out because moving or resizing the window does not alter the
        // sheet's data.
        if (!grouping && action != UNDO_WINDOW_SIZE)
            Set_Sheet_Saved(sheet, 0, 0);
        // A new change makes the undone operations unfit to redo. During a redo the ring must
        // stay, as the entries not yet redone are in it.
        if (!g_undo.redoing && Redo_Enabled(sheet))
            Clear_Undo(sheet, 1);
    }
    // The check comes before any index moves, so a refused entry costs no slot and pushes out no
    // older one.
    if (!Is_Valid_Entry(sheet, action, subject))
        return;

    Ring ring = recording_redo ? Redo_Ring_Of(sheet) : Undo_Ring_Of(sheet);
    int32_t newest = ring.newest + 1 >= sheet->undo_size ? 0 : ring.newest + 1;
    if (newest >= sheet->undo_capacity)
    {
        if (!Grow_Rings(sheet, recording_redo))
            return;
        newest = ring.newest + 1 >= sheet->undo_size ? 0 : ring.newest + 1;
    }
    ring.newest = newest;
    // A full ring drops its oldest entry: with size 5, oldest 0 and newest 4, the next entry goes
    // into slot 0 and oldest moves to 1, leaving slots 2, 3, 4 and 0 live. The dropped entry in
    // slot 1 keeps its blocks until the slot is reused.
    if (ring.newest == ring.oldest)
        ring.oldest = ring.oldest + 1 >= sheet->undo_size ? 0 : ring.oldest + 1;

    // The slot may still hold an entry that is no longer live: release it before reuse.
    Undo_Entry& entry = ring.entries[ring.newest];
    Release_Entry(sheet, entry);
    entry.subject.block = const_cast<void*>(subject);
    entry.action = action;
    // The slot is zeroed by now, which the bit fields rely on, as they are filled with |=.
    Fill_Entry(entry, sheet, ring.entries);

    if (action == UNDO_GROUP_CLOSE && grouping)
        Fold_Closed_Group(sheet, ring);
}

// Compares a size in bytes with the entries a full ring can hold: undo_size 100 gives room for 99
// entries, and undo_size 1 for none. Entries already in the ring do not count against it, since
// they can be dropped.
int Undo_Has_Room(const Sheet* sheet, uint64_t bytes)
{
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1 || !sheet->undo_ring)
        return 0;
    // A ring of n slots holds n - 1 entries.
    return bytes <= static_cast<uint64_t>(sheet->undo_size - 1) * sizeof(Undo_Entry) ? 1 : 0;
}

// Gives 1 to go ahead as usual, 0 when the user declines and 2 to go ahead without undo. On 2 the
// caller must make the change without recording it.
int Ask_Undo_Room(Sheet* sheet, uint64_t bytes, const char* what, const char* action)
{
    // With undo off there is nothing to lose, so no question is asked.
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1 || !sheet->undo_ring || Undo_Has_Room(sheet, bytes))
        return 1;
    // The advice to raise the limit is given only where a larger limit would hold the change.
    const bool larger_limit_holds = sheet->undo_size < UNDO_LIMIT_MAX &&
                                    bytes <= static_cast<uint64_t>(UNDO_LIMIT_MAX - 1) * sizeof(Undo_Entry);
    const std::string question =
        std::string("There is not enough room to undo ") + what + ".\n" +
        (larger_limit_holds ? "The undo limit can be increased in the Spreadsheet options.\n" : "") +
        "Do you want to " + action + " without undo?";
    if (Ask_Sheet_Question(question.c_str(), QUESTION_YES_NO, 2) != ANSWER_YES)
        return 0;
    // The older entries describe the sheet as it was before a change that will not be recorded, so
    // undoing them afterwards would act on the wrong rows or values.
    Clear_Undo(sheet, 0);
    return 2;
}

// Empties the redo ring in either case, because counter-entries make no sense once the history
// before them is gone or a new change is made.
void Clear_Undo(Sheet* sheet, int redo_only)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (!redo_only && sheet->undo_ring)
    {
        Release_Live_Entries(sheet, Undo_Ring_Of(sheet));
        // The mode and depth are reset only with the undo ring. A clearing of redo alone happens
        // inside Record_Undo, where an open group must keep its depth.
        g_undo.undoing = 0;
        g_undo.group_depth = 0;
    }
    Release_Live_Entries(sheet, Redo_Ring_Of(sheet));
}

// Counts entries in the ring, not operations or calls of Record_Undo: a group of one action has
// become a single entry, and a larger one also counts its opening and closing.
void Discard_Recent_Undo(Sheet* sheet, int32_t count)
{
    if (!Is_Live_Sheet(sheet) || !sheet->undo_ring || sheet->undo_size < 1)
        return;
    Ring ring = Undo_Ring_Of(sheet);
    if (ring.oldest >= sheet->undo_size || ring.newest >= sheet->undo_size)
        return;
    for (int32_t n = 0; n < count && ring.newest != ring.oldest; ++n)
    {
        Release_Entry(sheet, ring.entries[ring.newest]);
        ring.newest = Step_Back(ring.newest, sheet->undo_size);
    }
}

// Takes the ring back to an earlier value of undo_newest: with saved 4 and newest 7, the entries
// in slots 7, 6 and 5 are released.
void Roll_Back_Undo(Sheet* sheet, int32_t saved)
{
    if (!Is_Live_Sheet(sheet) || !sheet->undo_ring || sheet->undo_size < 1)
        return;
    Ring ring = Undo_Ring_Of(sheet);
    if (ring.oldest >= sheet->undo_size || ring.newest >= sheet->undo_size)
        return;
    // If the ring has since dropped the saved slot, the walk does not meet it and ends at oldest,
    // with the ring empty.
    while (ring.newest != ring.oldest && ring.newest != saved)
    {
        Release_Entry(sheet, ring.entries[ring.newest]);
        ring.newest = Step_Back(ring.newest, sheet->undo_size);
    }
}

// Releases one slot without moving oldest or newest, which the caller has to do. An index equal to
// undo_capacity is valid because capacity + 1 slots are allocated.
void Free_Undo_Entry(Sheet* sheet, int32_t index, int redo)
{
    if (!Is_Live_Sheet(sheet) || index < 0 || index > sheet->undo_capacity)
        return;
    Undo_Entry* entries = redo ? sheet->redo_ring : sheet->undo_ring;
    if (entries)
        Release_Entry(sheet, entries[index]);
}

// Must run while the closing sheet's columns are still linked, since they are found by walking its
// list.
void Forget_Undo_Columns(Sheet* sheet, const Sheet* closing)
{
    if (!sheet || sheet->undo_size < 1)
        return;
    for (Ring ring : {Undo_Ring_Of(sheet), Redo_Ring_Of(sheet)})
    {
        if (!ring.entries || ring.oldest >= sheet->undo_size || ring.newest >= sheet->undo_size)
            continue;
        // Starts at oldest itself, though that slot is not live: it may hold a dropped entry that
        // still names a column and is released only on reuse.
        for (int32_t index = ring.oldest;; index = index + 1 >= sheet->undo_size ? 0 : index + 1)
        {
            Undo_Entry& entry = ring.entries[index];
            // The entry keeps its slot, so indices and groups stay intact, but Has_Column_Subject
            // is false for it from now on and the old pointer is not followed again.
            if (Has_Column_Subject(entry) && Is_Column_Of(closing, entry.subject.column))
                entry.subject.code = UNDO_FORGOTTEN_COLUMN;
            if (index == ring.newest)
                break;
        }
    }
}
