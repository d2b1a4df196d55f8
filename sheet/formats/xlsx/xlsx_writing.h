#pragma once

// What the xlsx writer and the sheet adder share while they write: the style category of a
// column, the colour style keys a sheet needs and the cellXfs entry of each cell, the XML of a
// number cell, a font, a fill and a shared-string item, the shared-string list of the package
// being written, and text escaping. The tables are an Xlsx_Write_State that each write makes
// for itself and hands to every function below that needs them; a new state is empty, with the
// first style number 14.

#include "sheet/formats/xlsx/xlsx_style_categories.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct Column;
struct Sheet;

// The cellXfs entries every written styles part holds first: the default and one per category.
constexpr int32_t BASE_STYLE_COUNT = 14;
// The engine's day number of day 0 of Excel's 1900 date system; also the mark of a date column
// that is written without a date format.
constexpr double EXCEL_DAY_ZERO = 109512.0;

struct Style_Key
{
    uint32_t font_colour; // 24-bit RGB, 0 none
    uint32_t fill_colour; // 24-bit RGB, 0 none
    int32_t category;
};

struct Xlsx_Write_State
{
    std::vector<Style_Key> style_keys; // each key once
    int16_t colours_used = 0;
    int16_t keys_sorted = 0;
    int32_t category_first[14] = {}; // sorted keys of category c lie at category_first[c + 1] ..
    int32_t category_last[14] = {};  // .. category_last[c + 1], when first <= last
    int32_t first_style = BASE_STYLE_COUNT;
    // The sheet adder's numbering, when installed: the cellXfs entry of each category (index
    // category + 1) and of each style key (list position).
    const int32_t* category_entries = nullptr;
    const int32_t* key_entries = nullptr;
    // The sheet adder's shared-string numbering, when installed: the position in the package of
    // each entry of the sorted list.
    const long* string_numbers = nullptr;

    int16_t old_dates_found = 0;
    std::vector<const Column*> dateless_columns; // date columns written without a date format

    // The shared strings: text pointers, sorted and made distinct by Sort_Shared_Strings. The
    // texts stay where they are (cells, labels, descriptions) or in the name pool.
    std::vector<const char*> shared_strings;
    int16_t strings_sorted = 0;
    std::deque<std::string> name_pool;

    // Colours of the fonts and fills of an existing styles part (the adder's colour mode).
    std::vector<int32_t> font_colours;
    std::vector<int32_t> fill_colours;
};

// The escaping of every text written into a part. The program's texts are UTF-8; a byte that
// is not part of a valid UTF-8 character is read as Windows-1252. '<', '>' and '&' become
// entities, and with `quotes` the double quote too; control characters (and the noncharacters
// U+FFFE and U+FFFF) become blanks. At most `limit` bytes are appended: the text is cut only
// between characters, never inside an entity or a UTF-8 sequence. The number of bytes appended.
std::size_t Append_Escaped(std::string& out, std::string_view text, std::size_t limit, bool quotes);
// 2 x "Maximum Text Length": the longest escaped shared string, description or comment.
std::size_t Escaped_Text_Limit();

// The style category of a column (see above): fixed decimals for format 3 (at most 9; -1 for
// negative decimals), date categories for format 5 by the date format code, -1 for a factor
// shown by level number, a column marked dateless, a null column and everything else.
int Column_Style_Category(const Xlsx_Write_State& state, const Column* column);

// 1 when some cell colour of the sheet is to be saved: cell colours, level colours, a column
// text or background colour, or, with "Save Conditional Format in Excel", a column's
// conditional-format rules or (with "Save Conditional Maps in Excel" too) its colour scale.
int Sheet_Has_Cell_Colours(const Sheet* sheet);

// Appends the key (colours cut to 24 bits) unless it is there; when the list cannot grow,
// colours_used is cleared.
void Add_Style_Key(Xlsx_Write_State& state, int32_t font_colour, int32_t fill_colour, int category);

// First marks the date columns that cannot carry a date format (a Gregorian date column whose
// smallest value lies before 1900, or a time column that also holds more than "Small Time
// Limit"): they are written as plain numbers with category -1, and old_dates_found is set. This
// runs for every sheet written, with colours or without. Then, with "Save Colours in Excel" and
// a coloured sheet, sets colours_used and adds the keys of every column's own colours and of
// every cell whose colours Cell_Style_Index resolves: a column with a colouring factor, rules or
// a colour scale row by row, other columns at their cell colours.
void Collect_Sheet_Style_Keys(Xlsx_Write_State& state, Sheet* sheet);

// The mark of a date column written without a date format.
int Is_Dateless_Column(const Xlsx_Write_State& state, const Column* column);

// With more than 8 keys: sorts them (category, font colour, fill colour) and records each
// category's range; otherwise searches stay linear.
void Sort_Style_Keys(Xlsx_Write_State& state);

// The cellXfs entry of a cell: its colours' key (first style + position, or the adder's entry),
// or without colours its category + 1 (or the adder's entry), 0 for none. 0 for a null column
// or a row outside 0 .. value count - 1. The colours, in order: the colour-scale colour as the
// fill and the conditional-format colour as the fill, or as the font when the sheet applies
// those colours to the text (a fill equal to that font becomes 0xFFFFFF minus it), both only
// as the options say; the row's cell-colour entry (-1 keeps a colour); the level colour of a
// colouring factor, else the column background when the fill is still none; the column's text
// colour when the font is still none.
int32_t Cell_Style_Index(const Xlsx_Write_State& state, Column* column, int32_t row);

// Colour lists of an existing styles part. Add gives 1, or 0 when memory runs out; Has gives 1
// when the colour is listed.
int Add_Font_Colour(Xlsx_Write_State& state, int32_t colour);
int Add_Fill_Colour(Xlsx_Write_State& state, int32_t colour);
int Has_Font_Colour(const Xlsx_Write_State& state, int32_t colour);
int Has_Fill_Colour(const Xlsx_Write_State& state, int32_t colour);

// The palette index of a colour of the default indexed palette (the smallest index of its
// colour), or -1.
int Palette_Index(uint32_t colour);

// "<c r=..." of a number cell with its style (Cell_Style_Index while colours are used, else
// category + 1) and the value as "%.15g" writes it. A null column writes the plain form.
void Format_Number_Cell(const Xlsx_Write_State& state, std::string& out, const char* reference,
                        Column* column, int32_t row, double value);
// A font or fill of that colour, indexed when the palette has it, else rgb "FF" + 6 digits.
void Format_Font_Xml(std::string& out, uint32_t colour);
void Format_Fill_Xml(std::string& out, uint32_t colour);
// "<si><t>" + the escaped text + "</t></si>"; 0 for a null text.
int Format_Shared_String_Item(std::string& out, const char* text);
// The same for entry `index` of the shared-string list; 0 when there is no such entry.
int Format_Shared_String_Entry(const Xlsx_Write_State& state, std::string& out, long index);

// The shared-string list: Add keeps a non-empty text; Sort orders the list by Compare_Strings
// and keeps one pointer per distinct text; Find halves the sorted list: the index (the adder's number when it
// installed its own), or -1.
void Add_Shared_String(Xlsx_Write_State& state, const char* text);
// Keeps a copy of a composed text (a heading) in the name pool and adds it; the copy.
const char* Add_Pooled_String(Xlsx_Write_State& state, std::string text);
void Sort_Shared_Strings(Xlsx_Write_State& state);
long Find_Shared_String(const Xlsx_Write_State& state, const char* text);
// The same search on any sorted text array: the number beside the text, or -1.
long Find_Sorted_String(const char* text, const char* const* sorted, long count, const long* numbers);

// Inserts `text` before the first place where `marker` occurs (any case). 1 when inserted, 0
// when the marker is not there. An empty buffer just becomes the text.
int Insert_Before_Text(std::string& buffer, std::string_view marker, std::string_view text);

// Byte order with bytes taken as signed characters; a prefix sorts first.
int Compare_Strings(const char* a, const char* b);
int Compare_String_Pointers(const void* a, const void* b);
int Compare_Style_Keys(const void* a, const void* b);
int Compare_Ints(const void* a, const void* b);
