#pragma once

// Undo_Entry: one slot of a sheet's undo or redo ring. The subject and the action together say
// what the entry is; the data hold the old state, with long data in child blocks of the ring.
// The commands that apply entries read the layouts below by action.

#include "sheet/model/records/sheet_types.h"

#include <cstdint>

struct Column;

// Action codes of entries that are not a cell (a cell entry's action is its row, 0 or more).
enum Undo_Action : int32_t
{
    UNDO_GROUP_OPEN = 1,  // subject null
    UNDO_GROUP_CLOSE = 2, // subject: the group code
    UNDO_COLUMN_DELETED = -1,
    UNDO_COLUMN_ADDED = -2,
    UNDO_COLUMN_PASTED = -3,
    UNDO_WIDTH = -4,
    UNDO_ATTRIBUTES = -5,
    UNDO_TYPE = -6,
    UNDO_POSITION = -7,
    UNDO_SORT = -9,
    UNDO_COLUMN_COPY = -10,
    UNDO_RESTRICTION = -11,
    UNDO_PROTECTION = -12,
    UNDO_FACTOR = -13,
    UNDO_SHOW_RESTRICTED = -15,
    UNDO_LEVEL_DISPLAY = -16,
    UNDO_TABLE = -17,
    UNDO_TEMP_MISSING = -18,
    UNDO_CALCULATION = -20,
    UNDO_DATE_BASE = -21,
    UNDO_CONDITIONAL_FORMAT = -22,
    UNDO_FREEZE = -23,
    UNDO_WINDOW_SIZE = -24,
    UNDO_CELL_COLOUR = -25,
    UNDO_HIDDEN = -26,
    UNDO_TABBED_TABLE = -27,
    UNDO_COLOUR_SOURCE = -28,
    UNDO_COLUMN_COLOURS = -29,
    // A block of rows as one entry, however many: deleted (the subject holds a block of the
    // ring with their cells, marks and cell colours, row_block.h) or inserted.
    UNDO_ROWS_DELETED = -30,
    UNDO_ROWS_INSERTED = -31,
    UNDO_LOWEST_ACTION = -31,
};

// Subject codes of row entries (action = the row).
enum Undo_Row_Code : uintptr_t
{
    UNDO_ROW_DELETED = 1,
    UNDO_ROW_INSERTED = 2,
};

// Group codes of closing entries that the model itself uses.
enum Undo_Group_Code : uintptr_t
{
    GROUP_FIRST_CODE = 3,
    GROUP_UNDERSCORE_NAMES = 31,
    GROUP_UNIQUE_NAMES = 39,
    GROUP_TABLE_MARGINS = 46,
    // The counter-entries of a single entry undone or redone, which may be several (a type
    // entry is undone by a conversion that keeps a copy and a type entry).
    GROUP_REPLAYED_ENTRY = 60,
    GROUP_LAST_CODE = 63,
};

// Long texts of a long-text cell entry live in a block when they pass this length.
constexpr int UNDO_INLINE_TEXT = 125;
// Restriction bits kept in the entry itself; the rest go into an overflow block.
constexpr int UNDO_INLINE_RESTRICTION = 126;
constexpr int UNDO_DATA_SIZE = 160;

// Marker words that tell a long-text cell entry whose text lies in a block.
constexpr uint64_t UNDO_LONG_TEXT_MARK_1 = 0x01FF01FF01FF0100ull;
constexpr uint64_t UNDO_LONG_TEXT_MARK_2 = 0x00FF01FF01FF01FFull;

struct Undo_Long_Text
{
    uint64_t mark_1;
    uint64_t mark_2;
    char* block;
};

// Saved restrictions whose flag of a deleted row the row's entry keeps, one bit each; the rows
// of any further ones come back unrestricted in them.
constexpr int UNDO_ROW_SAVED_FLAG_BYTES = 144;

struct Undo_Row
{
    int16_t selected;
    int16_t restricted;
    int32_t margin_level;
    unsigned char saved_flags[UNDO_ROW_SAVED_FLAG_BYTES]; // bit k: restricted in saved restriction k
};

// What Undo_Attributes.table_body says: a plain column keeps its name and bounds; a table body
// column of a multi-way table not in columns keeps the level it stands for instead, as a text
// (in name, table kinds 0 and 2) or a value (in level_value, table kinds 1 and 3).
enum Undo_Table_Body : int16_t
{
    UNDO_PLAIN_COLUMN = 0,
    UNDO_BODY_LEVEL_TEXT = 1,
    UNDO_BODY_LEVEL_VALUE = 2,
};

struct Undo_Attributes
{
    char name[61]; // the name, or the level text of a table body column
    int8_t description_in_block;
    int16_t column_type;
    int16_t decimals;
    int16_t width;
    int16_t format;
    int16_t justification;
    int16_t date_code; // date_base * 64 + date_format
    int16_t level_display;
    int16_t reference_level;
    int16_t iprint;
    int16_t characters;
    int16_t text_limit; // the entry length, which the format decides
    int16_t table_body; // Undo_Table_Body
    double minimum;     // plain columns only
    double maximum;
    double level_value; // table body columns of table kinds 1 and 3 only
    union
    {
        char text[41]; // up to 40 characters
        char* block;
    } description;
};

struct Undo_Type
{
    char word[12]; // "FACTOR", "TEXT", "VARIATE", "LONGTEXT", "UNITNUM" or "UNITTEXT"
    int16_t date;  // 5 for a date variate
    int16_t date_base;
    int32_t date_format;
};

struct Undo_Factor
{
    int32_t nlevels;
    int32_t level_display;
    int32_t format; // the level format
    int32_t max_label_length;
    int32_t column_format; // the column's display format, which showing levels or labels sets
    int32_t text_limit;    // the entry length, which follows that format
    int32_t reference_level;
    int32_t colour_source_position; // -1 when none or without level colours
    double* level_values;           // copies, blocks of the ring, null when absent
    char* labels;                   // nlevels labels of 61 bytes
    int32_t* level_colours;
};

// The sheet's table text (its title) is kept in the entry up to this length, else in a block.
constexpr int UNDO_INLINE_TABLE_TEXT = 54;

struct Undo_Table
{
    int32_t table_kind;
    int16_t has_margins;
    int16_t table_option; // the flag beside has_margins
    int16_t tables_in_columns;
    int16_t row_factor_kind;
    int32_t row_factor_number;
    int16_t row_factor_decimals;
    int16_t title_is_plain; // the table-named flag
    int32_t margin_level;
    int32_t table_ways;
    char row_factor_name[61]; // the table title
    int8_t text_in_block;
    union
    {
        char text[UNDO_INLINE_TABLE_TEXT + 1];
        char* block;
    } table_text; // the sheet's title_name
};

struct Undo_Conditional_Format
{
    int16_t has_conditional_format;
    int16_t kinds[3];
    int16_t background_kind;
    int16_t scale_palette;
    int16_t scale_reversed;
    int32_t colours[3];
    int32_t background_colour;
    double values[3];
    double background_values[3];
    double scale_low;
    double scale_high;
    double scale_intensity;
};

struct Undo_Calculation
{
    int16_t mode; // calculation_mode, or 8 when the column has no calculation
    int16_t in_block;
    union
    {
        char text[124]; // up to 123 characters
        char* block;
    } calculation;
};

struct Undo_Cell_Colour
{
    int32_t kind; // 1 an entry that changes or goes, 2 an entry that is added
    int32_t row;
    int32_t text_colour;
    int32_t background;
};

struct Undo_Tabbed_Table
{
    int16_t margins_tab;
    int32_t page_count;
};

// A temporary-missing note's text is kept in the entry up to this length, else in a block.
constexpr int UNDO_INLINE_NOTE_TEXT = 135;

// The temporary-missing note of the entry's cell before the change: present with its text, kind
// and window, or absent (the change put a note back, and its undo removes the note again).
struct Undo_Temp_Missing
{
    int16_t present;
    int16_t in_block;
    int32_t text_kind;
    int32_t length;
    Window_Rect rect;
    union
    {
        char text[UNDO_INLINE_NOTE_TEXT + 1];
        char* block;
    } text;
};

struct Undo_Row_Block
{
    int32_t first;
    int32_t count;
    uint64_t bytes; // the size of a deleted block's data
};

struct Undo_Colours
{
    int32_t text_colour;
    int32_t background;
};

union Undo_Data
{
    unsigned char bytes[UNDO_DATA_SIZE];
    char text[UNDO_DATA_SIZE]; // cell texts and decimal positions
    Undo_Long_Text long_text;
    Undo_Row row;
    Undo_Attributes attributes;
    Undo_Type type;
    Undo_Factor factor;
    Undo_Table table;
    Undo_Conditional_Format conditional;
    Undo_Calculation calculation;
    Undo_Cell_Colour cell_colour;
    Undo_Tabbed_Table tabbed;
    Undo_Colours colours;
    Undo_Row_Block rows;
    Undo_Temp_Missing temp_missing;
    int16_t flag;   // protection, show_restricted, date_base, hidden, frozen
    int32_t number; // width, level_display, colour source position
    int16_t rect[4];
};
static_assert(sizeof(Undo_Row) <= UNDO_DATA_SIZE);
static_assert(sizeof(Undo_Attributes) <= UNDO_DATA_SIZE);
static_assert(sizeof(Undo_Calculation) <= UNDO_DATA_SIZE);
static_assert(sizeof(Undo_Table) <= UNDO_DATA_SIZE);
static_assert(sizeof(Undo_Conditional_Format) <= UNDO_DATA_SIZE);
static_assert(sizeof(Undo_Temp_Missing) <= UNDO_DATA_SIZE);

union Undo_Subject
{
    Column* column;
    void* block;
    uintptr_t code;
};

struct Undo_Entry
{
    Undo_Subject subject;
    int32_t action;
    int16_t flag;
    Undo_Data data;
};

// The subject argument of Record_Undo for a code or packed value.
inline void* Undo_Code(uintptr_t code)
{
    return reinterpret_cast<void*>(code);
}
