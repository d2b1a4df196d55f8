/*
 * Builds the status line of a sheet from its record and keeps the result in one file-wide state,
 * so the texts describe the sheet of the last composing call. Update_Sheet_Status_Text reads the
 * indicator flags, compares them and the focus cell with the state, and formats new texts only on
 * a difference or when forced. The two getters return pointers into that state, so a caller that
 * needs a text beyond the next update or reset must copy it.
 */
#include "sheet/window/sheet_status_text.h"

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr std::size_t TITLE_BYTES = 80;

// What the indicators are made of.
struct Indicator_Inputs
{
    bool subset = false;
    bool enter_across = false;
    bool notes = false;
    bool navigation = false;
    bool changed = false;
    bool restricted = false;
    bool file_current = false;
    bool verifying = false;
    bool dde = false;
    bool paste_asterisk = false;
    bool is_protected = false;
    bool frozen = false;
    bool update_off = false;

    bool operator==(const Indicator_Inputs&) const = default;
};

// The key of the last update (sheet, focus cell, flags) beside the texts made from it. The sheet
// pointer is only compared, never followed.
struct Status_State
{
    const Sheet* sheet = nullptr;
    int32_t focus_row = -1;
    int32_t focus_column = -1;
    Indicator_Inputs inputs;
    bool composed_once = false;
    char indicators[SHEET_INDICATOR_SIZE] = "";
    char line[SHEET_STATUS_TEXT_SIZE] = "";
};

Status_State g_state;

Indicator_Inputs Read_Inputs(const Sheet* sheet)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    Indicator_Inputs in;
    in.subset = sheet->subset_on_update && sheet->restriction_active && sheet->restricted_count > 0;
    in.enter_across = options && options->enter_across;
    in.notes = sheet->has_cell_notes != 0;
    // The grid has no cell-navigation mode of its own: arrow keys always move between cells.
    in.navigation = false;
    in.changed = sheet->modified != 0;
    in.restricted = sheet->restriction_active != 0;
    in.file_current = sheet->saved != 0;
    in.verifying = sheet->verifying != 0;
    in.dde = sheet->dde_linked != 0;
    in.paste_asterisk = options && options->paste_asterisk;
    in.is_protected = sheet->is_protected != 0;
    in.frozen = sheet->frozen != 0;
    in.update_off = sheet->auto_update_off != 0;
    return in;
}

// Letters are added in the fixed order of the tests: a changed and protected sheet gives "<MP>",
// no flag at all gives " ", and a subset alone would give "(Subset)", a tab and "<>". A text
// beyond 20 characters is cut by snprintf.
void Compose_Indicators(const Indicator_Inputs& in, char* out)
{
    std::string text;
    if (in.subset)
        text = "(Subset)\t";
    std::string letters;
    if (in.enter_across)
        letters += 'A';
    if (in.notes)
        letters += 'B';
    if (in.navigation)
        letters += 'C';
    if (in.changed)
        letters += 'M';
    if (in.restricted)
        letters += 'R';
    if (in.file_current)
        letters += 'S';
    if (in.verifying)
        letters += 'V';
    if (in.dde)
        letters += 'D';
    if (in.paste_asterisk)
        letters += '*';
    if (in.is_protected)
        letters += 'P';
    if (in.frozen)
        letters += 'F';
    if (in.update_off)
        letters += "U-";
    if (letters.empty() && !in.subset)
        text = " ";
    else
        text += "<" + letters + ">";
    std::snprintf(out, SHEET_INDICATOR_SIZE, "%s", text.c_str());
}

// The title cut to at most 80 bytes, between characters.
std::string Title_Part(const char* title)
{
    std::size_t length = strnlen(title, SHEET_TITLE_SIZE);
    if (length > TITLE_BYTES)
    {
        length = TITLE_BYTES;
        // UTF-8 continuation bytes have the form 10xxxxxx. With a two-byte character at bytes 79
        // and 80, title[80] is such a byte, so the length drops to 79 and the character is left
        // out whole.
        while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80)
            --length;
    }
    return std::string(title, length);
}

} // namespace

void Update_Sheet_Status_Text(Sheet* sheet, int force)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list)
        return;
    const Indicator_Inputs inputs = Read_Inputs(sheet);
    if (!force && g_state.composed_once && g_state.sheet == sheet && g_state.focus_row == sheet->focus_row &&
        g_state.focus_column == sheet->focus_column && g_state.inputs == inputs)
        return;
    g_state.sheet = sheet;
    g_state.focus_row = sheet->focus_row;
    g_state.focus_column = sheet->focus_column;
    g_state.inputs = inputs;
    g_state.composed_once = true;
    // The key is already stored here, so the same state does not get this far again unless forced;
    // the getters keep returning the earlier texts.
    if (sheet->focus_column < 1)
        return;
    Compose_Indicators(inputs, g_state.indicators);
    const std::string title = Title_Part(sheet->title_text);
    const long rows = sheet->row_count;
    const long columns = sheet->column_count;
    // Focus rows count from 0 and are shown from 1; the focus column is shown as it is.
    const long row = static_cast<long>(sheet->focus_row) + 1;
    const long column = sheet->focus_column;
    // With 100 rows, 30 of them restricted, and 5 columns the size reads "[70 / 100, 5]".
    if (sheet->restriction_active)
        std::snprintf(g_state.line, sizeof g_state.line, "%s\t \t[%li / %li, %li]\tRow: %li Column: %li\t%s",
                      title.c_str(), rows - sheet->restricted_count, rows, columns, row, column,
                      g_state.indicators);
    else
        std::snprintf(g_state.line, sizeof g_state.line, "%s\t \t[%li, %li]\tRow: %li Column: %li\t%s",
                      title.c_str(), rows, columns, row, column, g_state.indicators);
}

const char* Sheet_Status_Text()
{
    return g_state.line;
}

const char* Sheet_Status_Indicators()
{
    return g_state.indicators;
}

void Reset_Sheet_Status_Text()
{
    g_state = Status_State{};
}
