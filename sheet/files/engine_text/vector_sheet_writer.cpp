/*
 * Sends a sheet of ordinary columns to the engine or a file as FACTOR, VARIATE and TEXT
 * statements, each with its values. Write_Vector_Sheet first settles which rows and columns take
 * part, then calls Write_Column for each, and after that Write_Restriction and the pointers, which
 * refer to the structures just defined. Row_Choice carries the choice of rows, and the announced
 * number of values must equal the number of rows it accepts. Change marks limit an engine update
 * to altered columns, and the masks are released at the end.
 */
#include "sheet/files/engine_text/vector_sheet_writer.h"

#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_text/factor_declaration.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/engine_text/sheet_pointer_writer.h"
#include "sheet/files/engine_text/statement_parts.h"
#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/empty_rows.h"
#include "sheet/model/storage/column_access.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Passed as the limit when an ordinary text value is quoted. Long text columns take
// Write_Long_Text, which sizes its buffer by the value instead.
constexpr int32_t TEXT_VALUE_LENGTH = 200;
constexpr int32_t RESTRICT_NAMES = 250;

// Used both for writing columns and for listing them in RESTRICT, so a type added here needs a
// branch in Write_Column as well.
bool Is_Written_Type(int32_t type)
{
    return type == COLUMN_FACTOR || type == COLUMN_VARIATE || type == COLUMN_UNIT_NUMBER ||
           Is_Text_Column_Type(type);
}

bool Has_Changed(const Column* column)
{
    return column->whole_changed || column->list_present;
}

// The rows a column writes, in order, with whether each is temporarily missing.
struct Row_Choice
{
    const Sheet* sheet;
    bool use_masks;
    bool ignore_empty;
    // Borrowed from the caller, which must keep it until the columns are written. It has one entry
    // per row and one more at index row_count that holds the number of chosen rows.
    const int32_t* row_mask;
    // The rows are a linked list; this copy of the pointers lets Writes look up a row by its
    // index.
    std::vector<const Row_Record*> records;

    // A request for masks without a row mask falls back to the test for empty rows, so Writes
    // never reads through a null mask.
    Row_Choice(const Sheet* s, bool masks, bool empty, const int32_t* mask)
        : sheet(s), use_masks(masks && mask), ignore_empty(empty), row_mask(mask)
    {
        for (const Row_Record* row = sheet->first_row; row; row = row->next)
            records.push_back(row);
    }

    // The mask wins over the empty marks. Without a mask, and with ignore_empty set, a row that
    // has no record counts as not empty and is written.
    bool Writes(int32_t row) const
    {
        if (use_masks)
            return row < sheet->row_count && row_mask[row] != 0;
        if (!ignore_empty)
            return true;
        return row >= static_cast<int32_t>(records.size()) ||
               !records[static_cast<std::size_t>(row)]->empty_mark;
    }
};

// The sheet flag is tested first, so a sheet without cell notes is spared a lookup for each cell.
bool Temp_Missing(const Column* column, int32_t row)
{
    return column->sheet->has_cell_notes && Is_Temp_Missing(column->sheet, row, column->position);
}

void Write_Factor_Values(Column* column, const Row_Choice& rows, Command_Target target)
{
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < column->value_count; ++row, node = node->next)
    {
        if (!rows.Writes(row))
            continue;
        const double level = node->value.number;
        // A level outside 1 to nlevels is no valid level and goes out as a missing value, still
        // taking its place so that the count holds.
        if (level < 1 || level > column->nlevels)
        {
            Put_Data("* ", target);
            continue;
        }
        // A temporarily missing cell keeps its level behind the asterisk: level 3 becomes "*3"
        // instead of "3".
        const std::string number = std::to_string(std::lround(level)) + " ";
        Put_Data(Temp_Missing(column, row) ? "*" + number : number, target);
    }
    Put_Data(":\n", target);
}

void Write_Variate(Column* column, int32_t n, const Row_Choice& rows, Command_Target target)
{
    const Sheet* sheet = column->sheet;
    const std::string options = Bounds_Options(column) + Date_Option(column);
    // With no values there is nothing to read, so the structure is declared with VALUES=* and no
    // READ follows.
    if (n == 0)
    {
        Put_Statement("VARIATE [VALUES=*" + Iprint_Option(column->iprint) + "] " + column->name +
                          Extra_Option(column) + options + "\n",
                      target);
        return;
    }
    Put_Statement("VARIATE [NVALUES=" + std::to_string(n) + Iprint_Option(column->iprint) + "] " +
                      column->name + Decimals_Option(column) + Extra_Option(column) + options,
                  target);
    Put_Statement(Read_Form(sheet, column->name), target);
    const bool convert = Converts_Dates(column);
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < column->value_count; ++row, node = node->next)
        if (rows.Writes(row))
            Put_Number(node->value.number, sheet->missing_value, convert, Temp_Missing(column, row), target);
    Put_Data(":\n", target);
}

// One long text in data mode: the line is not broken inside the value.
bool Write_Long_Text(const char* text, bool last, Command_Target target)
{
    const std::size_t length = std::strlen(text);
    // Leaves room for each character to be written as two, and two more.
    std::vector<char> quoted(2 * length + 2);
    Quote_Engine_Text(quoted.data(), text, static_cast<int32_t>(2 * length));
    // Data mode is on just around this one value and must be switched off again, because the text
    // that follows is put in the normal way.
    Set_Command_Data_Mode(1);
    Put_Data("'", target);
    Put_Data(quoted.data(), target);
    Put_Data(last ? "'" : "'\n", target);
    Set_Command_Data_Mode(0);
    return true;
}

void Write_Text(Column* column, int32_t n, const Row_Choice& rows, Command_Target target)
{
    const Sheet* sheet = column->sheet;
    const std::string characters =
        column->characters > 0 ? "; CHARACTERS=" + std::to_string(column->characters) : "";
    if (n == 0)
    {
        Put_Statement("TEXT [VALUES=*" + Iprint_Option(column->iprint) + "] " + column->name +
                          Extra_Option(column) + characters + "\n",
                      target);
        return;
    }
    Put_Statement("TEXT [NVALUES=" + std::to_string(n) + Iprint_Option(column->iprint) + "] " + column->name +
                      Extra_Option(column) + characters,
                  target);
    Put_Statement(Read_Form(sheet, column->name), target);
    const bool long_text = column->column_type == COLUMN_LONG_TEXT;
    // Counts the values written and not the rows passed, so the last one is recognised even when
    // rows are skipped. The last value has no separator after it: two texts end as 'a' 'b': with
    // the colon directly behind the quote.
    int32_t written = 0;
    const Cell_Node* node = column->value_first;
    for (int32_t row = 0; node && row < column->value_count; ++row, node = node->next)
    {
        if (!rows.Writes(row))
            continue;
        const bool last = ++written == n;
        const char* text = node->value.text ? node->value.text : "";
        // A temporarily missing text is sent as an empty string, since the asterisk form used for
        // factor levels would not fit inside quotes.
        if (Temp_Missing(column, row))
            text = "";
        if (long_text)
        {
            if (text[0] == '\0')
                Put_Data(last ? "''" : "''\n", target);
            else
                Write_Long_Text(text, last, target);
            continue;
        }
        char quoted[TEXT_VALUE_LENGTH + 2];
        Quote_Engine_Text(quoted, text, TEXT_VALUE_LENGTH);
        Put_Data("'" + std::string(quoted) + (last ? "'" : "' "), target);
    }
    Put_Data(":\n", target);
}

} // namespace

int Write_Column(Column* column, Command_Target target, int16_t use_masks, int16_t ignore_empty,
                 int32_t dropped_rows, const int32_t* row_mask)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (column->column_type == COLUMN_ROW_LABEL || !Is_Written_Type(column->column_type))
        return 1;
    if (target == COMMAND_TARGET_ENGINE && !Has_Changed(column))
        return 1;
    int32_t n = 0;
    // The entry after the last row holds the number of chosen rows, so nothing is counted here. It
    // takes precedence over dropped_rows.
    if (use_masks && row_mask)
        n = row_mask[sheet->row_count];
    else
    {
        // Ten values with three dropped rows announce seven; the floor of 0 covers a column
        // shorter than the number of dropped rows.
        n = std::max(column->value_count - dropped_rows, 0);
        if (!ignore_empty && target == COMMAND_TARGET_ENGINE && column->list_present)
            Set_Column_Changed(column, 0);
    }
    // Defining the column again calls for the restriction to be applied afresh, so
    // Write_Restriction must run after the columns.
    if (sheet->restriction_active)
        sheet->restriction_changed = 1;
    const Row_Choice rows(sheet, use_masks != 0, ignore_empty != 0, row_mask);

    switch (column->column_type)
    {
    case COLUMN_FACTOR:
        Write_Factor_Declaration(column, n, target);
        if (n > 0)
        {
            Put_Statement(Factor_Read_Form(sheet, column->name), target);
            Write_Factor_Values(column, rows, target);
        }
        break;
    case COLUMN_VARIATE:
    case COLUMN_UNIT_NUMBER:
        Write_Variate(column, n, rows, target);
        break;
    default:
        Write_Text(column, n, rows, target);
        break;
    }
    // A unit column sets the units itself, so the pending reset is cancelled; otherwise the sheet
    // writer would undo this statement at its end.
    if (column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER)
    {
        Put_Statement("UNITS " + std::string(column->name) + "\n", target);
        sheet->units_reset_due = 0;
    }
    return 1;
}

int Write_Restriction(Sheet* sheet, Command_Target target, int16_t use_masks, int16_t ignore_empty,
                      const int32_t* row_mask, const int32_t* column_mask, int16_t final)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (!sheet->restriction_changed && !Is_File_Target(target))
        return 1;
    const Row_Choice rows(sheet, use_masks != 0, ignore_empty != 0, row_mask);
    if (sheet->restriction_active && sheet->row_count > 0)
    {
        if (sheet->restricted_count >= sheet->row_count)
            Put_Statement("SET [DIAGNOSTIC=*]\n", target);
        Put_Statement("DELETE [REDEFINE=yes] _rest_\n", target);
        Put_Statement("READ [PRINT=*; SETNVALUES=y] _rest_\n", target);
        int32_t row = 0;
        for (const Row_Record* record : rows.records)
        {
            // The index moves on for skipped rows too, which keeps it in step with the records.
            // Three rows with the first restricted give 0 1 1, where 1 means that the unit stays
            // in.
            if (rows.Writes(row++))
                Put_Data(record->restricted ? "0 " : "1 ", target);
        }
        Put_Data(":\n", target);
    }

    std::vector<const Column*> columns;
    for (const Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || !Is_Written_Type(column->column_type))
            continue;
        // Positions start at 1 and the mask at 0. These tests must match those in
        // Write_Vector_Sheet, or RESTRICT would name a column that was not sent.
        if (use_masks && column_mask && column->position <= sheet->column_count &&
            !column_mask[column->position - 1])
            continue;
        if (ignore_empty && column->empty_mark && column->column_type != COLUMN_FACTOR)
            continue;
        columns.push_back(column);
    }
    // Without an active restriction the names stand alone, which lifts a restriction set earlier.
    const std::string end = sheet->restriction_active ? "; _rest_" : "";
    if (!columns.empty())
    {
        Put_Statement("RESTRICT ", target);
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            // A statement of 250 names ends, and another begins only when names follow.
            if (i > 0 && i % RESTRICT_NAMES == 0)
                Put_Statement(end + "\nRESTRICT ", target);
            // The comma depends on the place within the statement: name 251 has index 250, opens
            // the second RESTRICT and gets no comma.
            Put_Statement((i % RESTRICT_NAMES ? "," : "") + std::string(columns[i]->name), target);
        }
        Append_Command_Text((end + "\n").c_str(), 1, final, target);
    }
    else if (final)
        Append_Command_Text(nullptr, 1, final, target);
    if (target == COMMAND_TARGET_ENGINE)
        sheet->restriction_changed = 0;
    return 1;
}

int16_t Write_Vector_Sheet(Sheet* sheet, Command_Target target, int16_t selection_only)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    bool use_masks = false;
    bool subset = false;
    int16_t ignore_empty = 0;
    int32_t dropped_rows = 0;
    // The three ways of choosing rows exclude each other: subset on update comes first, then the
    // selection, then the option to ignore empty rows and columns.
    if (sheet->subset_on_update && sheet->restriction_active && target == COMMAND_TARGET_ENGINE)
    {
        if (sheet->restricted_count >= sheet->row_count)
        {
            Show_Sheet_Message(
                "All rows are restricted out:\nUnable to write columns with Subset on Update enabled",
                MESSAGE_WARNING);
            return 0;
        }
        if (!Get_Unrestricted_Row_Mask(sheet, &column_mask, &row_mask))
            return 0;
        use_masks = true;
        subset = true;
    }
    else if (selection_only)
        use_masks = Get_Row_Column_Masks(sheet, &column_mask, &row_mask, 0) != 0;
    else if (Get_Spreadsheet_Options()->auto_ignore_empty)
    {
        const int32_t empty_columns = Mark_Empty_Columns(sheet, 0);
        dropped_rows = Mark_Empty_Rows(sheet, 0);
        // Leaving out rows alters the length of the columns, so the sheet is marked changed before
        // the columns are tested for changes.
        if (dropped_rows > 0)
            Set_Sheet_Changed(sheet, 1, 1);
        ignore_empty = empty_columns > 0 || dropped_rows > 0 ? 1 : 0;
    }

    std::vector<Column*> columns;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || !Is_Written_Type(column->column_type))
            continue;
        if (use_masks && column_mask && column->position <= sheet->column_count &&
            !column_mask[column->position - 1])
            continue;
        // An empty factor is still sent, because its levels and labels carry meaning without any
        // values.
        if (ignore_empty && column->empty_mark && column->column_type != COLUMN_FACTOR)
            continue;
        columns.push_back(column);
    }
    if (columns.empty())
    {
        // The masks may already have been allocated, so this early exit releases them too.
        Free_Row_Column_Masks(&column_mask, &row_mask);
        return 1;
    }
    if (target == COMMAND_TARGET_ENGINE)
        for (Column* column : columns)
            if (Has_Changed(column))
                Mark_Column_Name_Changed(column);

    // Clears the units length set earlier, so that columns of another length can be defined.
    if (columns.front()->column_type > 0)
        Put_Statement("UNITS [NVALUES=*]\n", target);
    int ok = 1;
    for (Column* column : columns)
    {
        // The call stands to the left of the && ok, so a failed column is remembered but does not
        // stop the ones after it.
        if (subset && column->column_type == COLUMN_FACTOR)
            ok = Write_Subset_Factor(column, target, dropped_rows, row_mask) && ok;
        else
            ok = Write_Column(column, target, use_masks ? 1 : 0, ignore_empty, dropped_rows, row_mask) && ok;
    }
    // The restricted rows were left out of the values themselves, so the engine has nothing left
    // to restrict.
    if (subset)
        sheet->restriction_changed = 0;
    else
        ok =
            Write_Restriction(sheet, target, use_masks ? 1 : 0, ignore_empty, row_mask, column_mask, 0) && ok;
    if (sheet->label_column_count > 1)
        sheet->units_reset_due = 0;
    if (sheet->units_reset_due)
    {
        Put_Statement("UNITS [NVALUES=*]\n", target);
        if (target == COMMAND_TARGET_ENGINE)
            sheet->units_reset_due = 0;
    }
    // Pointers come last because their elements are the columns written above, and they are
    // skipped if one of those failed.
    if (ok && sheet->pointers && sheet->pointer_count > 0)
        Write_Pointers(sheet, ignore_empty, target);
    Append_Command_Text(nullptr, 1, 1, target);
    Free_Row_Column_Masks(&column_mask, &row_mask);
    return ok ? 1 : 0;
}
