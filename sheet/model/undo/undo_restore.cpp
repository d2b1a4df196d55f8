#include "sheet/model/undo/undo_restore.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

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
    Column* copy = Copy_Column(sheet, Copied_Column(sheet, entry), 0);
    if (!copy)
        return;
    Undo_Entry* before = Get_Undo_Globals().undoing ? sheet->redo_ring : sheet->undo_ring;
    const int32_t newest = Get_Undo_Globals().undoing ? sheet->redo_newest : sheet->undo_newest;
    Record_Undo(sheet, UNDO_COLUMN_COPY, copy);
    Undo_Entry* ring = Get_Undo_Globals().undoing ? sheet->redo_ring : sheet->undo_ring;
    const int32_t now = Get_Undo_Globals().undoing ? sheet->redo_newest : sheet->undo_newest;
    if (!ring || (ring == before && now == newest) || ring[now].subject.column != copy)
        platform::MemFree(copy); // the ring did not take it
}

int32_t Step_Back(int32_t index, int32_t size)
{
    return index == 0 ? size - 1 : index - 1;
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
        break;
    case UNDO_WIDTH:
        column->width = entry.data.bytes[0];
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
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1 || !sheet->undo_ring ||
        sheet->undo_newest == sheet->undo_oldest)
        return 0;
    // A copy: recording the counter-entry may grow, and so move, both rings. The blocks the
    // entry owns are children of the ring and move with it.
    const int32_t index = sheet->undo_newest;
    const Undo_Entry entry = sheet->undo_ring[index];
    if (!Is_Restorable_Undo_Entry(sheet, entry))
        return 0;
    Undo_Globals& globals = Get_Undo_Globals();
    globals.undoing = 1;
    Record_Counter_Entry(sheet, entry);
    globals.undoing = 0;
    Restore_Undo_Entry(sheet, entry);
    if (sheet->undo_size < 1) // growing the rings failed and turned undo off
        return 1;
    Free_Undo_Entry(sheet, index, 0);
    sheet->undo_newest = Step_Back(index, sheet->undo_size);
    return 1;
}

int Redo_Newest_Entry(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->undo_size < 1 || !sheet->redo_ring ||
        sheet->redo_newest == sheet->redo_oldest)
        return 0;
    const int32_t index = sheet->redo_newest;
    const Undo_Entry entry = sheet->redo_ring[index];
    if (!Is_Restorable_Undo_Entry(sheet, entry))
        return 0;
    Undo_Globals& globals = Get_Undo_Globals();
    globals.redoing = 1;
    Record_Counter_Entry(sheet, entry);
    globals.redoing = 0;
    if (!sheet->redo_ring) // recording ran out of memory and turned redo off
        return 0;
    Restore_Undo_Entry(sheet, entry);
    Free_Undo_Entry(sheet, index, 1);
    sheet->redo_newest = Step_Back(index, sheet->undo_size);
    return 1;
}
