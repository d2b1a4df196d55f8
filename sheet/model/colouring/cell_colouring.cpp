/*
 * Works out the text and background colour of one cell by layering several sources, with 0
 * standing for no colour. Cell_Display_Colours applies them in a fixed order: restriction, colour
 * scale, note or table margin, conditional rules, factor level or column colours, the cell's own
 * colours, and last the selection. Some layers overwrite what is there and others fill in only
 * where the value is still 0, so changing the order changes the result. The scale and the rules
 * have their own functions, which return 0 when they give no colour.
 */
#include "sheet/model/colouring/cell_colouring.h"

#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

constexpr int32_t WHITE = 0xFFFFFF;

constexpr int32_t PALETTE_1[] = {0x5050FF, 0x32B4FF, 0xFFFFFF, 0xFF6464, 0xC81E1E};
constexpr int32_t PALETTE_2[] = {0x6464FF, 0xC86EFF, 0xFF3232, 0xFF9696, 0xFAAA00, 0xFAFA00, 0xFFFFFF};
constexpr int32_t PALETTE_3[] = {0x1E1EC8, 0xFFFFFF, 0x00D200, 0xC8D200, 0x8C5A32};
constexpr int32_t PALETTE_4[] = {0xFA321E, 0xFA961E, 0xFAFA96, 0x96FA1E, 0x32FAE1, 0x3264FA, 0xFA32FA};
constexpr int32_t PALETTE_5[] = {0x5050FF, 0xC81E1E};

bool Is_Text_Column(const Column* column)
{
    const int32_t type = column->column_type;
    return type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT;
}

// Option colours carry the toolkit's colour index in their top byte.
int32_t Rgb(Toolkit_Colour colour)
{
    return static_cast<int32_t>(colour & 0xFFFFFFu);
}

int Component(int32_t colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

int32_t From_Components(int red, int green, int blue)
{
    // Nothing is clamped: a component outside 0 to 255 would spill into its neighbours.
    return (red << 16) | (green << 8) | blue;
}

// The value the rules compare.
double Rule_Value(Column* column, int32_t row, const char* text)
{
    Sheet* sheet = column->sheet;
    // A factor shown by labels has no number in its text, so the stored value is used, or in a
    // view-only sheet the label is looked up among the levels.
    if (column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_LABELS)
    {
        if (!sheet->view_only || !text)
            return Get_Cell_Number(column, row);
        for (int32_t level = 1; level <= column->nlabels; ++level)
        {
            std::string label;
            // A level without level values counts as its own number.
            if (Get_Level_Label(column, level, &label) && label == text)
                return column->nlevel_values > 0 ? Get_Level_Value(column, level) : level;
        }
        return sheet->missing_value;
    }
    if (text)
        return std::strtod(text, nullptr);
    return Get_Cell_Number(column, row);
}

bool Rule_Matches(int16_t kind, double x, double v)
{
    // The strict comparisons need a distance of more than t and the inclusive ones allow t, so
    // LESS and AT_LEAST, like GREATER and AT_MOST, split the numbers at one point without overlap.
    const double t = CONDITION_TOLERANCE;
    switch (kind)
    {
    case CONDITION_EQUAL:
        return Nearly_Equal(x, v) != 0;
    case CONDITION_LESS:
        return x < v - t;
    case CONDITION_GREATER:
        return x > v + t;
    case CONDITION_AT_MOST:
        return x <= v + t;
    case CONDITION_AT_LEAST:
        return x >= v - t;
    case CONDITION_NOT_EQUAL:
        return Nearly_Equal(x, v) == 0;
    default:
        return false;
    }
}

// A margin cell of a table page: a cell of the margin column, the last row of a level block, or
// (with more than two classifying factors) a row that holds a margin level in one of the outer
// row factors.
bool Is_Margin_Cell(Sheet* sheet, const Column* column, int32_t row)
{
    if (column->column_type == COLUMN_MARGIN)
        return true;
    const int32_t classifying = std::max(sheet->table_ways - 1, 1);
    Column* factors[64] = {};
    int32_t count = 0;
    // The search starts at the second column, so a factor in the first is not counted; the array
    // size caps it at 64.
    for (Column* c = sheet->first_column ? sheet->first_column->next : nullptr;
         c && count < classifying && count < 64; c = c->next)
        if (c->column_type == COLUMN_FACTOR)
            factors[count++] = c;
    if (count == 0)
        return false;
    // The innermost row factor runs fastest: its margin level closes each block.
    const int32_t levels_per_block = factors[count - 1]->nlevels + 1;
    // Rows count from 0: with 3 levels a block has 4 rows, and rows 3, 7 and 11 are margins.
    if (levels_per_block > 1 && (row + 1) % levels_per_block == 0)
        return true;
    if (sheet->table_ways > 2)
        for (int32_t i = 0; i < count - 1 && i < sheet->table_ways - 2; ++i)
        {
            const Cell_Node* node = Get_Row_Pointer(factors[i], row);
            // A margin level is stored as a number above the factor's last level.
            if (node && node->value.number > factors[i]->nlevels)
                return true;
        }
    return false;
}

} // namespace

int Scale_Palette_Colours(int palette, int32_t* colours)
{
    const int32_t* table = nullptr;
    int n = 0;
    switch (palette)
    {
    case 1:
        table = PALETTE_1;
        n = 5;
        break;
    case 2:
        table = PALETTE_2;
        n = 7;
        break;
    case 3:
        table = PALETTE_3;
        n = 5;
        break;
    case 4:
        table = PALETTE_4;
        n = 7;
        break;
    case 5:
        table = PALETTE_5;
        n = 2;
        break;
    default:
        return 0;
    }
    // A null output still yields the count; otherwise the caller needs room for up to 7 colours.
    // An unknown palette has returned 0 before this, leaving the output untouched.
    for (int i = 0; i < n && colours; ++i)
        colours[i] = table[i];
    return n;
}

int32_t Blend_Toward_White(int32_t colour, double intensity)
{
    if (intensity >= 1)
        return colour;
    // Written as a negation so that NaN also becomes 0, which gives plain white.
    if (!(intensity > 0))
        intensity = 0;
    // Each component moves toward 255 and is truncated: 0x5050FF at intensity 0.5 gives 167, 167,
    // 255, or 0xA7A7FF.
    auto blend = [&](int c) { return static_cast<int>(c * intensity + (1 - intensity) * 255); };
    return From_Components(blend(Component(colour, 16)), blend(Component(colour, 8)),
                           blend(Component(colour, 0)));
}

int32_t Scale_Cell_Colour(Column* column, int32_t row)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    int32_t colours[7];
    const int n = Scale_Palette_Colours(column->scale_palette, colours);
    if (n == 0)
        return 0;
    const double x = Get_Cell_Number(column, row);
    // Missing values, anything below the missing value and NaN get no scale colour.
    if (!(x > column->sheet->missing_value))
        return 0;
    const bool reversed = column->scale_reversed != 0;
    const double low = column->scale_low;
    const double high = column->scale_high;
    const double intensity = column->scale_intensity;
    if (x <= low)
        return Blend_Toward_White(reversed ? colours[n - 1] : colours[0], intensity);
    if (x >= high)
        return Blend_Toward_White(reversed ? colours[0] : colours[n - 1], intensity);
    // Palette 5 colours only the two ends; values strictly between the limits stay uncoloured.
    if (column->scale_palette == 5)
        return 0;
    // The n colours bound n - 1 equal intervals. With palette 1 and limits 0 and 100 the step is
    // 25, so x = 30 gives u = 1.2: four fifths of the second colour and one fifth of the third.
    const double step = std::fabs(high - low) / (n - 1);
    // A NaN limit can pass both end comparisons above and is stopped here.
    if (!(step > 0))
        return 0;
    const double u = (x - low) / step;
    const double whole = std::floor(u);
    // Keeps k + 1 inside the palette when rounding lifts an x just under the high limit to u = n -
    // 1.
    if (whole < 0 || whole > n - 2)
        return 0;
    const int k = static_cast<int>(whole);
    const double f = u - whole;
    // Reversing mirrors the indexes, while the fraction f keeps its meaning.
    const int32_t first = reversed ? colours[n - 1 - k] : colours[k];
    const int32_t second = reversed ? colours[n - 2 - k] : colours[k + 1];
    auto mix = [&](int shift)
    { return static_cast<int>((1 - f) * Component(first, shift) + f * Component(second, shift)); };
    return Blend_Toward_White(From_Components(mix(16), mix(8), mix(0)), intensity);
}

int32_t Conditional_Cell_Colour(Column* column, int32_t row, const char* text)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || Is_Text_Column(column))
        return 0;
    // An empty text or one starting with '*' meets no rule, not even NOT_EQUAL. A null text goes
    // on with the stored value.
    if (text && (text[0] == '\0' || text[0] == '*'))
        return 0;
    const double x = Rule_Value(column, row, text);
    // The first rule that matches decides, so the order of the slots is their priority.
    for (int rule = 0; rule < CONDITION_RULES; ++rule)
    {
        const int16_t kind = column->condition_kinds[rule];
        // BETWEEN takes two slots: the low limit here, the high limit and the colour in the next.
        // With limits 10 and 20, x = 15 returns the second slot's colour, and x = 25 skips both
        // slots so that the second is not tested as a rule of its own. In the last slot it has no
        // partner and ends the search.
        if (kind == CONDITION_BETWEEN)
        {
            if (rule + 1 >= CONDITION_RULES)
                break;
            const double t = CONDITION_TOLERANCE;
            if (column->condition_values[rule] - t <= x && x <= column->condition_values[rule + 1] + t)
                return column->condition_colours[rule + 1];
            ++rule;
            continue;
        }
        if (Rule_Matches(kind, x, column->condition_values[rule]))
            return column->condition_colours[rule];
    }
    return 0;
}

Cell_Colours Cell_Display_Colours(Sheet* sheet, int32_t position, int32_t row, const char* text)
{
    Cell_Colours colours{0, 0};
    if (!Is_Live_Sheet(sheet))
        return colours;
    Column* column = Get_Column_Pointer(sheet, position);
    if (!Is_Live_Column(column))
        return colours;
    // A sheet without view options of its own uses the general spreadsheet options.
    const Sheet_View_Options* options = sheet->view_options;
    const Spreadsheet_Options& colours_from =
        options ? static_cast<const Spreadsheet_Options&>(*options) : *Get_Spreadsheet_Options();
    const int32_t restricted_colour = Rgb(colours_from.colour_restricted_rows);
    const int32_t bookmarked_colour = Rgb(colours_from.colour_bookmarked_cells);
    // T and B refer into the result, so the early return below carries whatever was set so far.
    int32_t& T = colours.text;
    int32_t& B = colours.background;

    // Marks the whole column at position 0 while a restriction is active; the row itself is not
    // looked up.
    if (position == 0 && sheet->subset_on_update && sheet->restriction_active && sheet->restricted_count > 0)
        T = restricted_colour;

    if (sheet->colour_mode == 0 && column->scale_palette > 0 && !Is_Text_Column(column) &&
        position >= sheet->label_column_count)
        if (const int32_t scale = Scale_Cell_Colour(column, row))
            B = scale;

    // A note replaces the scale colour and, through the else, keeps the margin colours off the
    // cell.
    if (sheet->has_cell_notes && Has_Cell_Note(sheet, row, position))
    {
        B = bookmarked_colour;
        if (sheet->sheet_type == SHEET_VECTOR && Is_Temp_Missing(sheet, row, position))
        {
            T = Rgb(colours_from.colour_disabled_text);
            B = Rgb(colours_from.colour_disabled_background);
        }
    }
    else if (sheet->sheet_type == SHEET_TABLE && sheet->has_margins &&
             (Rgb(colours_from.colour_table_margins) != Rgb(colours_from.colour_enabled_text) ||
              Rgb(colours_from.colour_margins_background) != Rgb(colours_from.colour_enabled_background)) &&
             Is_Margin_Cell(sheet, column, row))
    {
        // The restriction colour on the text outranks the margin colour, whereas a scale
        // background gives way to the margin background.
        if (T != restricted_colour)
            T = Rgb(colours_from.colour_table_margins);
        if (B != bookmarked_colour)
            B = Rgb(colours_from.colour_margins_background);
    }

    if (!sheet->colours_off)
    {
        // A nonzero colour mode ends the layering here, without column, cell or selection colours.
        // With colours_off set this return is skipped too, and the layers below still run.
        if (sheet->colour_mode != 0)
            return colours;
        if (column->has_conditional_format && !Is_Text_Column(column))
            if (const int32_t c = Conditional_Cell_Colour(column, row, text))
            {
                if (sheet->colour_text)
                    T = c;
                else
                    B = c;
                // Text in its own background colour would be invisible, so the background is
                // inverted: 0xFF0000 becomes 0x00FFFF.
                if (T == B && T != 0)
                    B = WHITE - B;
            }
    }

    // Level colours fill only an empty background, while a column background overwrites scale,
    // note and rule colours. A source factor with level colours rules out the column background
    // even when it colours nothing itself.
    const Column* factor = column->colour_source;
    if (Is_Live_Column(factor) && factor->level_colours)
    {
        if (B == 0)
            if (const Cell_Node* node = Get_Row_Pointer(const_cast<Column*>(factor), row))
            {
                const double level = node->value.number;
                // Levels count from 1 and the colour array from 0; a missing value or a margin
                // level falls outside the range and leaves B at 0.
                if (level >= 1 && level <= factor->nlevels)
                    B = factor->level_colours[static_cast<int32_t>(level) - 1];
            }
    }
    else if (column->column_background)
        B = column->column_background;
    if (T == 0 && column->column_text_colour)
        T = column->column_text_colour;

    if (column->colour_count > 0)
        if (const Cell_Colour* entry = Find_Cell_Colour(column, row))
        {
            // In a cell's own entry -1 means keep the colour so far, while 0 resets it to none.
            if (entry->text_colour != -1)
                T = entry->text_colour;
            if (entry->background != -1)
                B = entry->background;
        }

    // Comes last so that selected cells still show their colour: the two are averaged by
    // component, 0xFF0000 with a selection of 0x0000FF giving 0x7F007F.
    if (Is_In_Cell_Set(sheet, position, row))
    {
        const int32_t selection = Rgb(colours_from.colour_cell_selection);
        if (B == 0)
            B = selection;
        else
            B = From_Components((Component(B, 16) + Component(selection, 16)) / 2,
                                (Component(B, 8) + Component(selection, 8)) / 2,
                                (Component(B, 0) + Component(selection, 0)) / 2);
    }
    return colours;
}
