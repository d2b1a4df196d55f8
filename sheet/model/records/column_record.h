#pragma once

// Column: one column of a sheet, in the sheet's doubly linked column list. Its values are a
// chain of Cell_Nodes carved from blocks that hang under the column (value storage); its
// Modified_List records the rows changed since it was last written or sent; its factor part
// says what the level numbers of a factor stand for.

#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/sheet_types.h"

struct Sheet;

// Column.format
enum Display_Format_Code : int32_t
{
    FORMAT_GENERAL = 1,
    FORMAT_EXPONENT = 2,
    FORMAT_FIXED = 3,
    FORMAT_TEXT = 4,
    FORMAT_DATE = 5,
};

// Column.level_display
enum Level_Display : int32_t
{
    LEVELS_ORDINALS = 0,
    LEVELS_VALUES = 1,
    LEVELS_LABELS = 2,
};

// Rules of a column's conditional format.
constexpr int CONDITION_RULES = 3;

struct Column
{
    uint32_t marker; // COLUMN_MARKER while live, 0 once its sheet is closed
    Column* next;
    Column* previous;
    int32_t column_type;
    Sheet* sheet;
    char name[NAME_LENGTH + 1];
    char description[DESCRIPTION_SIZE];
    // A short text that engine-written book files keep with the column; empty when none.
    char note_text[NAME_LENGTH + 1];
    char* calculation; // the calculation text, or null
    Grid_Object grid_column;
    int32_t property_id;

    // The blocks behind the value chain: value_block_count entries and a null end.
    void** value_blocks;
    int32_t value_block_count;

    // The Modified_List: the rows changed since the column was last written or sent, an array
    // (child block of the column) of modified_capacity + 2 entries.
    int32_t modified_count;
    int32_t modified_capacity;
    int32_t* modified_rows;

    int32_t position; // place in the column list, 0 for the row-label column
    int32_t value_count;
    int32_t decimals; // -1 automatic
    int32_t width;
    int32_t text_limit;
    int32_t value_cursor_row; // -1 when there is no value cursor
    double level_value;       // table body columns: the column factor level they stand for
    // Table body columns: the label of the column factor level they stand for (their name,
    // unless the table keeps labels apart from the names).
    char column_label[NAME_LENGTH + 1];
    // 9999999 asks move_column to rebuild the column in place (a sheet type conversion).
    int64_t refresh_mark;
    double minimum;
    double maximum;
    int32_t format;
    int32_t justification;
    int32_t calculation_mode;
    int16_t selected;
    double selected_at;    // the date number when it was selected, which keeps the selection order
    int16_t whole_changed; // every row counts as changed; no list kept
    int16_t list_present;  // modified_rows exists
    int16_t empty_mark;
    int16_t changed; // changed since last written or sent
    int16_t is_protected;
    int16_t date_base;
    int32_t date_format;
    double created;
    int32_t max_text_length;
    int16_t hidden;
    int32_t colour_count;
    void* cell_colours;
    Column* colour_source;
    int32_t column_text_colour;
    int32_t column_background;

    // Engine settings written with the column: IPRINT (0 none, 1 identifier, 2 extra) and
    // CHARACTERS (0 unset).
    int16_t iprint;
    int16_t characters;

    // Conditional format: three rules of a comparison kind, a value and a colour, with the flag
    // that the column has them; the conditional background (a kind, a colour, three values); the
    // colour scale (palette 0 none).
    int16_t has_conditional_format;
    int16_t condition_kinds[CONDITION_RULES];
    double condition_values[CONDITION_RULES];
    int32_t condition_colours[CONDITION_RULES];
    int16_t background_kind;
    int32_t background_colour;
    double background_values[CONDITION_RULES];
    int16_t scale_palette;
    int16_t scale_reversed;
    double scale_low;
    double scale_high;
    // 0 .. 1: the scale's colours are blended toward white by this much less; 1 or more keeps them.
    double scale_intensity;
    Cell_Node* value_first;
    Cell_Node* value_last;
    Cell_Node* value_cursor;
    // Nodes carved in advance for rows added later: an unlinked chain in the column's value
    // blocks, so that rows added one at a time cost a block per quarter of the column.
    Cell_Node* value_spare;
    int32_t value_spare_count;

    // Factor part. In text columns nlevels holds the length of the longest text.
    int32_t nlevels;
    int32_t nlevel_values;
    int32_t nlabels;
    int32_t max_label_length;
    int32_t reference_level;
    Cell_Node* levels; // level values, one double per level
    Cell_Node* labels; // labels, each node pointing at a slot of LABEL_LENGTH + 1 bytes
    int32_t level_display;
    int32_t level_format;
    int32_t* level_colours;
    int32_t level_blocks;
    void** level_block_table;
    int32_t label_blocks;
    void** label_block_table;
    int16_t levels_checked;
    int16_t level_name_changed;
    // A table's classifying factor, made from a name "vclass['classification'][..." or
    // "*['classification'][..."; its name is a default column name.
    int16_t classification;

    // Text pool state of text columns: texts that outgrow their slot, and long texts, hang
    // under small pool blocks; the pool table is a child of the first value block.
    void** text_pools;
    int32_t text_pool_count;
    int32_t text_pool_current;
    int32_t text_pool_fill;
    // Texts carved to their own length (Carve_Cell_Text) instead of a slot each: chunk blocks
    // under the column, a null-ended table of them (a child of the column), and the bytes left
    // in the last one.
    void** text_chunks;
    int32_t text_chunk_count;
    int32_t text_chunk_left;

    // Kept by the book file and given back unchanged; an update from the engine reads it as 0.
    int16_t locked_in_update;
    // Made by the update that is being read; a second file column of its name finds no column.
    // Mark_Sheet_Loaded clears it.
    int16_t loaded_in_update;

    // A column of a view-only page whose values are still in the file: the offset of its first
    // value there (0: none), and the offset and row of the last text read from it, so that rows
    // shown in order read the file forward once.
    int64_t data_offset;
    int64_t text_cursor_offset;
    int32_t text_cursor_row;
};

inline bool Is_Live_Column(const Column* column)
{
    return column && column->marker == COLUMN_MARKER;
}
