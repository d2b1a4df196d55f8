/*
 * Works out and changes how a sheet's columns look in its grid, leaving the cell values alone.
 * Column_Value_Width picks a measuring helper by column type, Default_Column_width turns its
 * result into a stored width, and the decimal functions change the format from which such widths
 * are measured. Column widths are stored in characters and turned into pixels on the way to the
 * grid. The changing functions share one order: test that column and sheet are live, record undo
 * while the old state still stands, change the fields, then tell the grid. The sheet's
 * hidden_columns count steers the stepping functions, so it must agree with the columns' hidden
 * flags.
 */
#include "sheet/model/columns/column_display.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/faults/math_errors.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Handed to Record_Undo when Default_Column_Width_All closes its undo group.
constexpr uintptr_t GROUP_DEFAULT_WIDTHS = 30;
// Default_Column_width clamps the measured value width to this range before the name, the heading
// line and the window cap have their say.
constexpr int32_t SMALLEST_VALUE_WIDTH = 2;
constexpr int32_t LARGEST_VALUE_WIDTH = 90;
// The most that a name with its spare character, or a heading description, can ask for while full
// name width is off. A name of 20 characters then asks for min(21, 12) = 12.
constexpr int32_t SHORT_NAME_WIDTH = 12;
constexpr int32_t SMALLEST_WIDTH_CAP = 8;
// Converts a stored width to grid pixels: 12 characters become 96.
constexpr int32_t PIXELS_PER_CHARACTER = 8;
// What the Book window grows by for each character a column gains under "Auto Sheet Width".
constexpr int32_t AUTO_WIDTH_PIXELS_PER_CHARACTER = 9;
// Three times the pixels of a grid character, so a column at its cap takes about a third of the
// pixels the cap was worked out from: 1200 pixels give 50 characters, which are drawn in 400.
constexpr int32_t PIXELS_PER_CAP_CHARACTER = 24;
// A saved window narrower than this says nothing useful about the width, so Width_Cap turns to the
// main window.
constexpr int32_t NARROWEST_SAVED_WINDOW = 80;
constexpr int32_t LONGEST_LABEL = 60;
constexpr int32_t MOST_DECIMALS = 9;
// Step_Column_Decimals gives up measuring a factor at the first level value above this and falls
// back to the general format.
constexpr double LARGEST_MEASURED_LEVEL = 1e40;

// Both the size and the ring must be there. Each Record_Undo call in the functions below depends
// on this test.
bool Undo_On(const Sheet* sheet)
{
    return sheet && sheet->undo_size > 0 && sheet->undo_ring;
}

// Reads the sheet without a null test, so callers check Is_Live_Sheet first.
bool Has_Grid(const Sheet* sheet)
{
    return sheet->grid_list != nullptr;
}

int32_t Length(const std::string& text)
{
    return static_cast<int32_t>(text.size());
}

// Dates are written with the column's own date base and format.
void Make_Date_Settings_Current(const Column* column)
{
    if (column->format != FORMAT_DATE)
        return;
    // These settings are not held in the column and are not put back afterwards: whatever formats
    // dates next must set its own.
    Set_Date_Base(column->date_base);
    Set_Date_Format(column->date_format);
}

// Measures the texts Format_Number writes, not the numbers, so the result follows the column's
// current format and decimals. A column without a sheet uses the default missing value.
int32_t Longest_Level_Value(Column* column)
{
    Make_Date_Settings_Current(column);
    const double missing = column->sheet ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
    int32_t longest = 0;
    std::string text;
    for (double value : Read_Level_Values(column))
    {
        Format_Number(&text, value, column->format, column->decimals, missing);
        longest = std::max(longest, Length(text));
    }
    return longest;
}

// Counts bytes up to the terminator. Cells without a text are passed over and a column without
// texts gives 0. It reads the text side of the cell value, so it is called for text column types
// only.
int32_t Longest_Text(Column* column)
{
    int32_t longest = 0;
    for (const Cell_Node* node = column->value_first; node; node = node->next)
        if (node->value.text)
            longest = std::max(longest, static_cast<int32_t>(std::strlen(node->value.text)));
    return longest;
}

int32_t Longest_Number(Column* column)
{
    Make_Date_Settings_Current(column);
    Sheet* sheet = column->sheet;
    const double missing = sheet ? sheet->missing_value : DEFAULT_MISSING_VALUE;
    int32_t longest = 0;
    std::string text;
    if (Has_Unloaded_Values(column))
    {
        // The cell list cannot be walked while the values are unloaded, so each row is read as
        // text. A lone "*" does not count towards the width, and a column without a sheet has no
        // rows to read and gives 0.
        const int32_t rows = sheet ? sheet->row_count : 0;
        for (int32_t row = 0; row < rows; ++row)
            if (Read_Unloaded_Cell_Text(column, row, &text) && text != "*")
                longest = std::max(longest, Length(text));
        return longest;
    }
    // Equal numbers show equal texts, and the values of a long column repeat (dates, plot
    // numbers, traits of few decimals): a small table of numbers already measured spares
    // formatting most of them again. A short column is measured as it stands.
    constexpr int SEEN_BITS = 12;
    constexpr uint64_t NONE = 0x7FF8000000000001ull; // a NaN, which no measured value is
    std::vector<uint64_t> seen;
    // The table has 4096 slots and is built only for sheets with more rows than that. An empty
    // vector means that repeats are not looked for.
    if (sheet && sheet->row_count > (1 << SEEN_BITS))
        seen.assign(std::size_t{1} << SEEN_BITS, NONE);
    for (const Cell_Node* node = column->value_first; node; node = node->next)
    {
        const double value = node->value.number;
        // The missing value is a lower bound: it and anything below it is skipped. Written as a
        // negated comparison, the test also drops NaN, so no measured value can equal the NONE
        // filling of the table.
        if (!(value > missing))
            continue;
        if (!seen.empty())
        {
            uint64_t bits = 0;
            // Slots are compared by bit pattern. 0.0 and -0.0 therefore count as different numbers
            // and are both measured, which is needed because their texts may differ.
            std::memcpy(&bits, &value, sizeof bits);
            // The multiplication spreads the bits and the shift keeps the top 12, an index from 0
            // to 4095. Two numbers that share a slot push each other out, which costs a second
            // formatting but cannot change the longest length.
            uint64_t& slot =
                seen[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - SEEN_BITS))];
            if (slot == bits)
                continue;
            slot = bits;
        }
        Format_Number(&text, value, column->format, column->decimals, missing);
        longest = std::max(longest, Length(text));
    }
    return longest;
}

// The decimals a number shows in the column's format: d digits after the point, in exponent
// form when its text has an 'e'.
void Measure_Decimals(const Column* column, double value, int32_t* format, int32_t* decimals)
{
    // Only raises *decimals, so calling it for value after value leaves the largest need. "12.345"
    // gives 6 - 2 - 1 = 3 and "1.25e+10" gives 4 - 1 - 1 = 2. Once *format is exponent, later
    // values do not turn it back.
    std::string text;
    Format_Number(&text, value, column->format, column->decimals, column->sheet->missing_value);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    const std::size_t exponent = text.find_first_of("eE", point);
    if (exponent != std::string::npos)
    {
        *decimals = std::max(*decimals, static_cast<int32_t>(exponent - point - 1));
        *format = FORMAT_EXPONENT;
        return;
    }
    *decimals = std::max(*decimals, static_cast<int32_t>(text.size() - point - 1));
}

int32_t Width_Cap(const Sheet* sheet)
{
    // With automatic sheet width the window itself can grow, so the main window sets the limit.
    // Otherwise twice the saved window width does: a window of 600 pixels allows 1200 / 24 = 50
    // characters.
    const int32_t saved_width = sheet->window_rect.right - sheet->window_rect.left;
    int32_t pixels = 0;
    if (Get_Spreadsheet_Options()->auto_sheet_width || saved_width < NARROWEST_SAVED_WINDOW)
        pixels = Get_Sheet_Grid().Main_Client_Width();
    else
        pixels = 2 * saved_width;
    // Without a main window (sheets built for an import) nothing caps the width.
    if (pixels <= 0)
        return LARGEST_VALUE_WIDTH + 1;
    // The floor keeps columns readable in a small window: 100 pixels would give 4 characters and
    // are raised to 8.
    return std::max(pixels / PIXELS_PER_CAP_CHARACTER, SMALLEST_WIDTH_CAP);
}

// The column types for which Set_Max_Text_Length keeps a longest text length in nlevels.
bool Is_Longest_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

} // namespace

int Freeze_Columns(Sheet* sheet, int16_t freeze, int32_t count, int16_t messages)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || sheet->column_count < 1 || !Has_Grid(sheet))
        return 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (freeze)
    {
        // The hidden count spares the walk when nothing is hidden. The check comes before any
        // field changes, so a refusal leaves the sheet as it was.
        if (sheet->hidden_columns > 0)
        {
            int32_t position = 0;
            for (const Column* column = sheet->first_column; column && position < count;
                 column = column->next, ++position)
                if (column->hidden)
                {
                    Show_Sheet_Message("You cannot freeze hidden columns.\nShow the hidden columns first.",
                                       MESSAGE_WARNING);
                    return 0;
                }
        }
        if (Is_First_Data_Column_Visible(sheet))
        {
            if (messages)
                Show_Sheet_Message(
                    "Not all columns to be frozen are visible in the current view.\nScroll bar to "
                    "the first column (i.e. use the Home key)\nand either increase the window width "
                    "or decrease the column widths",
                    MESSAGE_WARNING);
            sheet->frozen_count = 0;
        }
        else if (count > sheet->label_column_count)
        {
            // Records the count in force before the change, 0 standing for a sheet that was not
            // frozen. Freezing again at the same count changes nothing and leaves no undo entry.
            if (Undo_On(sheet) && !(sheet->frozen && sheet->frozen_count == count))
                Record_Undo(sheet, UNDO_FREEZE,
                            Undo_Code(static_cast<uintptr_t>(sheet->frozen ? sheet->frozen_count : 0)));
            sheet->frozen = 1;
            sheet->frozen_count = count;
            grid.Set_Fixed_Columns(sheet, count);
        }
        else
        {
            if (messages)
                Show_Sheet_Message("There are no non-units columns to the left to freeze", MESSAGE_WARNING);
            sheet->frozen_count = 0;
        }
    }
    else if (sheet->frozen)
    {
        if (Undo_On(sheet))
            Record_Undo(sheet, UNDO_FREEZE, Undo_Code(static_cast<uintptr_t>(sheet->frozen_count)));
        sheet->frozen = 0;
        sheet->frozen_count = 0;
        // Thawing does not release everything: the label columns stay fixed.
        grid.Set_Fixed_Columns(sheet, sheet->label_column_count);
    }
    // Reached with and without freezing, also when the request ended with a frozen count of 0, so
    // the view and the menu's check mark agree with the sheet in each case.
    Scroll_To_Column(sheet, sheet->focus_column);
    grid.Check_Freeze_Item(sheet, sheet->frozen != 0);
    if (!sheet->grid_not_ready)
        Show_Focus_Cell(sheet);
    return 1;
}

int Hide_Column(Column* column, int16_t keep_one_visible)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->sheet_type == SHEET_DIAGONAL_MATRIX ||
        column->column_type == COLUMN_ROW_LABEL || column->position < sheet->label_column_count ||
        column->hidden)
        return 0;
    // Data columns stand at positions label_column_count to column_count. With column_count 5 and
    // one label column there are five of them, and the refusal starts once 5 - 1 = 4 are hidden,
    // which leaves the last one showing.
    if (keep_one_visible && sheet->hidden_columns >= sheet->column_count - sheet->label_column_count)
    {
        // The flag is raised only while the message shows and then gets its former value back,
        // since a dialog may already be open.
        const int16_t in_dialog = sheet->in_dialog;
        sheet->in_dialog = 1;
        Show_Sheet_Message("You cannot hide all columns in a spreadsheet", MESSAGE_WARNING);
        sheet->in_dialog = in_dialog;
        return 0;
    }
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (Has_Grid(sheet))
        Clear_Selection(sheet);
    if (Undo_On(sheet))
        Record_Undo(sheet, UNDO_HIDDEN, column);
    column->hidden = 1;
    // Must be raised before the focus moves: with a count of 0, Previous_Visible_Column takes its
    // short path and does not look at hidden flags.
    ++sheet->hidden_columns;
    // The column is already flagged hidden, so the search passes over it. Wrapping lets the focus
    // go from the first data column to the last visible one. If no visible column is left, the
    // focus stays where it is.
    if (sheet->focus_column == column->position)
    {
        int32_t position = column->position;
        if (Previous_Visible_Column(sheet, &position, 1) == 1)
            sheet->focus_column = position;
    }
    // Only the grid gets width 0. The column keeps its own width, from which Unhide_Column
    // restores it.
    grid.Set_Column_Width(sheet, column->position, 0);
    grid.Redraw_Column(sheet, column->position);
    return 1;
}

int Unhide_Column(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    if (!column->hidden)
        return 1;
    Sheet* sheet = column->sheet;
    if (Undo_On(sheet))
        Record_Undo(sheet, UNDO_HIDDEN, column);
    column->hidden = 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Set_Column_Width(sheet, column->position, column->width * PIXELS_PER_CHARACTER);
    grid.Redraw_Column(sheet, column->position);
    // Counts afresh instead of subtracting one, which also corrects a count that had drifted from
    // the flags.
    Count_Hidden_Columns(sheet);
    return 1;
}

bool Has_Column_Extra_Text(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return false;
    // Starts at the second column, because the first holds the row labels.
    for (const Column* column = sheet->first_column->next; column; column = column->next)
        if (column->description[0])
            return true;
    return false;
}

void Count_Hidden_Columns(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    int32_t hidden = 0;
    int32_t position = 0;
    // The row-label column has position 0, so the walk covers column_count + 1 columns at most.
    for (const Column* column = sheet->first_column; column && position <= sheet->column_count;
         column = column->next, ++position)
        hidden += column->hidden ? 1 : 0;
    sheet->hidden_columns = hidden;
}

int Next_Visible_Column(Sheet* sheet, int32_t* position, int16_t wrap)
{
    if (!Is_Live_Sheet(sheet) || !position)
        return -1;
    const int32_t from = *position;
    // Nothing hidden means plain arithmetic without column lookups. A start below 0 counts as 0,
    // so -3 leads to column 1. On a return of 0 or -1, *position is left unchanged.
    if (sheet->hidden_columns < 1)
    {
        if (from >= sheet->column_count)
            return 0;
        *position = std::max(from, 0) + 1;
        return 1;
    }
    // Starts at 1 or later, so the row-label column at position 0 is not offered.
    for (int32_t p = std::max(from + 1, 1); p <= sheet->column_count; ++p)
    {
        const Column* column = Get_Column_Pointer(sheet, p);
        if (column && !column->hidden)
        {
            *position = p;
            return 1;
        }
    }
    // The second scan covers all data columns, the starting one included: a sole visible column
    // finds itself and returns 1.
    if (wrap)
        for (int32_t p = 1; p <= sheet->column_count; ++p)
        {
            const Column* column = Get_Column_Pointer(sheet, p);
            if (column && !column->hidden)
            {
                *position = p;
                return 1;
            }
        }
    return 0;
}

int Previous_Visible_Column(Sheet* sheet, int32_t* position, int16_t wrap)
{
    if (!Is_Live_Sheet(sheet) || !position)
        return -1;
    const int32_t from = *position;
    // Mirrors Next_Visible_Column. A start past the end is drawn in first: 20 with a column_count
    // of 8 becomes 9 - 1 = 8.
    if (sheet->hidden_columns < 1)
    {
        if (from <= 1)
            return 0;
        *position = std::min(from, sheet->column_count + 1) - 1;
        return 1;
    }
    for (int32_t p = std::min(from - 1, sheet->column_count); p >= 1; --p)
    {
        const Column* column = Get_Column_Pointer(sheet, p);
        if (column && !column->hidden)
        {
            *position = p;
            return 1;
        }
    }
    // As in the forward search, the wrapped scan can come back to the starting column.
    if (wrap)
        for (int32_t p = sheet->column_count; p >= 1; --p)
        {
            const Column* column = Get_Column_Pointer(sheet, p);
            if (column && !column->hidden)
            {
                *position = p;
                return 1;
            }
        }
    return 0;
}

int32_t Column_Value_Width(Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    Sheet* sheet = column->sheet;
    if (column->column_type == COLUMN_FACTOR)
    {
        // A factor showing neither labels nor level values gets one character more than the digits
        // of its level count: 9 levels give log10(10) = 1 and width 2, 10 levels give 1.04,
        // rounded up to 2, and width 3.
        int32_t width = 0;
        if (column->level_display == LEVELS_LABELS && column->labels && column->nlabels > 0)
        {
            width = Longest_Label(column);
            column->max_label_length = width;
        }
        else if (column->level_display == LEVELS_VALUES && column->levels && column->nlevel_values > 0)
            width = Longest_Level_Value(column);
        else
            width = std::max(static_cast<int32_t>(std::ceil(Checked_Log10(column->nlevels + 1.0))) + 1, 0);
        // The margin name is written in the factor columns of a table with margins, so it must fit
        // beside the levels.
        if (sheet && sheet->sheet_type == SHEET_TABLE && sheet->has_margins)
            width = std::max(width, static_cast<int32_t>(std::strlen(sheet->margin_name)));
        return width;
    }
    if (Is_Text_Column_Type(column->column_type))
    {
        // In a text column nlevels holds the longest text length, not a level count. A view-only
        // sheet may have no cells in the column, and measuring would then overwrite the stored
        // length with 0.
        if (sheet && sheet->view_only && !column->value_first)
            return column->nlevels;
        column->nlevels = Longest_Text(column);
        return column->nlevels;
    }
    return Longest_Number(column);
}

int32_t Default_Column_width(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null column in Default Column width.");
        return 0;
    }
    Sheet* sheet = column->sheet;
    const Spreadsheet_Options& options = *Get_Spreadsheet_Options();
    int32_t value = std::clamp(Column_Value_Width(column), SMALLEST_VALUE_WIDTH, LARGEST_VALUE_WIDTH);
    if (Is_Text_Column_Type(column->column_type))
        ++value;
    const auto name = static_cast<int32_t>(std::strlen(column->name));
    // For a value width of 6 and a name of 20 characters, full name width gives max(6, 20) + 1 =
    // 21. Without it the result is max(7, min(21, 12)) = 12, and the name is cut off on screen.
    int32_t width = options.use_full_name_width ? std::max(value, name) + 1
                                                : std::max(value + 1, std::min(name + 1, SHORT_NAME_WIDTH));
    // The length is bounded by the array, so a description that fills it without a terminator is
    // not read past its end.
    const auto description = static_cast<int32_t>(strnlen(column->description, sizeof column->description));
    if (sheet->heading_lines && description > 0)
        width = std::max(width,
                         options.use_full_name_width ? description : std::min(description, SHORT_NAME_WIDTH));
    // The characters are those of the font the cells are drawn in, which may be wider than the
    // grid's unit of 8 pixels: the width is counted in that unit.
    if (column->grid_column)
    {
        const int32_t pixels = Get_Sheet_Grid().Pixels_For_Characters(sheet, column->position, width);
        // Rounds up to whole grid units, so the last character is not clipped: 100 pixels need
        // (100 + 7) / 8 = 13. A font narrower than the unit does not reduce the width.
        width = std::max(width, (pixels + PIXELS_PER_CHARACTER - 1) / PIXELS_PER_CHARACTER);
    }
    // Applied last, so the window cap outranks the values, the name, the heading and the font.
    width = std::min(width, Width_Cap(sheet));

    if (width != column->width)
    {
        // A width of 0 means that none was set yet, so there is nothing to give back.
        if (column->width > 0 && Undo_On(sheet))
            Record_Undo(sheet, UNDO_WIDTH, column);
        // "Auto Sheet Width": the Book window grows with a column shown wider.
        if (options.auto_sheet_width && column->grid_column && !column->hidden && width > column->width)
        {
            // The window size is recorded apart from the column width and before the window grows.
            // Going from 10 to 14 characters adds 4 * 9 = 36 pixels, worked out from the old
            // width, so column->width must not be assigned before this.
            if (Undo_On(sheet))
                Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr);
            Get_Sheet_Grid().Widen_Book_Window(sheet,
                                               (width - column->width) * AUTO_WIDTH_PIXELS_PER_CHARACTER);
        }
        column->width = width;
        if (column->grid_column && !column->hidden)
            Get_Sheet_Grid().Set_Column_Width(sheet, column->position, width * PIXELS_PER_CHARACTER);
        Set_Sheet_Modified(sheet, 1);
        Set_Sheet_Saved(sheet, 0, 0);
        // A change made while DDE data are coming in does not mark an update as due.
        if (sheet->auto_update && !sheet->dde_receiving)
            sheet->update_due = 1;
    }
    return column->width;
}

void Default_Column_Width_All(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Default Column Width All.");
        return;
    }
    // Read once, so that the opening and closing entries of the group come in pairs.
    const bool undo = Undo_On(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= sheet->label_column_count)
            Default_Column_width(column);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DEFAULT_WIDTHS));
}

int Step_Column_Decimals(Column* column, int16_t more)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->format == FORMAT_TEXT ||
        column->format == FORMAT_DATE ||
        (column->column_type == COLUMN_FACTOR && column->level_display == LEVELS_ORDINALS))
        return 0;
    Sheet* sheet = column->sheet;
    int32_t format = FORMAT_FIXED;
    int32_t decimals = 0;
    bool measured_out = false;
    // Decimals already set are taken as they are. Other columns are measured first: in general
    // format, values showing 1.25 and 3.5 measure 2, so one step gives 3 or 1.
    if ((column->format == FORMAT_EXPONENT || column->format == FORMAT_FIXED) && column->decimals >= 0)
    {
        format = column->format;
        decimals = column->decimals;
    }
    else if (column->column_type == COLUMN_FACTOR)
    {
        for (double value : Read_Level_Values(column))
        {
            if (value > LARGEST_MEASURED_LEVEL)
            {
                format = FORMAT_GENERAL;
                decimals = -1;
                // Keeps the step below from touching the -1, which goes with the general format.
                measured_out = true;
                break;
            }
            if (value > sheet->missing_value)
                Measure_Decimals(column, value, &format, &decimals);
        }
    }
    else if (!Is_Text_Column_Type(column->column_type))
    {
        for (const Cell_Node* node = column->value_first; node; node = node->next)
            if (node->value.number > sheet->missing_value)
                Measure_Decimals(column, node->value.number, &format, &decimals);
    }

    if (!measured_out)
    {
        // Stepping beyond a limit lands on the same number, and the test for no change then
        // returns 1 without an undo entry.
        if (more)
            decimals = std::min(decimals + 1, MOST_DECIMALS);
        else
            decimals = std::max(decimals - 1, format == FORMAT_EXPONENT ? 1 : 0);
    }
    if (format == column->format && decimals == column->decimals)
        return 1;
    if (Undo_On(sheet))
        Record_Undo(sheet, UNDO_ATTRIBUTES, column);
    column->format = format;
    column->decimals = decimals;
    if (!column->hidden)
        Get_Sheet_Grid().Redraw_Column(sheet, column->position);
    Set_Column_Changed(column, 1);
    return 1;
}

namespace
{

// The decimals a value needs to show in full at the twelve significant digits the spreadsheet
// keeps when it writes numbers; *exponent is set when that form needs an exponent.
int32_t Full_Decimals(double value, bool* exponent)
{
    char text[40];
    // %g drops trailing zeros, so 0.5 counts 1 decimal and 7 counts none, while a third counts 12.
    // 1.5e-07 counts 1, because counting stops at the exponent mark, and sets *exponent. The flag
    // is never cleared here, so it gathers over a whole column.
    std::snprintf(text, sizeof text, "%.12g", value);
    const char* mark = std::strpbrk(text, "eE");
    if (mark)
        *exponent = true;
    const char* point = std::strchr(text, '.');
    if (!point)
        return 0;
    const char* end = mark ? mark : text + std::strlen(text);
    return static_cast<int32_t>(end - point - 1);
}

} // namespace

int Fit_Column_Decimals(Column* column, int16_t fit_width)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->format == FORMAT_TEXT ||
        column->format == FORMAT_DATE || Is_Text_Column_Type(column->column_type))
        return 0;
    Sheet* sheet = column->sheet;
    std::vector<double> values;
    if (column->column_type == COLUMN_FACTOR)
    {
        // Decimals cannot be seen while a factor shows ordinals or labels, so it is refused before
        // anything changes.
        if (column->level_display != LEVELS_VALUES || column->nlevel_values <= 0)
            return 0;
        values = Read_Level_Values(column);
    }
    else
    {
        for (const Cell_Node* node = column->value_first; node; node = node->next)
            values.push_back(node->value.number);
    }
    bool exponent = false;
    int32_t decimals = 0;
    for (double value : values)
        if (value > sheet->missing_value)
            decimals = std::max(decimals, Full_Decimals(value, &exponent));
    // The exponent form shows at least one decimal, as stepping the decimals keeps it.
    const int32_t format = exponent ? FORMAT_EXPONENT : FORMAT_FIXED;
    // Brings counts such as the 12 of a third down to 9. A column with only missing values ends as
    // fixed with 0 decimals.
    decimals = std::clamp(decimals, exponent ? 1 : 0, MOST_DECIMALS);
    if (format != column->format || decimals != column->decimals)
    {
        if (Undo_On(sheet))
            Record_Undo(sheet, UNDO_ATTRIBUTES, column);
        column->format = format;
        column->decimals = decimals;
        if (!column->hidden)
            Get_Sheet_Grid().Redraw_Column(sheet, column->position);
        Set_Column_Changed(column, 1);
    }
    // Runs after the format is stored, because the width is measured from texts in that format,
    // and also when the format was already right.
    if (fit_width)
        Default_Column_width(column);
    return 1;
}

void Set_Max_Text_Length(Sheet* sheet, int16_t force)
{
    if (!Is_Live_Sheet(sheet))
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        // A stored 0 stands for a length not yet known. A column whose texts are all empty
        // therefore still matches, gets 0 again and ends the walk.
        if (Is_Longest_Text_Kind(column->column_type) && (column->nlevels == 0 || force))
        {
            const int32_t cap = column->column_type == COLUMN_LONG_TEXT
                                    ? Get_Spreadsheet_Options()->maximum_text_length
                                    : TEXT_CELL_LENGTH;
            column->nlevels = std::min(Longest_Text(column), cap);
            return;
        }
        // Text columns passed on the way here already had their length, or the walk would have
        // stopped at them. Factors without labels are passed over.
        if (column->column_type == COLUMN_FACTOR && column->labels && column->nlabels > 0 &&
            (column->max_label_length == 0 || force))
        {
            column->max_label_length = std::min(Longest_Label(column), LONGEST_LABEL);
            return;
        }
    }
}
