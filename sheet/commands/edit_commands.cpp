#include "sheet/commands/edit_commands.h"

#include "sheet/formats/csv/paste_text.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_paste.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_change_support.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_restore.h"
#include "sheet/model/undo/undo_ring.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

// Undo groups of the commands run here.
constexpr uintptr_t GROUP_CLEAR_CELLS = 3; // as a paste of empty cells
constexpr uintptr_t GROUP_DELETE_ROWS = 60;
constexpr uintptr_t GROUP_DELETE_COLUMNS = 61;
constexpr uintptr_t GROUP_PASTE_COLUMNS = 62;

constexpr int ERROR_BEEP = 5;

void Beep()
{
    Get_Spreadsheet_Shell().Play_Message_Beep(ERROR_BEEP);
}

bool Row_Is_Shown(Sheet* sheet, int32_t row)
{
    if (!Hides_Restricted_Rows(sheet))
        return true;
    const Row_Record* record = Get_Row_Record(sheet, row);
    return record && !record->restricted;
}

std::vector<Column*> Data_Columns(Sheet* sheet, bool selected_only)
{
    std::vector<Column*> columns;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= sheet->label_column_count && !column->hidden &&
            (!selected_only || column->selected))
            columns.push_back(column);
    return columns;
}

// The cells a cell command acts on, row by row: the rows and, for each, the columns.
struct Command_Block
{
    std::vector<int32_t> rows;
    std::vector<Column*> columns;
};

Command_Block Selected_Block(Sheet* sheet)
{
    Command_Block block;
    switch (sheet->selection_mode)
    {
    case SELECT_CELL_RANGE:
        for (int32_t row = std::max(sheet->range_rows[1], 0);
             row <= sheet->range_rows[2] && row < sheet->row_count; ++row)
            if (Row_Is_Shown(sheet, row))
                block.rows.push_back(row);
        for (int32_t position = std::max(sheet->range_columns[1], 1); position <= sheet->range_columns[2];
             ++position)
            if (Column* column = Get_Column_Pointer(sheet, position); column && !column->hidden)
                block.columns.push_back(column);
        break;
    case SELECT_COLUMNS:
        for (int32_t row = 0; row < sheet->row_count; ++row)
            if (Row_Is_Shown(sheet, row))
                block.rows.push_back(row);
        block.columns = Data_Columns(sheet, true);
        break;
    case SELECT_ROWS:
        for (int32_t row = 0; row < sheet->row_count; ++row)
        {
            const Row_Record* record = Get_Row_Record(sheet, row);
            if (record && record->selected && Row_Is_Shown(sheet, row))
                block.rows.push_back(row);
        }
        block.columns = Data_Columns(sheet, false);
        break;
    default:
        if (Column* column = Get_Column_Pointer(sheet, sheet->focus_column);
            column && column->position >= sheet->label_column_count && sheet->focus_row >= 0 &&
            sheet->focus_row < sheet->row_count)
        {
            block.rows.push_back(sheet->focus_row);
            block.columns.push_back(column);
        }
        break;
    }
    return block;
}

// The cells of the cell set, in the order they were picked.
std::vector<std::pair<Column*, int32_t>> Cell_Set_Cells(const Sheet* sheet)
{
    std::vector<std::pair<Column*, int32_t>> cells;
    if (const Cell_Set* set = sheet->cell_set)
        for (int32_t i = 0; i < set->count; ++i)
            if (Is_Live_Column(set->columns[i]))
                cells.emplace_back(set->columns[i], set->rows[i]);
    return cells;
}

// Every cell of the selection (the cell set's too) loses its value, as one undo step.
bool Clear_Selected_Cells(Sheet* sheet)
{
    const Command_Block block = Selected_Block(sheet);
    const std::vector<std::pair<Column*, int32_t>> set = Cell_Set_Cells(sheet);
    if ((block.rows.empty() || block.columns.empty()) && set.empty())
        return false;
    const bool undo = Sheet_Undo_On(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    for (int32_t row : block.rows)
        for (Column* column : block.columns)
            Enter_Cell_Text(column, row, "", 1);
    for (const auto& [column, row] : set)
        Enter_Cell_Text(column, row, "", 1);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_CLEAR_CELLS));
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return true;
}

bool Copy_Selected_Cells(Sheet* sheet)
{
    const std::string text = Selected_Cells_Text(sheet);
    if (text.empty())
        return false;
    return Get_Spreadsheet_Shell().Put_Clipboard_Text(text);
}

// Deletes the rows the test picks as one undo step: each run of neighbouring rows at once,
// from the last run up (Delete_Rows keeps the sheet's last row and asks when the undo of a
// run does not fit the undo limit).
template <typename Picked> bool Delete_Rows_Where(Sheet* sheet, Picked picked)
{
    std::vector<std::pair<int32_t, int32_t>> runs; // first row, count
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        const Row_Record* record = Get_Row_Record(sheet, row);
        if (!record || !picked(*record))
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back(row, 1);
    }
    if (runs.empty())
        return false;
    const bool group = runs.size() > 1 && Sheet_Undo_On(sheet);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    bool deleted = false;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        deleted = Delete_Rows(sheet, run->first, run->second, 1) != 0 || deleted;
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_ROWS));
    Clear_Row_Selection(sheet);
    return deleted;
}

bool Delete_Selected_Columns(Sheet* sheet)
{
    const std::vector<Column*> columns = Data_Columns(sheet, true);
    if (columns.empty())
        return false;
    Clear_Column_Selection(sheet);
    const bool undo = Sheet_Undo_On(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    bool deleted = false;
    for (Column* column : columns)
        deleted = Delete_Column(column, 1, 1, 1) != 0 || deleted;
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_COLUMNS));
    return deleted;
}

// The columns Cut Column takes: the selected data columns in a column selection, else the focus
// column when it holds data.
std::vector<Column*> Columns_To_Cut(Sheet* sheet)
{
    if (sheet->selection_mode == SELECT_COLUMNS)
        if (std::vector<Column*> selected = Data_Columns(sheet, true); !selected.empty())
            return selected;
    Column* column = Get_Column_Pointer(sheet, sheet->focus_column);
    if (!column || column->position < sheet->label_column_count)
        return {};
    return {column};
}

// The cut columns go into the column buffer in place of what it held, and leave the sheet as one
// undo step. The deletion's undo entry and the buffer both hold a cut column: undo links it in
// again, and an entry that leaves the undo ring hands it back to the buffer.
bool Cut_Columns(Sheet* sheet)
{
    const std::vector<Column*> columns = Columns_To_Cut(sheet);
    if (columns.empty())
        return false;
    for (Column* column : columns)
        if (column->is_protected || sheet->is_protected)
            return false;
    Clear_Column_Buffer();
    if (sheet->selection_mode == SELECT_COLUMNS)
        Clear_Column_Selection(sheet);
    const bool group = columns.size() > 1 && Sheet_Undo_On(sheet);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    bool cut = false;
    for (Column* column : columns)
    {
        // Held first: with undo off the deletion then leaves the column to the buffer.
        if (!Buffer_Column(column))
            break;
        if (Delete_Column(column, 1, 1, 1))
            cut = true;
        else
            Release_Buffered_Column(column);
    }
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_COLUMNS));
    return cut;
}

// Copies of the buffered columns go in front of the focus column, in the order they were cut, as
// one undo step; the buffer keeps them for another paste. A name the sheet has is made unique.
// Paste_Column_Buffer shows why it refuses a column (another number of rows, a column the sheet
// kind does not take).
bool Paste_Buffered_Columns(Sheet* sheet)
{
    if (!Column_Buffer_Has_Columns() || sheet->is_protected)
        return false;
    const bool undo = Sheet_Undo_On(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    int32_t position = std::max(sheet->focus_column, 1) - 1;
    int32_t first_pasted = -1;
    double source_missing = 0.0;
    for (int32_t index = 0; Column* column = Buffered_Column(index, &source_missing); ++index)
    {
        int16_t move = 0;
        const int16_t unique = Is_Column_Name_Free(sheet, column->name) ? 0 : 1;
        if (Paste_Column_Buffer(sheet, column, &position, &move, source_missing, unique) != 0)
            break;
        if (first_pasted < 0)
            first_pasted = position;
    }
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_PASTE_COLUMNS));
    if (first_pasted < 0)
        return true; // refused, and Paste_Column_Buffer said why
    Renumber_Columns(sheet);
    sheet->focus_column = first_pasted;
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return true;
}

// Undo and Redo put back rows and columns as well as cells: the row layout and the grid follow.
bool Replay(Sheet* sheet, bool redo)
{
    const int32_t rows = sheet->row_count;
    const int32_t columns = sheet->column_count;
    const bool done = (redo ? Redo_Newest_Entry(sheet) : Undo_Newest_Entry(sheet)) != 0;
    if (!done)
        return false;
    if (sheet->row_count != rows)
        Refresh_Row_Layout(sheet);
    if (sheet->column_count != columns)
        Renumber_Columns(sheet);
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return true;
}

} // namespace

bool Is_Edit_Command(int32_t code)
{
    switch (code)
    {
    case EDIT_PASTE:
    case EDIT_COPY:
    case EDIT_CUT:
    case EDIT_DELETE_ROW:
    case EDIT_DELETE_SELECTED_ROWS:
    case EDIT_DELETE_COLUMN:
    case EDIT_DELETE_SELECTED_COLUMNS:
    case EDIT_DELETE_BLANK_ROWS:
    case EDIT_DELETE_BLANK_COLUMNS:
    case EDIT_DELETE_RESTRICTED_ROWS:
    case EDIT_DELETE_UNRESTRICTED_ROWS:
    case EDIT_UNDO:
    case EDIT_REDO:
    case EDIT_CUT_COLUMN:
    case EDIT_PASTE_COLUMN:
    case EDIT_CLEAR_SELECTED_CELLS:
        return true;
    default:
        return false;
    }
}

std::string Selected_Cells_Text(Sheet* sheet)
{
    std::string text;
    if (!Is_Live_Sheet(sheet))
        return text;
    std::string cell;
    const std::vector<std::pair<Column*, int32_t>> set = Cell_Set_Cells(sheet);
    if (!set.empty())
    {
        for (const auto& [column, row] : set)
        {
            Get_Cell_Text(sheet, column->position, row, &cell);
            text += cell + "\n";
        }
        return text;
    }
    const Command_Block block = Selected_Block(sheet);
    for (int32_t row : block.rows)
    {
        for (std::size_t i = 0; i < block.columns.size(); ++i)
        {
            Get_Cell_Text(sheet, block.columns[i]->position, row, &cell);
            if (i > 0)
                text += '\t';
            text += cell;
        }
        text += '\n';
    }
    return text;
}

void Run_Edit_Command(Sheet* sheet, int32_t code)
{
    if (!Is_Live_Sheet(sheet))
        return;
    bool done = false;
    switch (code)
    {
    case EDIT_UNDO:
        done = Replay(sheet, false);
        break;
    case EDIT_REDO:
        done = Replay(sheet, true);
        break;
    case EDIT_PASTE:
        done = Paste_Text_To_Cells(sheet, 0, 0, nullptr, 0) != 0;
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
        break;
    case EDIT_COPY:
        done = Copy_Selected_Cells(sheet);
        break;
    case EDIT_CUT:
        done = Copy_Selected_Cells(sheet) && Clear_Selected_Cells(sheet);
        break;
    case EDIT_CLEAR_SELECTED_CELLS:
        done = Clear_Selected_Cells(sheet);
        break;
    case EDIT_DELETE_ROW:
        done = Delete_Row(sheet, sheet->focus_row, 1, 1, 1, 1) != 0;
        break;
    case EDIT_DELETE_SELECTED_ROWS:
        done = Delete_Rows_Where(sheet, [](const Row_Record& record) { return record.selected != 0; });
        break;
    case EDIT_DELETE_RESTRICTED_ROWS:
        done = Delete_Rows_Where(sheet, [](const Row_Record& record) { return record.restricted != 0; });
        break;
    case EDIT_DELETE_UNRESTRICTED_ROWS:
        done = Delete_Rows_Where(sheet, [](const Row_Record& record) { return record.restricted == 0; });
        break;
    case EDIT_DELETE_COLUMN:
        if (Column* column = Get_Column_Pointer(sheet, sheet->focus_column);
            column && column->position >= sheet->label_column_count)
            done = Delete_Column(column, 1, 1, 1) != 0;
        break;
    case EDIT_DELETE_SELECTED_COLUMNS:
        done = Delete_Selected_Columns(sheet);
        break;
    case EDIT_CUT_COLUMN:
        done = Cut_Columns(sheet);
        break;
    case EDIT_PASTE_COLUMN:
        done = Paste_Buffered_Columns(sheet);
        break;
    case EDIT_DELETE_BLANK_ROWS:
    {
        const int32_t rows = sheet->row_count;
        Delete_Empty_Rows(sheet);
        done = sheet->row_count != rows;
        break;
    }
    case EDIT_DELETE_BLANK_COLUMNS:
    {
        const int32_t columns = sheet->column_count;
        Delete_Empty_Cols(sheet);
        done = sheet->column_count != columns;
        if (done)
            Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
        break;
    }
    default:
        return;
    }
    if (!done && Is_Live_Sheet(sheet))
        Beep();
}
