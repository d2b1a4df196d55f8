/*
 * Takes the margins out of a table, either from one sheet or from all pages of a tabbed table
 * whose last page holds the margins. On each sheet the margin column goes first, then the margin
 * rows, which are known by a level value above the factor's last level.
 * Set_Margin_Level_From_Labels works out that same value for a table that has margins.
 */
#include "sheet/model/tables/table_margins.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/tables/tab_factor.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_DELETE_MARGINS = 46;

bool Undo_On(const Sheet* sheet)
{
    return sheet->undo_size > 0 && sheet->undo_ring;
}

// The row holds a level after the last one in a classifying factor.
bool Is_Margin_Level_Row(const std::vector<Column*>& factors, int32_t row)
{
    for (Column* factor : factors)
    {
        const Cell_Node* node = Get_Row_Pointer(factor, row);
        // In a factor of 3 levels a value of 4 marks a margin row. A row without a cell does not
        // count.
        if (node && node->value.number > factor->nlevels)
            return true;
    }
    return false;
}

void Delete_Sheet_Margins(Sheet* sheet)
{
    const bool undo = Undo_On(sheet);
    if (undo)
    {
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
        Record_Undo(sheet, UNDO_TABLE, sheet->first_column);
    }
    if (Column* last = sheet->last_column; last && last->column_type == COLUMN_MARGIN)
    {
        // The table rules keep the last body column of a table with margins; the margin column goes.
        sheet->has_margins = 0;
        Delete_Column(last, 1, 0, 1);
        sheet->has_margins = 1;
    }
    std::vector<Column*> factors;
    // The last way runs across the columns, so three ways give 2 factors to look at. A one-way
    // table would give 0 and is raised to 1.
    const int32_t classifying = std::max(sheet->table_ways - 1, 1);
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr;
         column && static_cast<int32_t>(factors.size()) < classifying; column = column->next)
        if (column->column_type == COLUMN_FACTOR)
            factors.push_back(column);
    for (int32_t row = 0; row < sheet->row_count;)
    {
        // A row that cannot be deleted is stepped over, so the loop still comes to its end.
        if (Is_Margin_Level_Row(factors, row) && Delete_Row(sheet, row, 0, 0, 0, 1))
            continue; // the next row moved into its place
        ++row;
    }
    Refresh_Row_Layout(sheet);
    if (undo)
        Record_Undo(sheet, UNDO_TABLE, sheet->first_column);
    sheet->has_margins = 0;
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_MARGINS));
}

} // namespace

int Delete_Table_Margins(Sheet* sheet, int16_t drop_tab)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || !sheet->has_margins ||
        !Is_Live_Book(sheet->book) || !sheet->last_column)
        return 0;
    Book* book = sheet->book;
    // Once the tabbed table is broken up the pages no longer belong together, so only this sheet
    // loses its margins below.
    if (drop_tab && book->single_structure)
    {
        Remove_Tab_Factor(book);
        book->margins_tab = 0;
    }
    const bool all_pages = !drop_tab && book->single_structure && book->margins_tab;
    if (!all_pages)
    {
        Delete_Sheet_Margins(sheet);
        Get_Sheet_Grid().Clear_Current_Marks(sheet);
        Get_Sheet_Grid().Rebuild_Grid(sheet);
        return 1;
    }
    book->margins_tab = 0;
    // The margin page is the last one, and it counts as such only when there is another page
    // beside it.
    Sheet* margin_page = book->page_count >= 2 ? book->pages[book->page_count - 1] : nullptr;
    std::vector<Sheet*> pages;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && book->pages[i] != margin_page)
            pages.push_back(book->pages[i]);
    for (Sheet* page : pages)
        if (page->has_margins && page->sheet_type == SHEET_TABLE)
            Delete_Sheet_Margins(page);
    // This also drops the undo group that Delete_Sheet_Margins has just recorded; the freed margin
    // page is in no page's records.
    for (Sheet* page : pages)
        Clear_Undo(page, 0);
    // Compared before the page is freed. If the caller's sheet was the margin page it no longer
    // exists, so the grid calls at the end must be skipped.
    const bool was_margin_page = sheet == margin_page;
    if (Is_Live_Sheet(margin_page))
        Deallocate_Sheet(margin_page, 0, 0);
    if (was_margin_page)
        return 1;
    Get_Sheet_Grid().Clear_Current_Marks(sheet);
    Get_Sheet_Grid().Rebuild_Grid(sheet);
    return 1;
}

int Set_Margin_Level_From_Labels(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || !sheet->has_margins)
        return 0;
    const Column* last_label = nullptr;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1 && column->position < sheet->label_column_count)
            last_label = column;
    // The last label column decides. With a label count of 3 that is the one at position 2, and if
    // it has 4 levels the margin level is 5.
    if (!last_label || last_label->column_type != COLUMN_FACTOR)
        return 0;
    sheet->margin_level = last_label->nlevels + 1;
    return 1;
}
