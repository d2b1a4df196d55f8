/*
 * Writes a whole sheet as one matrix, symmetric matrix or diagonal matrix, or its scalar columns
 * one by one. The matrix writers share a fixed path: row labels first, because the ROWS option
 * refers to them, then the declaration with options taken from one value column, then a READ with
 * the numbers. Cells are held as linked lists down each column, so a writer with several columns
 * assembles its rows with one cursor per column. A writer that has put out text ends with a final
 * append, which flushes the buffer to the target.
 */
#include "sheet/files/engine_text/matrix_writers.h"

#include "sheet/files/engine_text/engine_literals.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/engine_text/statement_parts.h"
#include "sheet/files/engine_text/structure_marks.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t QUOTED_NAME = 2 * NAME_LENGTH;

std::string Quoted(const char* text, int32_t max)
{
    std::vector<char> quoted(static_cast<std::size_t>(max) + 2);
    Quote_Engine_Text(quoted.data(), text, max);
    return "'" + std::string(quoted.data()) + "'";
}

bool Mask_Keeps(const int32_t* mask, int32_t index)
{
    return !mask || mask[index] != 0;
}

std::string Structure_Options(const Column* column)
{
    return Decimals_Option(column) + Extra_Option(column) + Bounds_Options(column) + Date_Option(column);
}

// The iprint form of the matrix statements: "; IPRINT=extra] " and the like.
std::string Matrix_Iprint(int32_t iprint)
{
    if (iprint == 2)
        return "; IPRINT=extra] ";
    if (iprint == 1)
        return "; IPRINT=identifier] ";
    return "] ";
}

// Whole-sheet structures convert dates of the workbook base unless the value columns from the
// first on are all times of day.
bool Converts_Structure_Dates(Column* first_value)
{
    return first_value && first_value->format == FORMAT_DATE && first_value->date_base == 0 &&
           Has_Non_Time_Column(first_value);
}

Column* First_Of_Type(Sheet* sheet, int32_t type)
{
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == type)
            return column;
    return nullptr;
}

void End_With_Final(Command_Target target)
{
    // Continuation 0 keeps the ':' from standing on a line of its own, and final 1 flushes the
    // buffer, so this must be the last append for the structure.
    Append_Command_Text(":\n", 0, 1, target);
}

} // namespace

// Returns the text for the ROWS option and, where needed, first writes the label structure it
// refers to. Without a label column the result is just the row count, such as 12; with a mask that
// count is the entry stored after the mask's last row.
std::string Write_Row_Labels(Sheet* sheet, Command_Target target, const int32_t* row_mask)
{
    const int32_t rows = row_mask ? row_mask[sheet->row_count] : sheet->row_count;
    Column* label = nullptr;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || column->position >= sheet->label_column_count)
            continue;
        if (column->column_type == COLUMN_UNIT_NUMBER || column->column_type == COLUMN_UNIT_TEXT)
        {
            label = column;
            break;
        }
    }
    if (!label)
        return std::to_string(rows);
    const bool numeric = label->column_type == COLUMN_UNIT_NUMBER;
    const bool generic = std::strcmp(label->name, "_Rows_") == 0;
    const std::string name = generic ? (numeric ? "_rows_" : "_trows_") : label->name;
    // A label column with the generic name is passed as a list of its values, !(#_rows_) or
    // !t(#_trows_); one with a name of its own is passed by that name.
    const std::string rows_option = generic ? (numeric ? "!(#_rows_)" : "!t(#_trows_)") : name;
    // An unchanged label column is not sent to the engine again, and only the option text goes
    // back to the caller. Other targets get the labels each time.
    if (target == COMMAND_TARGET_ENGINE && !label->whole_changed && !label->list_present)
        return rows_option;

    const std::string iprint = Iprint_Option(label->iprint);
    if (numeric)
        Put_Statement("VARIATE [NVALUES=" + std::to_string(rows) + iprint + "] " + name +
                          Structure_Options(label),
                      target);
    else
        Put_Statement("TEXT [NVALUES=" + std::to_string(rows) + iprint + "] " + name + Extra_Option(label) +
                          (label->characters > 0 ? "; CHARACTERS=" + std::to_string(label->characters) : ""),
                      target);
    Put_Statement(Read_Form(sheet, name.c_str()), target);
    const bool convert = numeric && Converts_Dates(label);
    const Cell_Node* node = label->value_first;
    for (int32_t row = 0; node && row < sheet->row_count; ++row, node = node->next)
    {
        if (!Mask_Keeps(row_mask, row))
            continue;
        if (numeric)
            Put_Number(node->value.number, sheet->missing_value, convert, false, target);
        else
            Put_Data(Quoted(node->value.text ? node->value.text : "", TEXT_CELL_LENGTH * 2) + " ", target);
    }
    Put_Data(":\n", target);
    return rows_option;
}

int Write_Matrix(Sheet* sheet, Command_Target target, int16_t selection_only)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // A matrix without rows or value columns is only declared.
    if (sheet->row_count < 1 || !First_Of_Type(sheet, COLUMN_MATRIX))
    {
        Append_Command_Text(("MATRIX " + std::string(sheet->structure_name) + "\n").c_str(), 1, 1, target);
        return 1;
    }
    int32_t* column_mask = nullptr;
    int32_t* row_mask = nullptr;
    // At most one source of masks is used, tried in this order: the selection, the option to
    // ignore empty cells, the active restriction. If none applies, both masks stay null and all
    // rows and matrix columns are written.
    if (selection_only)
        Get_Row_Column_Masks(sheet, &column_mask, &row_mask, 0);
    else if (Get_Spreadsheet_Options()->auto_ignore_empty)
        Get_Row_Column_Masks(sheet, &column_mask, &row_mask, 1);
    else if (sheet->restriction_active && sheet->subset_on_update)
        Get_Unrestricted_Row_Mask(sheet, &column_mask, &row_mask);

    std::vector<Column*> values;
    // The test against column_count comes before the mask lookup, because a column beyond that
    // count has no entry in the mask; such a column is kept.
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_MATRIX && column->position >= 1 &&
            (!column_mask || column->position > sheet->column_count || column_mask[column->position - 1]))
            values.push_back(column);
    const int32_t rows = row_mask ? row_mask[sheet->row_count] : sheet->row_count;
    // Everything left out: nothing is written.
    if (rows < 1 || values.empty())
    {
        Free_Row_Column_Masks(&column_mask, &row_mask);
        return 1;
    }

    std::string columns_option = std::to_string(values.size());
    // For these kinds the column names become labels. Kind 1 writes them unquoted into the numeric
    // _cols_, so names 10 and 20 give the data "10 20 :"; kinds 2 and 3 quote them into the text
    // _tcols_. Otherwise COLUMNS is just the number of columns.
    if (sheet->table_kind >= 1 && sheet->table_kind <= 3)
    {
        const bool text = sheet->table_kind != 1;
        const char* name = text ? "_tcols_" : "_cols_";
        Put_Statement("DELETE [REDEFINE=yes] " + std::string(name) + "\n", target);
        Put_Statement(std::string(text ? "TEXT" : "VARIATE") + " [NVALUES=" + std::to_string(values.size()) +
                          Iprint_Option(sheet->iprint) + "] " + name +
                          (Prints_Data_Summary(sheet) ? "\nREAD " : "\nREAD [PRINT=*] ") + name + "\n",
                      target);
        for (const Column* column : values)
            Put_Data((text ? Quoted(column->name, QUOTED_NAME) : std::string(column->name)) + " ", target);
        Put_Data(":\n", target);
        columns_option = text ? "!t(#_tcols_)" : "!(#_cols_)";
    }
    const std::string rows_option = Write_Row_Labels(sheet, target, row_mask);
    // One set of options serves the whole matrix, and the first column written supplies it.
    Column* first = values.front();
    Put_Statement("MATRIX [ROWS=" + rows_option + "; COLUMNS=" + columns_option +
                      Matrix_Iprint(first->iprint) + sheet->structure_name + Structure_Options(first),
                  target);
    Put_Statement(Read_Form(sheet, sheet->structure_name), target);

    const bool convert = Converts_Structure_Dates(first);
    // The values are written across each row while the cells are linked down each column. For 2
    // rows and 3 columns, the first row takes the heads of all three lists and the second row
    // their next nodes.
    std::vector<const Cell_Node*> cursors;
    for (const Column* column : values)
        cursors.push_back(column->value_first);
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        const bool written = Mask_Keeps(row_mask, row);
        for (std::size_t c = 0; c < cursors.size(); ++c)
        {
            if (!cursors[c])
            {
                Show_Internal_Error("Internal Spreadsheet Error: Null Matrix value pointer in Write_Matrix.");
                break;
            }
            if (written)
                Put_Number(cursors[c]->value.number, sheet->missing_value,
                           convert && values[c]->format == FORMAT_DATE, false, target);
            // The cursor moves on for a row that is left out too; otherwise the rows after it
            // would be written with the wrong cells.
            cursors[c] = cursors[c]->next;
        }
    }
    End_With_Final(target);
    Free_Row_Column_Masks(&column_mask, &row_mask);
    return 1;
}

int Write_Symmetric_Matrix(Sheet* sheet, Command_Target target)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (sheet->row_count < 1)
        return 1;
    std::vector<Column*> values;
    // Every column from the first symmetric one to the end of the sheet is taken, whatever its
    // type, so the columns after it must hold matrix values as well.
    for (Column* column = First_Of_Type(sheet, COLUMN_SYMMETRIC); column; column = column->next)
        values.push_back(column);
    if (values.empty())
        return 1;
    const std::string rows_option = Write_Row_Labels(sheet, target, nullptr);
    Column* first = values.front();
    std::string iprint = "] ";
    if (first->iprint == 2)
        iprint = "; IPRINT=extra] ";
    else if (first->iprint == 1)
        iprint = "; IPRINT=identifier] ";
    Put_Statement("SYMMETRICMATRIX [ROWS=" + rows_option + iprint + sheet->structure_name +
                      Structure_Options(first),
                  target);
    Put_Statement(Read_Form(sheet, sheet->structure_name), target);

    // Column k holds its values from the diagonal down: row j reads value j - k of column k.
    const bool convert = Converts_Structure_Dates(first);
    std::vector<const Cell_Node*> cursors;
    for (const Column* column : values)
        cursors.push_back(column->value_first);
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        // Row 0 writes one value, row 1 two and row 2 three, 6 in all for 3 rows. Column k is
        // first read in row k, so the head of its list is the diagonal value. The second bound
        // covers a sheet with fewer value columns than rows.
        for (int32_t k = 0; k <= row && k < static_cast<int32_t>(cursors.size()); ++k)
        {
            const Cell_Node*& cursor = cursors[static_cast<std::size_t>(k)];
            if (!cursor)
            {
                Show_Internal_Error(
                    "Internal Spreadsheet Error: Null Matrix value pointer in Write_Symmetric_Matrix.");
                break;
            }
            Put_Number(cursor->value.number, sheet->missing_value,
                       convert && values[static_cast<std::size_t>(k)]->format == FORMAT_DATE, false, target);
            cursor = cursor->next;
        }
    }
    End_With_Final(target);
    return 1;
}

// The diagonal is the sheet's last column, and the sheet's structure name is overwritten with a
// legal form of that column's name. This happens even when there are no rows and nothing is
// written. The column keeps its own name, since the change is made on a copy.
int Write_Diagonal_Matrix(Sheet* sheet, Command_Target target)
{
    if (!Is_Live_Sheet(sheet) || !sheet->last_column)
        return 0;
    Column* diagonal = sheet->last_column;
    char name[NAME_BUFFER_SIZE];
    std::snprintf(name, sizeof name, "%s", diagonal->name);
    Make_Legal_Name(name);
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", name);
    if (sheet->row_count < 1)
        return 1;
    const std::string rows_option = Write_Row_Labels(sheet, target, nullptr);
    Put_Statement("DIAGONALMATRIX [ROWS=" + rows_option + Matrix_Iprint(diagonal->iprint) +
                      sheet->structure_name + Structure_Options(diagonal),
                  target);
    Put_Statement(Read_Form(sheet, sheet->structure_name), target);
    const bool convert = Converts_Structure_Dates(diagonal);
    const Cell_Node* node = diagonal->value_first;
    for (int32_t row = 0; node && row < sheet->row_count; ++row, node = node->next)
        Put_Number(node->value.number, sheet->missing_value, convert, false, target);
    End_With_Final(target);
    return 1;
}

// Each scalar gets its own DELETE and SCALAR statement with the value inside it, so no READ
// follows.
int Write_Scalars(Sheet* sheet, Command_Target target)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->column_type != COLUMN_SCALAR)
            continue;
        if (target == COMMAND_TARGET_ENGINE)
            Mark_Column_Name_Changed(column);
        std::string iprint;
        if (column->iprint == 2)
            iprint = "[IPRINT=extra] ";
        else if (column->iprint == 1)
            iprint = "[IPRINT=identifier] ";
        Put_Statement("DELETE [REDEFINE=yes] " + std::string(column->name) + "\nSCALAR " + iprint +
                          column->name + "; ",
                      target);
        // A scalar without a cell takes the missing value and is written as a star.
        double value = column->value_first ? column->value_first->value.number : sheet->missing_value;
        const bool convert = column->format == FORMAT_DATE && column->date_base == 0;
        char number[40];
        // Excel_Date_To_Engine changes value in place, so it has to run before the number is
        // formatted.
        if (convert)
            Excel_Date_To_Engine(&value, sheet->missing_value);
        Format_Engine_Number(number, value, sheet->missing_value);
        Put_Statement(number + Structure_Options(column) + "\n", target);
    }
    // The null text adds nothing; the call is made for its final flag, which flushes what the loop
    // has appended, and it runs even when the sheet has no scalar column.
    Append_Command_Text(nullptr, 1, 1, target);
    return 1;
}
