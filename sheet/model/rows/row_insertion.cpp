/*
 * Inserts empty rows in a fixed order: cells in the columns, then the row records, then whatever
 * depends on row numbers. Insert_Rows drives the sequence and the helpers each handle one
 * follow-up. The columns are filled while row_count still holds the old count; Insert_Row_Records
 * raises it, and the later steps for factor levels, symmetric columns and the redraw read the new
 * count. Undo entries are recorded around this, inside a group when the rows bring columns or
 * levels with them. One random generator is shared by all calls.
 */
#include "sheet/model/rows/row_insertion.h"

#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_change_support.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_INSERT_SYMMETRIC_ROWS = 27; // inserting rows
constexpr int32_t SMALLEST_ROW_LABEL_WIDTH = 3;

// The generator is built on the first call and seeded from the clock; later calls return the same
// object, so its sequence runs on across sheets.
std::mt19937_64& Level_Generator()
{
    static std::mt19937_64 generator(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

// Counts by dividing by 10 until one digit is left: 1234 passes through 123, 12 and 1 and gives 4.
// Zero and negative numbers skip the loop and give 1.
int32_t Decimal_Digits(int64_t number)
{
    int32_t digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

// The row-number column is widened to the largest row number, at least 3 characters; a column
// that is wide enough already keeps its width (narrowing it would be a change of its own that
// the undo of the rows does not give back).
void Widen_Row_Labels(Sheet* sheet, int32_t count)
{
    // Must run before the row records are added, because row_count has to be the old count here.
    // Nothing happens unless the digit count changes: 95 rows plus 10 go from 2 digits to 3, while
    // 20 plus 10 stay at 2. The sum is made in 64 bits so that it cannot overflow.
    Column* head = sheet->first_column;
    const int64_t rows = static_cast<int64_t>(sheet->row_count) + count;
    if (!head || !sheet->window || head->column_type != COLUMN_ROW_LABEL ||
        Decimal_Digits(rows) == Decimal_Digits(std::max(sheet->row_count, 0)))
        return;
    const int32_t wanted = std::max(Decimal_Digits(rows), SMALLEST_ROW_LABEL_WIDTH);
    if (head->width >= wanted)
        return;
    head->width = wanted;
    Get_Sheet_Grid().Set_Column_Width(sheet, 0, head->width * 8);
}

// Rows p.. of column i of a symmetric matrix lie at p - (i - first data position) in it.
int Insert_Into_Columns(Sheet* sheet, int32_t position, int32_t count)
{
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        int32_t at = position;
        // A data column of a symmetric matrix starts at the diagonal, so a row's index in it falls
        // by one per column. With 1 label column and position 3, the column at position 2 gets its
        // cells at 3 - (2 - 1) = 2. Once the result is below 1 the new rows lie above the column's
        // first cell, and the loop ends because the columns further right start lower still.
        if (symmetric && column->position >= sheet->label_column_count)
        {
            at = position - (column->position - sheet->label_column_count);
            if (at < 1)
                break;
        }
        if (!Insert_Column_Rows(column, at, count))
            return 0;
        if (column != sheet->first_column)
            Set_Column_Changed(column, 1);
    }
    return 1;
}

// Saved restrictions are followed completely or dropped completely: flags that no longer line up
// with the rows would restrict the wrong ones.
void Follow_Inserted_Rows(Sheet* sheet, int32_t position, int32_t count)
{
    Renumber_Rows(sheet);
    Insert_Cell_Note_Rows(sheet, position, count);
    Shift_Cell_Colour_Rows(sheet, position, count);
    if (sheet->saved_restriction_count > 0 && !Insert_Saved_Restriction_Rows(sheet, position, count))
        Clear_Saved_Restrictions(sheet);
}

// A value above p that none of the existing level values equals: raised by a random fraction
// each time it meets one, in level order, as the program always has.
double First_New_Level_Value(const std::vector<double>& values, int32_t position)
{
    // For position 2 and the values 1, 2, 3, 4 this starts at 3, meets 3, and with a fraction of
    // 0.25 becomes 3.25, which then passes 4 unchanged.
    double value = position + 1;
    for (double existing : values)
        if (existing == value)
            value += Next_Row_Level_Fraction();
    return value;
}

// The new items stand at the end of the list, from old_count on, and the rotation brings them in
// front of the old items from `position`. With a, b, c and the new X, Y, position 1 gives a, X, Y,
// b, c. A position past old_count leaves the order as it is.
template <typename Item>
void Move_New_Items_To(std::vector<Item>& items, std::size_t old_count, int32_t position)
{
    const auto at =
        static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(position), old_count));
    std::rotate(items.begin() + at, items.begin() + static_cast<std::ptrdiff_t>(old_count), items.end());
}

// The table's row factor takes a level for each new row, placed at level positions p+1 .. p+c.
void Add_Table_Row_Levels(Sheet* sheet, int32_t position, int32_t count)
{
    Column* factor = Get_Column_Pointer(sheet, 1);
    if (!factor || factor->column_type != COLUMN_FACTOR)
        return;
    // Read before any level is added, since the last branch numbers its new levels from this
    // count.
    const int32_t old_levels = factor->nlevels;
    const bool has_values = factor->levels && factor->nlevel_values > 0;
    const bool has_labels = factor->labels && factor->nlabels > 0;
    char text[64];
    if (has_values && !has_labels)
    {
        const std::vector<double> before = Read_Level_Values(factor);
        const double first = First_New_Level_Value(before, position);
        for (int32_t i = 0; i < count; ++i)
        {
            std::snprintf(text, sizeof text, "%.14g", first + i);
            Add_Factor_Level(factor, text, 1);
        }
        std::vector<double> values = Read_Level_Values(factor);
        // The lists are rearranged only if each call added exactly one level; otherwise the new
        // items could not be found by counting from the old size.
        if (values.size() == before.size() + static_cast<std::size_t>(count))
        {
            // The text above carries at most 14 significant digits, so the full doubles are stored
            // over the new entries.
            for (int32_t i = 0; i < count; ++i)
                values[before.size() + static_cast<std::size_t>(i)] = first + i;
            Move_New_Items_To(values, before.size(), position);
            Install_Level_Values(factor, values);
        }
    }
    else if (has_labels)
    {
        const std::size_t old_count = static_cast<std::size_t>(factor->nlabels);
        for (int32_t i = 0; i < count; ++i)
        {
            // Labels use the row number counted from 1: two rows inserted at position 2 become
            // New3 and New4.
            std::snprintf(text, sizeof text, "New%li", static_cast<long>(position) + 1 + i);
            Add_Factor_Level(factor, text, 0);
        }
        std::vector<std::string> labels = Read_Labels(factor);
        std::vector<double> values = Read_Level_Values(factor);
        if (labels.size() == old_count + static_cast<std::size_t>(count))
        {
            Move_New_Items_To(labels, old_count, position);
            // Levels made for new rows of a factor with both lists get no value of their own.
            if (values.size() == labels.size())
            {
                // Both lists are rotated in the same way, so value and label of a level keep the
                // same index.
                for (int32_t i = 0; i < count; ++i)
                    values[old_count + static_cast<std::size_t>(i)] = 0;
                Move_New_Items_To(values, old_count, position);
                Install_Lists(factor, &values, &labels);
            }
            else
                Install_Labels(factor, labels);
        }
    }
    else
    {
        for (int32_t i = 1; i <= count; ++i)
        {
            // Without lists the numbers simply run on: 5 levels and 2 new rows add 6 and 7.
            std::snprintf(text, sizeof text, "%li", static_cast<long>(old_levels) + i);
            Add_Factor_Level(factor, text, 0);
        }
    }

    // Level n belongs to row n, counted from 1. That is why the new levels were moved to the
    // inserted position: the cells can now be numbered straight through.
    double level = 1;
    for (Cell_Node* node = factor->value_first; node; node = node->next)
        node->value.number = level++;
    Set_Column_Changed(factor, 1);

    // The flag limits the renaming to once per factor, so repeated insertions do not keep changing
    // the name.
    if (!factor->level_name_changed)
    {
        char name[NAME_LENGTH + 1] = {};
        if (Make_Copy_Name(factor->name, name, 0, 0, sheet) && std::string(name) != factor->name)
        {
            // Both entries are recorded while the factor still has its old name.
            if (Sheet_Undo_On(sheet))
            {
                Record_Undo(sheet, UNDO_ATTRIBUTES, factor);
                Record_Undo(sheet, UNDO_TABLE, sheet->first_column);
            }
            Rename_Column(factor, name, 1);
            factor->level_name_changed = 1;
        }
    }
    // The margin is the last row, and row_count already includes the new rows, so its level
    // counted from 1 equals row_count.
    if (sheet->has_margins)
        sheet->margin_level = sheet->row_count;
}

// Each new row of a symmetric matrix needs its own column, on the diagonal.
int Add_Symmetric_Columns(Sheet* sheet, int32_t position, int32_t count)
{
    // The rows already exist here, so each column can be given its final length. With 1 label
    // column, 6 rows after the insertion and row 2, the column goes to position 3 and gets 1 + 6 -
    // 3 = 4 cells, for rows 2 to 5.
    for (int32_t row = position; row < position + count; ++row)
    {
        New_Column_Request wanted{};
        wanted.sheet = sheet;
        wanted.type = COLUMN_SYMMETRIC;
        wanted.decimals = -1;
        std::snprintf(wanted.fill_text, sizeof wanted.fill_text, "*");
        Default_Column_Name(wanted.name, static_cast<long>(row) + 1);
        const int32_t at = row + sheet->label_column_count;
        if (!Add_Column(&wanted, at, sheet->label_column_count + sheet->row_count - at, 0, 0))
            return 0;
    }
    return 1;
}

void Redraw_After_Insert(Sheet* sheet)
{
    Book* book = sheet->book;
    // The sheet's page is made the current one while the grid is updated, and the former page is
    // put back at the end.
    const int32_t page = book ? book->current_page : 0;
    if (book)
        book->current_page = sheet->page_index;
    Get_Sheet_Grid().Clear_Current_Marks(sheet);
    // A symmetric matrix has gained columns as well as rows, so its whole grid is rebuilt instead
    // of only moving to a row.
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
        Get_Sheet_Grid().Rebuild_Grid(sheet);
    else
    {
        int32_t row = std::clamp(sheet->anchor_row, 0, std::max(sheet->row_count - 1, 0));
        Go_To_Row(sheet, &row, 1);
    }
    if (book)
        book->current_page = page;
}

} // namespace

void Seed_Row_Level_Generator(uint64_t seed)
{
    Level_Generator().seed(seed);
}

double Next_Row_Level_Fraction()
{
    // 53 random bits give a fraction in [0, 1); one step up keeps it above 0 and at most 1.
    const uint64_t bits = Level_Generator()() >> 11;
    // The divisor is 2 to the power 53: bits of 0 give the smallest step above 0, and the largest
    // value, 2^53 - 1, gives exactly 1.
    return static_cast<double>(bits + 1) / 9007199254740992.0;
}

int Insert_Row_Records(Sheet* sheet, int32_t position, int32_t count)
{
    if (!Is_Live_Sheet(sheet) || count <= 0)
        return 0;
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    if (Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, count, 0, &first, &last, &table) == 0)
        return 0;
    auto* head = static_cast<Row_Record*>(first);
    auto* tail = static_cast<Row_Record*>(last);
    const uint32_t colour = Default_Row_Colour(sheet);
    for (Row_Record* record = head; record; record = record->next)
    {
        record->restricted = 0;
        record->selected = 0;
        record->empty_mark = 1;
        record->height = sheet->font_height + 6;
        record->colour = colour;
    }
    if (sheet->restriction_active)
        sheet->restriction_changed = 1;

    // Null stands for appending. A position of row_count has no record to go before, and an empty
    // list is caught by the first branch below.
    Row_Record* before = position >= sheet->row_count || !sheet->first_row
                             ? nullptr
                             : Get_Row_Record(sheet, std::max(position, 0));
    if (!sheet->first_row)
    {
        sheet->first_row = head;
        sheet->last_row = tail;
    }
    else if (!before)
    {
        sheet->last_row->next = head;
        head->previous = sheet->last_row;
        sheet->last_row = tail;
    }
    else
    {
        // The link to the preceding record must be taken before the last line of this branch
        // overwrites before->previous with the new tail.
        head->previous = before->previous;
        tail->next = before;
        if (before->previous)
            before->previous->next = head;
        else
            sheet->first_row = head;
        before->previous = tail;
    }
    sheet->row_count += count;
    int32_t number = 0;
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        record->position = number++;
    // The cursor pairs a record with its index, and that index may be out of date after the
    // renumbering.
    sheet->row_cursor = nullptr;
    sheet->row_cursor_index = -1;
    Set_Displayed_Row_Range(sheet);
    return 1;
}

int Insert_Rows(Sheet* sheet, int32_t position, int32_t count, int16_t record_undo, int16_t redraw,
                int16_t table_levels)
{
    // The live check comes first because the other tests read the sheet. The protection check
    // comes last, so its message appears only for a request that passed the rest.
    if (!Is_Live_Sheet(sheet) || count < 1 || sheet->sheet_type == SHEET_SCALARS || sheet->dde_active ||
        Check_Sheet_Protection(sheet))
        return 0;
    if (count > MAX_ROWS_PER_INSERT)
    {
        Show_Internal_Error("Too many rows to insert.\nAt most 33 million rows can be added at one time.");
        return 0;
    }
    const bool undo = record_undo && Sheet_Undo_On(sheet);
    // Tied to record_undo: a call without it neither limits the count nor adds columns to a
    // symmetric matrix.
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && record_undo;
    // A symmetric matrix's rows come with columns, a table's with levels of its row factor: one
    // group. Other rows are one entry, a block of rows when there are several.
    const bool grouped = undo && (symmetric || sheet->sheet_type == SHEET_TABLE);
    if (grouped)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // With a maximum of 100 columns and 95 rows, 100 - 96 = 4 rows may be added. The result can be
    // 0 or negative, which the test below catches.
    if (symmetric)
        count = std::min(count, Get_Spreadsheet_Options()->maximum_columns - (sheet->row_count + 1));
    // Each exit after the group is opened goes through here, so an opened group is closed on
    // failure too. Tables use the same group code.
    auto finish = [&](int result)
    {
        if (grouped)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_INSERT_SYMMETRIC_ROWS));
        return result;
    };
    if (count < 1)
        return finish(0);
    position = std::clamp(position, 0, std::max(sheet->row_count, 0));

    Widen_Row_Labels(sheet, count);
    // The order matters: the columns are worked on with the old row_count, which
    // Insert_Row_Records then raises.
    if (!Insert_Into_Columns(sheet, position, count) || !Insert_Row_Records(sheet, position, count))
        return finish(0);
    Follow_Inserted_Rows(sheet, position, count);

    if (table_levels && sheet->sheet_type == SHEET_TABLE && !Is_Undo_Running())
        Add_Table_Row_Levels(sheet, position, count);
    if (symmetric && !Add_Symmetric_Columns(sheet, position, count))
        return finish(0);
    if (record_undo && redraw && sheet->window)
        Redraw_After_Insert(sheet);
    // In these entries the row number itself stands where other calls pass an undo kind.
    if (undo && (symmetric || count == 1))
        for (int32_t row = position; row < position + count; ++row)
            Record_Undo(sheet, row, Undo_Code(UNDO_ROW_INSERTED));
    else if (undo)
    {
        // Record_Undo has no parameter for a range, so the block is left in the undo globals just
        // before the call.
        Get_Undo_Globals().rows = {position, count, 0};
        Record_Undo(sheet, UNDO_ROWS_INSERTED, nullptr);
    }
    return finish(1);
}
