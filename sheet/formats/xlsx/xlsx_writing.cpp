/*
 * Turns the colours, number formats and texts of sheets into the style indexes, string numbers and
 * XML pieces of an xlsx package. The functions share an Xlsx_Write_State: a collecting pass fills
 * its style keys and strings, the sort functions put them in order, and the cells then look up
 * their index. Collecting and looking up both go through Resolve_Cell_Colours and
 * Column_Style_Category, so that a cell finds the very key that was stored for it. An index is a
 * position in a list or is mapped from one, so once indexes are handed out nothing may be added or
 * sorted again.
 */
#include "sheet/formats/xlsx/xlsx_writing.h"

#include "core/text_conversion.h"
#include "sheet/formats/xlsx/xlsx_elements.h"
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// Each distinct colour of the default indexed palette (entries 0 to 63) with its smallest
// index, sorted by colour.
struct Palette_Entry
{
    uint32_t colour;
    int index;
};
// Palette_Index uses a binary search, so a new entry has to go in at its place by colour or
// lookups may miss it.
constexpr Palette_Entry PALETTE[] = {
    {0x000000, 0},  {0x000080, 18}, {0x0000FF, 4},  {0x003300, 58}, {0x003366, 56}, {0x0066CC, 30},
    {0x008000, 17}, {0x008080, 21}, {0x00CCFF, 40}, {0x00FF00, 3},  {0x00FFFF, 7},  {0x333300, 59},
    {0x333333, 63}, {0x333399, 62}, {0x3366FF, 48}, {0x339966, 57}, {0x33CCCC, 49}, {0x660066, 28},
    {0x666699, 54}, {0x800000, 16}, {0x800080, 20}, {0x808000, 19}, {0x808080, 23}, {0x969696, 55},
    {0x993300, 60}, {0x993366, 25}, {0x9999FF, 24}, {0x99CC00, 50}, {0x99CCFF, 44}, {0xC0C0C0, 22},
    {0xCC99FF, 46}, {0xCCCCFF, 31}, {0xCCFFCC, 42}, {0xCCFFFF, 27}, {0xFF0000, 2},  {0xFF00FF, 6},
    {0xFF6600, 53}, {0xFF8080, 29}, {0xFF9900, 52}, {0xFF99CC, 45}, {0xFFCC00, 51}, {0xFFCC99, 47},
    {0xFFFF00, 5},  {0xFFFF99, 43}, {0xFFFFCC, 26}, {0xFFFFFF, 1},
};

// The length of the valid UTF-8 character at the start of `text`, 0 when it is none (the byte
// then stands for a Windows-1252 character).
std::size_t Utf8_Length(std::string_view text, uint32_t* code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `text` must not be empty. *code is set only when a length is returned.
    const unsigned char first = byte(0);
    std::size_t length = 0;
    uint32_t value = 0;
    // C0 and C1 could only start overlong forms and F5 to FF only values past U+10FFFF, so no
    // branch takes them. ASCII bytes get 0 as well; Append_Escaped deals with those before it
    // calls.
    if (first >= 0xC2 && first <= 0xDF)
        length = 2, value = first & 0x1F;
    else if (first >= 0xE0 && first <= 0xEF)
        length = 3, value = first & 0x0F;
    else if (first >= 0xF0 && first <= 0xF4)
        length = 4, value = first & 0x07;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 =
        // 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// The colouring factor of a column, when its levels carry colours.
const Column* Colour_Factor(const Column* column)
{
    const Column* factor = column->colour_source;
    // A source that is gone or has no level colours counts as no factor, which lets the column
    // background apply in Resolve_Cell_Colours.
    if (!Is_Live_Column(factor) || !factor->level_colours || factor->nlevels < 1)
        return nullptr;
    return factor;
}

bool Is_Text_Column(const Column* column)
{
    return Is_Text_Column_Type(column->column_type) != 0;
}

// The conditional-format rules and the colour scale of a column are saved with the options
// "Save Conditional Format in Excel" and (for the scale) "Save Conditional Maps in Excel"; text
// columns have neither.
bool Saves_Conditional_Colours(const Column* column, const Spreadsheet_Options* options)
{
    if (!options->save_conditional_format || Is_Text_Column(column))
        return false;
    return column->has_conditional_format || (options->save_conditional_maps && column->scale_palette > 0);
}

uint32_t Rgb(int32_t colour)
{
    // The mask turns -1 into 0xFFFFFF, white, so a -1 that means "keep the colour" has to be
    // tested before this call.
    return static_cast<uint32_t>(colour) & 0xFFFFFFu;
}

// The colours a cell is saved in. First its colour-scale colour as the fill and its
// conditional-format colour as the fill or, when the sheet applies those colours to the text,
// the font (a fill equal to that font becomes its complement, so the text stays readable); then
// its cell-colour entry (-1 keeps a colour); then the level colour of its colouring factor
// (`level` is that factor's value in the row) or, when the fill is still none, the column
// background; last the column's text colour when the font is still none.
void Resolve_Cell_Colours(Column* column, int32_t row, const Cell_Colour* entry, const Column* factor,
                          double level, const Spreadsheet_Options* options, uint32_t* font, uint32_t* fill)
{
    // In both values 0 means that no colour is set yet, and the later steps rely on that to fill
    // in the column's own colours.
    uint32_t text = 0;
    uint32_t back = 0;
    if (Saves_Conditional_Colours(column, options))
    {
        if (options->save_conditional_maps && column->scale_palette > 0)
            back = Rgb(Scale_Cell_Colour(column, row));
        // A result of 0 means that no rule colours the cell, and the scale colour stays. When font
        // and fill are both 0xFF0000, the fill becomes 0x00FFFF.
        if (column->has_conditional_format)
            if (const uint32_t rule = Rgb(Conditional_Cell_Colour(column, row, nullptr)))
            {
                if (Is_Live_Sheet(column->sheet) && column->sheet->colour_text)
                    text = rule;
                else
                    back = rule;
                if (text == back && text != 0)
                    back = 0xFFFFFFu - back;
            }
    }
    if (entry)
    {
        if (entry->text_colour != -1)
            text = Rgb(entry->text_colour);
        if (entry->background != -1)
            back = Rgb(entry->background);
    }
    if (factor)
    {
        // Levels count from 1, so level 2 takes level_colours[1]. A value outside 1 to nlevels,
        // such as the 0 passed for a row without a node, keeps the fill found so far; the column
        // background is not tried for a column with a factor.
        if (level >= 1 && level <= factor->nlevels)
            back = Rgb(factor->level_colours[static_cast<int32_t>(level) - 1]);
    }
    else if (back == 0)
        back = Rgb(column->column_background);
    if (text == 0)
        text = Rgb(column->column_text_colour);
    *font = text;
    *fill = back;
}

// The text "%.15g" gives: most cells of a worksheet are numbers, and printf's exact decimal
// expansion was a third of a write's time, so a number with a short decimal is written from its
// digits and only the others (and zero) go to printf. The floating-point to_chars of the C++
// library is not used: its code and tables would add to the pages a write touches.
void Append_Number_Text(std::string& out, double value)
{
    // "%.15g" needs at most 22 characters: a sign, 15 digits, a point and an exponent such as
    // e-308.
    char piece[48];
    char* end = General_From_Short_Decimal(piece, value, 15);
    if (!end)
        end = piece + std::snprintf(piece, sizeof piece, "%.15g", value);
    out.append(piece, end);
}

int32_t Category_Entry(const Xlsx_Write_State& state, int category)
{
    if (category < STYLE_NONE || category > STYLE_DATE_TIME)
        return 0;
    // The table is indexed by category + 1, which puts STYLE_NONE first. Without a table the
    // entries follow the same order: two fixed decimals, category 2, give entry 3.
    if (state.category_entries)
        return state.category_entries[category + 1];
    return category == STYLE_NONE ? 0 : category + 1;
}

bool Same_Key(const Style_Key& key, uint32_t font, uint32_t fill, int category)
{
    return key.font_colour == font && key.fill_colour == fill && key.category == category;
}

long Find_Style_Key(const Xlsx_Write_State& state, uint32_t font, uint32_t fill, int category)
{
    const std::vector<Style_Key>& keys = state.style_keys;
    // Sort_Style_Keys leaves a short list unsorted, and it is then searched from the start. Either
    // way the result is the key's position in style_keys, which Cell_Style_Index turns into a
    // style.
    if (!state.keys_sorted)
    {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (Same_Key(keys[i], font, fill, category))
                return static_cast<long>(i);
        return -1;
    }
    if (category < STYLE_NONE || category > STYLE_DATE_TIME)
        return -1;
    // Only the run of keys of this category is searched. A category without keys has first 0 and
    // last -1, so the loop does not start and the answer is -1.
    long low = state.category_first[category + 1];
    long high = state.category_last[category + 1];
    const Style_Key wanted{font, fill, category};
    while (low <= high)
    {
        const long middle = low + (high - low) / 2;
        const int order = Compare_Style_Keys(&keys[static_cast<std::size_t>(middle)], &wanted);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

void Append_Colour_Attribute(std::string& out, const char* element, uint32_t colour)
{
    char piece[64];
    // 0xFF0000 is in the palette and is written as index 2; 0x123456 is not and is written as
    // FF123456, the leading FF being full opacity.
    const int index = Palette_Index(colour);
    if (index >= 0)
        std::snprintf(piece, sizeof piece, "<%s indexed=\"%d\"/>", element, index);
    else
        std::snprintf(piece, sizeof piece, "<%s rgb=\"FF%06X\"/>", element, colour & 0xFFFFFFu);
    out += piece;
}

} // namespace

std::size_t Escaped_Text_Limit()
{
    // The limit counts bytes after escaping. A maximum of 0 or less is taken as 1, so the limit is
    // at least 2.
    return 2 * static_cast<std::size_t>(std::max(1, Get_Spreadsheet_Limits().max_text_length));
}

std::size_t Append_Escaped(std::string& out, std::string_view text, std::size_t limit, bool quotes)
{
    // Counts only what this call appends, not what `out` held before; the limit applies to that
    // and it is the result.
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        std::string_view piece;
        // `piece` may be a view of this string, so it is declared out here to live until the piece
        // has been appended.
        std::string converted;
        std::size_t used = 1;
        // Most control characters cannot be written in XML 1.0 even as references, so everything
        // below 32 except the line feed becomes a space, tab and carriage return included.
        if (byte == '<')
            piece = "&lt;";
        else if (byte == '>')
            piece = "&gt;";
        else if (byte == '&')
            piece = "&amp;";
        else if (byte == '"' && quotes)
            piece = "&quot;";
        else if (byte == '\n')
            piece = "&#10;"; // a line break stays, in element text and attribute values alike
        else if (byte < 32)
            piece = " ";
        else if (byte < 128)
            piece = text.substr(i, 1);
        else
        {
            // A byte that starts no valid character is converted alone and the scan goes on at the
            // next byte, so texts mixing both encodings come through. U+FFFE and U+FFFF are valid
            // UTF-8 but not allowed in XML, hence the space.
            uint32_t code = 0;
            used = Utf8_Length(text.substr(i), &code);
            if (used == 0)
            {
                used = 1;
                converted = AnsiToUtf8(text.substr(i, 1));
                piece = converted;
            }
            else if (code == 0xFFFE || code == 0xFFFF)
                piece = " ";
            else
                piece = text.substr(i, used);
        }
        // A piece goes in whole or the text ends here, so no entity or character is cut in half.
        // With a limit of 6, "ab&cd" gives "ab": the five bytes of the escaped ampersand would
        // make 7.
        if (written + piece.size() > limit)
            break;
        out.append(piece);
        written += piece.size();
        i += used;
    }
    return written;
}

int Column_Style_Category(const Xlsx_Write_State& state, const Column* column)
{
    if (!Is_Live_Column(column))
        return STYLE_NONE;
    // A factor shown by its ordinals is written as plain numbers, whatever format the column has.
    if (column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_ORDINALS)
        return STYLE_NONE;
    // The category of a fixed format is its number of decimals, at most 9: 12 decimals become 9,
    // and a negative count means no format.
    if (column->format == FORMAT_FIXED)
        return column->decimals < 0 ? STYLE_NONE : std::min(column->decimals, 9);
    if (column->format == FORMAT_DATE)
    {
        // This relies on Collect_Sheet_Style_Keys having marked the columns; before that, each
        // date column gets its date or time style.
        if (Is_Dateless_Column(state, column))
            return STYLE_NONE;
        // Formats up to 32 are dates and 36 to 39 times; the rest, 33 to 35 and from 40 on, show
        // both.
        if (column->date_format <= 32)
            return STYLE_DATE;
        if (column->date_format >= 36 && column->date_format <= 39)
            return STYLE_TIME;
        return STYLE_DATE_TIME;
    }
    return STYLE_NONE;
}

int Sheet_Has_Cell_Colours(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // The sheet's own flags answer without a walk over the columns.
    if (sheet->has_cell_colours || sheet->has_level_colours)
        return 1;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->column_text_colour || column->column_background ||
            Saves_Conditional_Colours(column, options))
            return 1;
    return 0;
}

void Add_Style_Key(Xlsx_Write_State& state, int32_t font_colour, int32_t fill_colour, int category)
{
    const uint32_t font = static_cast<uint32_t>(font_colour) & 0xFFFFFFu;
    const uint32_t fill = static_cast<uint32_t>(fill_colour) & 0xFFFFFFu;
    // Each combination is kept once, which keeps the list as short as the number of different
    // styles, however many rows ask for it.
    for (const Style_Key& key : state.style_keys)
        if (Same_Key(key, font, fill, category))
            return;
    try
    {
        if (state.style_keys.size() == state.style_keys.capacity())
            state.style_keys.reserve(state.style_keys.size() + 100);
        state.style_keys.push_back(Style_Key{font, fill, category});
        // The new key stands at the end, out of order, so Find_Style_Key must go back to searching
        // from the start until the list is sorted again.
        state.keys_sorted = 0;
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory is not passed on: while the flag is 0, Format_Number_Cell takes the style
        // from the number format alone and the write continues without colours.
        state.colours_used = 0;
    }
}

int Is_Dateless_Column(const Xlsx_Write_State& state, const Column* column)
{
    const std::vector<const Column*>& marked = state.dateless_columns;
    // Columns are told apart by address, so a column has to stay where it is for as long as the
    // state is used.
    return std::find(marked.begin(), marked.end(), column) != marked.end() ? 1 : 0;
}

void Collect_Sheet_Style_Keys(Xlsx_Write_State& state, Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    // The date check runs over all columns first, and even when no colours are saved, because the
    // categories computed below and later for the cells depend on which columns are marked.
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->format != FORMAT_DATE || column->date_base == 0 || Is_Dateless_Column(state, column))
            continue;
        double smallest = 0;
        double largest = 0;
        if (!Get_Column_Range(column, &smallest, &largest) || smallest >= EXCEL_DAY_ZERO)
            continue;
        // A column with values before EXCEL_DAY_ZERO is marked when its format is below 36. From
        // 36 on it is marked only if its largest value exceeds small_time_limit, so small times
        // keep their format.
        if (column->date_format < 36 || largest > options->small_time_limit)
        {
            state.dateless_columns.push_back(column);
            state.old_dates_found = 1;
        }
    }

    if (!options->save_colours_in_excel || !Sheet_Has_Cell_Colours(sheet))
        return;
    state.colours_used = 1;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1)
            continue;
        const int category = Column_Style_Category(state, column);
        if (column->column_text_colour || column->column_background)
            Add_Style_Key(state, column->column_text_colour, column->column_background, category);
        const Column* factor = Colour_Factor(column);
        const Cell_Colour* entries = static_cast<const Cell_Colour*>(column->cell_colours);
        const int32_t entry_count = entries ? column->colour_count : 0;
        uint32_t font = 0;
        uint32_t fill = 0;
        if (factor || Saves_Conditional_Colours(column, options))
        {
            // Every row, in order: the level a row holds, its value on the colour scale and the
            // rules it meets decide its colours.
            const Cell_Node* level = factor ? factor->value_first : nullptr;
            int32_t next_entry = 0;
            // The factor's nodes are stepped along with the rows instead of being looked up for
            // each one. If the factor is shorter than the column, `level` stays null and the
            // remaining rows pass 0.
            for (int32_t row = 0; row < column->value_count; ++row, level = level ? level->next : nullptr)
            {
                // The cursor only moves forward, so the entries have to be in ascending order of
                // row; one pass then serves the whole column.
                while (next_entry < entry_count && entries[next_entry].row < row)
                    ++next_entry;
                const Cell_Colour* entry = next_entry < entry_count && entries[next_entry].row == row
                                               ? &entries[next_entry]
                                               : nullptr;
                Resolve_Cell_Colours(column, row, entry, factor, level ? level->value.number : 0, options,
                                     &font, &fill);
                // A cell without either colour needs no key: Cell_Style_Index answers it from
                // Category_Entry.
                if (font || fill)
                    Add_Style_Key(state, static_cast<int32_t>(font), static_cast<int32_t>(fill), category);
            }
            continue;
        }
        // Without a factor or conditional colours, only rows with an entry of their own can differ
        // from the column's colours, whose key was added above. The other rows need no visit.
        for (int32_t i = 0; i < entry_count; ++i)
        {
            if (entries[i].row < 0 || entries[i].row >= column->value_count)
                continue;
            Resolve_Cell_Colours(column, entries[i].row, &entries[i], nullptr, 0, options, &font, &fill);
            if (font || fill)
                Add_Style_Key(state, static_cast<int32_t>(font), static_cast<int32_t>(fill), category);
        }
    }
}

void Sort_Style_Keys(Xlsx_Write_State& state)
{
    std::vector<Style_Key>& keys = state.style_keys;
    // Up to eight keys are searched one by one, so they keep the order in which they were added.
    if (keys.size() <= 8)
    {
        state.keys_sorted = 0;
        return;
    }
    std::qsort(keys.data(), keys.size(), sizeof(Style_Key), Compare_Style_Keys);
    // First 0 and last -1 mark a category as empty for the search in Find_Style_Key.
    for (int c = 0; c < 14; ++c)
    {
        state.category_first[c] = 0;
        state.category_last[c] = -1;
    }
    // Going backwards, the first key met in a category is its last, and each further one moves its
    // first down. If keys 0 to 3 are in slot 0 and 4 to 9 in slot 3, the slots get 0 to 3 and 4 to
    // 9.
    for (std::size_t i = keys.size(); i-- > 0;)
    {
        const int slot = keys[i].category + 1;
        if (slot < 0 || slot >= 14)
            continue;
        if (state.category_last[slot] < 0)
            state.category_last[slot] = static_cast<int32_t>(i);
        state.category_first[slot] = static_cast<int32_t>(i);
    }
    state.keys_sorted = 1;
}

int32_t Cell_Style_Index(const Xlsx_Write_State& state, Column* column, int32_t row)
{
    if (!Is_Live_Column(column) || row < 0 || row >= column->value_count)
        return 0;
    const Column* factor = Colour_Factor(column);
    double level = 0;
    if (factor)
    {
        // Get_Row_Pointer takes a column that is not const, hence the cast. A row without a node
        // gives level 0, as in Collect_Sheet_Style_Keys.
        const Cell_Node* node = Get_Row_Pointer(const_cast<Column*>(factor), row);
        level = node ? node->value.number : 0;
    }
    uint32_t font = 0;
    uint32_t fill = 0;
    // The arguments must match those used while collecting. A difference would give colours for
    // which no key was stored, and the cell would drop to style 0, losing its number format too.
    Resolve_Cell_Colours(column, row, Find_Cell_Colour(column, row), factor, level, Get_Spreadsheet_Options(),
                         &font, &fill);
    const int category = Column_Style_Category(state, column);
    if (font == 0 && fill == 0)
        return Category_Entry(state, category);
    const long found = Find_Style_Key(state, font, fill, category);
    if (found < 0)
        return 0;
    // With key_entries the styles part decides each key's entry; otherwise the keys follow one
    // another from first_style, so that key 3 after a first_style of 14 is style 17.
    if (state.key_entries)
        return state.key_entries[found];
    return state.first_style + static_cast<int32_t>(found);
}

int Add_Font_Colour(Xlsx_Write_State& state, int32_t colour)
{
    // 0 means that memory ran out, with the list unchanged. Duplicates are not refused here;
    // Has_Font_Colour tells whether a colour is there already.
    try
    {
        state.font_colours.push_back(colour);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

int Add_Fill_Colour(Xlsx_Write_State& state, int32_t colour)
{
    try
    {
        state.fill_colours.push_back(colour);
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
}

int Has_Font_Colour(const Xlsx_Write_State& state, int32_t colour)
{
    const std::vector<int32_t>& list = state.font_colours;
    return std::find(list.begin(), list.end(), colour) != list.end() ? 1 : 0;
}

int Has_Fill_Colour(const Xlsx_Write_State& state, int32_t colour)
{
    const std::vector<int32_t>& list = state.fill_colours;
    return std::find(list.begin(), list.end(), colour) != list.end() ? 1 : 0;
}

int Palette_Index(uint32_t colour)
{
    const auto found =
        std::lower_bound(std::begin(PALETTE), std::end(PALETTE), colour,
                         [](const Palette_Entry& entry, uint32_t c) { return entry.colour < c; });
    // lower_bound gives the first entry not below the colour, which need not be equal: 0x000001
    // lands on 0x000080 and gives -1. Bits above the lower 24 match nothing either.
    return found != std::end(PALETTE) && found->colour == colour ? found->index : -1;
}

void Format_Number_Cell(const Xlsx_Write_State& state, std::string& out, const char* reference,
                        Column* column, int32_t row, double value)
{
    long style = 0;
    // Colours are resolved cell by cell only when the write uses them; otherwise the whole column
    // shares the entry of its number format.
    if (Is_Live_Column(column))
        style = state.colours_used ? Cell_Style_Index(state, column, row)
                                   : Category_Entry(state, Column_Style_Category(state, column));
    out += "<c r=\"";
    out += reference;
    // Style 0 is the default of a cell, so the attribute is left out and the worksheet stays
    // smaller.
    if (style > 0)
    {
        out += "\" s=\"";
        Append_Long(out, style);
    }
    out += "\"><v>";
    Append_Number_Text(out, value);
    out += "</v></c>";
}

void Format_Font_Xml(std::string& out, uint32_t colour)
{
    out += "<font><sz val=\"11\"/>";
    Append_Colour_Attribute(out, "color", colour);
    out += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
}

void Format_Fill_Xml(std::string& out, uint32_t colour)
{
    // In a solid pattern the foreground colour is the one that fills the cell, so the cell's fill
    // goes into fgColor.
    out += "<fill><patternFill patternType=\"solid\">";
    Append_Colour_Attribute(out, "fgColor", colour);
    out += "<bgColor indexed=\"64\"/></patternFill></fill>";
}

int Format_Shared_String_Item(std::string& out, const char* text)
{
    // A null text appends nothing, so `out` never holds half an item.
    if (!text)
        return 0;
    out += "<si><t>";
    Append_Escaped(out, text, Escaped_Text_Limit(), false);
    out += "</t></si>";
    return 1;
}

int Format_Shared_String_Entry(const Xlsx_Write_State& state, std::string& out, long index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= state.shared_strings.size())
        return 0;
    return Format_Shared_String_Item(out, state.shared_strings[static_cast<std::size_t>(index)]);
}

void Add_Shared_String(Xlsx_Write_State& state, const char* text)
{
    // Empty texts are not stored, so Find_Shared_String gives -1 for them. What is stored is the
    // pointer: the text has to outlive the write and must not change, or the sorted order would
    // break.
    if (!text || !*text)
        return;
    state.shared_strings.push_back(text);
    state.strings_sorted = 0;
}

const char* Add_Pooled_String(Xlsx_Write_State& state, std::string text)
{
    if (text.empty())
        return nullptr;
    // The pointer must stay good while the pool grows. Short strings keep their characters inside
    // the string object, so name_pool has to be a container that does not move its elements.
    const char* kept = state.name_pool.emplace_back(std::move(text)).c_str();
    Add_Shared_String(state, kept);
    return kept;
}

void Sort_Shared_Strings(Xlsx_Write_State& state)
{
    std::vector<const char*>& list = state.shared_strings;
    // Sorting by content puts equal texts side by side, which `unique` needs to drop the repeats:
    // "b", "a", "b" become "a", "b", and "b" is number 1.
    std::sort(list.begin(), list.end(),
              [](const char* a, const char* b) { return Compare_Strings(a, b) < 0; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const char* a, const char* b) { return Compare_Strings(a, b) == 0; }),
               list.end());
    state.strings_sorted = 1;
}

long Find_Shared_String(const Xlsx_Write_State& state, const char* text)
{
    const std::vector<const char*>& list = state.shared_strings;
    if (!text || list.empty())
        return -1;
    // The list must have been through Sort_Shared_Strings; this is not checked here.
    long low = 0;
    long high = static_cast<long>(list.size()) - 1;
    while (low <= high)
    {
        const long middle = low + (high - low) / 2;
        const int order = Compare_Strings(list[static_cast<std::size_t>(middle)], text);
        // string_numbers, when set, translates the sorted position into the string's number;
        // otherwise the position is the number.
        if (order == 0)
            return state.string_numbers ? state.string_numbers[middle] : middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

long Find_Sorted_String(const char* text, const char* const* sorted, long count, const long* numbers)
{
    // The search of Find_Shared_String over arrays of the caller: `sorted` must be in the order of
    // Compare_Strings, and numbers[i] belongs to sorted[i].
    if (!text || !sorted || !numbers || count < 1)
        return -1;
    long low = 0;
    long high = count - 1;
    while (low <= high)
    {
        const long middle = low + (high - low) / 2;
        const int order = Compare_Strings(sorted[middle], text);
        if (order == 0)
            return numbers[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

int Insert_Before_Text(std::string& buffer, std::string_view marker, std::string_view text)
{
    // An empty buffer simply becomes the text, without a marker being looked for.
    if (buffer.empty())
    {
        buffer.assign(text);
        return 1;
    }
    if (marker.empty() || marker.size() > buffer.size())
        return 0;
    // Only ASCII letters are folded, so the match does not depend on the locale and bytes of UTF-8
    // characters compare as they are.
    const auto folded = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The first occurrence counts when the marker appears more than once.
    const auto found = std::search(buffer.begin(), buffer.end(), marker.begin(), marker.end(),
                                   [&](char a, char b) { return folded(a) == folded(b); });
    if (found == buffer.end())
        return 0;
    try
    {
        buffer.insert(static_cast<std::size_t>(found - buffer.begin()), text);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return 1;
}

int Compare_Strings(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Bytes are compared as signed on every platform, so those from 0x80 on are negative and
        // sort before ASCII: a text starting with C3 (-61) comes before "a" (97).
        const signed char x = static_cast<signed char>(*a);
        const signed char y = static_cast<signed char>(*b);
        if (x != y)
        {
            // The end of a text is tested before the values, since 0 would otherwise sort after
            // the negative bytes. A text therefore always comes before its longer continuations.
            if (x == 0)
                return -1;
            if (y == 0)
                return 1;
            return x < y ? -1 : 1;
        }
        if (x == 0)
            return 0;
    }
}

int Compare_String_Pointers(const void* a, const void* b)
{
    // The sorted elements are themselves pointers, so each argument is a pointer to a text
    // pointer.
    return Compare_Strings(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

int Compare_Style_Keys(const void* a, const void* b)
{
    const Style_Key& x = *static_cast<const Style_Key*>(a);
    const Style_Key& y = *static_cast<const Style_Key*>(b);
    // The category has to come first: category_first and category_last describe each category as
    // one unbroken run of keys.
    if (x.category != y.category)
        return x.category < y.category ? -1 : 1;
    if (x.font_colour != y.font_colour)
        return x.font_colour < y.font_colour ? -1 : 1;
    if (x.fill_colour != y.fill_colour)
        return x.fill_colour < y.fill_colour ? -1 : 1;
    return 0;
}

int Compare_Ints(const void* a, const void* b)
{
    const int32_t x = *static_cast<const int32_t*>(a);
    const int32_t y = *static_cast<const int32_t*>(b);
    // Compared rather than subtracted, because a difference such as -2147483648 - 1 would
    // overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
}
