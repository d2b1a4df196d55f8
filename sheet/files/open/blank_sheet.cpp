/*
 * Builds a new empty sheet in stages: the sheet with its row index, its columns, the conversion to
 * the wanted sheet type, optional row labels, and last the file name and saved marks. The order
 * matters, because the conversion works on columns that exist and the labels go in at position 1
 * after it, so they take no part in it. The previous current sheet is pushed first; later exits
 * either pop it back or discard the saved entry. The request's name texts are used up by the call,
 * even when it fails.
 */
#include "sheet/files/open/blank_sheet.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/sheet_type/sheet_type_change.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Length asked for each cell text of a new long-text column, so that a cell starts with a block of
// its own holding an empty text.
constexpr int LONG_TEXT_SLOT = 90;

// Frees the request's name texts and clears the pointers, on every way out.
struct Name_Texts_Release
{
    // Borrowed: only the two name texts are freed, and the request itself stays with the caller.
    New_Sheet_Request* request;
    ~Name_Texts_Release()
    {
        // The loop takes the addresses of the pointers, so that null can be written back into the
        // request. A request that is used for a second sheet then has no stale name text to free
        // again.
        for (char** text : {&request->row_names, &request->column_names})
        {
            if (*text)
                platform::MemFree(*text);
            *text = nullptr;
        }
    }
};

// The column type of a new column before the conversion: the body of every sheet type but a
// vector comes from variates (a one-column diagonal matrix from its diagonal column).
int32_t Vector_Type(int32_t sheet_type, int32_t wanted)
{
    // Only a vector keeps the wanted type: a text type asked for a matrix still gives
    // COLUMN_VARIATE here.
    switch (sheet_type)
    {
    case SHEET_VECTOR:
        return wanted;
    case SHEET_DIAGONAL_MATRIX:
        return COLUMN_DIAGONAL;
    default:
        return COLUMN_VARIATE;
    }
}

// The whole item must be read as one number, which need not be an integer: "2.5" and "1e3" pass,
// "12a" fails because reading stops before the end. An empty item or a number out of the range of
// double fails too.
bool Whole_Number(const std::string& item, double* value)
{
    if (item.empty())
        return false;
    const char* first = item.data();
    const char* last = first + item.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by
    // hand.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last;
}

// Decides between numeric levels and text labels for a whole list, so one bad item or a list
// shorter than `wanted` gives false. After false, `values` may be partly filled and must not be
// used.
bool All_Numbers(const std::vector<std::string>& items, int wanted, std::vector<double>* values)
{
    if (static_cast<int>(items.size()) < wanted)
        return false;
    values->assign(items.size(), 0.0);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!Whole_Number(items[i], &(*values)[i]))
            return false;
    return true;
}

// The row-label column of a matrix: a unit column of the numbers 1 to rows, as numbers or texts.
bool Add_Matrix_Row_Labels(Sheet* sheet, const New_Sheet_Request& request)
{
    // The request is zeroed first, and only the fields that matter here are set. The column is
    // added at position 1, in front of the body, and fetched from there again.
    New_Column_Request wanted{};
    wanted.sheet = sheet;
    wanted.type = request.text_row_labels ? COLUMN_UNIT_TEXT : COLUMN_UNIT_NUMBER;
    Default_Column_Name(wanted.name, 0);
    std::strcpy(wanted.fill_text, "*");
    wanted.decimals = -1;
    if (!Add_Column(&wanted, 1, request.rows, 0, 0))
        return false;
    Column* column = Get_Column_Pointer(sheet, 1);
    // Makes sure that column 1 is the new column before its cells are written, since the type
    // decides whether a cell holds a number or a text.
    if (!column || column->column_type != wanted.type)
        return false;
    for (int32_t row = 0; row < request.rows; ++row)
    {
        Cell_Node* cell = Get_Row_Pointer(column, row);
        if (!cell)
            return false;
        if (!request.text_row_labels)
        {
            cell->value.number = row + 1;
            continue;
        }
        // Large enough for the longest row number: 2147483647 has ten digits, plus the terminating
        // zero.
        char number[16];
        std::snprintf(number, sizeof number, "%li", static_cast<long>(row + 1));
        // The length is passed without the terminating zero. The block returned is what the cell
        // must point to afterwards, so it is stored back once filled.
        char* text = Allocate_Cell_Text(column, cell->value.text, static_cast<int32_t>(std::strlen(number)));
        if (!text)
            return false;
        std::strcpy(text, number);
        cell->value.text = text;
    }
    column->format = request.text_row_labels ? 4 : 1;
    column->whole_changed = 1;
    Set_Column_Changed(column, 1);
    return true;
}

// The row factor of a table: one level per row, its levels or labels from the row names; the
// column names name the body columns and decide the table kind.
bool Add_Table_Row_Factor(Sheet* sheet, const New_Sheet_Request& request, int32_t columns)
{
    New_Column_Request wanted{};
    wanted.sheet = sheet;
    wanted.type = COLUMN_FACTOR;
    Default_Column_Name(wanted.name, 0);
    std::strcpy(wanted.fill_text, "*");
    wanted.decimals = -1;
    // As many levels as rows: with the cells numbered from 1 below, a table of three rows has the
    // factor values 1, 2, 3 and no level occurs twice.
    wanted.nlevels = request.rows;
    if (!Add_Column(&wanted, 1, request.rows, 0, 0))
        return false;
    Column* factor = Get_Column_Pointer(sheet, 1);
    if (!factor || factor->column_type != COLUMN_FACTOR)
        return false;
    // The column factor (the body columns' factor) takes the next running name.
    Default_Column_Name(sheet->row_factor_name, 0);
    // A row without a cell is passed over here, whereas the matrix labels give up in that case.
    for (int32_t row = 0; row < request.rows; ++row)
        if (Cell_Node* cell = Get_Row_Pointer(factor, row))
            cell->value.number = row + 1;
    factor->format = 1;

    if (request.row_names)
    {
        const std::vector<std::string> items = Split_Name_Items(request.row_names, request.rows);
        std::vector<double> values;
        // Numeric levels need a number for each row. For three rows "10 20 30" gives the levels
        // 10, 20 and 30, while "10 20" is too short and gives the labels "10", "20" and "3".
        if (All_Numbers(items, request.rows, &values))
        {
            if (!Set_Factor_Levels(factor, values.data()))
                return false;
        }
        else
        {
            if (!Make_Default_Labels(factor))
                return false;
            std::vector<std::string> labels(static_cast<std::size_t>(request.rows));
            for (int32_t i = 0; i < request.rows; ++i)
                labels[i] = i < static_cast<int32_t>(items.size()) ? items[i] : std::to_string(i + 1);
            // The returned length is where the label is cut, so that a text longer than
            // LABEL_LENGTH is shortened before it is installed.
            for (std::string& label : labels)
                label.resize(Cut_At_Character(label.c_str(), label.size(), LABEL_LENGTH));
            if (!Install_Labels(factor, labels))
                return false;
            Default_Column_width(factor);
        }
    }
    if (request.column_names)
    {
        // `columns` is the number of body columns really asked for after the column limit, so
        // surplus names are not even split off.
        const std::vector<std::string> items = Split_Name_Items(request.column_names, columns);
        std::vector<double> values;
        sheet->table_kind = All_Numbers(items, columns, &values) ? 1 : 2;
        for (int32_t i = 0; i < columns; ++i)
        {
            // The row factor is column 1 by now, so body column i, counted from 0, stands at i +
            // 2: three body columns are at 2, 3 and 4.
            Column* column = Get_Column_Pointer(sheet, i + 2);
            if (!column)
                break;
            const std::string name =
                i < static_cast<int32_t>(items.size()) ? items[i] : std::to_string(i + 1);
            Rename_Column(column, name.c_str(), 0);
            // The width only grows, and only for names of more than 8 characters: a 12-character
            // name widens a column of width 6 to 12, an 8-character name leaves it at 6.
            if (name.size() > 8 && column->width < static_cast<int32_t>(name.size()))
                column->width = static_cast<int32_t>(name.size());
        }
        Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    }
    Set_Column_Changed(factor, 1);
    return true;
}

} // namespace

// Walks the text once and stops at `wanted` items or at its end; a null text gives no items. For
// example, "a, 'b c' d" with `wanted` 2 gives "a" and "b c". Quotation marks count only at the
// start of an item, so it's stays one item with its apostrophe.
std::vector<std::string> Split_Name_Items(const char* text, int wanted)
{
    std::vector<std::string> items;
    if (!text)
        return items;
    const char* p = text;
    while (*p && static_cast<int>(items.size()) < wanted)
    {
        // A run of separators counts as one, so "a,,b" gives two items; an empty item has to be
        // written as a pair of quotation marks.
        while (*p == ' ' || *p == ',' || *p == '\t')
            ++p;
        // Without this test, separators at the end of the text would add an empty item.
        if (!*p)
            break;
        std::string item;
        if (*p == '\'' || *p == '"')
        {
            // Only the same mark closes the item, so an apostrophe may stand inside double
            // quotation marks. An item that is never closed runs to the end of the text.
            const char quote = *p++;
            while (*p && *p != quote)
                item += *p++;
            if (*p == quote)
                ++p;
        }
        else
            while (*p && *p != ' ' && *p != ',' && *p != '\t')
                item += *p++;
        items.push_back(item);
    }
    return items;
}

int16_t Blank_Sheet(New_Sheet_Request* request, int32_t column_type)
{
    // Tested before the releasing object is made, because its destructor goes through the pointer.
    if (!request)
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL size pointer in Blank_Sheet.");
        return 0;
    }
    // From here on each return frees the name texts, the one for too few rows or columns included.
    // They must not be read after the call.
    Name_Texts_Release release{request};
    if (request->rows < 1 || request->columns < 1)
        return 0;
    // A code outside the known range, such as 0 for none, is taken as a vector. The request itself
    // is not changed, so the code below has to use this local value.
    const int32_t sheet_type = request->sheet_type >= SHEET_VECTOR && request->sheet_type <= SHEET_SCALARS
                                   ? request->sheet_type
                                   : SHEET_VECTOR;

    // Exits before a sheet exists pop this entry to bring the old current sheet back; later ones
    // mostly discard it, because the new sheet stays open.
    Push_Current_Sheet();
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
    {
        Pop_Current_Sheet();
        return 0;
    }
    // The sheet starts as a vector and is converted to its type once its columns exist; a
    // diagonal matrix has one column and is made in its type directly.
    sheet->sheet_type = sheet_type == SHEET_DIAGONAL_MATRIX ? SHEET_DIAGONAL_MATRIX : SHEET_VECTOR;
    sheet->table_kind = 0;
    sheet->row_count = request->rows;
    const int32_t limit = Get_Spreadsheet_Limits().max_columns;
    // The clipped number, not request->columns, holds for all that follows, including the choice
    // between one and more columns in the conversion.
    int32_t columns = std::min(request->columns, limit);
    if (sheet_type == SHEET_DIAGONAL_MATRIX)
        columns = 1;
    // Chooses the second argument of Default_Column_Name below: 0 for a running default name, the
    // column's position for the bodies of matrices and of wider tables.
    const bool running_names = sheet_type == SHEET_VECTOR || sheet_type == SHEET_SCALARS ||
                               sheet_type == SHEET_DIAGONAL_MATRIX ||
                               (sheet_type == SHEET_TABLE && columns == 1);

    // Gets nothing but the sheet, so row_count has to be set before this call.
    if (!Create_Row_Index(sheet))
    {
        Discard_Saved_Current_Sheet();
        return 0;
    }

    for (int32_t i = 1; i <= columns; ++i)
    {
        // Types given in the request win over `column_type`, and there must be one for each column
        // made. Vector_Type has the last word, so for other sheet types than a vector neither
        // source counts.
        int32_t type = request->column_types ? std::abs(request->column_types[i - 1]) : column_type;
        if (type == 88 || type == 89)
            type = COLUMN_TEXT;
        type = Vector_Type(sheet_type, type);
        char name[NAME_LENGTH + 1] = {};
        if (sheet_type == SHEET_DIAGONAL_MATRIX && request->structure_name[0])
            std::snprintf(name, sizeof name, "%.60s", request->structure_name);
        else
            Default_Column_Name(name, running_names ? 0 : i);
        Column* column = Create_Column_With_Values(sheet, type, name, request->rows);
        // A column that cannot be made ends the loop but not the call: the sheet goes on with the
        // columns it has.
        if (!column)
            break;
        column->empty_mark = 1;
        column->width = 6;
        // Reached for vectors only, as Vector_Type replaces this type in the others. A cell whose
        // text cannot be allocated is left as it was created.
        if (type == COLUMN_LONG_TEXT)
        {
            for (int32_t row = 0; row < request->rows; ++row)
                if (Cell_Node* cell = Get_Row_Pointer(column, row))
                    if (char* text = Allocate_Cell_Text(column, cell->value.text, LONG_TEXT_SLOT))
                    {
                        text[0] = '\0';
                        cell->value.text = text;
                    }
            column->width = 40;
        }
    }

    if (sheet_type != SHEET_VECTOR)
    {
        char structure[NAME_LENGTH + 1] = {};
        // A name from the request comes first. Otherwise scalars and one-column tables are called
        // "UNNAMED", since their columns carry running names, and other types but the diagonal
        // matrix take a default name.
        if (request->structure_name[0])
        {
            std::snprintf(structure, sizeof structure, "%.60s", request->structure_name);
            Make_Legal_Name(structure);
            Release_Default_Column_Name(structure);
        }
        else if (sheet_type == SHEET_SCALARS || (sheet_type == SHEET_TABLE && columns == 1))
            std::strcpy(structure, "UNNAMED");
        else if (sheet_type != SHEET_DIAGONAL_MATRIX)
            Default_Column_Name(structure, 0);
        if (sheet_type == SHEET_DIAGONAL_MATRIX)
        {
            // One column: a diagonal matrix directly.
            sheet->sheet_type = SHEET_DIAGONAL_MATRIX;
            // A diagonal matrix is named after its one column, so the name is read back from the
            // column and replaces the one prepared above.
            Column* column = Get_Column_Pointer(sheet, 1);
            std::snprintf(structure, sizeof structure, "%s", column ? column->name : "");
        }
        std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "%s", structure);
        // The diagonal matrix already has its type and skips the call. For the others a failed or
        // declined conversion gives 0, with the vector left open.
        if (sheet_type != SHEET_DIAGONAL_MATRIX &&
            !Change_Sheet_Type(sheet, SHEET_VECTOR, sheet_type, columns == 1 ? 1 : 2, structure, 0, 0, 0))
        {
            Discard_Saved_Current_Sheet();
            return 0;
        }
    }

    // Vectors and scalars match neither branch, so for them the flag has no effect and `added`
    // stays true.
    if (request->row_labels)
    {
        bool added = true;
        if (sheet_type == SHEET_MATRIX || sheet_type == SHEET_SYMMETRIC_MATRIX ||
            sheet_type == SHEET_DIAGONAL_MATRIX)
            added = Add_Matrix_Row_Labels(sheet, *request);
        else if (sheet_type == SHEET_TABLE)
            added = Add_Table_Row_Factor(sheet, *request, columns);
        if (!added)
        {
            Discard_Saved_Current_Sheet();
            return 0;
        }
    }
    // The label column was put in front of the body, which moves the body columns by one position.
    Renumber_Columns(sheet);

    std::snprintf(sheet->file_name, sizeof sheet->file_name, "New Data");
    Set_Sheet_Folder(sheet, 1);
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    sheet->file_type = options ? options->default_file_type : 9;
    sheet->read_file_type = sheet->file_type;
    // Comes after the filling and renaming, which mark columns as changed; a new sheet must not
    // look edited.
    Set_Sheet_Modified(sheet, 0);
    sheet->saved = 1;
    if (sheet_type == SHEET_SYMMETRIC_MATRIX)
        sheet->table_kind = 0;

    if (!Get_Current_Sheet())
    {
        Pop_Current_Sheet();
        return 0;
    }
    // Wider bodies only; a one-column table keeps its running name.
    if ((sheet_type == SHEET_MATRIX || sheet_type == SHEET_SYMMETRIC_MATRIX || sheet_type == SHEET_TABLE) &&
        columns > 1)
        Number_Column_Names(sheet);
    sheet->sent = 1;
    if (!sheet->windowless)
        Show_Focus_Cell(sheet);
    // The new sheet is made current before the saved entry is dropped, so the previous one does
    // not come back.
    Set_Current_Sheet(sheet);
    Discard_Saved_Current_Sheet();
    return 1;
}
