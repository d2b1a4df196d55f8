/*
 * Computes what the Excel import pages show and store, and passes requests to show a page to a
 * function the shell installs. Set_Wizard_Grid comes first: the range functions clamp against the
 * data bounds it copies, and the preview and the headings read cells through the store pointer it
 * keeps. A typed range goes through Parse_Wizard_Range to a clamped range; the selection's own
 * range goes through Build_Column_Choice to an array of headings and include flags. That array
 * belongs to the selection and is released by Free_Column_Choice.
 */
#include "sheet/formats/excel/import_wizard.h"

#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/excel_utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Null until the shell installs its pages; Show_Import_Dialog then answers 0 for the valid kinds.
Import_Dialog_Shower g_shower = nullptr;

constexpr int32_t PREVIEW_ROWS = 20;
constexpr int32_t PREVIEW_COLUMNS = 50;
constexpr std::size_t RANGE_TEXT_LENGTH = 80;

// "%8.4g", with an exponent form shortened to 8 characters: mantissa digits in front of the
// exponent go first, then leading zeros of the exponent (123456 gives 1.23e+05).
std::string Preview_Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%8.4g", value);
    std::string slot(text);
    const std::size_t e = slot.find('e');
    if (e != std::string::npos)
    {
        std::string mantissa = slot.substr(0, e);
        std::string exponent = slot.substr(e + 2); // after the sign
        const char sign = slot[e + 1];
        // "%8.4g" pads on the left, so the blanks go before the length is counted; line-up blanks
        // are added again at the end.
        const std::size_t first = mantissa.find_first_not_of(' ');
        mantissa = first == std::string::npos ? std::string() : mantissa.substr(first);
        auto length = [&] { return mantissa.size() + 2 + exponent.size(); };
        // 123456 is printed as 1.235e+05, 9 characters, so one digit goes and 1.23e+05 remains.
        // Digits are cut, not rounded. -1.235e-100 loses its three decimals and then the point,
        // which leaves -1e-100.
        while (length() > 8 && mantissa.size() > 1 && mantissa.find('.') != std::string::npos)
        {
            mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.')
            {
                mantissa.pop_back();
                break;
            }
        }
        while (length() > 8 && exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        slot = mantissa + 'e' + sign + exponent;
        // A short form is padded on the left to keep the slots aligned: 1e+100 has 6 characters
        // and gets two blanks.
        if (slot.size() < 8)
            slot.insert(0, 8 - slot.size(), ' ');
    }
    return slot;
}

std::string Preview_Text(const char* text)
{
    // The precision cuts and the width pads, so the slot holds 8 bytes whatever the text; a null
    // text gives 8 blanks.
    char slot[16];
    std::snprintf(slot, sizeof slot, "%-8.8s", text ? text : "");
    return slot;
}

} // namespace

void Set_Import_Dialog_Shower(Import_Dialog_Shower shower)
{
    g_shower = shower;
}

int Show_Import_Dialog(Excel_Import_Wizard& wizard, int kind)
{
    // An unknown kind counts as shown even when no pages are installed, and leaves wizard.result
    // as it was.
    if (kind < IMPORT_WORKSHEET_PAGE || kind > IMPORT_COLUMNS_PAGE)
        return 1;
    if (!g_shower)
        return 0;
    return g_shower(wizard, kind) ? 1 : 0;
}

void Set_Wizard_Grid(Excel_Import_Wizard& wizard, const Excel_Cell_Store& store)
{
    // Only the address is kept, so the store must outlive the wizard's use of it.
    wizard.cells = &store;
    wizard.grid_first_column = store.first_column;
    wizard.grid_first_row = store.first_row;
    wizard.grid_column_count = store.column_count;
    wizard.grid_row_count = store.row_count;
    wizard.data_first_column = store.min_column;
    wizard.data_first_row = store.min_row;
    wizard.data_last_column = store.max_column;
    wizard.data_last_row = store.max_row;
}

std::vector<std::string> Worksheet_Page_Lines(const Excel_Import_Selection& selection)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; selection.worksheets && i < selection.worksheet_count; ++i)
        lines.push_back(std::string("S: ") + selection.worksheets[i].name);
    // Named ranges follow the worksheets: after 3 worksheets, the first named range is at position
    // 3, counted from zero.
    for (int32_t i = 0; selection.named_ranges && i < selection.named_range_count; ++i)
        lines.push_back(std::string("R: ") + selection.named_ranges[i].name);
    return lines;
}

Import_Range Wizard_Data_Bounds(const Excel_Import_Wizard& wizard)
{
    return {wizard.data_first_column, wizard.data_first_row, wizard.data_last_column, wizard.data_last_row};
}

Import_Range Clamp_Import_Range(const Excel_Import_Wizard& wizard, Import_Range range,
                                bool last_row_from_below)
{
    const Import_Range data = Wizard_Data_Bounds(wizard);
    // std::clamp needs a lower bound no greater than the upper one; the max keeps that true even
    // if the data bounds are reversed. First and last are clamped separately, so a reversed range
    // is not put in order here.
    range.first_column =
        std::clamp(range.first_column, data.first_column, std::max(data.first_column, data.last_column));
    range.first_row = std::clamp(range.first_row, data.first_row, std::max(data.first_row, data.last_row));
    range.last_column =
        std::clamp(range.last_column, data.first_column, std::max(data.first_column, data.last_column));
    // With data in rows 0 to 99, a last row of 500 stays 500 here but becomes 99 in the other
    // branch.
    if (last_row_from_below)
        range.last_row = std::max(range.last_row, data.first_row);
    else
        range.last_row = std::clamp(range.last_row, data.first_row, std::max(data.first_row, data.last_row));
    return range;
}

bool Parse_Wizard_Range(const Excel_Import_Wizard& wizard, const std::string& text, Import_Range* range)
{
    char buffer[RANGE_TEXT_LENGTH + 1];
    // Text beyond 80 bytes is dropped. std::string::copy writes no terminator, so one is added
    // after it.
    const std::size_t length = std::min(text.size(), RANGE_TEXT_LENGTH);
    text.copy(buffer, length);
    buffer[length] = '\0';
    int32_t parsed[4] = {0, 0, 0, 0};
    // The four numbers come in the order of Import_Range's fields, columns before rows. On failure
    // *range is left untouched.
    if (Parse_Range_Text(buffer, parsed, 2, wizard.selection, 0) != 0)
        return false;
    *range = Clamp_Import_Range(wizard, {parsed[0], parsed[1], parsed[2], parsed[3]}, true);
    return true;
}

std::string Cell_Preview_Text(const Excel_Import_Wizard& wizard, const Import_Range& range)
{
    std::string preview;
    if (!wizard.cells || wizard.grid_column_count <= 0)
        return preview;
    const Excel_Cell_Store& store = *wizard.cells;
    // Rows 5 to 100 with data down to row 60 stop at row 24, the twentieth row counted from 5.
    const int32_t last_row =
        std::min({range.last_row, wizard.data_last_row, range.first_row + PREVIEW_ROWS - 1});
    const int32_t last_column = std::min(range.last_column, range.first_column + PREVIEW_COLUMNS - 1);
    // A range of 51 columns shows 50 and no dots; the dots start at 52. The difference is taken in
    // 64 bits so that it cannot overflow.
    const bool wide = static_cast<int64_t>(range.last_column) - range.first_column + 1 > PREVIEW_COLUMNS + 1;
    std::string line;
    for (int32_t row = range.first_row; row <= last_row; ++row)
    {
        line.clear();
        for (int32_t column = range.first_column; column <= last_column; ++column)
        {
            std::string slot(8, ' ');
            // A position outside the store's grid is not looked up and keeps its 8 blanks. The
            // test must come before Index, which is given only positions inside the grid.
            if (row >= store.first_row && row - store.first_row < store.row_count &&
                column >= store.first_column && column - store.first_column < store.column_count)
            {
                const Excel_Cell cell = store.Cell(store.Index(row, column));
                if (cell.kind == EXCEL_CELL_TEXT)
                    slot = Preview_Text(cell.text);
                else if (cell.kind != EXCEL_CELL_EMPTY)
                    slot = Preview_Number(cell.number);
            }
            line += slot;
            line += '|';
        }
        if (wide)
            line += "...";
        preview += line;
        preview += "\r\n";
    }
    // A range with more rows than are shown: its last line once more says there is more.
    if (static_cast<int64_t>(range.last_row) - range.first_row + 1 > PREVIEW_ROWS + 1)
        preview += line;
    return preview;
}

std::string Column_Heading(const Excel_Import_Wizard& wizard, int32_t row, int32_t column)
{
    char heading[64] = {};
    Excel_Cell cell;
    const Excel_Cell_Store* store = wizard.cells;
    if (store && row >= store->first_row && row - store->first_row < store->row_count &&
        column >= store->first_column && column - store->first_column < store->column_count)
        cell = store->Cell(store->Index(row, column));
    if (cell.kind == EXCEL_CELL_TEXT)
        std::snprintf(heading, sizeof heading, "%.32s", cell.text);
    else if (cell.kind != EXCEL_CELL_EMPTY)
        std::snprintf(heading, sizeof heading, "_%.12g", cell.number);
    else
        Column_Letters(heading, column);
    heading[60] = '\0';
    return heading;
}

bool Build_Column_Choice(Excel_Import_Wizard& wizard, bool keep_includes)
{
    Excel_Import_Selection* selection = wizard.selection;
    if (!selection || !wizard.cells)
        return false;
    const Import_Range range = Clamp_Import_Range(
        wizard, {selection->first_column, selection->first_row, selection->last_column, selection->last_row},
        true);
    // The clamped range is written back so that the selection and its column choice describe the
    // same columns. Columns 2 to 5 give 4 entries; a reversed range gives a count of 0 and an
    // array without entries.
    selection->first_column = range.first_column;
    selection->first_row = range.first_row;
    selection->last_column = range.last_column;
    selection->last_row = range.last_row;
    const int32_t count = std::max(range.last_column - range.first_column + 1, 0);
    auto* choice = new (std::nothrow) Import_Column_Choice[static_cast<std::size_t>(count)];
    if (!choice)
    {
        // The selection's range has already changed, so an old choice would describe other
        // columns; it is dropped.
        Free_Column_Choice(*selection);
        return false;
    }
    // Flags are kept by position, not by heading: when columns 0 to 3 become 2 to 5, the flag of
    // column 0 passes to column 2. The loop still reads the old array, so it may be freed only
    // afterwards.
    const bool keep = keep_includes && selection->column_choice && selection->column_choice_count == count;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string heading = Column_Heading(wizard, range.first_row, range.first_column + i);
        // Zeroing the field and keeping the copy one byte shorter leaves the heading terminated.
        std::memset(choice[i].heading, 0, sizeof choice[i].heading);
        heading.copy(choice[i].heading, std::min(heading.size(), sizeof choice[i].heading - 1));
        choice[i].include = keep ? selection->column_choice[i].include : int16_t{1};
    }
    Free_Column_Choice(*selection);
    selection->column_choice = choice;
    selection->column_choice_count = count;
    return true;
}

Column_Lists Fill_Column_Lists(const Excel_Import_Selection& selection)
{
    Column_Lists lists;
    // The numbers are positions in the choice array, not worksheet columns; the range's first
    // column has to be added for those. Without a choice both lists are empty.
    for (int32_t i = 0; selection.column_choice && i < selection.column_choice_count; ++i)
        (selection.column_choice[i].include ? lists.included : lists.excluded).push_back(i);
    return lists;
}

void Free_Column_Choice(Excel_Import_Selection& selection)
{
    // Pointer and count are cleared together, so loops over the choice find nothing and a repeated
    // call has no effect.
    delete[] selection.column_choice;
    selection.column_choice = nullptr;
    selection.column_choice_count = 0;
}
